// Error collection that goes on from the pass before against the plain one
// that compiles every unmarked line in every pass: the same report, marks,
// errors and engine, for grammars picked to defeat the shortcut and for
// random grammars with bad lines of every kind in both parts.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "analyzer/cxAtomTable.h"
#include "analyzer/cxaRuleDef.h"
#include "compiler/cxCompiler.h"
#include "tests/document/DocumentHarness.h"

namespace {

// Everything the collection leaves behind, as one text.
std::string strOutcome(const CLexorbisDoc& doc, bool bReported, const std::string& strReport) {
  std::string strOut = (bReported ? "reported\n" : "clean\n") + strReport + "\n--lines\n";
  for (const CDocLine& line : doc.lines()) {
    strOut += (line.bError ? "!" : " ") + line.strLine + " => " + line.strError + "\n";
  }
  strOut += "--errors\n";
  for (const CDefinitionError& error : doc.errors()) {
    strOut += std::to_string(error.nLine) + " " + error.strName + " " + error.strDetail + " [" +
              std::to_string(error.nColumn) + "," + std::to_string(error.nColumnEnd) + ")\n";
  }
  strOut += doc.bPassLimitReached() ? "--limit reached\n" : "--within the limit\n";
  strOut += "--engine\n" + doc.strEngineText() + "--compiled lines\n";
  for (std::int32_t i = 0; i <= doc.nLineCount(); ++i) {
    strOut += std::to_string(doc.nDocumentLineOf(i)) + " ";
  }
  strOut += "\n--atoms\n";
  struct CDumpSink final : cxAtomDumpSink {
    void vBegin() override {}
    void vLine(std::int32_t, const char* pszText) override { str += std::string(pszText) + "\n"; }
    void vEnd() override {}
    std::string str;
  } sink;
  doc.compiler().atoms().vDump(sink);
  strOut += sink.str + "--definitions\n";
  for (const auto& pDef : doc.compiler().analyzer().definitions()) {
    strOut += std::to_string(pDef->nLineIndex) + ":" + std::to_string(pDef->nCustId) + ":" +
              std::to_string(pDef->nRuleAtom) + ":" + std::to_string(pDef->nCount) + " ";
  }
  return strOut;
}

// The text read as a file, then collected once more over the marked lines.
std::string strCollectBothTimes(const std::string& strText, bool bIncremental) {
  RecordingPrompter prompter;
  CLexorbisDoc doc(prompter);
  doc.vSetIncrementalPasses(bIncremental);
  doc.vLoadBytes(strText);
  std::string strOut = strOutcome(doc, !prompter.vecReports.empty(), prompter.strReports());
  std::string strAgain;
  const bool bAgain = doc.CollectErrors(strAgain);
  return strOut + "\n--again\n" + strOutcome(doc, bAgain, strAgain);
}

void vExpectSameBothWays(const std::string& strText) {
  EXPECT_EQ(strCollectBothTimes(strText, true), strCollectBothTimes(strText, false))
      << "grammar:\n" << strText;
}

std::string strReportOf(const std::string& strText) {
  RecordingPrompter prompter;
  CLexorbisDoc doc(prompter);
  doc.vLoadBytes(strText);
  return prompter.strReports();
}

std::string strBlock(const std::string& strName, int nLine, const std::string& strText) {
  return "Error '" + strName + "' in line " + std::to_string(nLine) + ":\r\n'" + strText +
         "'\r\n\r\n";
}

// Lines of both parts, good and bad, drawn at random.
class CGrammarDice {
 public:
  explicit CGrammarDice(unsigned nSeed) : m_random(nSeed) {}

  std::string strGrammar() {
    std::string strText;
    const int nTokenLines = nUpTo(12);
    for (int i = 0; i < nTokenLines; ++i) strText += strTokenLine() + "\n";
    if (nUpTo(10) != 0) strText += bChance(5) ? "[ends]\n" : "[grammar]\n";
    // Now and then more bad lines than the passes can take.
    const int nGrammarLines = bChance(12) ? 60 + nUpTo(120) : nUpTo(30);
    for (int i = 0; i < nGrammarLines; ++i) strText += strGrammarLine() + "\n";
    return strText;
  }

 private:
  int nUpTo(int n) { return std::uniform_int_distribution<int>(0, n)(m_random); }
  bool bChance(int nOneIn) { return nUpTo(nOneIn - 1) == 0; }
  template <std::size_t N>
  const char* pszPick(const char* const (&apsz)[N]) {
    return apsz[static_cast<std::size_t>(nUpTo(static_cast<int>(N) - 1))];
  }

  // Ids from a narrow range, so that they clash now and then, across both parts.
  std::string strId() { return std::to_string(nUpTo(40)); }

  std::string strTokenLine() {
    static const char* const kHeaders[] = {"[seperators]", "[tokens]", "[rules]"};
    static const char* const kLiterals[] = {"\\x20", "+", "-", "(", ")", "x", "y", "if", "*",
                                            "\\x09", "", "a\\x00b", ":="};
    static const char* const kRules[] = {"numbers",      "strings", "identifier",
                                         "cppmultilinecomments", "cppsinglelinecomments,collect",
                                         "linecomments,#", "linecomments,", "linevalues,=,trim",
                                         "jsonnumbers"};
    static const char* const kBad[] = {"abc", "x1:+", "-3:+", "99999999999:+", "[Tokens] ",
                                       "[end]", ":+", "5"};
    switch (nUpTo(9)) {
      case 0:
      case 1:
        return pszPick(kHeaders);
      case 2:
        return pszPick(kBad);
      case 3:
        return bChance(2) ? "' a comment" : "";
      case 4:
      case 5:
        return strId() + ":" + pszPick(kRules);
      default:
        return strId() + ":" + pszPick(kLiterals);
    }
  }

  std::string strGrammarLine() {
    static const char* const kNames[] = {"{a}", "{b}", "{c}", "{d}", "{e}", "C{a}", "{x$}"};
    static const char* const kBadNames[] = {"a", "{}", "{a", "C"};
    static const char* const kElements[] = {"{+$}", "{-$}", "{x$}", "{number!}", "{identifier!}",
                                            "{a}",  "{b}",  "{c}",  "{d}",       "{e}",
                                            "{zz}", "{q$}", "{#nil#}", "{x\\}y}"};
    static const char* const kTails[] = {"junk", "{a", " ", "{x\\}"};
    static const char* const kOthers[] = {"' uses {a}", "", "[tokens]", "[end]", "{a}0:{x$}"};
    if (bChance(12)) return pszPick(kOthers);
    std::string strLine;
    switch (nUpTo(7)) {
      case 0:
        break;  // no id: id 0
      case 1:
        strLine = "-" + strId() + ":";
        break;
      case 2:
        strLine = bChance(2) ? "x:" : "99999999999:";
        break;
      default:
        strLine = strId() + ":";
    }
    if (bChance(10)) {
      strLine += pszPick(kBadNames);
    } else if (bChance(4)) {
      // A rule of its own: its only line may fail, and take the name away.
      strLine += "{u" + std::to_string(nUpTo(6)) + "}";
    } else {
      strLine += pszPick(kNames);
    }
    if (bChance(15)) return strLine;  // no "=" at all
    strLine += bChance(10) ? "=z:" : bChance(10) ? "= 3 " : "=0:";
    const int nElements = bChance(8) ? 0 : 1 + nUpTo(3);
    for (int i = 0; i < nElements; ++i) {
      strLine += bChance(6) ? "{u" + std::to_string(nUpTo(6)) + "}" : pszPick(kElements);
    }
    if (bChance(10)) strLine += pszPick(kTails);
    return strLine;
  }

  std::mt19937 m_random;
};

}  // namespace

TEST(CLexorbisDocPasses, GrammarsThatDefeatAShortcutGiveThePlainOutcome) {
  // The first pass compiles in any case, and so does a pass the search finds
  // clean: a bad line at each end of the grammar leaves the row's own lines
  // to the passes that go on.
  const std::string kOpening = "[tokens]\n1:x\n[grammar]\n{a}0:{x$}\n";
  const std::string kFirst = strBlock("ANERR_RULEDEF_WRONG", 4, "{a}0:{x$}");
  const std::string kClosing = "9:{a}=0:{zz}\n";
  const auto strLast = [](int nLine) {
    return strBlock("ANERR_RULEDEF_PART_UNDEFINED", nLine, "9:{a}=0:{zz}");
  };
  const struct {
    const char* pszWhat;
    std::string strText;
    std::string strReport;  // the plain path's, so that the row tests what it says
  } kCases[] = {
      // Leaving out a rule's only line takes its name away: the line before,
      // validated already, now names nothing.
      {"the only line of a rule fails validation",
       kOpening + "2:{a}=0:{b}\n3:{b}=0:{zz}\n" + kClosing,
       kFirst + strBlock("ANERR_RULEDEF_PART_UNDEFINED", 6, "3:{b}=0:{zz}") +
           strBlock("ANERR_RULEDEF_PART_UNDEFINED", 5, "2:{a}=0:{b}") + strLast(7)},
      // The same with another line of the rule left: the name stays.
      {"one of two lines of a rule fails validation",
       kOpening + "2:{a}=0:{b}\n3:{b}=0:{zz}\n4:{b}=0:{x$}\n" + kClosing,
       kFirst + strBlock("ANERR_RULEDEF_PART_UNDEFINED", 6, "3:{b}=0:{zz}") + strLast(8)},
      // A line refused for its id must not leave its rule's name behind for
      // the lines after it.
      {"a new rule's line with a taken id",
       kOpening + "2:{a}=0:{x$}\n2:{n}=0:{x$}\n3:{a}=0:{n}\n" + kClosing,
       kFirst + strBlock("ANERR_DUPLICATE_CUSTID", 6, "2:{n}=0:{x$}") +
           strBlock("ANERR_RULEDEF_PART_UNDEFINED", 7, "3:{a}=0:{n}") + strLast(8)},
      {"a grammar line with a token's id", kOpening + "1:{a}=0:{x$}\n2:{a}=0:\n" + kClosing,
       kFirst + strBlock("ANERR_DUPLICATE_CUSTID", 5, "1:{a}=0:{x$}") +
           strBlock("ANERR_RULEDEF_EXPR_EMPTY", 6, "2:{a}=0:") + strLast(7)},
      // Parse errors first wherever they are, then validation in line order.
      {"parse errors after a validation error",
       kOpening + "2:{a}=0:{zz}\n3:{a}=0\n4:{a}=0:{x$}junk\n5:{a}=0:{x$}\n" + kClosing,
       kFirst + strBlock("ANERR_RULEDEF_WRONG", 6, "3:{a}=0") +
           strBlock("ANERR_RULEDEF_PART_UNDEFINED", 5, "2:{a}=0:{zz}") +
           strBlock("ANERR_RULEDEF_EXPR_WRONG", 7, "4:{a}=0:{x$}junk") + strLast(9)},
      // Lines after "[end]" are never read.
      {"bad lines after the end", kOpening + "2:{a}=0:\n" + kClosing + "[end]\nnonsense\n",
       kFirst + strBlock("ANERR_RULEDEF_EXPR_EMPTY", 5, "2:{a}=0:") + strLast(6)},
      // The token part changes with every line left out of it.
      {"a token id clash after a bad token line",
       "[tokens]\nabc\n5:a\n5:b\n[grammar]\n6:{r}=0:{a$}\n" + kClosing,
       strBlock("ERR_INVALID_RULE", 2, "abc") + strBlock("ANERR_DUPLICATE_CUSTID", 3, "5:a") +
           strBlock("ANERR_RULEDEF_PART_UNDEFINED", 6, "6:{r}=0:{a$}") + strLast(7)},
      {"no grammar part", "[tokens]\n1:x\nabc\n2:y\ndef\n",
       strBlock("ERR_INVALID_RULE", 3, "abc") + strBlock("ERR_INVALID_RULE", 5, "def")},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszWhat);
    EXPECT_EQ(strReportOf(c.strText), c.strReport);
    vExpectSameBothWays(c.strText);
  }
}

TEST(CLexorbisDocPasses, RandomGrammarsGiveThePlainOutcome) {
  for (unsigned nSeed = 1; nSeed <= 1500; ++nSeed) {
    SCOPED_TRACE("seed " + std::to_string(nSeed));
    vExpectSameBothWays(CGrammarDice(nSeed).strGrammar());
    if (HasFailure()) return;  // one grammar to look at is enough
  }
}
