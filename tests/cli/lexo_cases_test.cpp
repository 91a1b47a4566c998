// `lexo test`: the cases beside a grammar, run through the real binary.

#include <gtest/gtest.h>

#include "LexoRunner.h"

namespace {

// Writes cases into a temporary folder, runs `lexo test` on them with the sum grammar, and checks
// the exit status, the printed report and the file left behind. The shared text mixes a right
// tree, a wrong one and an expected syntax error, so each run has a known tally. Status 0 means
// that no selected case is left failing, 1 that a case failed, and 2 that the case file could not
// be used.
const char* const kCases =
    "=== sum\n"
    "rule: sum\n"
    "--- input\n"
    "1 + 2\n"
    "--- expect tree\n"
    "sum\n"
    "  [1]\n"
    "  [+]\n"
    "sum\n"
    "  [2]\n"
    "=== wrong tree\n"
    "rule: sum\n"
    "--- input\n"
    "4\n"
    "--- expect tree\n"
    "sum\n"
    "  [5]\n"
    "=== no match\n"
    "rule: sum\n"
    "--- input\n"
    "+\n"
    "--- expect syntax error\n";

}  // namespace

TEST(lexoTest, ReportsEachCaseWithADiffForFailures) {
  const TempFolder folder;
  const std::string strCases = folder.strFile("sum.cases");
  vWriteFile(strCases, kCases);
  const LexoResult r = runLexo({"test", strFixture("sum.lexo"), strCases});
  EXPECT_EQ(r.nStatus, 1);
  EXPECT_EQ(r.strOut,
            "ok   sum\n"
            "FAIL wrong tree\n"
            "--- expected\n"
            "+++ actual\n"
            "@@ -1,2 +1,2 @@\n"
            " sum\n"
            "-  [5]\n"
            "+  [4]\n"
            "ok   no match\n"
            "2 passed, 1 failed\n");

  // The filter matches part of a name: "wrong tree" and "no match" hold an o, "sum" does not. The
  // first 16 characters are thus the failure's headline with its line break.
  const LexoResult filtered = runLexo({"test", strFixture("sum.lexo"), strCases, "--filter", "o"});
  EXPECT_EQ(filtered.nStatus, 1);
  EXPECT_EQ(filtered.strOut.substr(0, 16), "FAIL wrong tree\n");
  const LexoResult one = runLexo({"test", strFixture("sum.lexo"), strCases, "--filter", "match"});
  EXPECT_EQ(one.nStatus, 0);
  EXPECT_EQ(one.strOut, "ok   no match\n1 passed, 0 failed\n");
}

TEST(lexoTest, UpdateRewritesOnlyTheFailingExpectations) {
  const TempFolder folder;
  const std::string strCases = folder.strFile("sum.cases");
  vWriteFile(strCases, kCases);
  const LexoResult r = runLexo({"test", strFixture("sum.lexo"), strCases, "--update"});
  EXPECT_EQ(r.nStatus, 0);
  EXPECT_NE(r.strOut.find("updated wrong tree\n"), std::string::npos);
  const std::string strAfter = strReadFile(strCases);
  const std::string strBefore = kCases;
  std::string strExpected = strBefore;
  // Only the digit in the wrong case changes, from 5 to 4, so comparing the whole file also proves
  // that the passing cases keep their bytes.
  strExpected.replace(strBefore.find("  [5]"), 5, "  [4]");
  EXPECT_EQ(strAfter, strExpected);
  // A plain run must now pass, which shows that the rewritten expectation is read back as the
  // actual tree.
  EXPECT_EQ(runLexo({"test", strFixture("sum.lexo"), strCases}).nStatus, 0);
  // A second update has nothing to change and leaves the file byte for byte.
  EXPECT_EQ(runLexo({"test", strFixture("sum.lexo"), strCases, "--update"}).nStatus, 0);
  EXPECT_EQ(strReadFile(strCases), strAfter);
}

TEST(lexoTest, UnreadableOrMalformedCaseFilesRunNothing) {
  const TempFolder folder;
  const LexoResult missing = runLexo({"test", strFixture("sum.lexo"), folder.strFile("none")});
  EXPECT_EQ(missing.nStatus, 2);
  EXPECT_EQ(missing.strOut, "");
  // rfind with position 0 finds the text only at the very start, so this is a prefix test that
  // leaves the path open.
  EXPECT_EQ(missing.strErr.rfind("lexo: Could not read the file '", 0), 0u);

  const std::string strCases = folder.strFile("bad.cases");
  vWriteFile(strCases, "=== a\nrule: sum\n--- input\n1\n");
  const LexoResult bad = runLexo({"test", strFixture("sum.lexo"), strCases});
  EXPECT_EQ(bad.nStatus, 2);
  EXPECT_EQ(bad.strOut, "");
  EXPECT_EQ(bad.strErr, "lexo: " + strCases +
                            ": line 5: expected \"--- expect tree\", \"--- expect json\", "
                            "\"--- expect syntax error\" or \"--- expect error NAME\"; no case "
                            "was run\n");
}
