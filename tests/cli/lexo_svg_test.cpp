// `lexo parse --svg FILE`: the tree the workbench draws, as an SVG picture,
// run as the real binary. The picture is read back with Python's XML
// parser, which refuses anything that is not well-formed XML.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "LexoRunner.h"

namespace {

// The texts of the picture's text elements, one per line, or the parser's
// complaint.
std::string strSvgTexts(const std::string& strPath) {
  const std::string strCommand =
      "/usr/bin/python3 -c 'import sys, xml.dom.minidom\n"
      "d = xml.dom.minidom.parse(sys.argv[1])\n"
      "for t in d.getElementsByTagName(\"text\"):\n"
      "    sys.stdout.buffer.write(\"\".join(n.data for n in t.childNodes).encode() + b\"\\n\")' '" +
      strPath + "' 2>&1";
  std::FILE* const pPipe = popen(strCommand.c_str(), "r");
  if (pPipe == nullptr) return "<no python3>";
  std::string strOut;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pPipe)) > 0;) strOut.append(buffer, n);
  const int nStatus = pclose(pPipe);
  return nStatus == 0 ? strOut : "<python3 failed> " + strOut;
}

std::vector<std::string> vecSorted(const std::string& strLines) {
  std::vector<std::string> lines;
  std::istringstream in(strLines);
  for (std::string strLine; std::getline(in, strLine);) lines.push_back(strLine);
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The labels of the tree `lexo parse` prints: each line without its
// indentation, a leaf without its brackets.
std::string strPrintedLabels(const std::string& strTree) {
  std::string strOut;
  std::istringstream in(strTree);
  for (std::string strLine; std::getline(in, strLine);) {
    std::string strLabel = strLine.substr(strLine.find_first_not_of(' '));
    if (strLabel.front() == '[') strLabel = strLabel.substr(1, strLabel.size() - 2);
    strOut += strLabel + '\n';
  }
  return strOut;
}

}  // namespace

TEST(lexoSvg, WritesOneLabelPerBoxOfThePrintedTree) {
  const TempFolder folder;
  const std::string strSvg = folder.strFile("tree.svg");
  const std::string strGrammar = strExample("arithmetic.lexo");
  for (const bool bRebalance : {false, true}) {
    SCOPED_TRACE(bRebalance ? "rebalanced" : "as parsed");
    std::vector<std::string> args{"parse", strGrammar, "--rule", "expr", strExample("arithmetic.txt"),
                                  "--svg", strSvg};
    if (bRebalance) args.push_back("--rebalance");
    const LexoResult result = runLexo(args);
    ASSERT_EQ(result.nStatus, 0) << result.strErr;
    EXPECT_EQ(result.strErr, "");
    EXPECT_NE(result.strOut.find("factor"), std::string::npos);  // the tree is still printed
    EXPECT_EQ(vecSorted(strSvgTexts(strSvg)), vecSorted(strPrintedLabels(result.strOut)));
  }
  // To standard output, the same picture.
  const std::string strFile = strReadFile(strSvg);
  const LexoResult out = runLexo({"parse", strGrammar, "--rule", "expr", "--rebalance", "--quiet",
                                  "--svg", "-"},
                                 strReadFile(strExample("arithmetic.txt")));
  EXPECT_EQ(out.nStatus, 0);
  EXPECT_EQ(out.strOut, strFile);
}

TEST(lexoSvg, LabelsOfAnyBytesStayWellFormed) {
  const TempFolder folder;
  const std::string strGrammar = folder.strFile("words.lexo");
  vWriteFile(strGrammar,
             "[seperators]\n0:\\x20\n[grammar]\n1:{s}=0:{s}{#literal#}\n2:{s}=0:{#literal#}\n");
  const std::string strSvg = folder.strFile("words.svg");
  // Markup characters, a byte that is not UTF-8, a control character, a long word.
  const LexoResult result = runLexo({"parse", strGrammar, "--rule", "s", "--svg", strSvg},
                                    "a<b&c>\"d' caf\xE9 \x01 abcdefghijklmnopqrstuvwxyz");
  ASSERT_EQ(result.nStatus, 0) << result.strErr;
  EXPECT_EQ(strSvgTexts(strSvg),
            "s\ns\ns\na<b&\xE2\x80\xA6\ncaf\xC3\xA9\n\xEF\xBF\xBD\nabcd\xE2\x80\xA6\n");
}

TEST(lexoSvg, WritesOnlyATreeThatIsShownAndSaysWhenItCannot) {
  const TempFolder folder;
  const std::string strSvg = folder.strFile("tree.svg");
  const std::string strGrammar = strExample("arithmetic.lexo");
  // A syntax error: no tree, no picture; with --partial the part that matched.
  LexoResult result = runLexo({"parse", strGrammar, "--rule", "expr", "--svg", strSvg}, "1 + + 2");
  EXPECT_EQ(result.nStatus, 1);
  EXPECT_FALSE(std::filesystem::exists(strSvg));
  result = runLexo({"parse", strGrammar, "--rule", "expr", "--partial", "--svg", strSvg}, "1 + + 2");
  EXPECT_EQ(result.nStatus, 1);
  EXPECT_EQ(strSvgTexts(strSvg), "expr\n1\n");

  // A file that cannot be written is a status 2 with its reason.
  const std::string strNowhere = folder.strFile("missing/tree.svg");
  result = runLexo({"parse", strGrammar, "--rule", "expr", "--quiet", "--svg", strNowhere}, "1");
  EXPECT_EQ(result.nStatus, 2);
  EXPECT_EQ(result.strErr,
            "lexo: Could not write the file '" + strNowhere + "': No such file or directory.\n");
  EXPECT_NE(runLexo({"parse", "--help"}).strOut.find("--svg"), std::string::npos);
}
