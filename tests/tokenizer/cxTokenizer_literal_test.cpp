// The attempts inside separator literals are followed through the trie's
// failure links rather than one by one (cxTokenizer's literal mode). That
// must not change a single token, text, position, place or error: random
// maps with long and overlapping separators, rules whose openings start
// inside them, and the bundled examples' token sections, each tokenized
// with the shortcuts on and off.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/ctkErrors.h"
#include "tests/tokenizer/TokenizerHarness.h"

namespace {

using Rng = std::mt19937;

int nRandom(Rng& rng, int nFrom, int nTo) {
  return std::uniform_int_distribution<int>(nFrom, nTo)(rng);
}

char cPick(Rng& rng, const std::string& strFrom) {
  return strFrom[static_cast<std::size_t>(nRandom(rng, 0, static_cast<int>(strFrom.size()) - 1))];
}

// Few letters, so that separators overlap: one is a prefix, a suffix or an
// inner part of another, and a long one repeats a short period.
std::string strRandomLiteral(Rng& rng, const std::string& strLetters) {
  if (nRandom(rng, 0, 3) == 0) {
    std::string strPeriod;
    for (int i = nRandom(rng, 1, 3); i > 0; --i) strPeriod += cPick(rng, strLetters);
    std::string strOut;
    const int nLength = nRandom(rng, 8, 60);
    while (static_cast<int>(strOut.size()) < nLength) strOut += strPeriod;
    if (nRandom(rng, 0, 1) == 0) strOut.back() = cPick(rng, strLetters);
    return strOut;
  }
  std::string strOut;
  for (int i = nRandom(rng, 1, 5); i > 0; --i) strOut += cPick(rng, strLetters);
  return strOut;
}

struct RandomMap {
  std::string strSections;
  std::vector<std::string> vecLiterals;  // what samples are built from
};

// Rules whose openings are made of the separators' letters start inside
// separator matches; numbers and strings start where a separator ends.
RandomMap randomMap(Rng& rng) {
  const std::string strLetters = nRandom(rng, 0, 1) == 0 ? "ab" : "ab/1";
  RandomMap out;
  std::set<std::string> used;
  out.strSections = "[seperators]\n0: \n";
  used.insert(" ");
  for (int i = nRandom(rng, 1, 7); i > 0; --i) {
    const std::string strLiteral = strRandomLiteral(rng, strLetters);
    if (!used.insert(strLiteral).second) continue;
    out.strSections += std::to_string(10 + i) + ":" + strLiteral + "\n";
    out.vecLiterals.push_back(strLiteral);
  }
  out.strSections += "[tokens]\n";
  for (int i = nRandom(rng, 0, 2); i > 0; --i) {
    std::string strWord;
    for (int k = nRandom(rng, 1, 3); k > 0; --k) strWord += cPick(rng, "abc");
    out.strSections += std::to_string(30 + i) + ":" + strWord + "\n";
    out.vecLiterals.push_back(strWord);
  }
  out.strSections += "[rules]\n";
  const char* const kRules[] = {"numbers",        "strings",
                                "jsonnumbers",    "jsonstrings",
                                "cppmultilinecomments", "cppsinglelinecomments"};
  for (const char* pszRule : kRules) {
    if (nRandom(rng, 0, 2) == 0) out.strSections += "40:" + std::string(pszRule) + "\n";
  }
  if (nRandom(rng, 0, 1) == 0) {
    std::string strOpening;
    for (int k = nRandom(rng, 1, 4); k > 0; --k) strOpening += cPick(rng, strLetters + "#");
    if (used.insert(strOpening).second) {
      out.strSections += std::string("41:") +
                         (nRandom(rng, 0, 1) == 0 ? "linecomments," : "linevalues,") + strOpening +
                         "\n";
      out.vecLiterals.push_back(strOpening);
    }
  }
  return out;
}

// Whole literals, literals cut short or with one letter changed, and loose
// characters.
std::string strRandomSample(Rng& rng, const std::vector<std::string>& vecLiterals) {
  const std::string strLoose = "ab/1*\"# .\nc";
  std::string strOut;
  for (int nPieces = nRandom(rng, 1, 8); nPieces > 0; --nPieces) {
    if (vecLiterals.empty() || nRandom(rng, 0, 2) == 0) {
      for (int k = nRandom(rng, 1, 4); k > 0; --k) strOut += cPick(rng, strLoose);
      continue;
    }
    std::string strLiteral = vecLiterals[static_cast<std::size_t>(
        nRandom(rng, 0, static_cast<int>(vecLiterals.size()) - 1))];
    switch (nRandom(rng, 0, 3)) {
      case 0:
        strLiteral.resize(static_cast<std::size_t>(
            nRandom(rng, 1, static_cast<int>(strLiteral.size()))));
        break;
      case 1:
        strLiteral[static_cast<std::size_t>(
            nRandom(rng, 0, static_cast<int>(strLiteral.size()) - 1))] = cPick(rng, strLoose);
        break;
      default:
        break;
    }
    strOut += strLiteral;
  }
  return strOut;
}

std::string strSectionsOf(const std::string& strFile) {
  std::ifstream in(std::string(LEXORBIS_SOURCE_DIR) + "/examples/" + strFile);
  std::stringstream text;
  text << in.rdbuf();
  // The examples keep Windows line ends; the loader reads lines as they are.
  std::string strOut = text.str();
  std::erase(strOut, '\r');
  return strOut;
}

}  // namespace

TEST(cxTokenizerLiteralLinks, SameTokensAsTheLongWayOnRandomMaps) {
  Rng rng(11);
  int nMaps = 0;
  while (nMaps < 300) {
    const RandomMap random = randomMap(rng);
    std::unique_ptr<cxTokenizerMap> map;
    try {
      map = pLoadMap(random.strSections);
    } catch (const cxTokenizerException&) {
      continue;  // an opening that is also a separator: refused, and not the point here
    }
    ++nMaps;
    SCOPED_TRACE(random.strSections);
    for (int nCase = 0; nCase < 40; ++nCase) {
      const std::string strSample = strRandomSample(rng, random.vecLiterals);
      SCOPED_TRACE(strSample);
      ASSERT_EQ(tokenizeWith(*map, strSample, true), tokenizeWith(*map, strSample, false));
    }
  }
}

TEST(cxTokenizerLiteralLinks, SameTokensAsTheLongWayForTheExamples) {
  for (const char* pszFile : {"arithmetic.lexo", "json.lexo", "statements.lexo"}) {
    SCOPED_TRACE(pszFile);
    const std::string strText = strSectionsOf(pszFile);
    ASSERT_FALSE(strText.empty());
    auto map = pLoadMap(strText);
    // The characters of its own definitions and samples, in random order.
    const std::string strAlphabet = "{}[]:,;=<+-*/()\"\\ \t\n0123456789.eE-xtruefalsnlpiwh#";
    Rng rng(5);
    for (int nCase = 0; nCase < 2000; ++nCase) {
      std::string strSample;
      for (int i = nRandom(rng, 1, 30); i > 0; --i) strSample += cPick(rng, strAlphabet);
      SCOPED_TRACE(strSample);
      ASSERT_EQ(tokenizeWith(*map, strSample, true), tokenizeWith(*map, strSample, false));
    }
  }
}

// Each row against the long way, which takes time with the square of the
// length here.
TEST(cxTokenizerLiteralLinks, LongSeparatorsMatchAsTheLongWayDoes) {
  const std::string strLong(1000, 's');
  std::string strPeriodTwo;
  for (int i = 0; i < 500; ++i) strPeriodTwo += "ab";
  const struct {
    const char* pszWhat;
    std::string strSeparators;
    std::string strSample;
  } kCases[] = {
      {"the separator alone", "1:" + strLong + "\n", strLong},
      {"one short: only the earliest start counts",
       "1:" + strLong + "\n2:ss\n", strLong + "s"},
      {"cut before its end: pieces and short matches", "1:" + strLong + "\n2:ss\n",
       strLong.substr(0, 999) + "t"},
      {"a comment opening inside it", "1:" + strLong + "/*x\n", strLong + "/*x*/"},
      {"a period of two, broken in the middle", "1:" + strPeriodTwo + "\n2:ba\n",
       strPeriodTwo.substr(0, 501) + "b" + strPeriodTwo},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.pszWhat);
    auto map = pLoadMap("[seperators]\n0: \n" + row.strSeparators +
                        "[rules]\n7:numbers\n8:cppmultilinecomments\n");
    ASSERT_EQ(tokenizeWith(*map, row.strSample, true), tokenizeWith(*map, row.strSample, false));
  }
  auto map = pLoadMap("[seperators]\n0: \n1:" + strLong + "\n");
  const auto seen = tokenizeWith(*map, strLong + " " + strLong, true);
  EXPECT_EQ(seen, (std::vector<std::string>{strLong + "|1|1000", " |0|1001",
                                            strLong + "|1|2001", "0-1000@1:1",
                                            "1000-1001@1:1001", "1001-2001@1:1002"}));
}

// A line rule's opening of four characters that begins inside a closed
// separator match cuts that match short: the text in front of the opening
// is finished as if the input ended there. The earliest closed match must
// not be taken while such an opening may still come.
TEST(cxTokenizerLiteralLinks, AnOpeningBegunInsideAClosedMatchCutsItShort) {
  auto map = pLoadMap("[seperators]\n0: \n17:baa\n[rules]\n41:linecomments,a###\n");
  const std::vector<std::string> expected = {"ba|-1|2", "|41|7", "0-2@1:1", "2-7@1:3"};
  EXPECT_EQ(tokenizeWith(*map, "baa###x", false), expected);
  EXPECT_EQ(tokenizeWith(*map, "baa###x", true), expected);
  // Without the opening's end the match stands.
  EXPECT_EQ(tokenizeWith(*map, "baa##", true), tokenizeWith(*map, "baa##", false));
}
