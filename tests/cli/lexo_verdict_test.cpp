// A sample matches only as a whole: what a prefix of it matched is a syntax
// error that says where, what was expected and how far the rule got, through
// the real lexo binary.

#include <gtest/gtest.h>

#include "LexoRunner.h"

namespace {

// Each sample goes in on standard input, since no path is given, which is why the messages name
// <stdin>. Columns count from 1: in "1 2" the left-over '2' is the third character, so the message
// says 1:3. In the statements row the first line lacks its ';', yet the error is placed at 2:1, on
// the token that could not follow.
TEST(lexoVerdict, APrefixThatMatchesIsASyntaxError) {
  const struct {
    const char* pszGrammar;
    const char* pszRule;
    const char* pszSample;
    const char* pszFirstLine;  // of standard error
  } rows[] = {
      {"arithmetic.lexo", "expr", "1 2",
       "<stdin>:1:3: syntax error: unexpected '2'; expected one of: '+', '-', '*', '/'"},
      {"arithmetic.lexo", "expr", "1 + 2 )",
       "<stdin>:1:7: syntax error: unexpected ')'; expected one of: '+', '-', '*', '/'"},
      {"arithmetic.lexo", "expr", "1 + 2 * (3",
       "<stdin>:1:11: syntax error: unexpected end of input; expected one of: '+', '-', '*', "
       "'/', ')'"},
      {"json.lexo", "value", "[1] [2]", "<stdin>:1:5: syntax error: unexpected '['"},
      {"json.lexo", "value", "{\"a\":1} x", "<stdin>:1:9: syntax error: unexpected 'x'"},
      {"statements.lexo", "program", "let x = 1\nlet y = 2;",
       "<stdin>:2:1: syntax error: unexpected 'let'"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.pszSample);
    const LexoResult result =
        runLexo({"parse", strExample(r.pszGrammar), "--rule", r.pszRule}, r.pszSample);
    EXPECT_EQ(result.nStatus, 1);
    EXPECT_EQ(result.strOut, "");
    // With a start position of 0, rfind can match only at the very beginning, so this asks whether
    // the first line starts with the row's text. A row may therefore leave out the tail, as the
    // json and statements rows do with whatever follows the unexpected token.
    EXPECT_EQ(result.strErr.substr(0, result.strErr.find('\n')).rfind(r.pszFirstLine, 0), 0u)
        << result.strErr;
  }
}

// The whole text is compared here, so any change of wording or spacing shows. The source line is
// indented by two blanks, so a caret for column 7 stands after 2 + 6 = 8 blanks. The last line
// names the final token of the matched prefix: "1 + 2" ends at column 5.
TEST(lexoVerdict, TheMessageShowsTheLineTheCaretAndHowFarTheRuleGot) {
  const LexoResult result =
      runLexo({"parse", strExample("arithmetic.lexo"), "--rule", "expr"}, "1 + 2 )\n");
  EXPECT_EQ(result.strErr,
            "<stdin>:1:7: syntax error: unexpected ')'; expected one of: '+', '-', '*', '/'\n"
            "  1 + 2 )\n"
            "        ^\n"
            "The rule matched only up to line 1, column 5; the rest is left over.\n");
  // A sample file is named by its path; the caret keeps tabs under tabs.
  const TempFolder folder;
  const std::string strSample = folder.strFile("s.txt");
  vWriteFile(strSample, "1 +\n\t(2 ( 3");
  const LexoResult file = runLexo({"parse", strExample("arithmetic.lexo"), "--rule", "expr", strSample});
  EXPECT_EQ(file.strErr, strSample +
                             ":2:5: syntax error: unexpected '('; expected one of: '+', '-', "
                             "'*', '/', ')'\n"
                             "  \t(2 ( 3\n"
                             "  \t   ^\n"
                             "The rule matched only up to line 1, column 1; the rest is left over.\n");
}

// Only the first 40 characters of the 5000-digit token are quoted, followed by an ellipsis. The
// position still refers to the start of the token, column 3.
TEST(lexoVerdict, ALongTokenIsShortenedInTheMessage) {
  const std::string strLong(5000, '7');
  const LexoResult result =
      runLexo({"parse", strExample("arithmetic.lexo"), "--rule", "expr"}, "1 " + strLong);
  EXPECT_EQ(result.nStatus, 1);
  const std::string strFirst = result.strErr.substr(0, result.strErr.find('\n'));
  EXPECT_EQ(strFirst, "<stdin>:1:3: syntax error: unexpected '" + std::string(40, '7') +
                          "\u2026'; expected one of: '+', '-', '*', '/'");
}

// The tree covers just "1 + 2", the part before the stray parenthesis. It goes to standard output
// while the error stays on standard error, and the status remains 1, so a script cannot take a
// partial tree for a match.
TEST(lexoVerdict, PartialPrintsThePrefixTreeAndStillFails) {
  const LexoResult result = runLexo(
      {"parse", strExample("arithmetic.lexo"), "--rule", "expr", "--partial"}, "1 + 2 )");
  EXPECT_EQ(result.nStatus, 1);
  EXPECT_EQ(result.strOut, "expr\n  [1]\nexpr\n  [+]\n  [2]\n");
  EXPECT_NE(result.strErr.find("syntax error"), std::string::npos);
}

// The line and col fields count from 1 but offset counts from 0, so the '2' of "1 2" has col 3 and
// offset 2. Only the start of the object is compared, because the message runs on after it.
TEST(lexoVerdict, JsonGivesAnErrorObjectOnStandardOutput) {
  const LexoResult result =
      runLexo({"parse", strExample("arithmetic.lexo"), "--rule", "expr", "--json"}, "1 2");
  EXPECT_EQ(result.nStatus, 1);
  EXPECT_EQ(result.strOut.rfind(
                R"({"error":"syntax","line":1,"col":3,"offset":2,"unexpected":"2",)"
                R"("expected":["'+'","'-'","'*'","'/'"],"message":"<stdin>:1:3: syntax error: )",
                0),
            0u)
      << result.strOut;
  EXPECT_EQ(result.strOut.back(), '\n');

  // A bad escape comes from the tokenizer as an engine error, told apart by the "error" field. Its
  // place is the opening quote of the string at offset 2, not the backslash at offset 4.
  const LexoResult engine =
      runLexo({"parse", strFixture("sum.lexo"), "--rule", "sum", "--json"}, "1 \"a\\qb\"");
  EXPECT_EQ(engine.nStatus, 1);
  EXPECT_EQ(engine.strOut.rfind(R"({"error":"engine","name":"LEXERR_INVALID_ESCAPE_SEQUENCE",)"
                                R"("line":1,"col":3,"offset":2,"message":)",
                                0),
            0u)
      << engine.strOut;
}

TEST(lexoVerdict, TokensTellTheirPlaceAsJson) {
  const LexoResult result =
      runLexo({"tokens", strExample("statements.lexo"), "--json"}, "let while = 1;");
  EXPECT_EQ(result.nStatus, 0);
  // "while" sits at its own characters, though found only after the blank.
  EXPECT_NE(result.strOut.find(R"({"text":"while","atom":"while$",)"), std::string::npos);
  // The end is one past the last character: "while" takes offsets 4 to 8, so end is 9, and end
  // minus start gives its length of 5.
  EXPECT_NE(result.strOut.find(R"("start":4,"end":9,"line":1,"col":5})"), std::string::npos)
      << result.strOut;
}

// The same file is run plainly and then with --update. As the expectation already holds, the
// update must give back the bytes unchanged.
TEST(lexoVerdict, ACaseExpectingASyntaxErrorHoldsForAPrefixAndUpdateKeepsIt) {
  const TempFolder folder;
  const std::string strCases = folder.strFile("a.cases");
  const std::string strBytes =
      "=== a prefix is no match\nrule: expr\n--- input\n1 + 2 )\n--- expect syntax error\n";
  vWriteFile(strCases, strBytes);
  const std::string strGrammar = strExample("arithmetic.lexo");
  const LexoResult run = runLexo({"test", strGrammar, strCases});
  EXPECT_EQ(run.nStatus, 0) << run.strOut;
  const LexoResult update = runLexo({"test", strGrammar, strCases, "--update"});
  EXPECT_EQ(update.nStatus, 0);
  EXPECT_EQ(strReadFile(strCases), strBytes);
}

// A mistyped filter would otherwise run nothing and look like a pass, so it has to give status 1.
TEST(lexoVerdict, TestSaysWhenTheFilterMatchesNoCase) {
  const LexoResult result =
      runLexo({"test", strExample("arithmetic.lexo"), "--filter", "no such case"});
  EXPECT_EQ(result.nStatus, 1);
  EXPECT_EQ(result.strOut, "");
  EXPECT_EQ(result.strErr, "lexo: no case name contains 'no such case'\n");
}

TEST(lexoVerdict, UpdateSaysUpdatedOnlyOnceTheFileIsWritten) {
  const TempFolder folder;
  const std::string strCases = folder.strFile("a.cases");
  // "1 + 2" does match expr, so this expectation is wrong on purpose: the update must have
  // something to rewrite.
  vWriteFile(strCases, "=== sum\nrule: expr\n--- input\n1 + 2\n--- expect syntax error\n");
  // A read-only folder: the new file cannot take the old one's place.
  std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_read |
                                                  std::filesystem::perms::owner_exec);
  const LexoResult result = runLexo({"test", strExample("arithmetic.lexo"), strCases, "--update"});
  // The rights come back before any check, because GTEST_SKIP leaves the test at once and a folder
  // without write permission cannot be emptied.
  std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_all);
  if (result.nStatus == 0) GTEST_SKIP() << "the folder stayed writable (running as root?)";
  // In these tests status 2 goes with a file that cannot be read or written, and status 1 with a
  // verdict.
  EXPECT_EQ(result.nStatus, 2);
  EXPECT_EQ(result.strOut.find("updated sum"), std::string::npos) << result.strOut;
}

// /dev/zero never reports an end, so without a limit on the bytes read this run would not finish.
TEST(lexoVerdict, AnEndlessInputIsRefused) {
  if (!std::filesystem::exists("/dev/zero")) GTEST_SKIP() << "no /dev/zero here";
  const LexoResult result =
      runLexo({"parse", strExample("arithmetic.lexo"), "--rule", "expr", "/dev/zero"});
  EXPECT_EQ(result.nStatus, 2);
  EXPECT_EQ(result.strErr,
            "lexo: Could not read the file '/dev/zero': it is larger than 2 GiB, the most the "
            "engine can address.\n");
}

}  // namespace
