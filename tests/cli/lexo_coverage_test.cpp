// lexo test --coverage through the real binary, on a grammar whose used and
// unused lines are known by construction.

#include <gtest/gtest.h>

#include <string>

#include "LexoRunner.h"

namespace {

// Line 12 (minus) and line 3 (line feeds) never occur; the hidden unit
// rule of line 13, the one-element line 14 and the hidden parentheses of
// line 15 make no branch but are used; line 16 is tried on "1 + 2" and
// matches its {tail} (line 17), but the parse does not keep it.
constexpr const char* kGrammar =
    "[seperators]\n"
    "0:\\x20\n"
    "0:\\n\n"
    "1:+\n"
    "2:-\n"
    "3:(\n"
    "4:)\n"
    "[rules]\n"
    "5:numbers\n"
    "[grammar]\n"
    "10:{sum}=0:{sum}{+$}{item}\n"
    "11:{sum}=0:{sum}{-$}{item}\n"
    "-12:{sum}=0:{item}\n"
    "13:{item}=0:{number!}\n"
    "-14:{item}=0:{($}{sum}{)$}\n"
    "15:{sum}=0:{item}{tail}{+$}\n"
    "16:{tail}=0:{+$}{number!}\n";

// The first case uses the blank, the plus and the numbers; the second uses both parentheses and
// the numbers. Only the numbers line is thus a token definition with a count of 2.
constexpr const char* kCases =
    "=== a sum\nrule: sum\n--- input\n1 + 2\n--- expect tree\n[1]\nsum\n  [+]\n  [2]\n"
    "=== parentheses\nrule: sum\n--- input\n(3)\n--- expect tree\n[(]\n[3]\n[)]\n";

// Puts a grammar and its cases into a folder that lives as long as the object, so a test must keep
// the object until its run is over.
struct Files {
  TempFolder folder;
  // Members are initialized in the order they are declared, so folder has to stay above this line,
  // which already calls it.
  std::string strGrammar = folder.strFile("g.lexo");
  Files(const std::string& strCases) {
    vWriteFile(strGrammar, kGrammar);
    // The case file is named after the grammar with .cases added. The tests pass only the
    // grammar's path, so the tool has to find the cases by that name.
    vWriteFile(strGrammar + ".cases", strCases);
  }
};

}  // namespace

TEST(lexoCoverage, CountsTheLinesEachCaseUsedAndListsTheOthers) {
  const Files files(kCases);
  const LexoResult result = runLexo({"test", files.strGrammar, "--coverage"});
  EXPECT_EQ(result.nStatus, 0) << result.strErr;
  EXPECT_EQ(result.strOut,
            "ok   a sum\n"
            "ok   parentheses\n"
            "2 passed, 0 failed\n"
            "Definition lines and the cases that used them (2 cases):\n"
            "   line  cases  definition\n"
            "      2      1  0:\\x20\n"
            "      3      0  0:\\n\n"
            "      4      1  1:+\n"
            "      5      0  2:-\n"
            "      6      1  3:(\n"
            "      7      1  4:)\n"
            "      9      2  5:numbers\n"
            "     11      1  10:{sum}=0:{sum}{+$}{item}\n"
            "     12      0  11:{sum}=0:{sum}{-$}{item}\n"
            "     13      2  -12:{sum}=0:{item}\n"
            "     14      2  13:{item}=0:{number!}\n"
            "     15      1  -14:{item}=0:{($}{sum}{)$}\n"
            "     16      0  15:{sum}=0:{item}{tail}{+$}\n"
            "     17      0  16:{tail}=0:{+$}{number!}\n"
            "Lines no case used:\n"
            "   line 3: 0:\\n\n"
            "   line 5: 2:-\n"
            "   line 12: 11:{sum}=0:{sum}{-$}{item}\n"
            "   line 16: 15:{sum}=0:{item}{tail}{+$}\n"
            "   line 17: 16:{tail}=0:{+$}{number!}\n"
            "Covered 4 of 7 alternatives and 5 of 7 token definitions\n");
}

TEST(lexoCoverage, JsonIsOneDocumentWithTheResults) {
  // The second case fails: its diff goes into the document, and the status
  // says so. Its sample still used its tokens, and the prefix that matched
  // used lines 13 and 14.
  const Files files(std::string(kCases) +
                    "=== wrong on purpose\nrule: sum\n--- input\n1 - \n--- expect tree\n[1]\n");
  const LexoResult result =
      runLexo({"test", files.strGrammar, "--coverage=json", "--filter", "u"});
  EXPECT_EQ(result.nStatus, 1) << result.strErr;
  EXPECT_EQ(
      result.strOut,
      "{\"passed\":1,\"failed\":1,\"updated\":[],\"results\":["
      "{\"name\":\"a sum\",\"passed\":true},"
      "{\"name\":\"wrong on purpose\",\"passed\":false,\"diff\":\"--- expected\\n+++ actual\\n"
      "@@ -1,1 +1,5 @@\\n-[1]\\n+syntax error\\n+sample:1:4: syntax error: unexpected end of "
      "input; expected one of: '(', number\\n+  1 - \\n+     ^\\n+The rule matched only up to "
      "line 1, column 1; the rest is left over.\\n\"}],"
      "\"cases\":2,\"alternatives\":{\"covered\":3,\"total\":7},"
      "\"tokenDefinitions\":{\"covered\":4,\"total\":7},\"lines\":["
      "{\"line\":2,\"kind\":\"token\",\"text\":\"0:\\\\x20\",\"cases\":2},"
      "{\"line\":3,\"kind\":\"token\",\"text\":\"0:\\\\n\",\"cases\":0},"
      "{\"line\":4,\"kind\":\"token\",\"text\":\"1:+\",\"cases\":1},"
      "{\"line\":5,\"kind\":\"token\",\"text\":\"2:-\",\"cases\":1},"
      "{\"line\":6,\"kind\":\"token\",\"text\":\"3:(\",\"cases\":0},"
      "{\"line\":7,\"kind\":\"token\",\"text\":\"4:)\",\"cases\":0},"
      "{\"line\":9,\"kind\":\"token\",\"text\":\"5:numbers\",\"cases\":2},"
      "{\"line\":11,\"kind\":\"alternative\",\"text\":\"10:{sum}=0:{sum}{+$}{item}\",\"cases\":1},"
      "{\"line\":12,\"kind\":\"alternative\",\"text\":\"11:{sum}=0:{sum}{-$}{item}\",\"cases\":0},"
      "{\"line\":13,\"kind\":\"alternative\",\"text\":\"-12:{sum}=0:{item}\",\"cases\":2},"
      "{\"line\":14,\"kind\":\"alternative\",\"text\":\"13:{item}=0:{number!}\",\"cases\":2},"
      "{\"line\":15,\"kind\":\"alternative\",\"text\":\"-14:{item}=0:{($}{sum}{)$}\",\"cases\":0},"
      "{\"line\":16,\"kind\":\"alternative\",\"text\":\"15:{sum}=0:{item}{tail}{+$}\",\"cases\":0},"
      "{\"line\":17,\"kind\":\"alternative\",\"text\":\"16:{tail}=0:{+$}{number!}\",\"cases\":0}],"
      "\"unused\":[3,6,7,12,15,16,17],"
      "\"summary\":\"Covered 3 of 7 alternatives and 4 of 7 token definitions\"}\n");
}

TEST(lexoCoverage, AnotherFormIsAUsageError) {
  const Files files(kCases);
  const LexoResult result = runLexo({"test", files.strGrammar, "--coverage=xml"});
  // The cases themselves pass, so status 2 can only come from the option's value, and the empty
  // output shows that no report was begun.
  EXPECT_EQ(result.nStatus, 2);
  EXPECT_EQ(result.strOut, "");
}
