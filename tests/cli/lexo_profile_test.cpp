// `lexo parse --profile`: where a parse spends its steps, per alternative,
// on grammars whose counts are known by construction.

#include <gtest/gtest.h>

#include "LexoRunner.h"

namespace {

const char* const kTwoAlternatives =
    "[seperators]\n0:\\x20\n1:a\n2:b\n[grammar]\n10:{s}=0:{a$}{b$}\n11:{s}=0:{a$}\n";

LexoResult profile(const std::string& strGrammar, const std::string& strSample) {
  const TempFolder folder;
  const std::string strPath = folder.strFile("g.lexo");
  vWriteFile(strPath, strGrammar);
  return runLexo({"parse", strPath, "--rule", "s", "--quiet", "--profile=json"}, strSample);
}

TEST(lexoProfile, CountsTriesMatchesTokensAndWhereFailuresGotTo) {
  // The longer alternative is tried first and runs out of input; the shorter
  // one matches the one token. Each costs a step to try and one for the
  // element it matched.
  const LexoResult one = profile(kTwoAlternatives, "a");
  EXPECT_EQ(one.nStatus, 0) << one.strErr;
  EXPECT_EQ(one.strOut,
            R"({"rows":[{"line":6,"rule":"s","text":"10:{s}=0:{a$}{b$}","tried":1,"matched":0,)"
            R"("tokens":0,"failed":1,"memoHits":0,"steps":2,"share":0.500000,"furthest":"end"},)"
            R"({"line":7,"rule":"s","text":"11:{s}=0:{a$}","tried":1,"matched":1,"tokens":1,)"
            R"("failed":0,"memoHits":0,"steps":2,"share":0.500000,"furthest":null}],)"
            R"("total":{"tried":2,"matched":1,"tokens":1,"failed":1,"memoHits":0,"steps":4,)"
            R"("share":1.000000}})"
            "\n");
  // Matched first time, the longer one leaves the other untried.
  const LexoResult two = profile(kTwoAlternatives, "a b");
  EXPECT_NE(two.strOut.find(R"("text":"10:{s}=0:{a$}{b$}","tried":1,"matched":1,"tokens":2,)"),
            std::string::npos)
      << two.strOut;
  EXPECT_EQ(two.strOut.find("11:{s}"), std::string::npos);
}

TEST(lexoProfile, TheHeaviestRowOfABacktrackingGrammarIsTheOneToCache) {
  const std::string strGrammar =
      "[seperators]\n0:\\x20\n1:a\n2:b\n3:c\n[grammar]\n10:{s}=0:{a$}{s}{b$}\n"
      "11:{s}=0:{a$}{s}{c$}\n12:{s}=0:{a$}\n";
  const TempFolder folder;
  const std::string strPath = folder.strFile("g.lexo");
  vWriteFile(strPath, strGrammar);
  std::string strSample;
  for (int i = 0; i < 12; ++i) strSample += "a ";
  const LexoResult result =
      runLexo({"parse", strPath, "--rule", "s", "--quiet", "--profile"}, strSample);
  // The table's first row after the header is one of the two alike
  // alternatives that recurse in the middle.
  const std::size_t nFirst = result.strOut.find('\n') + 1;
  const std::string strRow = result.strOut.substr(nFirst, result.strOut.find('\n', nFirst) - nFirst);
  EXPECT_TRUE(strRow.find("{a$}{s}{b$}") != std::string::npos ||
              strRow.find("{a$}{s}{c$}") != std::string::npos)
      << result.strOut;
  EXPECT_NE(result.strOut.find("100.0%"), std::string::npos);
}

}  // namespace
