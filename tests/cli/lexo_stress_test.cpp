// Inputs far outside what anyone types: they must give clear answers, not
// crashes, hangs or lost bytes.

#include <gtest/gtest.h>

#include <string>

#include "LexoRunner.h"

TEST(lexoStress, HundredThousandNestedParenthesesAreANestingError) {
  const TempFolder folder;
  const std::string strSample = folder.strFile("deep.txt");
  // The parentheses balance, so depth is the only thing wrong with this expression, and the error
  // must be about nesting and not syntax.
  vWriteFile(strSample, std::string(100000, '(') + "1" + std::string(100000, ')'));
  const LexoResult r = runLexo({"parse", LEXORBIS_SOURCE_DIR "/examples/arithmetic.lexo",
                                "--rule", "expr", strSample});
  EXPECT_EQ(r.nStatus, 1);
  EXPECT_EQ(r.strOut, "");
  EXPECT_EQ(r.strErr.rfind("Error 'ANERR_NESTING_TOO_DEEP' during evaluation.\n'", 0), 0u)
      << r.strErr;
}

TEST(lexoStress, AGrammarWithAnErrorOnEveryTenthLineReportsAHundred) {
  const TempFolder folder;
  std::string strGrammar = "[seperators]\r\n0:\\x20\r\n[rules]\r\n2:numbers\r\n[grammar]\r\n";
  // The counter nId moves only on good lines, so their ids run on from 3 without a repeat and add
  // no duplicate errors. The bad lines are those with i = 9, 19 and so on, 10000 in all.
  for (int i = 0, nId = 3; i < 100000; ++i) {
    if (i % 10 == 9) {
      strGrammar += "bad line " + std::to_string(i) + "\r\n";
    } else {
      strGrammar += std::to_string(nId++) + ":{r" + std::to_string(i) + "}=0:{number!}\r\n";
    }
  }
  const std::string strPath = folder.strFile("big.lexo");
  vWriteFile(strPath, strGrammar);
  const LexoResult r = runLexo({"check", strPath});
  EXPECT_EQ(r.nStatus, 1);
  std::size_t nBlocks = 0;
  for (std::size_t n = r.strOut.find("Error '"); n != std::string::npos;
       n = r.strOut.find("Error '", n + 1)) {
    ++nBlocks;
  }
  // The report stops at 100 of the 10000 bad lines.
  EXPECT_EQ(nBlocks, 100u);
  EXPECT_EQ(r.strOut.rfind("Error 'ANERR_RULEDEF_WRONG' in line 15:\n'bad line 9'\n", 0), 0u);
}

// Each NUL is appended as a char, since a string literal turned into a std::string would end at
// it.
TEST(lexoStress, NulBytesAndInvalidUtf8SurviveOpeningAndWritingBack) {
  const TempFolder folder;
  // Ids in order, so that weak renumbering changes nothing and the written
  // file must equal the read one byte for byte.
  const std::string strGrammar = std::string("' \xff\xfe comment with a NUL: ") + '\0' +
                                 "\r\n[tokens]\r\n1:caf\xe9\r\n2:a" + '\0' + "b\r\n[grammar]\r\n" +
                                 "3:{r}=0:{caf\xe9$}\r\n";
  const std::string strPath = folder.strFile("bytes.lexo");
  vWriteFile(strPath, strGrammar);
  const LexoResult check = runLexo({"check", strPath});
  EXPECT_EQ(check.nStatus, 1);  // the NUL inside a literal is refused
  EXPECT_NE(check.strOut.find("Error 'ERR_INVALID_RULE' in line 4:"), std::string::npos)
      << check.strOut;
  const LexoResult written = runLexo({"renumber", "--weak", strPath});
  EXPECT_EQ(written.nStatus, 0);
  // Two std::string objects are compared over their whole length, so a NUL does not cut the
  // comparison short.
  EXPECT_EQ(written.strOut, strGrammar);
}
