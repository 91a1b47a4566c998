// No grammar or sample can keep the parser busy for ever: a step budget, a
// cancel flag, cached failures, and grammar cycles told apart from deep
// samples.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "foundation/ctkErrors.h"
#include "tests/CompiledGrammar.h"

namespace {

// Three alternatives that begin alike, the middle one right-recursive: each
// a tries the rest twice over, so a row of a's costs 3^n without caching.
std::string strAlike(bool bCached) {
  const std::string c = bCached ? "C" : "";
  return "[seperators]\n0:\\x20\n1:a\n2:b\n3:c\n[grammar]\n10:" + c + "{s}=0:{a$}{s}{b$}\n11:" + c +
         "{s}=0:{a$}{s}{c$}\n12:" + c + "{s}=0:{a$}\n";
}

std::string strAs(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "a ";
  return s;
}

// The code the parse ended with, 0 when it ended without an exception.
std::int32_t nParseCode(cxCompiler& engine, const std::string& strRule) {
  cxToken* pStop = nullptr;
  cxaParseProgress progress{};
  try {
    engine.pParse(engine.atoms().nAtomByName(strRule), &pStop, &progress);
  } catch (const ctkExceptionBase& e) {
    return e.nCode();
  }
  return 0;
}

TEST(cxAnalyzerBounded, BacktrackingWithoutEndStopsAtTheBudget) {
  auto engine = pCompile(strAlike(false));
  vTokenize(*engine, strAs(30));
  engine->analyzer().vSetMaxSteps(100000);
  try {
    cxToken* pStop = nullptr;
    engine->pParse(engine->atoms().nAtomByName("s"), &pStop, nullptr);
    FAIL() << "the parse ended";
  } catch (const cxAnalyzerException& e) {
    EXPECT_EQ(e.nCode(), ANERR_BUDGET_EXCEEDED);
    EXPECT_STREQ(e.pszText(),
                 "The parse took more than 100000 steps: the grammar backtracks too much on this "
                 "sample. Mark the alternatives that begin alike with C, or raise the limit with "
                 "--max-steps (in the workbench: Options, Engine Limits).");
  }
  // The default budget ends it too, in a few seconds rather than minutes.
  engine->analyzer().vSetMaxSteps(cxAnalyzer::kDefaultMaxSteps);
  EXPECT_EQ(nParseCode(*engine, "s"), ANERR_BUDGET_EXCEEDED);
}

TEST(cxAnalyzerBounded, CachedAlternativesThatBeginAlikeCostLinearSteps) {
  auto engine = pCompile(strAlike(true));
  for (const int n : {30, 300, 3000}) {
    SCOPED_TRACE(n);
    vTokenize(*engine, strAs(n));
    EXPECT_EQ(nParseCode(*engine, "s"), 0);
    // Each a is tried by a bounded number of alternatives and elements.
    EXPECT_LT(engine->analyzer().nStepsTaken(), 20 * n);
  }
}

TEST(cxAnalyzerBounded, ACycleOfRulesIsNamedAsTheGrammarsFault) {
  const struct {
    const char* pszGrammar;
    const char* pszRule;
    const char* pszText;
  } rows[] = {
      {"[seperators]\n0:\\x20\n1:x\n[grammar]\n10:{a}=0:{b}{x$}\n11:{b}=0:{a}{x$}\n12:{b}=0:{x$}\n",
       "a", "The grammar has a cycle: rule 'b' calls itself through 'a' without reading a token."},
      {"[seperators]\n0:\\x20\n1:x\n[grammar]\n10:{a}=0:{b}{x$}\n11:{b}=0:{c}\n12:{c}=0:{a}{x$}\n"
       "13:{c}=0:{x$}\n",
       "a",
       "The grammar has a cycle: rule 'b' calls itself through 'c', 'a' without reading a token."},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.pszGrammar);
    auto engine = pCompile(r.pszGrammar);
    vTokenize(*engine, "x x");
    try {
      cxToken* pStop = nullptr;
      engine->pParse(engine->atoms().nAtomByName(r.pszRule), &pStop, nullptr);
      FAIL() << "the parse ended";
    } catch (const cxAnalyzerException& e) {
      EXPECT_EQ(e.nCode(), ANERR_RULE_CYCLE);
      EXPECT_STREQ(e.pszText(), r.pszText);
    }
  }
}

TEST(cxAnalyzerBounded, ADeepSampleIsStillTheSamplesDepth) {
  auto engine = pCompile(
      "[seperators]\n0:\\x20\n1:(\n2:)\n3:x\n[grammar]\n10:{e}=0:{($}{e}{)$}\n11:{e}=0:{x$}\n");
  engine->analyzer().vSetMaxDepth(100);
  vTokenize(*engine, std::string(200, '(') + "x" + std::string(200, ')'));
  EXPECT_EQ(nParseCode(*engine, "e"), ANERR_NESTING_TOO_DEEP);
  vTokenize(*engine, std::string(40, '(') + "x" + std::string(40, ')'));
  EXPECT_EQ(nParseCode(*engine, "e"), 0);
}

// Set from another thread while the run goes on, the flag ends tokenizing
// and parsing alike. The test waits for the run to end; it times nothing.
TEST(cxAnalyzerBounded, AnotherThreadCanStopARun) {
  std::atomic<bool> bCancel{false};
  {
    auto engine = pCompile(strAlike(false));
    engine->vSetCancelFlag(&bCancel);
    vTokenize(*engine, strAs(40));
    engine->analyzer().vSetMaxSteps(INT64_MAX);
    std::thread stopper([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      bCancel = true;
    });
    EXPECT_EQ(nParseCode(*engine, "s"), ERR_CANCELLED);
    stopper.join();
  }
  bCancel = false;
  {
    auto engine = pCompile(strAlike(false));
    engine->vSetCancelFlag(&bCancel);
    std::thread stopper([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      bCancel = true;
    });
    std::int32_t nCode = 0;
    const std::string strSample = strAs(10000000);  // some seconds of tokenizing
    cxCharStream stream(std::make_unique<std::istringstream>(strSample), "<unnamed>", false);
    engine->vReset();
    engine->vSetInput(&stream);
    try {
      engine->nTokenizeAll();
    } catch (const ctkExceptionBase& e) {
      nCode = e.nCode();
    }
    engine->vSetInput(nullptr);  // the stream goes first
    stopper.join();
    EXPECT_EQ(nCode, ERR_CANCELLED);
  }
}

}  // namespace
