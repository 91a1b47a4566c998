// `lexo renumber`: the Renumber IDs commands on the text an editor holds
// after opening the file, written back in the grammar file format.

#include <gtest/gtest.h>

#include "LexoRunner.h"

namespace {

// renumber.lexo holds the ids 5, 3, -7, 0 and 9; "12:" has no definition
// and " 4:" a blank before its id, so neither carries an id.
std::string strRenumbered(const char* pszPlus, const char* pszMinus, const char* pszA,
                          const char* pszD) {
  // The parameters are the four ids that depend on the mode. The id 0 is written out because both
  // modes leave it alone, as they do the two lines that carry no id.
  return std::string("' ids 5, 3, -7, 0 and 9, a line without definition, a header, a comment\r\n"
                     "[seperators]\r\n") +
         pszPlus + ":+\r\n" + pszMinus + ":-\r\n[grammar]\r\n" + pszA + ":{a}=0:{+$}\r\n" +
         "0:{b}=0:{-$}\r\n12:\r\n 4:{c}=0:{a}\r\n" + pszD + ":{d}=0:{b}\r\n";
}

}  // namespace

TEST(lexoRenumber, RenumbersWeakOrStrictToStandardOutput) {
  const LexoResult weak = runLexo({"renumber", "--weak", strFixture("renumber.lexo")});
  EXPECT_EQ(weak.nStatus, 0);
  // Weak keeps an id that is already larger than the one before and raises the others: after 5 the
  // 3 becomes 6, while 7 and 9 stay. Size is compared without the sign, and -7 keeps its minus.
  EXPECT_EQ(weak.strOut, strRenumbered("5", "6", "-7", "9"));
  EXPECT_EQ(weak.strErr, "");

  const LexoResult strict = runLexo({"renumber", "--strict", strFixture("renumber.lexo")});
  EXPECT_EQ(strict.nStatus, 0);
  // Strict counts from 1 whatever the old ids were. The 0 uses up no number, so 9 becomes 4, right
  // after -3.
  EXPECT_EQ(strict.strOut, strRenumbered("1", "2", "-3", "4"));
}

TEST(lexoRenumber, WritesToAFileOrReplacesTheGrammar) {
  const TempFolder folder;
  const std::string strOut = folder.strFile("out.lexo");
  const LexoResult toFile =
      runLexo({"renumber", "--strict", strFixture("renumber.lexo"), "-o", strOut});
  EXPECT_EQ(toFile.nStatus, 0);
  EXPECT_EQ(toFile.strOut, "");
  EXPECT_EQ(strReadFile(strOut), strRenumbered("1", "2", "-3", "4"));

  const std::string strGrammar = folder.strFile("grammar.lexo");
  // The -i option overwrites its argument, so it is given a copy and the fixture stays as the
  // other tests expect it.
  vWriteFile(strGrammar, strReadFile(strFixture("renumber.lexo")));
  const LexoResult inPlace = runLexo({"renumber", "--weak", "-i", strGrammar});
  EXPECT_EQ(inPlace.nStatus, 0);
  EXPECT_EQ(inPlace.strOut, "");
  EXPECT_EQ(strReadFile(strGrammar), strRenumbered("5", "6", "-7", "9"));
  // Nothing but the two files: no temporary file was left behind.
  std::size_t nFiles = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    ++nFiles;
  }
  EXPECT_EQ(nFiles, 2u);
}

TEST(lexoRenumber, WritesCrLfAndKeepsLongLinesWhole) {
  const TempFolder folder;
  const std::string strLong(5000, 'x');
  const std::string strGrammar = folder.strFile("lf.lexo");
  // The lines end in LF alone here and must come out with CR LF. Strict has to rewrite both ids,
  // one of them on a line of over 5000 characters.
  vWriteFile(strGrammar, "[tokens]\n7:" + strLong + "\n3:y\n");
  const LexoResult result = runLexo({"renumber", "--strict", strGrammar});
  EXPECT_EQ(result.nStatus, 0);
  EXPECT_EQ(result.strOut, "[tokens]\r\n1:" + strLong + "\r\n2:y\r\n");
}

TEST(lexoRenumber, IgnoresDefinitionErrors) {
  const LexoResult result = runLexo({"renumber", "--strict", strFixture("broken.lexo")});
  EXPECT_EQ(result.nStatus, 0);
  EXPECT_EQ(result.strErr, "");
  // The line abc has no id, so it is copied and takes no number, and x gets 1. Only the id in
  // front of a line changes: the 1 after the equals sign stays in each rule.
  EXPECT_EQ(result.strOut,
            "[tokens]\r\nabc\r\n1:x\r\n[grammar]\r\n2:{a}=1:{x$}\r\n3:{b}=1:{y$}\r\n"
            "4:{c}=1:{x$}\r\n");
}

TEST(lexoRenumber, ReportsAnOutputThatCannotBeWrittenAndKeepsTheGrammar) {
  const TempFolder folder;
  const std::string strGrammar = folder.strFile("grammar.lexo");
  const std::string strBytes = strReadFile(strFixture("renumber.lexo"));
  vWriteFile(strGrammar, strBytes);
  // Nothing creates no-such-folder, so the output cannot be opened.
  const std::string strOut = folder.strFile("no-such-folder/out.lexo");
  const LexoResult result = runLexo({"renumber", "--weak", strGrammar, "-o", strOut});
  EXPECT_EQ(result.nStatus, 2);
  EXPECT_EQ(result.strOut, "");
  // Only the start is compared, which leaves the system's reason after the colon open.
  EXPECT_EQ(result.strErr.rfind("lexo: Could not write the file '" + strOut + "': ", 0), 0u)
      << result.strErr;
  EXPECT_EQ(strReadFile(strGrammar), strBytes);
}
