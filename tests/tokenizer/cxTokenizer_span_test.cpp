// Every token knows where its characters are: start and end offsets in its
// stream and the line and column of its start, counted from 1, whatever the
// tokenizer read ahead and pushed back to find it.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "foundation/ctkErrors.h"
#include "tests/tokenizer/TokenizerHarness.h"

namespace {

const char* const kMap =
    "[seperators]\n0: \n0:\\n\n10:+\n11:++\n12:=\n13:(\n14:)\n15:;\n"
    "[tokens]\n20:while\n21:let\n"
    "[rules]\n30:strings\n31:numbers\n32:cppmultilinecomments,collect\n33:cppsinglelinecomments\n";

struct Place {
  std::string strText;
  std::string strSpan;
};

std::vector<Place> places(const cxTokenizerMap& map, const std::string& strSample,
                          bool bShortcuts = true) {
  RecordingSink sink;
  auto stream = pMakeStringStream(strSample);
  cxTokenizer tokenizer(map, &sink);
  sink.pTokenizer = &tokenizer;
  tokenizer.vSetShortcuts(bShortcuts);
  tokenizer.vPushInput(stream.get());
  while (!stream->bAtEnd()) tokenizer.vNextToken(false);
  tokenizer.vPopInput(stream.get());
  std::vector<Place> out;
  for (std::size_t i = 0; i < sink.seen.size(); ++i) {
    out.push_back({sink.seen[i].substr(0, sink.seen[i].find('|')), sink.spans[i]});
  }
  return out;
}

std::string strJoined(const std::vector<Place>& vec) {
  std::string out;
  for (const Place& p : vec) out += "[" + p.strText + "]" + p.strSpan + " ";
  return out;
}

TEST(cxTokenizerSpans, TokensSitWhereTheirCharactersAre) {
  const auto map = pLoadMap(kMap);
  const struct {
    const char* pszSample;
    const char* pszPlaces;
  } rows[] = {
      // A word is found only when the separator behind it is read, and a
      // keyword goes out before the rest is pushed back: neither moves it.
      {"let while = 1;",
       "[let]0-3@1:1 [ ]3-4@1:4 [while]4-9@1:5 [ ]9-10@1:10 [=]10-11@1:11 [ ]11-12@1:12 "
       "[1]12-13@1:13 [;]13-14@1:14 "},
      {"a+b", "[a]0-1@1:1 [+]1-2@1:2 [b]2-3@1:3 "},
      {"a++b", "[a]0-1@1:1 [++]1-3@1:2 [b]3-4@1:4 "},
      // Lines and columns after line feeds, also where a line feed was
      // pushed back and read again.
      {"x\n  y\n\nzz", "[x]0-1@1:1 [\n]1-2@1:2 [ ]2-3@2:1 [ ]3-4@2:2 [y]4-5@2:3 [\n]5-6@2:4 "
                       "[\n]6-7@3:1 [zz]7-9@4:1 "},
      // Rules whose token text differs from their characters keep the
      // characters' place.
      {"0x1F;", "[1]0-3@1:1 [F]3-4@1:4 [;]4-5@1:5 "},
      {"(\"a\\nb\")", "[(]0-1@1:1 [a\nb]1-7@1:2 [)]7-8@1:8 "},
      {"1/* c\n */2", "[1]0-1@1:1 [ c\n ]1-9@1:2 [2]9-10@2:4 "},
      {"a// x\nb", "[a]0-1@1:1 []1-6@1:2 [b]6-7@2:1 "},  // the comment takes its line end
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.pszSample);
    EXPECT_EQ(strJoined(places(*map, r.pszSample)), r.pszPlaces);
  }
}

// Independently of how it was found, a token whose text is its characters
// must be exactly the sample's characters at its place, the places must
// follow one another without overlap, and line and column must be those of
// the start offset.
TEST(cxTokenizerSpans, PlacesAgreeWithTheSampleOnRandomInput) {
  const auto map = pLoadMap(
      "[seperators]\n0: \n0:\\n\n10:+\n11:++\n12:+=\n13:(\n14:)\n15:/\n[tokens]\n20:ab\n21:a\n");
  const std::string strAlphabet = "+=()/ ab\n\nba  ++a";
  std::mt19937 rng(11);
  for (int nCase = 0; nCase < 500; ++nCase) {
    std::string strSample;
    const int nLength = std::uniform_int_distribution<int>(1, 60)(rng);
    for (int i = 0; i < nLength; ++i) {
      strSample += strAlphabet[std::uniform_int_distribution<std::size_t>(
          0, strAlphabet.size() - 1)(rng)];
    }
    SCOPED_TRACE(strSample);
    const std::vector<Place> got = places(*map, strSample);
    int nNext = 0;
    for (const Place& p : got) {
      int nStart = 0, nEnd = 0, nLine = 0, nCol = 0;
      ASSERT_EQ(std::sscanf(p.strSpan.c_str(), "%d-%d@%d:%d", &nStart, &nEnd, &nLine, &nCol), 4);
      ASSERT_GE(nStart, nNext);
      ASSERT_EQ(strSample.substr(nStart, nEnd - nStart), p.strText);
      const std::string strBefore = strSample.substr(0, nStart);
      const auto nLf = strBefore.rfind('\n');
      EXPECT_EQ(nLine, 1 + static_cast<int>(std::count(strBefore.begin(), strBefore.end(), '\n')));
      EXPECT_EQ(nCol, nLf == std::string::npos ? nStart + 1 : nStart - static_cast<int>(nLf));
      nNext = nEnd;
    }
    EXPECT_EQ(nNext, static_cast<int>(strSample.size()));
  }
}

}  // namespace
