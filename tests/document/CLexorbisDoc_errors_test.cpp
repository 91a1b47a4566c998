// Error collection: which line each definition error is blamed on, the report
// blocks, and the engine that is left.

#include <gtest/gtest.h>

#include <sstream>

#include "compiler/cxCompiler.h"
#include "tests/document/DocumentHarness.h"

namespace {

// The custom ids from 1 to 20 that an engine knows, "1 2 5".
std::string strEngineIds(const cxCompiler& compiler) {
  std::string strIds;
  for (std::int32_t nId = 1; nId <= 20; ++nId) {
    if (compiler.atoms().nAtomByCustId(nId) == 0) continue;
    if (!strIds.empty()) strIds += " ";
    strIds += std::to_string(nId);
  }
  return strIds;
}

std::string strEngineIds(const CLexorbisDoc& doc) { return strEngineIds(doc.compiler()); }

// An engine of its own compiled from the text the document's engine was
// built from, as work on another thread compiles it.
std::string strIdsOfEngineText(const CLexorbisDoc& doc) {
  std::istringstream in(doc.strEngineText());
  return strEngineIds(cxCompiler(in));
}

// Takes the text in as the editor would hand it over, and collects.
std::string strCollect(CLexorbisDoc& doc, const std::string& strText) {
  CMemoryEditor editor(strText);
  std::string strReport;
  doc.ReparseFromEditor(editor, strReport);
  return strReport;
}

std::string strBlock(const std::string& strName, int nLine, const std::string& strText) {
  return "Error '" + strName + "' in line " + std::to_string(nLine) + ":\r\n'" + strText +
         "'\r\n\r\n";
}

const std::string kTokens = "[tokens]\n[seperators]\n1:+\n[rules]\n2:numbers\n";
const std::string kGrammar = "[grammar]\n3:{E}=0:{T}{+$}{E}\n4:{E}=0:{T}\n5:{T}=0:{number!}\n";

}  // namespace

TEST(CLexorbisDocErrors, ACleanDocumentCompilesOnceWithoutReport) {
  RecordingPrompter prompter;
  CLexorbisDoc doc(prompter);
  EXPECT_EQ(strCollect(doc, kTokens + kGrammar), "");
  EXPECT_EQ(strEngineIds(doc), "1 2 3 4 5");
  std::string strReport;
  EXPECT_FALSE(doc.CollectErrors(strReport));
  EXPECT_EQ(strReport, "");
}

TEST(CLexorbisDocErrors, BlamesTheLineThatFailedAndBuildsTheEngineFromTheRest) {
  const struct {
    const char* pszWhat;
    std::string strText;
    std::string strReport;
    std::string strLines;  // marked lines begin with "!"
    std::string strIds;    // what the engine holds afterwards
  } kCases[] = {
      {"one bad line", "[tokens]\n1:+\nabc\n" + kGrammar.substr(0, 10) + "3:{E}=0:{+$}\n",
       strBlock("ERR_INVALID_RULE", 3, "abc"), "[tokens]|1:+|!abc|[grammar]|3:{E}=0:{+$}|", "1 3"},
      // The engine meets token errors first, then malformed rule lines, and
      // only then rule lines that name nothing: that is the report's order.
      {"three bad lines",
       "[tokens]\nabc\n1:+\n[grammar]\n6:{E}=0:{+$}{zz}\n7:{E}=0\n8:{E}=0:{+$}\n",
       strBlock("ERR_INVALID_RULE", 2, "abc") + strBlock("ANERR_RULEDEF_WRONG", 6, "7:{E}=0") +
           strBlock("ANERR_RULEDEF_PART_UNDEFINED", 5, "6:{E}=0:{+$}{zz}"),
       "[tokens]|!abc|1:+|[grammar]|!6:{E}=0:{+$}{zz}|!7:{E}=0|8:{E}=0:{+$}|", "1 8"},
      {"two bad lines with the same text", "[tokens]\nabc\n1:+\nabc\n",
       strBlock("ERR_INVALID_RULE", 2, "abc") + strBlock("ERR_INVALID_RULE", 4, "abc"),
       "[tokens]|!abc|1:+|!abc|", "1"},
      // The offending text is empty: it must not land on the comment above.
      {"empty rule expression under a comment",
       "[tokens]\n1:+\n[grammar]\n' a comment\n2:{a}=0:\n3:{b}=0:{+$}\n",
       strBlock("ANERR_RULEDEF_EXPR_EMPTY", 5, "2:{a}=0:"),
       "[tokens]|1:+|[grammar]|' a comment|!2:{a}=0:|3:{b}=0:{+$}|", "1 3"},
      {"definition before any section header", "' header\n5:\n[tokens]\n1:+\n",
       strBlock("ERR_INVALID_RULE", 2, "5:"), "' header|!5:|[tokens]|1:+|", "1"},
      // The engine reports the unescaped text, which ends neither line.
      {"duplicate written with escapes", "[tokens]\n3:a\\tb\n4:a\\tb\n",
       strBlock("ERR_INVALID_RULE", 3, "4:a\\tb"), "[tokens]|3:a\\tb|!4:a\\tb|", "3"},
      // The text alone would match the comment, and the first of two
      // identical lines; the engine knows better.
      {"comment ending in the failing expression",
       "[tokens]\n1:x\n[grammar]\n' uses {x}\n2:{a}=0:{x}\n3:{a}=0:{x$}\n",
       strBlock("ANERR_RULEDEF_PART_UNDEFINED", 5, "2:{a}=0:{x}"),
       "[tokens]|1:x|[grammar]|' uses {x}|!2:{a}=0:{x}|3:{a}=0:{x$}|", "1 3"},
      {"identical rule lines", "[tokens]\n1:x\n[grammar]\n{a}=0:{x$}\n{a}=0:{x$}\n",
       strBlock("ANERR_DUPLICATE_CUSTID", 5, "{a}=0:{x$}"),
       "[tokens]|1:x|[grammar]|{a}=0:{x$}|!{a}=0:{x$}|", "1"},
      // A clash of token ids names the first holder: its text and its line.
      {"duplicate token id", "[tokens]\n5:a\n5:b\n", strBlock("ANERR_DUPLICATE_CUSTID", 2, "5:a"),
       "[tokens]|!5:a|5:b|", "5"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszWhat);
    RecordingPrompter prompter;
    CLexorbisDoc doc(prompter);
    EXPECT_EQ(strCollect(doc, c.strText), c.strReport);
    EXPECT_EQ(strLinesDump(doc), c.strLines);
    EXPECT_EQ(strEngineIds(doc), c.strIds);
    EXPECT_EQ(strIdsOfEngineText(doc), c.strIds);
    for (const CDocLine& line : doc.lines()) {
      if (line.bError) {
        EXPECT_NE(c.strReport.find(line.strError), std::string::npos);
      } else {
        EXPECT_EQ(line.strError, "");
      }
    }
  }
}

TEST(CLexorbisDocErrors, IdClashWithANamedRuleBlamesTheRulesLine) {
  // A named rule keeps no source text, so only its line index can point at it.
  RecordingPrompter prompter;
  CLexorbisDoc doc(prompter);
  EXPECT_EQ(strCollect(doc, "[rules]\n5:identifier\n[tokens]\n5:b\n"),
            strBlock("ANERR_DUPLICATE_CUSTID", 2, "5:identifier"));
  EXPECT_EQ(strLinesDump(doc), "[rules]|!5:identifier|[tokens]|5:b|");
  EXPECT_EQ(strEngineIds(doc), "5");
}

TEST(CLexorbisDocErrors, StopsAfterAHundredPassesWithTheEmptyEngine) {
  std::string strText = "[tokens]\n1:+\n";
  for (int i = 0; i < 150; ++i) strText += "bad" + std::to_string(i) + "\n";
  RecordingPrompter prompter;
  CLexorbisDoc doc(prompter);
  const std::string strReport = strCollect(doc, strText);

  int nBlocks = 0;
  for (std::size_t n = strReport.find("Error '"); n != std::string::npos;
       n = strReport.find("Error '", n + 1)) {
    ++nBlocks;
  }
  EXPECT_EQ(nBlocks, 100);
  // The blocks keep their form; one line after them says why there are no more.
  const std::string strLast = strBlock("ERR_INVALID_RULE", 102, "bad99") +
                              "Error collection stopped at its limit of 100 passes, so the "
                              "engine was built from no lines; mend the errors above and check "
                              "again for the rest.\r\n";
  ASSERT_GE(strReport.size(), strLast.size());
  EXPECT_EQ(strReport.substr(strReport.size() - strLast.size()), strLast);
  EXPECT_TRUE(doc.bPassLimitReached());
  EXPECT_EQ(doc.errors().size(), 100u);
  EXPECT_TRUE(doc.line(101).bError);
  EXPECT_FALSE(doc.line(102).bError);
  EXPECT_EQ(strEngineIds(doc), "") << "the last pass failed, so the engine is the empty one";
  EXPECT_EQ(doc.strEngineText(), "");

  // One more compilation meets the first unmarked bad line; its index is the
  // document's, although the hundred marked lines were left out.
  std::string strError;
  std::string strName;
  std::int32_t nLine = -2;
  EXPECT_FALSE(doc.Compile(strError, strName, &nLine));
  EXPECT_EQ(strName + " " + strError + " " + std::to_string(nLine), "ERR_INVALID_RULE bad100 102");

  // Ninety-nine errors leave an engine and need no such line.
  std::string strFewer = "[tokens]\n1:+\n";
  for (int i = 0; i < 99; ++i) strFewer += "bad" + std::to_string(i) + "\n";
  const std::string strFewerReport = strCollect(doc, strFewer);
  EXPECT_EQ(strFewerReport.substr(strFewerReport.size() - 4), "\r\n\r\n");
  EXPECT_FALSE(doc.bPassLimitReached());
  EXPECT_EQ(strEngineIds(doc), "1");
  EXPECT_EQ(strIdsOfEngineText(doc), "1");
}

TEST(CLexorbisDocErrors, CompileLeavesItsOutputsAloneOnSuccess) {
  RecordingPrompter prompter;
  CLexorbisDoc doc(prompter);
  strCollect(doc, "[tokens]\nabc\n1:+\n");
  std::string strText = "keep";
  std::string strName = "keep";
  std::int32_t nLine = 42;
  EXPECT_TRUE(doc.Compile(strText, strName, &nLine));
  EXPECT_EQ(strText + strName + std::to_string(nLine), "keepkeep42");
  EXPECT_EQ(strEngineIds(doc), "1");
}
