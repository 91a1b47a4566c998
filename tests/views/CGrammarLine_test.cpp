// From a box back to its grammar line: the definition that made a branch,
// the document line it came from when error lines were left out of the
// compilation, and the line in an editor whose text has moved since.

#include "views/CGrammarLine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "analyzer/cxaRuleDef.h"
#include "compiler/cxCompiler.h"
#include "document/CLexorbisDoc.h"
#include "document/CMemoryEditor.h"
#include "document/CRecordingPrompter.h"
#include "views/CDisplayTree.h"
#include "views/CDisplayTreeBuilder.h"
#include "views/CEvaluation.h"

namespace {

// Line 5 is broken (no id) and left out: the engine's line indexes after it
// are one short of the document's.
constexpr const char* kGrammar =
    "[seperators]\r\n"           // 0
    "0:\\x20\r\n"                // 1
    "1:+\r\n"                    // 2
    "[rules]\r\n"                // 3
    "2:numbers\r\n"              // 4
    "broken\r\n"                 // 5
    "[grammar]\r\n"              // 6
    "10:{e}=1:{e}{+$}{n}\r\n"    // 7
    "-11:{e}=1:{n}\r\n"          // 8, hidden
    "12:{n}=2:{number!}\r\n";    // 9

struct Opened {
  Opened() : doc(prompter) {
    doc.vLoadBytes(kGrammar);
    doc.compiler().vSetDumpSink(nullptr);
  }
  CRecordingPrompter prompter;
  CLexorbisDoc doc;
};

}  // namespace

TEST(CGrammarLine, ABranchLeadsToTheDocumentLineOfItsAlternative) {
  Opened o;
  ASSERT_TRUE(o.doc.line(5).bError);
  cxCompiler& engine = o.doc.compiler();
  CEvaluation eval(engine);
  eval.vRun(engine.atoms().nAtomByName("e"), "1 + 2", CEvaluationOptions{});
  ASSERT_TRUE(eval.bMatched());
  const auto pDisplay = pBuildDisplayTree(eval.pTree(), engine.atoms(), true);
  // The hidden e and the unit rule n make no boxes; e stands for line 7.
  ASSERT_EQ(strPrintDisplayTree(*pDisplay), "[1]\ne\n  [+]\n  [2]\n");
  const CDisplayBranch& e = static_cast<const CDisplayBranch&>(*pDisplay->children[1]);
  const CGrammarLine line = grammarLineOfBox(o.doc, e);
  EXPECT_EQ(line.nLine, 7);
  EXPECT_EQ(line.strText, "10:{e}=1:{e}{+$}{n}");

  // A leaf, and a branch that rebalancing made, have no line.
  EXPECT_EQ(grammarLineOfBox(o.doc, *e.children[0]).nLine, -1);
  EXPECT_EQ(pDefinitionOfBox(engine.analyzer(), *e.children[0]), nullptr);
  cxaParseBranch rebalanced(engine.atoms().nAtomByName("e"), BRANCH_ID_REBALANCED, 0, false, false);
  EXPECT_EQ(pDefinitionOfBox(engine.analyzer(), *CDisplayBranch::pNew("e", &rebalanced)), nullptr);
  EXPECT_EQ(pDefinitionOfBox(engine.analyzer(), *CDisplayBranch::pNew("e", nullptr)), nullptr);
}

TEST(CGrammarLine, CompiledLinesSkipTheLinesWithErrors) {
  Opened o;
  EXPECT_EQ(nDocumentLine(o.doc, 0), 0);
  EXPECT_EQ(nDocumentLine(o.doc, 4), 4);
  EXPECT_EQ(nDocumentLine(o.doc, 5), 6);
  EXPECT_EQ(nDocumentLine(o.doc, 8), 9);
  EXPECT_EQ(nDocumentLine(o.doc, 9), -1);
  EXPECT_EQ(nDocumentLine(o.doc, -1), -1);
}

TEST(CGrammarLine, TheEditorLineIsTheNearestThatStillHoldsTheText) {
  CMemoryEditor editor("a\nx\nb\nx\nc\r\nx");
  const struct {
    int nLine;
    const char* pszText;
    int nExpected;
  } rows[] = {
      {1, "x", 1},   // where the document has it
      {2, "x", 1},   // moved: the nearer one, the earlier of two as near
      {4, "c", 4},   // the CR of a CR LF is no part of the text
      {5, "x", 5},   // the last line has no line end
      {99, "x", 5},  // a line beyond the text: from the end
      {0, "z", -1},  // nowhere
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.nLine);
    EXPECT_EQ(nEditorLineOf(editor, row.nLine, row.pszText), row.nExpected);
  }
}
