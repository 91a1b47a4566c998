#include "tokenizer/cxTokenRuleJson.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tokenizer/TokenizerHarness.h"

namespace {
using Tokens = std::vector<std::string>;
}  // namespace

// JSON strings: rows give the sample and what reaches the sink. Bad text is
// given up at the character that breaks it: the characters read so far, that
// one included, become a word without a rule, and tokenizing goes on (the "+"
// behind each bad string is a separator again).
TEST(cxTokenRuleJsonString, AcceptsExactlyJsonStringsAndGivesUpOnTheRest) {
  auto map = pLoadMap("[seperators]\n1: \n2:+\n[rules]\n30:jsonstrings\n");
  const struct {
    const char* pszSample;
    Tokens expected;
  } cases[] = {
      // Accepted; the text is the decoded value in UTF-8.
      {"\"\"", {"|30|2"}},
      {"\"a b\"", {"a b|30|5"}},
      {R"("\"\\\/\b\f\n\r\t")", {"\"\\/\b\f\n\r\t|30|18"}},
      {R"("\u0041\u00e9\u20AC")", {"A\xC3\xA9\xE2\x82\xAC|30|20"}},
      {R"("\ud83d\ude00\uDBFF\uDFFF")", {"\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF|30|26"}},
      {R"("\u0000")", {std::string("\0|30|8", 6)}},
      {"\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\x7F\"",
       {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\x7F|30|12"}},
      {"\"a\"\"b\"", {"a|30|3", "b|30|6"}},
      // Bad escapes and lone surrogates.
      {R"("a\q+x)", {"\"a\\q|-1|5", "+|2|5", "x|-1|6"}},
      {R"("\x41+x)", {"\"\\x41|-1|6", "+|2|6", "x|-1|7"}},
      {R"("\u00"+x)", {"\"\\u00\"|-1|7", "+|2|7", "x|-1|8"}},
      {R"("\ud800"+x)", {"\"\\ud800\"|-1|9", "+|2|9", "x|-1|10"}},
      {R"("\ud800\u0041"+x)", {"\"\\ud800\\u0041|-1|13", "\"+x|-1|16"}},
      {R"("\udc00+x)", {"\"\\udc00|-1|8", "+|2|8", "x|-1|9"}},
      // Raw characters below 0x20, and bytes that are not UTF-8: a lone
      // continuation byte, an overlong form, a surrogate, beyond U+10FFFF, a
      // sequence cut short.
      {"\"a\tb+x", {"\"a\tb|-1|5", "+|2|5", "x|-1|6"}},
      {"\"a\nb+x", {"\"a\nb|-1|5", "+|2|5", "x|-1|6"}},
      {"\"\x80+x", {"\"\x80|-1|3", "+|2|3", "x|-1|4"}},
      {"\"\xC0\x80+x", {"\"\xC0\x80|-1|4", "+|2|4", "x|-1|5"}},
      {"\"\xED\xA0\x80+x", {"\"\xED\xA0\x80|-1|5", "+|2|5", "x|-1|6"}},
      {"\"\xF4\x90\x80\x80+x", {"\"\xF4\x90\x80\x80|-1|6", "+|2|6", "x|-1|7"}},
      {"\"\xE2\x82\"+x", {"\"\xE2\x82\"|-1|5", "+|2|5", "x|-1|6"}},
      // Unterminated: the whole rest is one word, as for the older rule.
      {"\"abc", {"\"abc|-1|4"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszSample);
    EXPECT_EQ(tokenize(*map, c.pszSample), c.expected);
  }
}

// JSON numbers keep their text as written. The rule takes the longest prefix
// that is a number, so whatever does not fit is read again and left to the
// grammar, as JSON parsers do ("01" is 0 followed by 1).
TEST(cxTokenRuleJsonNumber, TakesTheLongestJsonNumberAsWritten) {
  auto map = pLoadMap("[seperators]\n1: \n2:,\n[rules]\n31:jsonnumbers\n");
  const struct {
    const char* pszSample;
    Tokens expected;
  } cases[] = {
      // Accepted.
      {"0", {"0|31|1"}},
      {"-0,", {"-0|31|2", ",|2|3"}},
      {"42 -42", {"42|31|2", " |1|3", "-42|31|6"}},
      {"3.25", {"3.25|31|4"}},
      {"1e5,1E+5,1e-05", {"1e5|31|3", ",|2|4", "1E+5|31|8", ",|2|9", "1e-05|31|14"}},
      {"-0.5e10", {"-0.5e10|31|7"}},
      {"123456789012345678901234567890", {"123456789012345678901234567890|31|30"}},
      // Leading zeros, a point or an exponent without digits, signs JSON
      // does not know, hexadecimal.
      {"01", {"0|31|1", "1|31|2"}},
      {"-012", {"-0|31|2", "12|31|4"}},
      {"1.,", {"1|31|1", ".|-1|3", ",|2|3"}},
      {"1.e5", {"1|31|1", ".e|-1|4", "5|31|4"}},
      {".5", {".|-1|2", "5|31|2"}},
      {"1e", {"1|31|1", "e|-1|2"}},
      {"1e+,", {"1|31|1", "e+|-1|4", ",|2|4"}},
      {"1.5.3", {"1.5|31|3", ".|-1|5", "3|31|5"}},
      {"-", {"-|-1|1"}},
      {"- 1", {"-|-1|2", " |1|2", "1|31|3"}},
      {"--1", {"-|-1|1", "-1|31|3"}},
      {"+1", {"+|-1|2", "1|31|2"}},
      {"0x1F", {"0|31|1", "x|-1|3", "1|31|3", "F|-1|4"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszSample);
    EXPECT_EQ(tokenize(*map, c.pszSample), c.expected);
  }
}
