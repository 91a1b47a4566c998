/*
 * Feeds samples through token maps built from section text and compares what the sink receives
 * with hand-written rows. The position in a row is where the stream stands at delivery, not where
 * the token ends: for "00x5" the word "x" comes with 4, because the digit behind it has been read
 * by then. Some rule constructors are also called directly, to see which texts they refuse.
 */
#include "tokenizer/cxTokenRule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/ctkErrors.h"
#include "tests/tokenizer/TokenizerHarness.h"

namespace {
using Tokens = std::vector<std::string>;
}  // namespace

// The recognisers seen through the tokenizer: each row gives the sample and
// what reaches the sink, "text|id|position".
TEST(cxTokenRule, RecognisersDecideCharacterByCharacter) {
  auto map = pLoadMap(
      "[seperators]\n1: \n2:;\n3:.\n[rules]\n30:strings\n31:numbers\n"
      "32:cppmultilinecomments,collect\n33:cppsinglelinecomments,collect\n");
  auto quiet = pLoadMap(
      "[seperators]\n1: \n[rules]\n32:cppmultilinecomments\n33:cppsinglelinecomments\n");
  const struct {
    const cxTokenizerMap* pMap;
    const char* pszSample;
    Tokens expected;
  } cases[] = {
      // Numbers: the next character decides whether the number goes on.
      {map.get(), "42;", {"42|31|2", ";|2|3"}},
      {map.get(), "0x19;", {"25|31|4", ";|2|5"}},
      {map.get(), "0x1F", {"1|31|3", "F|-1|4"}},
      {map.get(), "0x ", {"0x|31|2", " |1|3"}},
      {map.get(), "00x5", {"00|31|2", "x|-1|4", "5|31|4"}},
      {map.get(), "12x", {"12|31|2", "x|-1|3"}},
      {map.get(), "1.5", {"1.5|31|3"}},
      {map.get(), "1. ", {"1.|31|2", " |1|3"}},
      {map.get(), "1.2.3", {"1.2|31|3", ".|3|4", "3|31|5"}},
      {map.get(), "1..2", {"1..2|31|4"}},
      {map.get(), "7", {"7|31|1"}},
      // Strings: escapes, quotes and empty texts.
      {map.get(), "\"a\\\"b\"", {"a\"b|30|6"}},
      {map.get(), "\"\\x41\"", {"A|30|6"}},
      {map.get(), "\"\\x00\"", {"|30|6"}},
      {map.get(), "\"\\n\\\\\\?\\'\"", {"\n\\?'|30|10"}},
      {map.get(), "\"\"", {"|30|2"}},
      {map.get(), "\"a\nb\"", {"a\nb|30|5"}},
      // Comments, collecting and not: they complete on the same characters.
      {map.get(), "/* ab */", {" ab |32|8"}},
      {map.get(), "/**/", {"|32|4"}},
      {map.get(), "/*/", {"/*/|-1|3"}},
      {map.get(), "/* a", {"/* a|-1|4"}},
      {map.get(), "// x\ny", {" x|33|5", "y|-1|6"}},
      {map.get(), "// x", {" x|33|4"}},
      {quiet.get(), "/* ab */ // x\n", {"|32|8", " |1|9", "|33|14"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszSample);
    EXPECT_EQ(tokenize(*c.pMap, c.pszSample), c.expected);
  }
}

// A digit next to a separator attempt that could still grow is left alone.
TEST(cxTokenRule, NumberWaitsForOpenSeparatorAttempts) {
  // "+" is complete but can still grow into "+1", so the 1 goes to separator 3. No separator
  // starts with "+2", so "+" is delivered and the 2 becomes a number.
  auto map = pLoadMap("[seperators]\n1: \n2:+\n3:+1\n[rules]\n31:numbers\n");
  EXPECT_EQ(tokenize(*map, "+1"), (Tokens{"+1|3|2"}));
  EXPECT_EQ(tokenize(*map, "+2"), (Tokens{"+|2|1", "2|31|2"}));
}

TEST(cxTokenRule, BadEscapeAndMisfittingTextsAreReported) {
  auto map = pLoadMap("[rules]\n30:strings\n");
  try {
    tokenize(*map, "\"a\\tb\"");
    FAIL() << "no exception";
  } catch (const cxTokenizerException& e) {
    EXPECT_EQ(e.nCode(), LEXERR_INVALID_ESCAPE_SEQUENCE);
  }
  // Gives 0 when the constructor accepts its arguments. Both returns must have the same type, or
  // the lambda's return type cannot be deduced.
  const auto code = [](auto make) {
    try {
      make();
    } catch (const cxTokenizerException& e) {
      return e.nCode();
    }
    return 0;
  };
  EXPECT_EQ(code([] { cxTokenRuleLiteral(1, 7, nullptr, ""); }), ERR_TOKEN_RULE_INIT);
  EXPECT_EQ(code([] { cxTokenRuleNumber(1, 6, "", "5"); }), ERR_TOKEN_RULE_INIT);
  EXPECT_EQ(code([] { cxTokenRuleNamed(1, 8, "identifier,foo", ""); }), 0);
}
