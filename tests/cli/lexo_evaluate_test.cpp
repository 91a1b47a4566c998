// `lexo tokens` and `lexo parse`: a sample evaluated as the workbench's
// evaluation dialog evaluates it, run as the real binary on the fixtures.

#include <gtest/gtest.h>

#include <regex>

#include "LexoRunner.h"

namespace {

// Evaluates samples with `lexo tokens` and `lexo parse`, given as a file or on standard input, and
// compares status, output and error text. The sample 1 + 2 * 3 is expected in four shapes, as
// tokens, display tree, dump and JSON, and several tests share these constants. parseSum fixes the
// grammar and the rule, while tests that need others call the binary directly. Status 0 means the
// sample was evaluated, 1 that the evaluation failed, and 2 that the request could not be carried
// out.
const std::string kSumTokens =
    "AtmType:  1, IDValue:    3, TOID:   1, Text: [1]\n"
    "AtmType:  4, IDValue:    1, TOID:   3, Text: [+]\n"
    "AtmType:  1, IDValue:    3, TOID:   5, Text: [2]\n"
    "AtmType:  3, IDValue:    2, TOID:   7, Text: [*]\n"
    "AtmType:  1, IDValue:    3, TOID:   9, Text: [3]\n";

// The two sum branches of the JSON below, each a box of its own.
const std::string kSumTree = "sum\n  [1]\n  [+]\nsum\n  product\n    [2]\n    [*]\n    [3]\n";

// Entry 3, the NULL token, stands where the JSON below has its placeholder. Entries 11 and 12
// share one line, and the text has to match that exactly.
const std::string kSumDump =
    "******************************\n"
    "0 -- << RULE: {product}{+$}{sum}\n"
    "1 -- TOKEN: 1\n"
    "2 -- TOKEN: +\n"
    "3 -- TOKEN: NULL\n"
    "4 -- RULE ENDS >>\n"
    "5 -- << RULE: {product}\n"
    "6 -- << RULE: {number!}{*$}{product}\n"
    "7 -- TOKEN: 2\n"
    "8 -- TOKEN: *\n"
    "9 -- TOKEN: 3\n"
    "10 -- RULE ENDS >>\n"
    "11 -- 12 -- RULE ENDS >>\n"
    "^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^\n";

// The root, its two sum branches; the right-recursive one still holds its
// placeholder.
const std::string kSumJson =
    R"({"kind":"branch","atom":"","atomId":0,"id":-1,"prio":32767,"left":false,"right":false,)"
    R"("children":[)"
    R"({"kind":"branch","atom":"sum","atomId":5,"id":10,"prio":10,"left":false,"right":true,)"
    R"("children":[)"
    R"({"kind":"token","atom":"number!","atomId":1,"id":3,"text":"1","pos":1,)"
    R"("start":0,"end":1,"line":1,"col":1},)"
    R"({"kind":"token","atom":"+$","atomId":4,"id":1,"text":"+","pos":3,)"
    R"("start":2,"end":3,"line":1,"col":3},)"
    R"({"kind":"placeholder"}],"start":0,"end":3,"line":1,"col":1},)"
    R"({"kind":"branch","atom":"sum","atomId":5,"id":11,"prio":20,"left":false,"right":false,)"
    R"("children":[)"
    R"({"kind":"branch","atom":"product","atomId":6,"id":12,"prio":30,"left":false,"right":true,)"
    R"("children":[)"
    R"({"kind":"token","atom":"number!","atomId":1,"id":3,"text":"2","pos":5,)"
    R"("start":4,"end":5,"line":1,"col":5},)"
    R"({"kind":"token","atom":"*$","atomId":3,"id":2,"text":"*","pos":7,)"
    R"("start":6,"end":7,"line":1,"col":7},)"
    R"({"kind":"token","atom":"number!","atomId":1,"id":3,"text":"3","pos":9,)"
    R"("start":8,"end":9,"line":1,"col":9}],"start":4,"end":9,"line":1,"col":5}],)"
    R"("start":4,"end":9,"line":1,"col":5}],"start":0,"end":9,"line":1,"col":1})"
    "\n";

// The options are added after the rule, so a test can also pass a sample's path among them.
// Without a path the sample is what strStdin holds.
LexoResult parseSum(std::vector<std::string> vecOptions, const std::string& strStdin = "") {
  std::vector<std::string> args{"parse", strFixture("sum.lexo"), "--rule", "sum"};
  args.insert(args.end(), vecOptions.begin(), vecOptions.end());
  return runLexo(args, strStdin);
}

}  // namespace

TEST(lexoTokens, PrintsTheRawTokenStreamFromAFileOrStandardInput) {
  const std::string strGrammar = strFixture("sum.lexo");
  const std::string strSample = strReadFile(strFixture("sum.txt"));
  // A path, a dash and no argument at all are three ways to name the same sample, so one expected
  // text serves all of them.
  const LexoResult cases[] = {
      runLexo({"tokens", strGrammar, strFixture("sum.txt")}),
      runLexo({"tokens", strGrammar, "-"}, strSample),
      runLexo({"tokens", strGrammar}, strSample),
  };
  for (const LexoResult& result : cases) {
    EXPECT_EQ(result.nStatus, 0);
    EXPECT_EQ(result.strOut, kSumTokens);
    EXPECT_EQ(result.strErr, "");
  }
}

TEST(lexoTokens, ShowsTokensWithoutRuleAndPassesBytesThrough) {
  const std::string strGrammar = strFixture("sum.lexo");
  // The x fits no token definition, yet it is listed with -1 for both type and id and the run goes
  // on. TOID is the offset just past the token: x is the fifth byte, so it shows 5.
  EXPECT_EQ(runLexo({"tokens", strGrammar}, "1 + x").strOut,
            "AtmType:  1, IDValue:    3, TOID:   1, Text: [1]\n"
            "AtmType:  4, IDValue:    1, TOID:   3, Text: [+]\n"
            "AtmType: -1, IDValue:   -1, TOID:   5, Text: [x]\n");
  // The sample is seven bytes with its quotes, hence TOID 7, while the text is shown without them.
  // The byte \xe9 is not valid UTF-8 by itself and must still come out unchanged, as must the
  // carriage return.
  EXPECT_EQ(runLexo({"tokens", strGrammar}, "\"caf\xe9\r\"").strOut,
            "AtmType:  2, IDValue:    4, TOID:   7, Text: [caf\xe9\r]\n");
  // No tokens is a good result here, whereas parsing an empty sample against the sum rule is a
  // syntax error further down.
  const LexoResult empty = runLexo({"tokens", strGrammar}, "");
  EXPECT_EQ(empty.nStatus, 0);
  EXPECT_EQ(empty.strOut, "");
}

TEST(lexoTokens, ReportsAnEngineExceptionAfterTheTokensBeforeIt) {
  // The sample holds a backslash and a t, not a tab, and that escape is refused. The token 1
  // before it must still be printed.
  const LexoResult result = runLexo({"tokens", strFixture("sum.lexo")}, "1 \"a\\tb\"");
  EXPECT_EQ(result.nStatus, 1);
  EXPECT_EQ(result.strOut, "AtmType:  1, IDValue:    3, TOID:   1, Text: [1]\n");
  // The place is where the string began.
  EXPECT_EQ(result.strErr, "<stdin>:1:3: Error 'LEXERR_INVALID_ESCAPE_SEQUENCE' during evaluation.\n");
}

TEST(lexoTokens, ReportsAnInputFileThatCannotBeRead) {
  const TempFolder folder;
  const std::string strMissing = folder.strFile("missing.txt");
  // Both commands must give the same message, though parse has a rule to look up as well.
  const std::vector<std::vector<std::string>> cases = {
      {"tokens", strFixture("sum.lexo"), strMissing},
      {"parse", strFixture("sum.lexo"), strMissing, "--rule", "sum"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args[0]);
    const LexoResult result = runLexo(args);
    EXPECT_EQ(result.nStatus, 2);
    EXPECT_EQ(result.strOut, "");
    EXPECT_EQ(result.strErr,
              "lexo: Could not read the file '" + strMissing + "': No such file or directory.\n");
  }
}

TEST(lexoParse, PrintsTheDisplayTreeOrTheParseTreeAsJson) {
  const std::string strSample = strReadFile(strFixture("sum.txt"));
  const LexoResult tree = parseSum({strFixture("sum.txt")});
  EXPECT_EQ(tree.nStatus, 0);
  EXPECT_EQ(tree.strOut, kSumTree);
  EXPECT_EQ(tree.strErr, "");

  // The sample comes through standard input this time, while the tree above was read from the
  // file.
  const LexoResult json = parseSum({"--json"}, strSample);
  EXPECT_EQ(json.nStatus, 0);
  EXPECT_EQ(json.strOut, kSumJson);
}

TEST(lexoParse, RebalancesBeforePrinting) {
  // The product moves into the placeholder of the first sum.
  const LexoResult result = parseSum({"--rebalance", "--json"}, "1 + 2 * 3");
  EXPECT_EQ(result.nStatus, 0);
  // Compared with kSumJson, the branch with id 11 is gone and the product is the third child of
  // the branch with id 10. That branch now ends at 9 instead of 3, because its range has to cover
  // what moved into it.
  EXPECT_EQ(result.strOut,
            R"({"kind":"branch","atom":"","atomId":0,"id":-1,"prio":32767,"left":false,)"
            R"("right":false,"children":[)"
            R"({"kind":"branch","atom":"sum","atomId":5,"id":10,"prio":10,"left":false,)"
            R"("right":true,"children":[)"
            R"({"kind":"token","atom":"number!","atomId":1,"id":3,"text":"1","pos":1,)"
            R"("start":0,"end":1,"line":1,"col":1},)"
            R"({"kind":"token","atom":"+$","atomId":4,"id":1,"text":"+","pos":3,)"
            R"("start":2,"end":3,"line":1,"col":3},)"
            R"({"kind":"branch","atom":"product","atomId":6,"id":12,"prio":30,"left":false,)"
            R"("right":true,"children":[)"
            R"({"kind":"token","atom":"number!","atomId":1,"id":3,"text":"2","pos":5,)"
            R"("start":4,"end":5,"line":1,"col":5},)"
            R"({"kind":"token","atom":"*$","atomId":3,"id":2,"text":"*","pos":7,)"
            R"("start":6,"end":7,"line":1,"col":7},)"
            R"({"kind":"token","atom":"number!","atomId":1,"id":3,"text":"3","pos":9,)"
            R"("start":8,"end":9,"line":1,"col":9}],"start":4,"end":9,"line":1,"col":5}],)"
            R"("start":0,"end":9,"line":1,"col":1}],"start":0,"end":9,"line":1,"col":1})"
            "\n");
}

TEST(lexoParse, WritesTheDumpBeforeTheTreeAndQuietDropsOnlyTheTree) {
  const std::string strSample = "1 + 2 * 3";
  // Joining the two constants checks the order too: the dump has to be complete before the tree
  // begins.
  EXPECT_EQ(parseSum({"--dump"}, strSample).strOut, kSumDump + kSumTree);
  EXPECT_EQ(parseSum({"--dump", "--quiet"}, strSample).strOut, kSumDump);
  // With nothing printed, the status is the only sign that the sample matched.
  const LexoResult quiet = parseSum({"--quiet"}, strSample);
  EXPECT_EQ(quiet.nStatus, 0);
  EXPECT_EQ(quiet.strOut, "");
  EXPECT_EQ(quiet.strErr, "");
}

TEST(lexoParse, WritesBothStageTimesToStandardError) {
  // This pattern checks the width: one blank or minus sign, then exactly 12 characters, for
  // example six blanks and 0.1234.
  const std::regex timeLines(
      "Tokenizing stage msec:[ -][ 0-9.-]{12}\nAnalyzing stage msec:[ -][ 0-9.-]{12}\n");
  // This one checks the form, a number with exactly four decimals. Neither pattern is enough
  // alone, since the first would accept a field of blanks and the second any width.
  const std::regex fixedPoint(".*:\\s*-?[0-9]+\\.[0-9]{4}\n.*:\\s*-?[0-9]+\\.[0-9]{4}\n");
  const LexoResult result = parseSum({"--time"}, "1 + 2");
  EXPECT_EQ(result.nStatus, 0);
  // The tree is still printed, and the exact match of standard error below shows that nothing but
  // the two times goes there.
  EXPECT_NE(result.strOut, "");
  EXPECT_TRUE(std::regex_match(result.strErr, timeLines)) << result.strErr;
  EXPECT_TRUE(std::regex_match(result.strErr, fixedPoint)) << result.strErr;

  // A sample that does not match is timed all the same.
  const LexoResult failed = parseSum({"--time"}, "+");
  EXPECT_EQ(failed.nStatus, 1);
  EXPECT_EQ(failed.strErr.rfind("<stdin>:1:1: syntax error: ", 0), 0u) << failed.strErr;
  // The syntax error comes first, so the times are cut out from their first word on. Matching the
  // rest in full also shows that nothing follows them.
  const std::string strTimes = failed.strErr.substr(failed.strErr.find("Tokenizing"));
  EXPECT_TRUE(std::regex_match(strTimes, timeLines)) << failed.strErr;
}

TEST(lexoParse, TellsWhereASampleThatDoesNotMatchGotFarthest) {
  const LexoResult atToken =
      runLexo({"parse", strFixture("sum.lexo"), "--rule", "product"}, "+ 1");
  EXPECT_EQ(atToken.nStatus, 1);
  EXPECT_EQ(atToken.strOut, "");
  // The sample line and the caret line are both indented by two blanks, so column 1 puts the caret
  // under the third character.
  EXPECT_EQ(atToken.strErr,
            "<stdin>:1:1: syntax error: unexpected '+'; expected number\n"
            "  + 1\n"
            "  ^\n");

  const LexoResult atEnd = parseSum({}, "");
  EXPECT_EQ(atEnd.nStatus, 1);
  EXPECT_EQ(atEnd.strOut, "");
  // Even an empty sample gets its quoted line, which is just the indent, so that the caret has
  // something to stand under.
  EXPECT_EQ(atEnd.strErr,
            "<stdin>:1:1: syntax error: unexpected end of input; expected number\n  \n  ^\n");
}

TEST(lexoParse, NamesTheRulesWhenAskedForOneThatDoesNotExist) {
  const std::string strGrammar = strFixture("sum.lexo");
  // A token's atom is no grammar rule, even where the grammar could name it.
  for (const std::string strRule : {"nope", "+$", "number!"}) {
    SCOPED_TRACE(strRule);
    const LexoResult result = runLexo({"parse", strGrammar, "--rule", strRule}, "1");
    EXPECT_EQ(result.nStatus, 2);
    EXPECT_EQ(result.strOut, "");
    // The rules are listed alphabetically and not by atom id: product comes before sum, although
    // kSumJson gives sum 5 and product 6.
    EXPECT_EQ(result.strErr, "lexo: no grammar rule named '" + strRule +
                                 "'\nlexo: the grammar's rules: product, sum, text\n");
  }
  const TempFolder folder;
  // An empty grammar is not reported as an error in itself. Only the search for the rule fails,
  // and the second line then says there are no rules in place of an empty list.
  vWriteFile(folder.strFile("empty.lexo"), "");
  const LexoResult none = runLexo({"parse", folder.strFile("empty.lexo"), "--rule", "x"}, "1");
  EXPECT_EQ(none.nStatus, 2);
  EXPECT_EQ(none.strErr, "lexo: no grammar rule named 'x'\nlexo: the grammar has no rules\n");
}

TEST(lexoParse, ReportsEngineExceptionsByNameAndText) {
  // Quiet drops the tree but must not hide the error text.
  const LexoResult escape = parseSum({"--quiet"}, "\"a\\tb\"");
  EXPECT_EQ(escape.nStatus, 1);
  EXPECT_EQ(escape.strOut, "");
  EXPECT_EQ(escape.strErr,
            "<stdin>:1:1: Error 'LEXERR_INVALID_ESCAPE_SEQUENCE' during evaluation.\n");

  // The 4000 levels are fewer than the limit of 10000, which counts rule recognitions and not
  // parentheses. The limit is reached because a level takes more than 10000 / 4000 = 2.5 of them.
  const std::string strDeep = std::string(4000, '(') + "1" + std::string(4000, ')');
  const LexoResult deep =
      runLexo({"parse", strExample("arithmetic.lexo"), "--rule", "expr", "--time"}, strDeep);
  EXPECT_EQ(deep.nStatus, 1);
  EXPECT_EQ(deep.strOut, "");
  // The run asks for times, but the exact text holds none, unlike the sample above that merely
  // fails to match. There is no place before the message either.
  EXPECT_EQ(deep.strErr,
            "Error 'ANERR_NESTING_TOO_DEEP' during evaluation.\n"
            "'The input nests deeper than the limit of 10000 rule recognitions.'\n");
}

TEST(lexoParse, ReportsGrammarErrorsAndEvaluatesWithTheRest) {
  const LexoResult result = runLexo({"parse", strFixture("broken.lexo"), "--rule", "a"}, "x");
  EXPECT_EQ(result.nStatus, 0);
  EXPECT_EQ(result.strOut, "[x]\n");  // a one-token alternative makes no branch
  EXPECT_EQ(result.strErr.rfind("Error 'ERR_INVALID_RULE' in line 2:\n'abc'\n\n", 0), 0u)
      << result.strErr;
}

TEST(lexoParse, PassesBytesThroughTheTreeAndEscapesThemInJson) {
  // The text holds one valid two-byte character, a lone \xe9 and a control byte. The tree must
  // pass all of them through as they are.
  const std::string strSample = "\"caf\xc3\xa9 \xe9\x01\"";
  const LexoResult tree = runLexo({"parse", strFixture("sum.lexo"), "--rule", "text"}, strSample);
  EXPECT_EQ(tree.strOut, "[caf\xc3\xa9 \xe9\x01]\n");
  const LexoResult json =
      runLexo({"parse", strFixture("sum.lexo"), "--rule", "text", "--json"}, strSample);
  EXPECT_EQ(json.nStatus, 0);
  // The middle piece is an ordinary literal because \xc3 would stay plain text in a raw one. The
  // offsets count bytes: eight of text and two quotes make 10.
  EXPECT_EQ(json.strOut,
            R"({"kind":"branch","atom":"","atomId":0,"id":-1,"prio":32767,"left":false,)"
            R"("right":false,"children":[{"kind":"token","atom":"string!","atomId":2,"id":4,)"
            "\"text\":\"caf\xc3\xa9 \\u00e9\\u0001\",\"pos\":10,"
            R"("start":0,"end":10,"line":1,"col":1}],"start":0,"end":10,"line":1,"col":1})" "\n");
}

// Valid UTF-8 stays as it is; each byte outside a well-formed sequence
// becomes \u00XX, and JSON's own escapes apply to the rest.
TEST(lexoParse, EscapesExactlyTheBytesThatAreNotValidUtf8InJson) {
  // strJson is the complete JSON string with its quotes, since the comparison below cuts the value
  // out that way.
  struct Case {
    const char* pszName;
    std::string strSample;  // the string token's text, written as a sample
    std::string strJson;
  };
  // Each byte of a bad sequence gets an escape of its own, so the overlong pair gives two and the
  // surrogate three. Delete is valid ASCII and stays raw. In the last row the literal is split
  // before b, because b is a hex digit and would otherwise be read as part of \xbf.
  const Case cases[] = {
      {"ascii with JSON escapes", "\"a\\\"b\\\\c\\n\"", "\"a\\\"b\\\\c\\n\""},
      {"control and delete", "\"\x01\x1f\x7f\"", "\"\\u0001\\u001f\x7f\""},
      {"two to four bytes", "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\"",
       "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\""},
      {"latin-1 byte", "\"caf\xe9\"", "\"caf\\u00e9\""},
      {"overlong", "\"\xc0\xaf\"", "\"\\u00c0\\u00af\""},
      {"surrogate", "\"\xed\xa0\x80\"", "\"\\u00ed\\u00a0\\u0080\""},
      {"beyond U+10FFFF", "\"\xf4\x90\x80\x80\"", "\"\\u00f4\\u0090\\u0080\\u0080\""},
      {"cut short", "\"\xe2\x82x\"", "\"\\u00e2\\u0082x\""},
      {"lone continuation", "\"a\x80\xbf" "b\"", "\"a\\u0080\\u00bfb\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    const LexoResult result =
        runLexo({"parse", strFixture("sum.lexo"), "--rule", "text", "--json"}, c.strSample);
    // A failed run may have no JSON to cut from, so the test ends here and shows the error text.
    ASSERT_EQ(result.nStatus, 0) << result.strErr;
    const std::size_t nFrom = result.strOut.find("\"text\":");
    const std::size_t nTo = result.strOut.rfind(",\"pos\":");
    ASSERT_NE(nFrom, std::string::npos);
    ASSERT_NE(nTo, std::string::npos);
    // The 7 is the length of "text": with its quotes and colon, so the cut runs from the value's
    // opening quote to the comma before "pos". It relies on the sample giving a single token.
    EXPECT_EQ(result.strOut.substr(nFrom + 7, nTo - nFrom - 7), c.strJson);
  }
}
