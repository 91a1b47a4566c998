// With nothing pending, a lone separator or a rule's whole token (a number,
// a JSON string or number) is taken from the stream's buffer in one go. That
// must not change a single delivery, text, position, place or exception:
// random documents over the maps of the other differential tests, long enough
// to cross the stream's 64 KiB blocks, tokenized with and without the
// shortcuts, must come out the same.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/tokenizer/TokenizerHarness.h"

namespace {

constexpr std::size_t kBlock = 1u << 16;

// Pieces of tokens, whole and broken: numbers of both kinds with points,
// exponents, signs and 0x; strings with escapes, UTF-8, faults and no end;
// words, separators, comment and line openers, blanks and line feeds.
const std::string kPieces[] = {
    "7", "42", "31415926535", "0", "007", "0x1F", "0x", "0xfff", "1.5", "1..2", "1.2.3", "3.",
    ".5", "-", "-0", "-12.5e3", "1e5", "2E-3", "1e", "1e+", "01", "-x", "0.e1",
    "\"abc\"", "\"\"", "\"a\\\"b\"", "\"\\u00e9\\n\"", "\"\\uD83D\\uDE00\"", "\"caf\xC3\xA9\"",
    "\"\\q\"", "\"\\x41\"", "\"\xC3\"", "\"bad\x01\"", "\"open", "\"",
    "a", "ab", "do", "true", "null", "x",
    "+", "++", "+=", "=+=", "(", ")", "*", "/", "-", "<", "<<", "<</", "[", "]", "{", "}", ",",
    ":", "==", "#", "# note\n", "=", "//", "/*", "*/",
    " ", "  ", "\t", "\n", "\r\n",
};

// The maps of the shortcut and run tests, and the examples' token parts.
const char* const kMaps[] = {
    ("[seperators]\n0: \n10:+\n11:++\n12:+=\n13:(\n14:)\n15:/\n16:=+=\n"
     "[tokens]\n20:ab\n21:a\n22:do\n"
     "[rules]\n30:strings\n31:numbers\n32:cppmultilinecomments\n33:cppsinglelinecomments\n"),
    "[seperators]\n0: \n0:\\n\n1:(\n2:)\n3:*\n4:/\n5:-\n[rules]\n7:numbers\n",
    ("[seperators]\n40:<\n41:<</\n42:<<\n43:/\n[rules]\n44:cppsinglelinecomments\n"
     "45:strings\n"),
    ("[seperators]\n0: \n0:\\n\n1:[\n2:]\n3:{\n4:}\n5:,\n6::\n7:==\n"
     "[rules]\n30:jsonstrings\n31:jsonnumbers\n32:linecomments,#,collect\n"
     "33:linevalues,=,trim\n"),
    ("[seperators]\n0:\\x20\n0:\\x09\n0:\\r\n0:\\n\n1:{\n2:}\n3:[\n4:]\n5::\n6:,\n"
     "[tokens]\n8:true\n9:false\n10:null\n"
     "[rules]\n11:jsonstrings\n12:jsonnumbers\n13:linecomments,#,collect\n"),
    "[seperators]\n0: \n0:\\n\n1:(\n2:)\n3:+\n4:-\n5:.\n[tokens]\n6:a1\n[rules]\n7:numbers\n",
    "[seperators]\n0:\\x20\n0:\\x09\n0:\\r\n0:\\n\n1:+\n2:-\n3:*\n4:/\n5:(\n6:)\n[rules]\n7:numbers\n",
    // Rule entries in the way of others: the older strings before the JSON
    // ones, JSON numbers before numbers.
    "[seperators]\n0: \n1:+\n[rules]\n7:strings\n8:jsonstrings\n9:jsonnumbers\n10:numbers\n",
};

std::string strRandomDocument(std::mt19937& rng, std::size_t nBytes) {
  const auto nPick = [&](std::size_t nHigh) {
    return std::uniform_int_distribution<std::size_t>(0, nHigh)(rng);
  };
  std::string s;
  while (s.size() < nBytes) {
    s += kPieces[nPick(std::size(kPieces) - 1)];
    // Now and then a token much longer than the others; not a run of
    // blanks, which the long way reads in cubic time.
    if (nPick(200) == 0) s += std::string(nPick(3000), nPick(1) == 0 ? '8' : 'q');
  }
  return s;
}

}  // namespace

TEST(cxTokenizerWholeTokens, SameTokensAsTheLongWayOnRandomDocuments) {
  std::mt19937 rng(31);
  for (const char* pszMap : kMaps) {
    const auto map = pLoadMap(pszMap);
    for (int nCase = 0; nCase < 40; ++nCase) {
      // Mostly short documents, and some that cross several blocks.
      const std::size_t nBytes = nCase % 10 == 0 ? 3 * kBlock : 1 + nCase * 7;
      const std::string strSample = strRandomDocument(rng, nBytes);
      SCOPED_TRACE(std::string(pszMap) + " case " + std::to_string(nCase));
      const auto withShortcuts = tokenizeWith(*map, strSample, true);
      const auto withoutShortcuts = tokenizeWith(*map, strSample, false);
      ASSERT_EQ(withShortcuts, withoutShortcuts)
          << strFirstDifference(withShortcuts, withoutShortcuts);
    }
  }
}

// A whole token must not be taken past the end of the buffer's block, whose
// next character decides where a number stops, nor at the end of the input.
TEST(cxTokenizerWholeTokens, StopAtTheEdgesOfTheBufferAndTheInput) {
  // What stands in front: one long token and a separator, which the long
  // way reads in linear time (a run of blanks would take it cubic time).
  const auto strNumberFirst = [](std::size_t n) { return std::string(n - 1, '9') + "+"; };
  const auto strStringFirst = [](std::size_t n) {
    return "\"" + std::string(n - 3, 'a') + "\",";
  };
  const struct {
    const char* pszMap;
    std::string (*pFiller)(std::size_t);
    const char* pszToken;
  } rows[] = {
      {kMaps[6], strNumberFirst, "12345"}, {kMaps[6], strNumberFirst, "0x1F"},
      {kMaps[6], strNumberFirst, "1.5"},   {kMaps[6], strNumberFirst, "7"},
      {kMaps[4], strStringFirst, "\"abc\""}, {kMaps[4], strStringFirst, "\"\\u00e9\""},
      {kMaps[4], strStringFirst, "-12.5e3"},  {kMaps[4], strStringFirst, "0"},
      {kMaps[4], strStringFirst, "1."},
  };
  for (const auto& r : rows) {
    const auto map = pLoadMap(r.pszMap);
    const std::string strToken = r.pszToken;
    // The token ending on each byte around the block's end, then something
    // that stops it, or the end of the input.
    for (std::size_t nLast = kBlock - 3; nLast <= kBlock + 2; ++nLast) {
      for (const char* pszTail : {"", " ", "\n", "+", "5", ","}) {
        const std::string strSample = r.pFiller(nLast + 1 - strToken.size()) + strToken + pszTail;
        ASSERT_EQ(strSample.size(), nLast + 1 + std::string(pszTail).size());
        SCOPED_TRACE(strToken + " ending at " + std::to_string(nLast) + " then '" + pszTail + "'");
        EXPECT_EQ(tokenizeWith(*map, strSample, true), tokenizeWith(*map, strSample, false));
      }
    }
  }
}
