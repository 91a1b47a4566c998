/*
 * Reads the text of case files into grammar cases, writes them back with some expectations
 * replaced, and appends new cases. One sample file, mixed in its line ends, serves both the
 * reading and the rewriting tests. The main rule checked is that expected text is held with plain
 * line feeds in memory and takes the line ends of its place in the file when written, while
 * everything not replaced keeps its bytes.
 */
#include "document/CCaseFile.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A failed read is only recorded here, because the ASSERT macros cannot be used in a function that
// returns a value. Callers therefore check the number of cases before they index into them.
CCaseFile read(const std::string& strBytes) {
  CCaseFile file;
  std::string strError;
  EXPECT_TRUE(bReadCaseFile(strBytes, file, strError)) << strError;
  return file;
}

// A refused file must also leave no cases behind, not even those read before the faulty line.
std::string strErrorOf(const std::string& strBytes) {
  CCaseFile file;
  std::string strError;
  EXPECT_FALSE(bReadCaseFile(strBytes, file, strError));
  EXPECT_TRUE(file.cases.empty());
  return strError;
}

// Only the second case uses carriage returns, and the last line has no line end, so a writer that
// evened out either would be noticed.
const char* const kFile =
    "comment before the first case\n"
    "=== tree case\n"
    "rule: sum\n"
    "rebalance: yes\n"
    "--- input\n"
    "1 +\n"
    "2\n"
    "--- expect tree\n"
    "sum\n"
    "  [1]\n"
    "\n"
    "# between cases\n"
    "=== json case\r\n"
    "rule: sum\r\n"
    "--- input\r\n"
    "3\r\n"
    "\r\n"
    "--- expect json\r\n"
    "{\"kind\": \"branch\"}\r\n"
    "=== no match\n"
    "rule: sum\n"
    "--- input\n"
    "--- expect syntax error\n"
    "=== engine error\n"
    "rule: text\n"
    "--- input\n"
    "\"\\q\"\n"
    "--- expect error LEXERR_INVALID_ESCAPE_SEQUENCE";

}  // namespace

TEST(CCaseFile, ReadsEverySectionKind) {
  const CCaseFile file = read(kFile);
  ASSERT_EQ(file.cases.size(), 4u);
  const CGrammarCase& tree = file.cases[0];
  EXPECT_EQ(tree.strName, "tree case");
  EXPECT_EQ(tree.nLine, 2);
  EXPECT_EQ(tree.strRule, "sum");
  EXPECT_TRUE(tree.bRebalance);
  EXPECT_EQ(tree.strSample, "1 +\n2");  // no line end before the next section
  EXPECT_EQ(tree.nExpect, ECaseExpect::Tree);
  EXPECT_EQ(tree.strExpected, "sum\n  [1]\n");  // blank and comment lines after it left out

  const CGrammarCase& json = file.cases[1];
  EXPECT_FALSE(json.bRebalance);
  // The line end just before the next section belongs to that section. Of "3\r\n\r\n" one "\r\n"
  // is therefore taken off, and the sample keeps its carriage return, unlike the expected text
  // below.
  EXPECT_EQ(json.strSample, "3\r\n");  // a final line end written as an empty line
  EXPECT_EQ(json.nExpect, ECaseExpect::Json);
  EXPECT_EQ(json.strExpected, "{\"kind\": \"branch\"}\n");

  EXPECT_EQ(file.cases[2].strSample, "");
  EXPECT_EQ(file.cases[2].nExpect, ECaseExpect::SyntaxError);
  EXPECT_EQ(file.cases[3].nExpect, ECaseExpect::Error);
  EXPECT_EQ(file.cases[3].strExpected, "LEXERR_INVALID_ESCAPE_SEQUENCE");
}

TEST(CCaseFile, MalformedFilesNameTheLineAndWhatWasExpected) {
  struct Case {
    const char* pszBytes;
    const char* pszError;
  };
  const Case cases[] = {
      {"=== a\n--- input\nx\n--- expect syntax error\n",
       "line 2: expected \"rule: NAME\" before \"--- input\" in case 'a'"},
      {"=== a\nrule: r\nsample without input line\n",
       "line 3: expected \"rule: NAME\", \"rebalance: yes|no\" or \"--- input\""},
      {"=== a\nrule: r\n", "line 3: expected \"--- input\" in case 'a'"},
      {"=== a\nrule: r\n--- input\nx\n",
       "line 5: expected \"--- expect tree\", \"--- expect json\", \"--- expect syntax error\" or "
       "\"--- expect error NAME\""},
      {"=== a\nrule: r\n--- input\nx\n--- expect magic\n",
       "line 5: expected \"--- expect tree\", \"--- expect json\", \"--- expect syntax error\" or "
       "\"--- expect error NAME\""},
      {"=== a\nrule: r\n--- input\nx\n--- expect syntax error\nstray\n",
       "line 6: expected no text after \"--- expect syntax error\", or \"=== NAME\""},
      {"=== a\nrule: r\n--- input\nx\n--- expect tree\nr\n--- expect tree\n",
       "line 7: expected one expectation per case, or \"=== NAME\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszBytes);
    EXPECT_EQ(strErrorOf(c.pszBytes), c.pszError);
  }
}

TEST(CCaseFile, RewritesOnlyTheReplacedExpectations) {
  const CCaseFile file = read(kFile);
  // Nothing replaced: byte for byte, the missing last line end included.
  EXPECT_EQ(strWriteCaseFile(file, std::vector<CCaseReplacement>(4)), kFile);

  std::vector<CCaseReplacement> replace(4);
  // The new text is given with plain line feeds; it must come out with carriage returns, since
  // this case is written that way.
  replace[1] = {true, ECaseExpect::Tree, "sum\n  [3]\n"};
  replace[3] = {true, ECaseExpect::SyntaxError, ""};
  const std::string strOut = strWriteCaseFile(file, replace);
  const std::string strExpected = std::string(kFile)
                                      .replace(std::string(kFile).find("--- expect json\r\n"),
                                               std::string("--- expect json\r\n{\"kind\": "
                                                           "\"branch\"}\r\n")
                                                   .size(),
                                               "--- expect tree\r\nsum\r\n  [3]\r\n");
  // The last case had no line end in the file, but its replaced expectation line gets one.
  const std::size_t nLast = strExpected.rfind("--- expect error");
  EXPECT_EQ(strOut, strExpected.substr(0, nLast) + "--- expect syntax error\n");

  // What was written reads back as written.
  const CCaseFile again = read(strOut);
  ASSERT_EQ(again.cases.size(), 4u);
  EXPECT_EQ(again.cases[1].strExpected, "sum\n  [3]\n");
  EXPECT_EQ(again.cases[3].nExpect, ECaseExpect::SyntaxError);
}

TEST(CCaseFile, AppendsANewCaseInTheFilesLineEnds) {
  CGrammarCase c;
  c.strName = "new";
  c.strRule = "sum";
  c.strSample = "1";
  c.nExpect = ECaseExpect::Tree;
  c.strExpected = "sum\n  [1]\n";
  EXPECT_EQ(strAppendCase("", c),
            "=== new\nrule: sum\n--- input\n1\n--- expect tree\nsum\n  [1]\n");
  const std::string strCrLf = strAppendCase("# old\r\n", c);
  // "# old\r\n" has 7 characters and "=== new\r\n" has 9, which makes 16.
  EXPECT_EQ(strCrLf.substr(0, 16), "# old\r\n=== new\r\n");
  const CCaseFile file = read(strCrLf);
  ASSERT_EQ(file.cases.size(), 1u);
  EXPECT_EQ(file.cases[0].strExpected, "sum\n  [1]\n");
}
