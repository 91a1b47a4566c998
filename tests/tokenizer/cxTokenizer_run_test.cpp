// A JSON string's body is taken from the stream's buffer a run at a time.
// That must not change a single delivery, text, position, place or
// exception: documents with every kind of string content, valid and broken,
// long enough to cross the stream's 64 KiB blocks many times, tokenized with
// and without the shortcuts, must come out the same.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "foundation/ctkErrors.h"
#include "tests/tokenizer/TokenizerHarness.h"

namespace {

// The JSON example's token part, with a line comment and the older string
// rule beside it so that rules that take no runs stay in the mix.
constexpr const char* kJsonMap =
    "[seperators]\n0:\\x20\n0:\\x09\n0:\\r\n0:\\n\n1:{\n2:}\n3:[\n4:]\n5::\n6:,\n"
    "[tokens]\n8:true\n9:false\n10:null\n"
    "[rules]\n11:jsonstrings\n12:jsonnumbers\n13:linecomments,#,collect\n";

// Pieces of string content: plain text of many lengths, every escape, UTF-8
// of every width, and the faults the rule refuses at their byte.
const std::string kStringPieces[] = {
    "a", "plain text", "0123456789abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ ~!@$%^&*()",
    "\\\"", "\\\\", "\\/", "\\b\\f\\n\\r\\t", "\\u00e9", "\\uD83D\\uDE00", "\\ud800", "\\udc00x",
    "\\u12G4", "\\x41", "\\'", "caf\xC3\xA9", "\xE6\x97\xA5\xE6\x9C\xAC", "\xF0\x9F\x98\x80",
    "\x7F", "\xC3", "\xE6\x97", "\x80", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF",
    "\t", "\n", std::string(1, '\0'), "#", "//",
};

std::string strRandomDocument(std::mt19937& rng, std::size_t nBytes) {
  const auto nPick = [&](std::size_t nHigh) {
    return std::uniform_int_distribution<std::size_t>(0, nHigh)(rng);
  };
  static const char* const kOthers[] = {"[", "]", "{", "}", ",", ":", " ", "\n", "  ",
                                        "true", "null", "-12.5e3", "0", "# note\n", "x"};
  std::string s;
  while (s.size() < nBytes) {
    if (nPick(2) != 0) {
      s += kOthers[nPick(std::size(kOthers) - 1)];
      continue;
    }
    s += '"';
    const std::size_t nPieces = nPick(8);
    for (std::size_t i = 0; i < nPieces; ++i) {
      s += kStringPieces[nPick(std::size(kStringPieces) - 1)];
      // Now and then a run longer than anything else in the document.
      if (nPick(40) == 0) s += std::string(nPick(3000), 'r');
    }
    if (nPick(10) != 0) s += '"';
  }
  return s;
}

}  // namespace

TEST(cxTokenizerRuns, SameTokensAsCharacterByCharacterOnRandomJson) {
  const auto map = pLoadMap(kJsonMap);
  std::mt19937 rng(15);
  for (int nCase = 0; nCase < 60; ++nCase) {
    // Small documents, and some that cross several buffer blocks.
    const std::size_t nBytes = nCase % 6 == 0 ? 200000 : 40 + nCase * 20;
    const std::string strSample = strRandomDocument(rng, nBytes);
    SCOPED_TRACE("case " + std::to_string(nCase));
    const auto withShortcuts = tokenizeWith(*map, strSample, true);
    const auto withoutShortcuts = tokenizeWith(*map, strSample, false);
    ASSERT_EQ(withShortcuts, withoutShortcuts)
        << strFirstDifference(withShortcuts, withoutShortcuts);
  }
}

// The places where a run must stop: the end of the buffer's block, with a
// character of several bytes cut there or not, and the end of the input.
TEST(cxTokenizerRuns, StopsAtTheEdgesOfTheBufferAndTheInput) {
  const auto map = pLoadMap(kJsonMap);
  constexpr std::size_t kBlock = 1u << 16;
  const struct {
    const char* pszName;
    std::string strSample;
  } rows[] = {
      {"a string across the first block's end",
       "[\"" + std::string(kBlock - 10, 'a') + std::string(30, 'b') + "\"]"},
      {"a quote as the block's last byte", "[\"" + std::string(kBlock - 3, 'a') + "\"]"},
      {"a quote as the next block's first byte", "[\"" + std::string(kBlock - 2, 'a') + "\"]"},
      {"a three-byte character cut by the block's end",
       "[\"" + std::string(kBlock - 3, 'a') + "\xE6\x97\xA5 end\"]"},
      {"a four-byte character cut by the block's end",
       "[\"" + std::string(kBlock - 4, 'a') + "\xF0\x9F\x98\x80\"]"},
      {"a broken character cut by the block's end",
       "[\"" + std::string(kBlock - 3, 'a') + "\xE6\x41\"]"},
      {"an escape cut by the block's end", "[\"" + std::string(kBlock - 3, 'a') + "\\u00e9\"]"},
      {"the input ends inside the string", "\"" + std::string(kBlock * 2 + 5, 'a')},
      {"the input ends inside a character", "\"abc\xE6\x97"},
      {"the input ends with the closing quote", "\"" + std::string(kBlock + 1, 'a') + "\""},
      {"a string of one blank", "\" \""},
      {"an empty string", "\"\""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.pszName);
    const auto withRuns = tokenizeWith(*map, r.strSample, true);
    EXPECT_EQ(withRuns, tokenizeWith(*map, r.strSample, false));
    EXPECT_FALSE(withRuns.empty());
  }
  // Characters of every width ending on each byte around the block's end.
  for (const std::string strChar : {"\xC3\xA9", "\xE6\x97\xA5", "\xF0\x9F\x98\x80"}) {
    for (std::size_t nLast = kBlock - 4; nLast <= kBlock + 1; ++nLast) {
      const std::string strSample =
          "\"" + std::string(nLast + 1 - strChar.size() - 1, 'a') + strChar + "z\"";
      SCOPED_TRACE(std::to_string(strChar.size()) + " bytes ending at " + std::to_string(nLast));
      ASSERT_EQ(strSample.substr(nLast + 1 - strChar.size(), strChar.size()), strChar);
      EXPECT_EQ(tokenizeWith(*map, strSample, true), tokenizeWith(*map, strSample, false));
    }
  }
}

// A number's digits are taken a run at a time too: points, a second point, 0x,
// digits cut by the end of the buffer's block or of the input, and numbers
// beside words and separators, with and without the shortcuts.
TEST(cxTokenizerRuns, NumbersComeOutTheSameAsCharacterByCharacter) {
  const auto map = pLoadMap(
      "[seperators]\n0: \n0:\\n\n1:(\n2:)\n3:+\n4:-\n5:.\n[tokens]\n6:a1\n[rules]\n7:numbers\n");
  const std::string strAlphabet = "0123456789..  +-\n(a)10x";
  std::mt19937 rng(23);
  const auto nPick = [&](std::size_t nHigh) {
    return std::uniform_int_distribution<std::size_t>(0, nHigh)(rng);
  };
  for (int nCase = 0; nCase < 300; ++nCase) {
    std::string strSample;
    const std::size_t nLength = nCase % 50 == 0 ? 150000 : 1 + nPick(60);
    while (strSample.size() < nLength) {
      strSample += strAlphabet[nPick(strAlphabet.size() - 1)];
      if (nPick(30) == 0) strSample += std::string(nPick(400), '7');
    }
    SCOPED_TRACE("case " + std::to_string(nCase));
    ASSERT_EQ(tokenizeWith(*map, strSample, true), tokenizeWith(*map, strSample, false));
  }
  constexpr std::size_t kBlock = 1u << 16;
  for (std::size_t nEnd = kBlock - 3; nEnd <= kBlock + 2; ++nEnd) {
    for (const char* pszTail : {"", "5", ".5", "..5", " 1", "\n"}) {
      const std::string strSample = "(" + std::string(nEnd - 1, '9') + pszTail;
      SCOPED_TRACE(std::to_string(nEnd) + pszTail);
      EXPECT_EQ(tokenizeWith(*map, strSample, true), tokenizeWith(*map, strSample, false));
    }
  }
}
