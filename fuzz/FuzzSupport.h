#pragma once
// Shared pieces of the fuzz targets: a document that asks nobody anything,
// the example grammars, and an evaluation as the workbench runs it.

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "analyzer/cxAtomTable.h"
#include "compiler/cxCompiler.h"
#include "document/CLexorbisDoc.h"
#include "foundation/ctkErrors.h"
#include "document/CMemoryEditor.h"
#include "document/CGrammarFile.h"
#include "document/CIdRenumber.h"
#include "document/CRecordingPrompter.h"
#include "views/CAtomNames.h"
#include "views/CCaseRunner.h"
#include "views/CGrammarOutline.h"

struct CFuzzGrammar {
  CRecordingPrompter prompter;
  CLexorbisDoc doc{prompter};
};

inline std::unique_ptr<CFuzzGrammar> pLoadGrammar(std::string_view strBytes) {
  auto p = std::make_unique<CFuzzGrammar>();
  p->doc.vLoadBytes(strBytes);
  p->doc.compiler().vSetDumpSink(nullptr);
  return p;
}

// The grammar compiled once, without the document's error passes: nullptr
// when it has a definition error.
inline std::unique_ptr<cxCompiler> pCompileGrammar(std::string_view strBytes) {
  std::istringstream in{std::string(strBytes)};
  try {
    auto p = std::make_unique<cxCompiler>(in);
    p->vSetDumpSink(nullptr);
    return p;
  } catch (const ctkExceptionBase&) {
    return nullptr;
  }
}

inline std::string strReadExample(const char* pszName) {
  std::ifstream in(std::string(LEXORBIS_SOURCE_DIR) + "/examples/" + pszName, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Evaluates the sample against the rule as a case runs it (tree, JSON),
// rebalanced when asked; the outcome itself does not matter, only that
// nothing breaks on the way. A small budget keeps runs short.
inline void vEvaluate(cxCompiler& compiler, const std::string& strRule, std::string_view sample,
                      bool bRebalance = true) {
  CGrammarCase gCase;
  gCase.strRule = strRule;
  gCase.strSample = std::string(sample);
  gCase.bRebalance = bRebalance;
  CEvaluationOptions limits;
  limits.nMaxSteps = 1000000;
  evaluateCase(compiler, gCase, limits);
}

// The rule names of a compiled grammar, at most nMax of them.
inline std::vector<std::string> vecRules(const cxCompiler& compiler, std::size_t nMax) {
  std::vector<std::string> rules;
  for (auto& [strName, nAtom] : vecGrammarRules(compiler.atoms())) {
    if (rules.size() == nMax) break;
    rules.push_back(std::move(strName));
  }
  return rules;
}
