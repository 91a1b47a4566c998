// Caching changes how much work a parse does, never what it finds: random
// grammars and samples evaluated with no C lines, with C lines, and with C
// lines but without the failure memo must give the same verdict, the same
// event dump, the same tree and the same message, and the failure memo must
// never take more steps.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>

#include "analyzer/cxaParseTree.h"
#include "compiler/cxCompiler.h"
#include "views/CDisplayTree.h"
#include "views/CDisplayTreeBuilder.h"
#include "views/CEvaluation.h"

namespace {

struct Outcome {
  std::string strVerdict;
  std::string strDump;
  std::string strTree;
  std::string strMessage;
  std::int64_t nSteps = 0;
  bool bLimited = false;  // ran into a limit: the work differs, so may the end
};

std::string strGrammar(std::mt19937& rng, bool bCached) {
  const char* const kElements[] = {"{a$}", "{b$}", "{c$}", "{r0}", "{r1}", "{r2}"};
  std::string s = "[seperators]\n0:\\x20\n1:a\n2:b\n3:c\n[grammar]\n";
  int nId = 10;
  for (int nRule = 0; nRule < 3; ++nRule) {
    const int nAlternatives = std::uniform_int_distribution<int>(1, 3)(rng);
    for (int k = 0; k < nAlternatives; ++k) {
      s += std::to_string(nId++) + ":" + (bCached ? "C" : "") + "{r" + std::to_string(nRule) +
           "}=" + std::to_string(std::uniform_int_distribution<int>(0, 3)(rng)) + ":";
      const int nElements = std::uniform_int_distribution<int>(1, 3)(rng);
      for (int e = 0; e < nElements; ++e) s += kElements[std::uniform_int_distribution<int>(0, 5)(rng)];
      s += "\n";
    }
  }
  return s;
}

Outcome evaluate(const std::string& strGrammar, const std::string& strSample, bool bFailureMemo) {
  std::istringstream in(strGrammar);
  cxCompiler compiler(in);
  compiler.analyzer().vSetFailureMemo(bFailureMemo);
  char* pBuffer = nullptr;
  std::size_t nSize = 0;
  std::FILE* const pDump = open_memstream(&pBuffer, &nSize);
  CEvaluationOptions options;
  options.pDump = pDump;
  options.nMaxSteps = 200000;
  options.nMaxDepth = 300;
  CEvaluation eval(compiler);
  eval.vRun(compiler.atoms().nAtomByName("r0"), strSample, options);
  std::fclose(pDump);
  Outcome o;
  o.strDump.assign(pBuffer, nSize);
  std::free(pBuffer);
  o.strVerdict = std::to_string(static_cast<int>(eval.eVerdict())) + " " + eval.strErrorName();
  o.bLimited = eval.strErrorName() == "ANERR_BUDGET_EXCEEDED" ||
               eval.strErrorName() == "ANERR_NESTING_TOO_DEEP" ||
               eval.strErrorName() == "ANERR_RULE_CYCLE";
  o.strMessage = eval.strMessage();
  if (eval.pTree() != nullptr) {
    const auto pDisplay = pBuildDisplayTree(eval.pTree(), compiler.atoms(), true);
    o.strTree = strPrintDisplayTree(*pDisplay);
  }
  o.nSteps = compiler.analyzer().nStepsTaken();
  return o;
}

TEST(CEvaluationMemo, CachingChangesTheWorkNotTheResult) {
  std::mt19937 rng(5);
  int nCompared = 0;
  int nTrees = 0;
  for (int nCase = 0; nCase < 1500; ++nCase) {
    const std::uint32_t nSeed = rng();
    std::mt19937 plainRng(nSeed);
    std::mt19937 cachedRng(nSeed);
    const std::string strPlain = strGrammar(plainRng, false);
    const std::string strCached = strGrammar(cachedRng, true);
    std::string strSample;
    const int nLength = std::uniform_int_distribution<int>(0, 12)(rng);
    for (int i = 0; i < nLength; ++i) strSample += "abc"[std::uniform_int_distribution<int>(0, 2)(rng)] + std::string(" ");
    SCOPED_TRACE(strCached + "sample: " + strSample);

    const Outcome plain = evaluate(strPlain, strSample, true);
    const Outcome cached = evaluate(strCached, strSample, true);
    const Outcome noFailures = evaluate(strCached, strSample, false);
    if (plain.bLimited || cached.bLimited || noFailures.bLimited) continue;
    ++nCompared;
    if (!plain.strTree.empty()) ++nTrees;
    for (const Outcome* p : {&cached, &noFailures}) {
      ASSERT_EQ(p->strVerdict, plain.strVerdict);
      ASSERT_EQ(p->strDump, plain.strDump);
      ASSERT_EQ(p->strTree, plain.strTree);
      ASSERT_EQ(p->strMessage, plain.strMessage);
    }
    EXPECT_LE(cached.nSteps, noFailures.nSteps);
  }
  // Enough cases that end normally for the comparison to mean something.
  EXPECT_GT(nCompared, 1000);
  EXPECT_GT(nTrees, 200);
}

}  // namespace
