// The reparse from the editor: which lines it takes, how it marks the wrong
// ones, and that the editor looks as before apart from the marks.

#include <gtest/gtest.h>

#include "compiler/cxCompiler.h"
#include "tests/document/DocumentHarness.h"

TEST(CLexorbisDocReparse, TakesEditorLinesWithoutTheirLineEnds) {
  const std::string strLong(3000, 'x');
  const struct {
    std::string strText;
    std::string strLines;
  } kCases[] = {
      {"'a\n'b", "'a|'b|"},
      // The empty last line of a text that ends with a line end is no line
      // of the document; an empty line in the middle is.
      {"'a\n\n'c\n", "'a||'c|"},
      {"\n", "|"},
      {"", ""},
      // CR LF, and a CR before it, go with the line end.
      {"'a\r\r\n'b\r\n", "'a|'b|"},
      {"'a\r", "'a|"},
      {"'a\rb\n", "'a\rb|"},
      // Any length.
      {"'" + strLong + "\n'b", "'" + strLong + "|'b|"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.strText.substr(0, 20)));
    RecordingPrompter prompter;
    CLexorbisDoc doc(prompter);
    CMemoryEditor editor(c.strText);
    std::string strReport = "kept ";
    EXPECT_TRUE(doc.ReparseFromEditor(editor, strReport));
    EXPECT_EQ(strLinesDump(doc), c.strLines);
    EXPECT_EQ(strReport, "kept ") << "the report is appended to";
  }
}

TEST(CLexorbisDocReparse, UnderlinesTheWrongLinesAndRestoresSelectionAndTopLine) {
  RecordingPrompter prompter;
  CLexorbisDoc doc(prompter);
  EditorView view(doc);
  std::string strText = "[tokens]\n";
  for (int i = 1; i <= 30; ++i) {
    strText += (i == 5 || i == 20) ? "bad\n" : std::to_string(i) + ":t" + std::to_string(i) + "\n";
  }
  strText += "bad";  // the last line, without a line end
  view.editor.vSetText(strText);
  view.editor.vSetSelection({15, 42});
  view.editor.vScrollLines(7);

  std::string strReport;
  doc.ReparseFromEditor(view.editor, strReport);

  EXPECT_EQ(strReport,
            "Error 'ERR_INVALID_RULE' in line 6:\r\n'bad'\r\n\r\n"
            "Error 'ERR_INVALID_RULE' in line 21:\r\n'bad'\r\n\r\n"
            "Error 'ERR_INVALID_RULE' in line 32:\r\n'bad'\r\n\r\n");
  EXPECT_EQ(view.vecHints, std::vector<std::int32_t>{HINT_REFRESH});
  EXPECT_EQ(view.editor.strText(), doc.strEditorText()) << "the views were refreshed";
  EXPECT_EQ(view.editor.selection(), (CCharRange{15, 42}));
  EXPECT_EQ(view.editor.nFirstVisibleLine(), 7);
  EXPECT_TRUE(view.editor.bRedrawOn());
  EXPECT_EQ(view.editor.nRedrawSuspensions(), 1);

  // Each wrong line is red and underlined up to and including its line end;
  // the lines around it are not.
  const CMemoryEditor::CFormat kMarked{nRgb(255, 0, 0), true};
  std::string strMarks;
  for (std::int32_t nLine = 0; nLine < view.editor.nLineCount(); ++nLine) {
    const std::int32_t nBegin = view.editor.nLineIndex(nLine);
    const std::int32_t nNext = view.editor.nLineIndex(nLine + 1);
    const std::int32_t nEnd = nNext == EDITOR_NO_LINE ? view.editor.nLength() : nNext;
    bool bAll = nBegin < nEnd;
    bool bAny = false;
    for (std::int32_t nPos = nBegin; nPos < nEnd; ++nPos) {
      const bool bMarked = view.editor.formatAt(nPos) == kMarked;
      bAll = bAll && bMarked;
      bAny = bAny || bMarked;
    }
    if (bAny && !bAll) strMarks += "partly " + std::to_string(nLine) + " ";
    if (bAll) strMarks += std::to_string(nLine) + " ";
  }
  EXPECT_EQ(strMarks, "5 20 31 ");
}

TEST(CLexorbisDocReparse, TheReparseCommandGoesThroughTheEditorView) {
  RecordingPrompter prompter;
  CLexorbisDoc doc(prompter);
  EditorView view(doc);
  doc.OnNewDocument();
  view.editor.vSetText("[tokens]\n7:seven\n");
  view.vecHints.clear();

  doc.OnReparse();
  EXPECT_EQ(view.vecHints, (std::vector<std::int32_t>{HINT_REPARSE, HINT_REFRESH}));
  EXPECT_EQ(strLinesDump(doc), "[tokens]|7:seven|");
  EXPECT_NE(doc.compiler().atoms().nAtomByCustId(7), 0);
  EXPECT_TRUE(prompter.vecReports.empty()) << "this path never shows the report";
}

TEST(CLexorbisDocReparse, RenumberingChangesOnlyTheEditorText) {
  RecordingPrompter prompter;
  CLexorbisDoc doc(prompter);
  EditorView view(doc);
  view.editor.vSetText("[tokens]\n5:a\n9:b\n");
  doc.OnReparse();
  const std::string strLines = strLinesDump(doc);

  doc.OnRenumberStrict();
  EXPECT_EQ(view.editor.strText(), "[tokens]\r\n1:a\r\n2:b\r\n");
  EXPECT_EQ(strLinesDump(doc), strLines);
  EXPECT_FALSE(doc.IsModified());
  EXPECT_NE(doc.compiler().atoms().nAtomByCustId(9), 0) << "the engine is untouched";

  doc.OnReparse();
  EXPECT_EQ(strLinesDump(doc), "[tokens]|1:a|2:b|");
}
