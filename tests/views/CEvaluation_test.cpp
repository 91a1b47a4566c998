// What a front end marks and writes on one line after a run that did not
// match: the failing bytes and the brief message, for syntax errors and for
// engine errors placed in the sample; and the stage a run reports.

#include "views/CEvaluation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "tests/CompiledGrammar.h"

namespace {

constexpr const char* kGrammar =
    "[seperators]\n0:\\x20\n0:\\n\n1:+\n2:(\n3:)\n[rules]\n4:numbers\n5:strings\n"
    "[grammar]\n10:{e}=0:{e}{+$}{t}\n11:{e}=0:{t}\n12:{t}=0:{($}{e}{)$}\n13:{t}=0:{number!}\n";

}  // namespace

TEST(CEvaluation, AFailureMarksItsBytesAndSaysItOnOneLine) {
  const auto pEngine = pCompile(kGrammar);
  const std::int32_t nRule = pEngine->atoms().nAtomByName("e");
  const struct {
    const char* pszSample;
    int nOffset;
    int nLength;
    const char* pszBrief;
  } rows[] = {
      // The unexpected token, whole.
      {"1 + (22 22)", 8, 2, "line 1, column 9: unexpected '22'; expected one of: '+', ')'"},
      {"1 +\n)", 4, 1, "line 2, column 1: unexpected ')'; expected one of: '(', number"},
      // At the end there is nothing to mark.
      {"(1", 2, 0, "line 1, column 3: unexpected end of input; expected one of: '+', ')'"},
      // The tokenizer gave up on a string: what it read of it.
      {"1 \"x\\q\" + 2", 2, 4, "line 1, column 3: Error 'LEXERR_INVALID_ESCAPE_SEQUENCE' during evaluation."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.pszSample);
    CEvaluation eval(*pEngine);
    eval.vRun(nRule, row.pszSample, CEvaluationOptions{});
    EXPECT_EQ(eval.diagnostic().nOffset, row.nOffset);
    EXPECT_EQ(eval.diagnostic().nLength, row.nLength);
    EXPECT_EQ(eval.strBrief(), row.pszBrief);
  }
  CEvaluation eval(*pEngine);
  eval.vRun(nRule, "1 + 2", CEvaluationOptions{});
  EXPECT_EQ(eval.strBrief(), "");
}

TEST(CEvaluation, ARunReportsTheStagesItEnters) {
  const auto pEngine = pCompile(kGrammar);
  std::atomic<EEvaluationStage> stage{EEvaluationStage::Idle};
  CEvaluationOptions options;
  options.pStage = &stage;
  CEvaluation eval(*pEngine);
  eval.vTokenize("1 + 2", options);
  EXPECT_EQ(stage.load(), EEvaluationStage::Tokenizing);
  eval.vRun(pEngine->atoms().nAtomByName("e"), "1 + 2", options);
  EXPECT_EQ(stage.load(), EEvaluationStage::Analyzing);
  options.bRebalance = true;
  eval.vRun(pEngine->atoms().nAtomByName("e"), "1 + 2", options);
  EXPECT_EQ(stage.load(), EEvaluationStage::BuildingTree);
}
