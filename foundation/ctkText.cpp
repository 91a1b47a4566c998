/*
 * Splits and compares byte texts, checks UTF-8 and reads decimal numbers, with no state kept
 * between calls. The splitter hands out views, so the source text must outlive the lines.
 * bIsValidUtf8 walks a text by the lengths nUtf8SequenceLength returns, where 0 stops it as
 * malformed.
 */
#include "foundation/ctkText.h"

#include <algorithm>

std::vector<ctkTextLine> vecSplitLines(std::string_view strText) {
  std::vector<ctkTextLine> vecLines;
  std::size_t nBegin = 0;
  while (nBegin < strText.size()) {
    const std::size_t nLf = strText.find('\n', nBegin);
    if (nLf == std::string_view::npos) {
      vecLines.push_back({strText.substr(nBegin), std::string_view()});
      break;
    }
    std::size_t nEnd = nLf;
    // The bound keeps the look-back inside this line: a text starting with "\n" has no byte before
    // it. In "a\r\nb" nLf is 2 and nEnd drops to 1, giving "a" with the end "\r\n", then "b" with
    // none.
    if (nEnd > nBegin && strText[nEnd - 1] == '\r') --nEnd;
    vecLines.push_back({strText.substr(nBegin, nEnd - nBegin), strText.substr(nEnd, nLf + 1 - nEnd)});
    nBegin = nLf + 1;
  }
  return vecLines;
}

bool bEqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    // ASCII only, whatever the locale: headers and kinds are ASCII words.
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    if (lower(x) != lower(y)) return false;
  }
  return true;
}

std::string strCrLfToLf(std::string_view strText) {
  std::string out;
  out.reserve(strText.size());
  for (std::size_t i = 0; i < strText.size(); ++i) {
    // Only the CR is dropped; the next turn copies the LF. "\r\r\n" thus becomes "\r\n".
    if (strText[i] == '\r' && i + 1 < strText.size() && strText[i + 1] == '\n') continue;
    out += strText[i];
  }
  return out;
}

std::size_t nUtf8SequenceLength(std::string_view strText) {
  if (strText.empty()) return 0;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(strText[i]); };
  const unsigned char c = byte(0);
  if (c < 0x80) return 1;
  std::size_t nLength = 0;
  unsigned char nLow = 0x80;   // bounds of the second byte, against overlong
  unsigned char nHigh = 0xBF;  // forms, surrogates and values past U+10FFFF
  if (c >= 0xC2 && c <= 0xDF) {
    nLength = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    nLength = 3;
    // E0 9F BF would spell U+07FF, which fits two bytes; ED A0 80 would be the surrogate U+D800.
    if (c == 0xE0) nLow = 0xA0;
    if (c == 0xED) nHigh = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    nLength = 4;
    if (c == 0xF0) nLow = 0x90;
    if (c == 0xF4) nHigh = 0x8F;
  } else {
    return 0;
  }
  // Must come before the reads of the later bytes, which are unchecked.
  if (strText.size() < nLength) return 0;
  if (byte(1) < nLow || byte(1) > nHigh) return 0;
  for (std::size_t i = 2; i < nLength; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return nLength;
}

bool bIsValidUtf8(std::string_view strText) {
  std::size_t i = 0;
  while (i < strText.size()) {
    const std::size_t n = nUtf8SequenceLength(strText.substr(i));
    if (n == 0) return false;
    i += n;
  }
  return true;
}

ENumberReading eReadDecimal(std::string_view strText, std::int64_t nMin, std::int64_t nMax,
                            bool bPlusSign, std::int64_t& nValue) {
  std::size_t i = 0;
  const bool bNegative = !strText.empty() && strText[0] == '-';
  if (bNegative || (bPlusSign && !strText.empty() && strText[0] == '+')) ++i;
  // Catches the empty text and a lone sign.
  if (i == strText.size()) return ENumberReading::NotANumber;
  // Saturates far beyond any 32-bit range, so that a long run of digits
  // still reads as out of range rather than wrapping.
  constexpr std::int64_t kCeiling = std::int64_t{1} << 40;
  std::int64_t nMagnitude = 0;
  for (; i < strText.size(); ++i) {
    const char c = strText[i];
    if (c < '0' || c > '9') return ENumberReading::NotANumber;
    // From the ceiling of 2^40 the next product is about 1.1e13, far inside 64 bits. nMin and nMax
    // must lie within the ceiling for the comparison below to hold.
    nMagnitude = std::min(nMagnitude * 10 + (c - '0'), kCeiling);
  }
  const std::int64_t n = bNegative ? -nMagnitude : nMagnitude;
  // Reached only when all characters after the sign were digits, so "99999999999x" is NotANumber,
  // not OutOfRange. nValue is written only on Ok.
  if (n < nMin || n > nMax) return ENumberReading::OutOfRange;
  nValue = n;
  return ENumberReading::Ok;
}
