// lexo check on lines that look like something they are not, in both of
// its forms, run as the real binary.

#include <gtest/gtest.h>

#include <string>

#include "LexoRunner.h"

namespace {

// The grammar in a file of its own, checked as lexo check --format=FORMAT.
LexoResult checkText(const TempFolder& folder, const std::string& strText,
                     const std::string& strFormat = "report") {
  // The fixed name lets tests rebuild the path that the gnu form prints. A second call in the same
  // folder puts its text in place of the first.
  const std::string strPath = folder.strFile("g.lexo");
  vWriteFile(strPath, strText);
  return runLexo({"check", "--format=" + strFormat, strPath});
}

}  // namespace

TEST(lexoCheck, ReportsLinesThatWouldBeMisreadWithTheirLines) {
  const TempFolder folder;
  // Each wrong line would once have been read as something else: x:- as a
  // separator "-" of id 0 dropped from every sample, the two huge ids as
  // one clamped id, 2 :+ as id 2, the priority x as 0.
  const LexoResult result = checkText(folder,
                                      "[seperators]\r\n"
                                      "0:\\x20\r\n"
                                      "x:-\r\n"
                                      "2 :+\r\n"
                                      "[tokens]\r\n"
                                      "4294967296:a\r\n"
                                      "4294967297:b\r\n"
                                      "[grammar]\r\n"
                                      "5:{r}=x:{#literal#}\r\n"
                                      "6 :{s}=0:{#literal#}\r\n"
                                      "7:{t}=0:{#literal#}\r\n");
  // The last grammar line, 7:{t}, is well formed and must not be reported. It shows that the lines
  // before it are refused for their own form and do not spoil what follows. The quoted texts carry
  // no \r, though the input lines end in \r\n.
  EXPECT_EQ(result.nStatus, 1);
  EXPECT_EQ(result.strOut,
            "Error 'ERR_INVALID_RULE' in line 3:\n'x:-'\n\n"
            "Error 'ERR_INVALID_RULE' in line 4:\n'2 :+'\n\n"
            "Error 'ERR_INVALID_RULE' in line 6:\n'4294967296:a'\n\n"
            "Error 'ERR_INVALID_RULE' in line 7:\n'4294967297:b'\n\n"
            "Error 'ANERR_RULEDEF_WRONG' in line 9:\n'5:{r}=x:{#literal#}'\n\n"
            "Error 'ANERR_RULEDEF_WRONG' in line 10:\n'6 :{s}=0:{#literal#}'\n\n");
  EXPECT_EQ(result.strErr, "");
}

TEST(lexoCheck, AcceptsWhatTheFormatAllowsOnPurpose) {
  const TempFolder folder;
  // Headers in any case and either spelling, id 0 again and again, a
  // negative grammar id, a grammar line without an id, a byte-order mark.
  const LexoResult result = checkText(folder,
                                      "\xEF\xBB\xBF[Separators]\r\n"
                                      "0:\\x20\r\n"
                                      "0:\\n\r\n"
                                      "1:+\r\n"
                                      "[RULES]\r\n"
                                      "2:numbers\r\n"
                                      "[Grammar]\r\n"
                                      "-3:{sum}=0:{number!}\r\n"
                                      "{sum}= -1 :{sum}{+$}{number!}\r\n");
  // Blanks around the priority in "= -1 :" are accepted here, whereas a blank between an id and
  // its colon is an error in the test above. A change to number parsing has to keep the two apart.
  EXPECT_EQ(result.nStatus, 0);
  EXPECT_EQ(result.strOut, "");
  EXPECT_EQ(result.strErr, "");
}

TEST(lexoRenumber, WritesAByteOrderMarkBackAsItWas) {
  const TempFolder folder;
  // The ids 1 and 2 are expected to come out as they are, so the whole file can be compared byte
  // for byte, its mark and \r\n line ends included.
  const std::string strText = "\xEF\xBB\xBF[tokens]\r\n1:a\r\n[grammar]\r\n2:{r}=0:{a$}\r\n";
  const std::string strPath = folder.strFile("bom.lexo");
  vWriteFile(strPath, strText);
  const LexoResult result = runLexo({"renumber", "--weak", "-i", strPath});
  EXPECT_EQ(result.nStatus, 0) << result.strErr;
  EXPECT_EQ(strReadFile(strPath), strText);
}

TEST(lexoCheck, GnuFormatGivesOneLinePerErrorSortedByLine) {
  const std::string strPath = strFixture("broken.lexo");
  const LexoResult result = runLexo({"check", "--format=gnu", strPath});
  EXPECT_EQ(result.nStatus, 1);
  EXPECT_EQ(result.strOut,
            strPath + ":2: error: ERR_INVALID_RULE: expected an id and a colon before the "
                      "definition, as in '7:abc'\n" +
                strPath + ":6: error: ANERR_RULEDEF_PART_UNDEFINED: undefined element {y$}: "
                          "no separator or token is 'y'\n" +
                strPath + ":7: error: ANERR_DUPLICATE_CUSTID: duplicate id 5; line 3 holds it "
                          "first\n");
  EXPECT_EQ(result.strErr, "");

  const TempFolder folder;
  // This header lacks its final s and gets a suggestion, while the test above accepts [Separators]
  // as a spelling of its own.
  const LexoResult header = checkText(folder, "[seperator]\r\n", "gnu");
  EXPECT_EQ(header.strOut, folder.strFile("g.lexo") +
                               ":1: error: ERR_INVALID_RULE: unknown section header; did you "
                               "mean [seperators]?\n");
  // With no error the gnu form prints nothing at all, not even a closing line.
  const LexoResult clean = checkText(folder, "[tokens]\r\n1:a\r\n", "gnu");
  EXPECT_EQ(clean.nStatus, 0);
  EXPECT_EQ(clean.strOut, "");
}

TEST(lexoCheck, SaysWhenTheHundredPassesRanOutInEitherForm) {
  const TempFolder folder;
  std::string strText = "[tokens]\r\n1:a\r\n";
  for (int i = 0; i < 120; ++i) strText += "bad" + std::to_string(i) + "\r\n";
  // Both forms end with this same text; the gnu form only puts the path and "note: " before it.
  const std::string kNote =
      "Error collection stopped at its limit of 100 passes, so the engine was built from no "
      "lines; mend the errors above and check again for the rest.\n";

  const LexoResult report = checkText(folder, strText);
  EXPECT_EQ(report.nStatus, 1);
  const std::string strTail = "Error 'ERR_INVALID_RULE' in line 102:\n'bad99'\n\n" + kNote;
  // Without this stop a shorter output would make the subtraction below wrap around, and substr
  // would throw instead of giving a readable failure.
  ASSERT_GE(report.strOut.size(), strTail.size());
  EXPECT_EQ(report.strOut.substr(report.strOut.size() - strTail.size()), strTail);

  const LexoResult gnu = checkText(folder, strText, "gnu");
  EXPECT_EQ(gnu.nStatus, 1);
  const std::string strGnuTail = folder.strFile("g.lexo") + ":102: error: ERR_INVALID_RULE: " +
                                 "expected an id and a colon before the definition, as in " +
                                 "'7:bad99'\n" + folder.strFile("g.lexo") + ": note: " + kNote;
  ASSERT_GE(gnu.strOut.size(), strGnuTail.size());
  EXPECT_EQ(gnu.strOut.substr(gnu.strOut.size() - strGnuTail.size()), strGnuTail);

  // The file still holds the bad lines from the calls above, which give status 1 in a known
  // format. Status 2 shows that the format is refused as a usage error.
  const LexoResult wrong = runLexo({"check", "--format=xml", folder.strFile("g.lexo")});
  EXPECT_EQ(wrong.nStatus, 2);
}
