// Dispatch on the item changes how many alternatives a parse tries, never
// what it finds: random grammars (left and right recursion, unit rules,
// hidden and cached lines, literal tokens, rules that begin with rules,
// cycles of them) and random samples parsed with dispatch on and off, with
// the failure memo on and off, must give the same verdict or engine error,
// stop position, event dump, tree, progress record, expected atoms, memo
// sizes and step count. Tight depth limits put the limit inside what a plan
// would skip; tight step budgets make it run out inside a skipped run. The
// same parses without a dump, where the tree is built in one pass with the
// simplification, must give the tree of the parse with one. Finite rules
// that dispatch records from the item alone (leaf plans) must leave what
// recognising them leaves.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <unordered_map>

#include "analyzer/cxAnalyzer.h"
#include "analyzer/cxAtomTable.h"
#include "analyzer/cxaProfile.h"
#include "analyzer/cxaRuleDef.h"
#include "compiler/cxCompiler.h"
#include "foundation/ctkErrors.h"
#include "tests/CompiledGrammar.h"
#include "tests/analyzer/TreeHelpers.h"
#include "tokenizer/cxToken.h"

namespace {

// "x" stands for #nil#; "y" is claimed for another atom, which fails the
// element; other words are not literals of anything.
class XIsNil : public cxaLiteralMatcher {
 public:
  bool bMatchLiteral(cxaParseResult*, std::int32_t nElementAtom, cxToken* pToken,
                     std::int32_t& nAtom, std::int32_t& nIDValue, std::int32_t& nExtra) override {
    const std::string strText = pToken->pszText != nullptr ? pToken->pszText : "";
    if (nElementAtom != ATM_NIL || (strText != "x" && strText != "y")) return false;
    nAtom = strText == "x" ? ATM_NIL : ATM_LITERAL;
    nIDValue = 99;
    nExtra = 0;
    return true;
  }
};

// Up to four rules r0..r3 of one to four alternatives each. Elements lean
// towards rules, the line's own rule first or last now and then, so that
// recursion, unit rules and rules beginning with rules all turn up. The
// separator d is named by no line; its tokens are given atom 0. bLeaves
// adds the finite rules l0 and l1 of mostly one-token lines, hidden and
// cached ones among them, and has elements name them often.
std::string strRandomGrammar(std::mt19937& rng, bool bLeaves = false) {
  const auto pick = [&rng](int nFrom, int nTo) {
    return std::uniform_int_distribution<int>(nFrom, nTo)(rng);
  };
  const char* const kTokens[] = {"{a$}", "{b$}", "{c$}", "{a$}", "{b$}", "{#literal#}", "{#nil#}"};
  std::string s = "[seperators]\n0:\\x20\n1:a\n2:b\n3:c\n4:d\n[grammar]\n";
  const int nRules = pick(2, 4);
  int nId = 10;
  for (int nRule = 0; nRule < nRules; ++nRule) {
    const std::string strOwn = "{r" + std::to_string(nRule) + "}";
    const int nAlternatives = pick(1, 4);
    for (int k = 0; k < nAlternatives; ++k) {
      const int nCustId = nId++;
      s += (pick(0, 6) == 0 ? "-" : "") + std::to_string(nCustId) + ":" +
           (pick(0, 3) == 0 ? "C" : "") + strOwn + "=" + std::to_string(pick(0, 3)) + ":";
      const int nElements = pick(1, 4);
      for (int e = 0; e < nElements; ++e) {
        const bool bEdge = e == 0 || e == nElements - 1;
        if (bEdge && pick(0, 4) == 0) {
          s += strOwn;
        } else if (bLeaves && pick(0, 2) == 0) {
          s += "{l" + std::to_string(pick(0, 1)) + "}";
        } else if (pick(0, 9) < 4) {
          s += "{r" + std::to_string(pick(0, nRules - 1)) + "}";
        } else {
          s += kTokens[pick(0, 6)];
        }
      }
      s += "\n";
    }
  }
  for (int nLeaf = 0; bLeaves && nLeaf < 2; ++nLeaf) {
    const int nAlternatives = pick(1, 3);
    for (int k = 0; k < nAlternatives; ++k) {
      s += (pick(0, 5) == 0 ? "-" : "") + std::to_string(nId++) + ":" +
           (pick(0, 5) == 0 ? "C" : "") + "{l" + std::to_string(nLeaf) + "}=1:" + kTokens[pick(0, 6)];
      if (pick(0, 4) == 0) s += pick(0, 1) == 0 ? kTokens[pick(0, 6)] : "{r0}";
      s += "\n";
    }
  }
  return s;
}

std::string strRandomSample(std::mt19937& rng) {
  const char* const kWords[] = {"a", "b", "c", "a", "b", "c", "x", "y", "d"};
  std::string s;
  const int nLength = std::uniform_int_distribution<int>(0, 12)(rng);
  for (int i = 0; i < nLength; ++i) {
    s += kWords[std::uniform_int_distribution<int>(0, 8)(rng)];
    s += " ";
  }
  return s;
}

struct Outcome {
  std::string strVerdict;  // "match", "no match", or the engine error
  std::string strStop;
  std::string strDump;
  std::string strTree;
  std::string strProgress;
  std::string strExpected;
  std::size_t nMemo = 0;
  std::size_t nFailed = 0;
  std::int64_t nSteps = 0;
  std::int64_t nSkipped = 0;
  std::int64_t nLeaves = 0;
  std::string strProfile;  // tries per line, with a profile set
};

struct Run {
  bool bDispatch = true;
  bool bFailureMemo = true;
  bool bProfile = false;
  std::int32_t nMaxDepth = 0;
  std::int64_t nMaxSteps = 0;
  // Without a dump the parse result simplifies its events while it builds the tree.
  bool bDump = true;
  bool bLeafRules = true;
};

Outcome outcomeOf(const std::string& strGrammar, const std::string& strSample, const Run& run) {
  const auto pEngine = pCompile(strGrammar);
  cxAnalyzer& analyzer = pEngine->analyzer();
  analyzer.vSetDispatch(run.bDispatch);
  analyzer.vSetFailureMemo(run.bFailureMemo);
  analyzer.vSetLeafRules(run.bLeafRules);
  analyzer.vSetMaxSteps(run.nMaxSteps);
  analyzer.vSetMaxDepth(run.nMaxDepth);
  XIsNil matcher;
  analyzer.vSetLiteralMatcher(&matcher);
  cxaProfile profile;
  if (run.bProfile) analyzer.vSetProfile(&profile);
  vTokenize(*pEngine, strSample);
  // Atom 0 leaves the first element to the next token; no token rule makes it.
  cxTokenList& tokens = pEngine->tokenList();
  for (cxToken* p = tokens.pFirst(); !tokens.bIsEnd(p); p = cxTokenList::pNext(p)) {
    if (p->pszText != nullptr && std::string(p->pszText) == "d") p->nAtmType = 0;
  }

  const cxTokenList& list = pEngine->tokenList();
  std::unordered_map<const cxToken*, int> ordinal;
  int n = 0;
  for (const cxToken* p = list.pFirst(); !list.bIsEnd(p); p = cxTokenList::pNext(p)) {
    ordinal[p] = n++;
  }
  const auto strPlace = [&](const cxToken* p) {
    if (p == nullptr) return std::string("none");
    if (list.bIsEnd(p)) return std::string("end");
    return std::to_string(ordinal.at(p));
  };

  Outcome o;
  char* pBuffer = nullptr;
  std::size_t nSize = 0;
  std::FILE* const pDump = open_memstream(&pBuffer, &nSize);
  pEngine->vSetDumpSink(run.bDump ? pDump : nullptr);
  cxaParseProgress progress{};
  cxaExpectation expect;
  cxToken* pStop = nullptr;
  try {
    const auto pRoot = pEngine->pParse(pEngine->atoms().nAtomByName("r0"), &pStop, &progress, &expect);
    o.strVerdict = pRoot != nullptr ? "match" : "no match";
    const cxAtomTable& atoms = pEngine->atoms();
    if (pRoot != nullptr) {
      o.strTree = strCompactTreeBy(pRoot.get(), [&atoms](const cxaParseBranch& b) {
        return atoms.strAtomName(b.nGetAtmType()) + "#" + std::to_string(b.nGetIDValue());
      });
    }
  } catch (const ctkExceptionBase& e) {
    o.strVerdict = std::string(pszErrorName(e.nCode())) + ": " + (e.pszText() ? e.pszText() : "");
  }
  std::fclose(pDump);
  o.strDump.assign(pBuffer, nSize);
  std::free(pBuffer);

  o.strStop = strPlace(pStop);
  const cxaParseProgress& p = progress;
  o.strProgress = "max " + std::to_string(p.nMaxCount) + " path " + std::to_string(p.nPathCount) +
                  " maxTOID " + std::to_string(p.nMaxTOID) + " curTOID " +
                  std::to_string(p.nCurTOID) + " rule " + std::to_string(p.nFailRule) + " cust " +
                  std::to_string(p.nFailCustId) + " kind " + std::to_string(p.nFailKind) +
                  " token " + strPlace(p.pFailToken) + " TOID " + std::to_string(p.nFailTOID) +
                  " flag " + std::to_string(p.nFailFlag);
  o.strExpected = "at " + strPlace(expect.pAt) + " (" + std::to_string(expect.nAt) + "):";
  for (const std::int32_t nAtom : expect.vecAtoms) o.strExpected += " " + std::to_string(nAtom);
  o.nMemo = analyzer.nMemoSize();
  o.nFailed = analyzer.nFailureMemoSize();
  o.nSteps = analyzer.nStepsTaken();
  o.nSkipped = analyzer.nAlternativesSkipped();
  o.nLeaves = analyzer.nLeavesTaken();
  std::map<std::int32_t, std::string> rows;  // by custom id: the same in every engine
  for (const auto& [pDef, row] : profile.rows) {
    rows[pDef->nCustId] = std::to_string(row.nTried) + "/" + std::to_string(row.nMatched) + "/" +
                          std::to_string(row.nMemoHits) + "/" + std::to_string(row.nSteps) + "/" +
                          std::to_string(row.nFurthest);
  }
  for (const auto& [nId, strRow] : rows) o.strProfile += std::to_string(nId) + ":" + strRow + " ";
  return o;
}

void vExpectSame(const Outcome& fast, const Outcome& plain) {
  EXPECT_EQ(fast.strVerdict, plain.strVerdict);
  EXPECT_EQ(fast.strStop, plain.strStop);
  EXPECT_EQ(fast.strDump, plain.strDump);
  EXPECT_EQ(fast.strTree, plain.strTree);
  EXPECT_EQ(fast.strProgress, plain.strProgress);
  EXPECT_EQ(fast.strExpected, plain.strExpected);
  EXPECT_EQ(fast.nMemo, plain.nMemo);
  EXPECT_EQ(fast.nFailed, plain.nFailed);
  EXPECT_EQ(fast.nSteps, plain.nSteps);
  EXPECT_EQ(fast.strProfile, plain.strProfile);
}

TEST(cxAnalyzerDispatch, SkippingAlternativesChangesTheWorkNotTheResult) {
  std::mt19937 rng(20261224);
  const std::int32_t kDepths[] = {3, 5, 8, 300};
  // Budgets that run out early, within a round of 1,024 steps and beyond it.
  const std::int64_t kBudgets[] = {40, 700, 1500, 100000};
  int nCompared = 0;
  int nSkipping = 0;
  int nMatches = 0;
  int nErrors = 0;
  int nBudgets = 0;
  int nLeafCases = 0;
  std::mt19937 leafRng(20261225);
  for (int nCase = 0; nCase < 3000; ++nCase) {
    const std::string strGrammar = strRandomGrammar(rng);
    const std::string strSample = strRandomSample(rng);
    const std::int32_t nMaxDepth = kDepths[std::uniform_int_distribution<int>(0, 3)(rng)];
    const std::int64_t nMaxSteps = kBudgets[std::uniform_int_distribution<int>(0, 3)(rng)];
    SCOPED_TRACE(strGrammar + "sample: " + strSample + "\nmax depth " + std::to_string(nMaxDepth) +
                 " max steps " + std::to_string(nMaxSteps));
    for (const bool bFailureMemo : {true, false}) {
      const Outcome fast =
          outcomeOf(strGrammar, strSample, {true, bFailureMemo, false, nMaxDepth, nMaxSteps});
      const Outcome plain =
          outcomeOf(strGrammar, strSample, {false, bFailureMemo, false, nMaxDepth, nMaxSteps});
      ++nCompared;
      vExpectSame(fast, plain);
      EXPECT_EQ(plain.nSkipped, 0);
      if (fast.nSkipped > 0) ++nSkipping;
      if (fast.strVerdict == "match") ++nMatches;
      if (fast.strVerdict.find(':') != std::string::npos) ++nErrors;
      if (fast.strVerdict.find("ANERR_BUDGET_EXCEEDED") != std::string::npos) ++nBudgets;
    }
    // The tree built in one pass with the simplification is the tree of the
    // separate pass a dump needs.
    if (nCase % 3 == 0) {
      Outcome undumped =
          outcomeOf(strGrammar, strSample, {true, true, false, nMaxDepth, nMaxSteps, false});
      EXPECT_TRUE(undumped.strDump.empty());
      const Outcome dumped = outcomeOf(strGrammar, strSample, {true, true, false, nMaxDepth, nMaxSteps});
      undumped.strDump = dumped.strDump;
      vExpectSame(undumped, dumped);
    }
    if (::testing::Test::HasFailure()) return;  // one grammar's story is enough to read
    // Leaf plans on and off, and dispatch off, on a grammar rich in rules
    // that its items decide: the same parse, fewer calls.
    const std::string strLeafGrammar = strRandomGrammar(leafRng, true);
    SCOPED_TRACE("leaf grammar:\n" + strLeafGrammar);
    for (const bool bFailureMemo : {true, false}) {
      const Outcome leaves =
          outcomeOf(strLeafGrammar, strSample, {true, bFailureMemo, false, nMaxDepth, nMaxSteps});
      struct Run noLeaves{true, bFailureMemo, false, nMaxDepth, nMaxSteps};
      noLeaves.bLeafRules = false;
      const Outcome plain = outcomeOf(strLeafGrammar, strSample, noLeaves);
      vExpectSame(leaves, plain);
      EXPECT_EQ(leaves.nSkipped, plain.nSkipped);
      EXPECT_EQ(plain.nLeaves, 0);
      vExpectSame(leaves, outcomeOf(strLeafGrammar, strSample,
                                    {false, bFailureMemo, false, nMaxDepth, nMaxSteps}));
      if (leaves.nLeaves > 0) ++nLeafCases;
    }
    if (::testing::Test::HasFailure()) return;
    // A profiled parse counts every try, dispatch or not.
    if (nCase % 10 == 0) {
      const Outcome fast = outcomeOf(strGrammar, strSample, {true, true, true, nMaxDepth, nMaxSteps});
      const Outcome plain = outcomeOf(strGrammar, strSample, {false, true, true, nMaxDepth, nMaxSteps});
      vExpectSame(fast, plain);
    }
  }
  std::printf("compared %d skipping %d matches %d errors %d budgets %d leaves %d\n", nCompared,
              nSkipping, nMatches, nErrors, nBudgets, nLeafCases);
  // Enough cases of each ending for the comparison to mean something.
  EXPECT_GT(nSkipping, nCompared / 3);
  EXPECT_GT(nMatches, 400);
  EXPECT_GT(nErrors, 200);
  EXPECT_GT(nBudgets, 50);
  EXPECT_GT(nLeafCases, 600);
}

}  // namespace
