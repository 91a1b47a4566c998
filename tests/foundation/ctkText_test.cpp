// The shared text helpers: line splitting with ends, CR LF to LF, UTF-8.

#include "foundation/ctkText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Shows each line as its text, a bar and the name of its end: "a\r\nb" becomes "[a|CRLF][b|]". An
// empty part after the bar means the text stopped without a line end.
std::string strLinesOf(std::string_view text) {
  std::string out;
  for (const ctkTextLine& line : vecSplitLines(text)) {
    out += "[" + std::string(line.strText) + "|";
    for (const char c : line.strEnd) out += c == '\r' ? "CR" : "LF";
    out += "]";
  }
  return out;
}

TEST(ctkText, LinesKeepTheirEnds) {
  const struct {
    std::string strText;
    const char* pszLines;
  } rows[] = {
      {"", ""},
      {"a", "[a|]"},
      {"a\n", "[a|LF]"},
      {"a\r\nb", "[a|CRLF][b|]"},
      {"\n\n", "[|LF][|LF]"},
      {"\r\n", "[|CRLF]"},
      {"a\rb\n", "[a\rb|LF]"},     // a lone CR is text
      {"a\r\r\n", "[a\r|CRLF]"},   // only the CR next to the LF is the end
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.strText);
    EXPECT_EQ(strLinesOf(r.strText), r.pszLines);
  }
  // A zero byte is ordinary text too. Both strings are built with an explicit length, 4 and 8
  // bytes, as they would otherwise stop at the zero; the table's const char* column could not hold
  // the expected one.
  EXPECT_EQ(strLinesOf(std::string("x\0y\n", 4)), std::string("[x\0y|LF]", 8));
}

TEST(ctkText, CrLfBecomesLfAndLoneCrsStay) {
  // Only a CR directly before an LF is dropped. Of the two CRs after "c" the first stays, and so
  // does the one at the very end.
  EXPECT_EQ(strCrLfToLf("a\r\nb\rc\r\r\n\r"), "a\nb\rc\r\n\r");
}

// The length is that of the sequence at the start of the text, and 0 means that no valid one
// starts there. Empty text gives 0 as well, so a caller stepping by this length has to handle 0 or
// it would not advance.
TEST(ctkText, Utf8SequencesAreRecognisedStrictly) {
  const struct {
    const char* pszBytes;
    std::size_t nLength;
  } rows[] = {
      {"a", 1},          {"\xC3\xA9", 2},       {"\xE2\x82\xAC", 3}, {"\xF0\x9F\x98\x80", 4},
      {"\xC0\xAF", 0},   // overlong
      {"\xE0\x80\xAF", 0},  // overlong
      {"\xED\xA0\x80", 0},  // surrogate
      {"\xF4\x90\x80\x80", 0},  // beyond U+10FFFF
      {"\xE2\x82", 0},   // cut short
      {"\x80", 0},       // lone continuation
      {"", 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.pszBytes);
    EXPECT_EQ(nUtf8SequenceLength(r.pszBytes), r.nLength);
  }
  EXPECT_TRUE(bIsValidUtf8("plain \xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80"));
  // The byte E9 announces a sequence of three bytes, but the text ends right after it.
  EXPECT_FALSE(bIsValidUtf8("caf\xE9"));
}

TEST(ctkText, DecimalsAreReadOnlyWhenTheyAreNumbersInRange) {
  // The largest unsigned 32-bit number. Bounds and result are 64 bits wide, so 4294967296 can be
  // told apart as too large instead of wrapping to 0.
  constexpr std::int64_t kMax32 = 4294967295;
  const struct {
    const char* pszText;
    std::int64_t nMin;
    std::int64_t nMax;
    bool bPlusSign;
    ENumberReading eReading;
    std::int64_t nValue;
  } rows[] = {
      {"42", 0, kMax32, false, ENumberReading::Ok, 42},
      {"007", 0, kMax32, false, ENumberReading::Ok, 7},
      {"4294967295", 0, kMax32, false, ENumberReading::Ok, kMax32},
      {"-0", 0, kMax32, false, ENumberReading::Ok, 0},
      {"-7", -10, 10, false, ENumberReading::Ok, -7},
      {"+7", -10, 10, true, ENumberReading::Ok, 7},
      // What strtoul and atoi would read as some number all the same.
      {"", 0, kMax32, false, ENumberReading::NotANumber, 0},
      {"-", -10, 10, false, ENumberReading::NotANumber, 0},
      {"x", 0, kMax32, false, ENumberReading::NotANumber, 0},
      {"2 ", 0, kMax32, false, ENumberReading::NotANumber, 0},
      {" 2", 0, kMax32, false, ENumberReading::NotANumber, 0},
      {"1-2", 0, kMax32, false, ENumberReading::NotANumber, 0},
      {"+7", -10, 10, false, ENumberReading::NotANumber, 0},
      {"--1", -10, 10, false, ENumberReading::NotANumber, 0},
      {"4294967296", 0, kMax32, false, ENumberReading::OutOfRange, 0},
      {"-1", 0, kMax32, false, ENumberReading::OutOfRange, 0},
      {"99999999999999999999999999", 0, kMax32, false, ENumberReading::OutOfRange, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.pszText);
    // Rows that fail expect 0 here. The form is judged apart from the range: "-1" is a number
    // below the minimum, hence OutOfRange, while "-0" is accepted as 0. The long row of nines
    // exceeds even 64 bits and must still come out as OutOfRange. A plus sign counts as part of a
    // number only where the row allows it.
    std::int64_t nValue = 0;
    EXPECT_EQ(eReadDecimal(r.pszText, r.nMin, r.nMax, r.bPlusSign, nValue), r.eReading);
    EXPECT_EQ(nValue, r.nValue);
  }
}

}  // namespace
