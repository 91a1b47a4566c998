// lexo diagram through the real binary: the outline, and an SVG that an XML
// parser (xmllint) reads and that names every element of the rule, in a
// rounded box for a token and a square one for a rule.

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <set>
#include <string>
#include <utility>

#include "LexoRunner.h"

namespace {

// Runs `lexo diagram` and checks the text outline directly, and the SVG in two independent ways.
// An outside XML parser judges whether the document is well formed, while a regular expression
// collects the boxes as pairs of class and label for comparison with the expected set. A further
// test compares a fresh drawing with the stored one in the docs, and the last covers requests that
// cannot be met.
bool bWellFormedXml(const std::string& strPath) {
  const std::string strCommand = "xmllint --noout '" + strPath + "' 2>/dev/null";
  // The shell also returns a nonzero status when xmllint is not installed, so a missing tool fails
  // the test and does not pass unseen.
  return std::system(strCommand.c_str()) == 0;
}

// (class, label) of every box: "token" or "rule", and the text it shows.
std::set<std::pair<std::string, std::string>> boxesOf(const std::string& strSvg) {
  // The groups are the class, the corner radius and the label. A box written with other attributes
  // or in another order is not matched and would be missing from the set, so changes to the SVG
  // markup must be followed here.
  static const std::regex box(
      "<g class=\"(token|rule)\"><title>[^<]*</title><rect [^>]*rx=\"([0-9.]+)\"/>"
      "<text [^>]*>([^<]*)</text></g>");
  std::set<std::pair<std::string, std::string>> boxes;
  for (auto it = std::sregex_iterator(strSvg.begin(), strSvg.end(), box);
       it != std::sregex_iterator(); ++it) {
    const std::string strClass = (*it)[1];
    // Rounded exactly when it is a token.
    EXPECT_EQ((*it)[2] != "0", strClass == "token") << (*it)[0];
    // The set keeps one entry for a label drawn several times, so the comparison says which
    // elements appear but not how often.
    boxes.insert({strClass, (*it)[3]});
  }
  return boxes;
}

}  // namespace

TEST(lexoDiagram, TheOutlineShowsTheTracksAndTheLoopOfLeftRecursion) {
  const LexoResult result = runLexo({"diagram", strExample("arithmetic.lexo"), "--rule", "expr"});
  EXPECT_EQ(result.nStatus, 0) << result.strErr;
  EXPECT_EQ(result.strOut,
            "expr\n"
            "  one of:\n"
            "    {term}  (line 36)\n"
            "  then any number of times one of:\n"
            "    {-$} {term}  (line 35)\n"
            "    {+$} {term}  (line 34)\n");
}

TEST(lexoDiagram, TheSvgIsXmlAndNamesEveryElement) {
  const TempFolder folder;
  const struct {
    const char* pszName;
    std::string strGrammar;
    const char* pszRule;
    // Labels are written as they stand in the SVG source, so a quote is &quot; here. The parser's
    // unescaped text is never looked at.
    std::set<std::pair<std::string, std::string>> boxes;
  } rows[] = {
      {"the arithmetic example",
       strReadFile(strExample("arithmetic.lexo")),
       "factor",
       {{"token", "("}, {"token", ")"}, {"token", "number"}, {"rule", "expr"}}},
      {"the arithmetic example's loop",
       strReadFile(strExample("arithmetic.lexo")),
       "term",
       {{"token", "*"}, {"token", "/"}, {"rule", "factor"}}},
      // Markup characters, a brace, a control byte and a byte that is not
      // UTF-8 must not break the document.
      {"names XML cannot hold as they are",
       "[seperators]\n0:\\x20\n1:<&>\n2:\\x01\n3:\\xff\n4:\\{\n[grammar]\n"
       "10:{a\"b}=0:{<&>$}{\\x01$}{\\xff$}{\\{$}{#literal#}\n11:{s}=0:{a\"b}{s}\n12:{s}=0:{a\"b}\n",
       "s",
       {{"rule", "a&quot;b"}, {"rule", "s"}}},
      {"the same, one level down",
       "[seperators]\n0:\\x20\n1:<&>\n2:\\x01\n3:\\xff\n4:\\{\n[grammar]\n"
       "10:{a\"b}=0:{<&>$}{\\x01$}{\\xff$}{\\{$}{#literal#}\n",
       "a\"b",
       {{"token", "&lt;&amp;&gt;"},
        {"token", "\\x01"},
        {"token", "\\xff"},
        {"token", "{"},
        {"token", "#literal#"}}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.pszName);
    const std::string strGrammar = folder.strFile("g.lexo");
    const std::string strSvg = folder.strFile("g.svg");
    vWriteFile(strGrammar, r.strGrammar);
    const LexoResult result =
        runLexo({"diagram", strGrammar, "--rule", r.pszRule, "--svg", strSvg});
    EXPECT_EQ(result.nStatus, 0) << result.strErr;
    // This catches what the box pattern cannot, such as a stray markup character in a title or
    // outside the boxes.
    EXPECT_TRUE(bWellFormedXml(strSvg));
    EXPECT_EQ(boxesOf(strReadFile(strSvg)), r.boxes);
  }
}

TEST(lexoDiagram, TheDiagramInTheDocsIsTheArithmeticExamplesAsDrawnNow) {
  const TempFolder folder;
  const std::string strSvg = folder.strFile("expr.svg");
  const LexoResult result =
      runLexo({"diagram", strExample("arithmetic.lexo"), "--rule", "expr", "--svg", strSvg});
  EXPECT_EQ(result.nStatus, 0) << result.strErr;
  // The comparison is byte for byte, so any change to the drawing or to this rule of the example
  // needs the stored file drawn again.
  EXPECT_EQ(strReadFile(strSvg),
            strReadFile(std::string(LEXORBIS_SOURCE_DIR) + "/docs/arithmetic-expr.svg"));
}

TEST(lexoDiagram, AMissingRuleOrAnUnwritableFileIsAUsageError) {
  const TempFolder folder;
  EXPECT_EQ(runLexo({"diagram", strExample("arithmetic.lexo"), "--rule", "nope"}).nStatus, 2);
  // The rule exists but the folders do not, so the failure comes from writing the file.
  const LexoResult result = runLexo({"diagram", strExample("arithmetic.lexo"), "--rule", "expr",
                                     "--svg", folder.strFile("no/such/folder/x.svg")});
  EXPECT_EQ(result.nStatus, 2);
  EXPECT_NE(result.strErr.find("lexo: Could not write the file '"), std::string::npos);
}
