// The case file as the workbench uses it, without widgets: what the Cases
// pane shows for each state of the file, and the case the evaluation dialog
// appends (exact bytes, line ends, refusals that leave the file alone).

#include "views/CCaseSuite.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "compiler/cxCompiler.h"
#include "tests/document/DocumentHarness.h"

namespace {

// The arithmetic example copied into a scratch folder, opened.
struct Arithmetic {
  // Works on a copy, so the case files the tests write land in the scratch folder and not among
  // the examples. The checks are EXPECT because the ASSERT macros return from the function, which
  // a constructor does not allow.
  Arithmetic() : doc(prompter) {
    vWriteBytes(strGrammar, strReadBytes(std::string(LEXORBIS_SOURCE_DIR) +
                                         "/examples/arithmetic.lexo"));
    EXPECT_TRUE(doc.OnOpenDocument(strGrammar));
    EXPECT_TRUE(prompter.vecReports.empty());
    doc.compiler().vSetDumpSink(nullptr);
  }
  cxCompiler& compiler() { return doc.compiler(); }

  // The order of these members matters: each path is built from the one before it, and the
  // document takes the prompter. In reverse, the document is destroyed first and the folder last.
  ScratchFolder folder;
  const std::string strGrammar = folder.strFile("arith.lexo");
  const std::string strCases = strCaseFileFor(strGrammar);
  RecordingPrompter prompter;
  CLexorbisDoc doc;
};

// Two cases that hold and two that do not, one of them for want of its rule.
const std::string kFourCases =
    "=== holds\nrule: expr\n--- input\n1 + 2\n--- expect tree\n"
    "expr\n  [1]\nexpr\n  [+]\n  [2]\n"
    "=== wrong tree\nrule: expr\n--- input\n1\n--- expect tree\nexpr\n  [2]\n"
    "=== unknown rule\nrule: nothing\n--- input\n1\n--- expect syntax error\n"
    "=== no match\nrule: expr\n--- input\n(1\n--- expect syntax error\n";

// Goes through the runs, not the cases, so a case that never ran leaves no mark. A suite with one
// pass and one failure gives, for example, "ok holds|FAIL wrong tree|".
std::string strMarks(const CCaseSuite& suite) {
  std::string strResult;
  for (const CCaseRun& run : suite.runs) {
    strResult += (run.bPassed ? "ok " : "FAIL ") + run.strName + "|";
  }
  return strResult;
}

// The rule is fixed to expr; a test that needs another rule fills in CNewCase directly.
CNewCase newCase(const std::string& strName, const std::string& strSample,
                 bool bRebalance = false) {
  return CNewCase{strName, "expr", bRebalance, strSample};
}

}  // namespace

TEST(CCaseSuite, EachStateOfTheCaseFileIsReported) {
  Arithmetic a;
  // Without a grammar path there is no place to look for a case file, which is a state apart from
  // a missing file.
  EXPECT_EQ(runCaseSuite(a.compiler(), "").eState, CCaseSuite::EState::Unsaved);

  CCaseSuite suite = runCaseSuite(a.compiler(), a.strGrammar);
  EXPECT_EQ(suite.eState, CCaseSuite::EState::NoFile);
  // The path is filled in although no such file exists, so it can still be shown.
  EXPECT_EQ(suite.strCasePath, a.strCases);

  vWriteBytes(a.strCases, "=== one\nrule: expr\n--- input\n1\n--- expect nothing\n");
  suite = runCaseSuite(a.compiler(), a.strGrammar);
  EXPECT_EQ(suite.eState, CCaseSuite::EState::Malformed);
  EXPECT_EQ(suite.strError,
            "line 5: expected \"--- expect tree\", \"--- expect json\", "
            "\"--- expect syntax error\" or \"--- expect error NAME\"");
  // One bad line voids the whole file: neither cases nor runs are kept from it.
  EXPECT_TRUE(suite.cases.empty());
  EXPECT_TRUE(suite.runs.empty());

  std::filesystem::remove(a.strCases);
  // A directory under the case file's name makes reading fail for every user, whereas removed
  // permissions would not stop root.
  std::filesystem::create_directory(a.strCases);
  suite = runCaseSuite(a.compiler(), a.strGrammar);
  EXPECT_EQ(suite.eState, CCaseSuite::EState::Unreadable);
  EXPECT_EQ(suite.strError, "Is a directory");
}

TEST(CCaseSuite, RunsEveryCaseAndCountsPassesAndFailures) {
  Arithmetic a;
  vWriteBytes(a.strCases, kFourCases);
  const CCaseSuite suite = runCaseSuite(a.compiler(), a.strGrammar);
  ASSERT_EQ(suite.eState, CCaseSuite::EState::Ran);
  ASSERT_EQ(suite.runs.size(), 4u);
  EXPECT_TRUE(suite.runs[0].bPassed);
  EXPECT_FALSE(suite.runs[1].bPassed);
  // The case expects a syntax error, but an unknown rule is not one. Otherwise a misspelt rule
  // name would make such a case pass unnoticed.
  EXPECT_FALSE(suite.runs[2].bPassed);
  EXPECT_TRUE(suite.runs[3].bPassed);
  EXPECT_EQ(strCaseSummary(suite), "2 passed, 2 failed");

  // What the pane's tooltip tells about each failure.
  EXPECT_EQ(strCaseFailure(suite.cases[1], suite.runs[1].outcome),
            "--- expected\n+++ actual\n@@ -1,2 +1,2 @@\n expr\n-  [2]\n+  [1]\n");
  // With no actual tree to compare, the failure is a plain message and not a diff.
  EXPECT_EQ(strCaseFailure(suite.cases[2], suite.runs[2].outcome),
            "no grammar rule named 'nothing'\n");
}

TEST(CCaseSuite, OnAnEngineOfItsOwnTheCasesRunAsOnTheDocumentsWithTheLimitsGiven) {
  Arithmetic a;
  vWriteBytes(a.strCases, kFourCases);
  const CCaseSuite onDocument = runCaseSuite(a.compiler(), a.strGrammar);
  // The grammar comes from the text given; the path serves to find the case file. The broken text
  // further down shows this, as it fails although the file at the path is sound.
  const CCaseSuite onOwn = runCaseSuiteOnText(a.doc.strEngineText(), a.strGrammar);
  ASSERT_EQ(onOwn.eState, CCaseSuite::EState::Ran);
  EXPECT_EQ(strMarks(onOwn), "ok holds|FAIL wrong tree|FAIL unknown rule|ok no match|");
  // Must hold before the loop, which uses one index for both suites.
  ASSERT_EQ(onOwn.runs.size(), onDocument.runs.size());
  for (std::size_t i = 0; i < onOwn.runs.size(); ++i) {
    SCOPED_TRACE(onOwn.runs[i].strName);
    EXPECT_EQ(strCaseFailure(onOwn.cases[i], onOwn.runs[i].outcome),
              strCaseFailure(onDocument.cases[i], onDocument.runs[i].outcome));
  }
  EXPECT_FALSE(onOwn.bCancelled);

  // The limits reach the engine: a budget of three steps ends every parse.
  CEvaluationOptions tight;
  tight.nMaxSteps = 3;
  const CCaseSuite overBudget = runCaseSuiteOnText(a.doc.strEngineText(), a.strGrammar, tight);
  // "no match" passed before and fails now: running out of steps is no proof of a syntax error, so
  // it must not satisfy a case that expects one.
  EXPECT_EQ(strMarks(overBudget), "FAIL holds|FAIL wrong tree|FAIL unknown rule|FAIL no match|");
  EXPECT_EQ(overBudget.runs[0].outcome.strError, "ANERR_BUDGET_EXCEEDED");
  const std::string strWhy = strCaseFailure(overBudget.cases[0], overBudget.runs[0].outcome);
  EXPECT_NE(strWhy.find("+error ANERR_BUDGET_EXCEEDED\n"), std::string::npos) << strWhy;
  EXPECT_NE(strWhy.find("more than 3 steps"), std::string::npos) << strWhy;

  // A text that does not compile fails every case with the engine's error.
  const CCaseSuite broken = runCaseSuiteOnText("[tokens]\nabc\n", a.strGrammar);
  // Here too "no match" fails, since a grammar that does not compile says nothing about the
  // sample.
  EXPECT_EQ(strMarks(broken), "FAIL holds|FAIL wrong tree|FAIL unknown rule|FAIL no match|");
  EXPECT_EQ(strCaseFailure(broken.cases[0], broken.runs[0].outcome),
            "the grammar could not be compiled: ERR_INVALID_RULE: abc\n");

  // Cancelled before it began, no case runs.
  const std::atomic<bool> bCancel{true};
  CEvaluationOptions cancelled;
  // The options hold just a pointer to the flag, so the flag has to outlive the run.
  cancelled.pCancel = &bCancel;
  const CCaseSuite none = runCaseSuite(a.compiler(), a.strGrammar, cancelled);
  EXPECT_EQ(none.eState, CCaseSuite::EState::Ran);
  // The file is still read and the state is Ran, but there are four cases and no runs. Code that
  // walks the cases must therefore check the number of runs before using the same index there.
  EXPECT_EQ(none.cases.size(), 4u);
  EXPECT_TRUE(none.runs.empty());
  EXPECT_TRUE(none.bCancelled);
}

TEST(CCaseSuite, ANewCaseFileHoldsTheCaseAsLexoTestReadsIt) {
  Arithmetic a;
  std::string strError;
  CGrammarCase saved;
  // No expectation is passed in: the sample is evaluated and its result is written as what the
  // case expects. With rebalancing on, 2 * 3 is recorded under a term branch inside the one expr.
  ASSERT_TRUE(bAppendNewCase(a.compiler(), a.strCases, newCase("sum", "1 +\r\n2 * 3", true),
                             strError, &saved))
      << strError;
  // A new file takes LF line ends, the sample's line break included.
  EXPECT_EQ(strReadBytes(a.strCases),
            "=== sum\nrule: expr\nrebalance: yes\n--- input\n1 +\n2 * 3\n--- expect tree\n"
            "expr\n  [1]\n  [+]\n  [2]\n  term\n    [*]\n    [3]\n");
  // The caller gets the case as stored, with LF in place of the CR LF it passed in.
  EXPECT_EQ(saved.strSample, "1 +\n2 * 3");
  EXPECT_EQ(a.folder.vecNames().size(), 2u);  // the grammar and its cases, no leftovers

  // Each kind of result, appended in turn; every case then passes.
  ASSERT_TRUE(bAppendNewCase(a.compiler(), a.strCases, newCase("open", "(1"), strError));
  ASSERT_TRUE(bAppendNewCase(a.compiler(), a.strCases, newCase("sample ends", "4\r\n"), strError));
  const std::string strBytes = strReadBytes(a.strCases);
  EXPECT_NE(strBytes.find("=== open\nrule: expr\n--- input\n(1\n--- expect syntax error\n"),
            std::string::npos);
  // The sample's own line break is followed by the one that ends the input section, hence the
  // empty line. Dropping either would change the sample when it is read back.
  EXPECT_NE(strBytes.find("=== sample ends\nrule: expr\n--- input\n4\n\n--- expect tree\n"),
            std::string::npos);
  const CCaseSuite suite = runCaseSuite(a.compiler(), a.strGrammar);
  ASSERT_EQ(suite.eState, CCaseSuite::EState::Ran);
  EXPECT_EQ(strCaseSummary(suite), "3 passed, 0 failed");
  // Reading takes away one line end, the section's, and leaves the sample's: "4\n\n" in the file
  // gives "4\n".
  EXPECT_EQ(suite.cases[2].strSample, "4\n");
}

TEST(CCaseSuite, AppendingKeepsTheFileAndItsCrLfLineEnds) {
  Arithmetic a;
  // Mixes what a rewrite could easily lose: a comment, CR LF line ends and a last line that is not
  // ended.
  const std::string strOld =
      "# kept as it is\r\n=== one\r\nrule: expr\r\n--- input\r\n1\r\n--- expect tree\r\n"
      "expr\r\n  [1]";  // no line end at the very end
  vWriteBytes(a.strCases, strOld);
  std::string strError;
  ASSERT_TRUE(bAppendNewCase(a.compiler(), a.strCases, newCase("two lines", "1 +\r\n2"),
                             strError))
      << strError;
  // The old bytes come first, unchanged. A CR LF then ends the open last line, as "=== two lines"
  // would otherwise run on from "[1]". Without rebalancing, 1 + 2 is recorded as two expr branches
  // side by side.
  EXPECT_EQ(strReadBytes(a.strCases),
            strOld +
                "\r\n=== two lines\r\nrule: expr\r\n--- input\r\n1 +\r\n2\r\n--- expect tree\r\n"
                "expr\r\n  [1]\r\nexpr\r\n  [+]\r\n  [2]\r\n");
}

TEST(CCaseSuite, ACaseTheFileCannotHoldIsRefusedAndNothingIsWritten) {
  Arithmetic a;
  const std::string strOld = "=== one\nrule: expr\n--- input\n1\n--- expect syntax error\n";
  // The first four rows fail on their name or sample text. The last has an acceptable name and
  // sample and fails when the sample is evaluated, which shows that this too happens before
  // anything is written.
  const struct {
    const char* pszWhat;
    CNewCase newCase;
    std::string strError;
  } rows[] = {
      {"empty name", newCase("", "1"), "A case needs a name."},
      {"two-line name", newCase("a\nb", "1"), "A case name must be a single line."},
      {"sample line read as a case",
       newCase("x", "1\r\n=== 2"),
       "Line 2 of the sample begins with \"--- \" or \"=== \", which a case file cannot hold."},
      {"sample line read as a section",
       newCase("x", "--- 1"),
       "Line 1 of the sample begins with \"--- \" or \"=== \", which a case file cannot hold."},
      {"rule the grammar lacks", CNewCase{"x", "nothing", false, "1"},
       "The sample could not be evaluated: no grammar rule named 'nothing'."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.pszWhat);
    // The file is written afresh for each row, so a row that wrongly changes it cannot disturb the
    // next.
    vWriteBytes(a.strCases, strOld);
    std::string strError;
    EXPECT_FALSE(bAppendNewCase(a.compiler(), a.strCases, row.newCase, strError));
    EXPECT_EQ(strError, row.strError);
    EXPECT_EQ(strReadBytes(a.strCases), strOld);
  }
}

TEST(CCaseSuite, ABrokenOrUnreachableCaseFileIsNamedWithTheReason) {
  Arithmetic a;
  std::string strError;

  // A case after a broken one would never run.
  const std::string strBroken = "=== one\nrule: expr\n--- input\n1\n";
  vWriteBytes(a.strCases, strBroken);
  EXPECT_FALSE(bAppendNewCase(a.compiler(), a.strCases, newCase("x", "1"), strError));
  EXPECT_EQ(strError, "The case file '" + a.strCases +
                          "' has an error (line 5: expected \"--- expect tree\", \"--- expect "
                          "json\", \"--- expect syntax error\" or \"--- expect error NAME\"); "
                          "mend it before adding cases.");
  EXPECT_EQ(strReadBytes(a.strCases), strBroken);

  std::filesystem::remove(a.strCases);
  std::filesystem::create_directory(a.strCases);
  EXPECT_FALSE(bAppendNewCase(a.compiler(), a.strCases, newCase("x", "1"), strError));
  EXPECT_EQ(strError, "Could not read the case file '" + a.strCases + "': Is a directory.");

  // The folder "missing" does not exist. Reading finds no file, which is the normal start of a new
  // one, so the failure comes only on writing, and the folder is not created.
  const std::string strNowhere = a.folder.strFile("missing/arith.lexo.cases");
  EXPECT_FALSE(bAppendNewCase(a.compiler(), strNowhere, newCase("x", "1"), strError));
  EXPECT_EQ(strError,
            "Could not write the case file '" + strNowhere + "': No such file or directory.");
}
