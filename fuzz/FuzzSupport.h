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
#include "document/CMemoryEditor.h"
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

inline std::string strReadExample(const char* pszName) {
  std::ifstream in(std::string(LEXORBIS_SOURCE_DIR) + "/examples/" + pszName, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Evaluates the sample against the rule, rebalanced and not; the outcome
// itself does not matter, only that nothing breaks on the way.
inline void vEvaluate(cxCompiler& compiler, const std::string& strRule, std::string_view sample) {
  CGrammarCase gCase;
  gCase.strRule = strRule;
  gCase.strSample = std::string(sample);
  evaluateCase(compiler, gCase);
  gCase.bRebalance = true;
  evaluateCase(compiler, gCase);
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
