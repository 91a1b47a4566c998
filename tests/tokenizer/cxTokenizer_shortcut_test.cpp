// The tokenizer's shortcuts for runs of separator attempts must not change a
// single token, text, position or place: random inputs, tokenized with and without
// them, must come out the same, exceptions included.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "foundation/ctkErrors.h"
#include "tests/tokenizer/TokenizerHarness.h"

TEST(cxTokenizerShortcuts, SameTokensAsTheLongWayOnRandomInput) {
  const std::string strAlphabet = "+=()/ *a b\"1 2\\<-\nd o((  ++";
  // The JSON and line kinds, with the characters that make and break them.
  const std::string strJsonAlphabet = "[]{},: \"\\u0d9e.-+1\n#=x\t\xC3\xA9  ";
  const struct {
    const char* pszMap;
    const std::string& strAlphabet;
  } kMaps[] = {
      {("[seperators]\n0: \n10:+\n11:++\n12:+=\n13:(\n14:)\n15:/\n16:=+=\n"
        "[tokens]\n20:ab\n21:a\n22:do\n"
        "[rules]\n30:strings\n31:numbers\n32:cppmultilinecomments\n33:cppsinglelinecomments\n"),
       strAlphabet},
      {"[seperators]\n0: \n0:\\n\n1:(\n2:)\n3:*\n4:/\n5:-\n[rules]\n7:numbers\n", strAlphabet},
      {("[seperators]\n40:<\n41:<</\n42:<<\n43:/\n[rules]\n44:cppsinglelinecomments\n"
        "45:strings\n"),
       strAlphabet},
      {("[seperators]\n0: \n0:\\n\n1:[\n2:]\n3:{\n4:}\n5:,\n6::\n7:==\n"
        "[rules]\n30:jsonstrings\n31:jsonnumbers\n32:linecomments,#,collect\n"
        "33:linevalues,=,trim\n"),
       strJsonAlphabet},
  };
  std::mt19937 rng(7);
  for (const auto& [pszMap, strAlphabet] : kMaps) {
    auto map = pLoadMap(pszMap);
    for (int nCase = 0; nCase < 400; ++nCase) {
      std::string strSample;
      const int nLength = std::uniform_int_distribution<int>(1, 40)(rng);
      for (int i = 0; i < nLength; ++i) {
        strSample += strAlphabet[std::uniform_int_distribution<std::size_t>(
            0, strAlphabet.size() - 1)(rng)];
      }
      SCOPED_TRACE(strSample);
      ASSERT_EQ(tokenizeWith(*map, strSample, true), tokenizeWith(*map, strSample, false));
    }
  }
}

TEST(cxTokenizerShortcuts, LongRunsOfSeparatorsStayCorrect) {
  auto map = pLoadMap("[seperators]\n0: \n1:(\n2:)\n[rules]\n7:numbers\n");
  const std::string strSample = std::string(100000, '(') + "1" + std::string(100000, ' ') + ")";
  const auto seen = tokenizeWith(*map, strSample, true);
  ASSERT_EQ(seen.size(), 2 * 200002u);  // the deliveries, then their places
  EXPECT_EQ(seen[200002 + 100000], "100000-100001@1:100001");
  EXPECT_EQ(seen.back(), "200001-200002@1:200002");
  EXPECT_EQ(seen[0], "(|1|1");
  EXPECT_EQ(seen[99999], "(|1|100000");
  EXPECT_EQ(seen[100000], "1|7|100001");
  EXPECT_EQ(seen[100001], " |0|100002");
  EXPECT_EQ(seen[200001], ")|2|200002");
}
