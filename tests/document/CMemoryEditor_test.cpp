/*
 * Checks the in-memory editor that stands in for a text control: how it cuts text into lines, and
 * how selecting, replacing, scrolling and formatting change it. Positions are character offsets
 * from 0 over the whole text, line ends included, and a selection runs up to but not including its
 * end. Replacing and formatting act on the current selection, so each test sets one first.
 */
#include "document/CMemoryEditor.h"

#include <gtest/gtest.h>

namespace {

// Every line as the control returns it, line ends shown as "\n" and "\r".
std::string strLines(const CMemoryEditor& editor) {
  // Puts each line's start offset before its text: "ab\ncd\n" becomes "0[ab\n]3[cd\n]6[]", with an
  // empty last line after the final line feed.
  std::string strDump;
  for (std::int32_t i = 0; i < editor.nLineCount(); ++i) {
    strDump += std::to_string(editor.nLineIndex(i)) + "[";
    for (const char c : editor.strLine(i))
      strDump += c == '\n' ? "\\n" : c == '\r' ? "\\r" : std::string(1, c);
    strDump += "]";
  }
  return strDump;
}

}  // namespace

TEST(CMemoryEditor, CutsTheTextIntoLinesAtLineFeeds) {
  const struct {
    const char* pszText;
    const char* pszLines;
  } kCases[] = {
      {"", "0[]"},
      {"ab", "0[ab]"},
      {"ab\ncd\n", "0[ab\\n]3[cd\\n]6[]"},
      {"a\r\nb", "0[a\\r\\n]3[b]"},
      {"\n\n", "0[\\n]1[\\n]2[]"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszText);
    const CMemoryEditor editor(c.pszText);
    EXPECT_EQ(strLines(editor), c.pszLines);
    EXPECT_EQ(editor.nLineIndex(editor.nLineCount()), EDITOR_NO_LINE);
    EXPECT_EQ(editor.nLineIndex(-1), EDITOR_NO_LINE);
    EXPECT_EQ(editor.strText(), c.pszText);
  }
}

TEST(CMemoryEditor, ReplacesSelectionsAcrossLines) {
  CMemoryEditor editor("ab\ncd\nef");
  // Selects "b", the line end and "c". The five characters put in their place start at 1, so the
  // selection collapses to 6, just behind them.
  editor.vSetSelection({1, 4});
  editor.vReplaceSelection("X\nY\nZ");
  EXPECT_EQ(editor.strText(), "aX\nY\nZd\nef");
  EXPECT_EQ(strLines(editor), "0[aX\\n]3[Y\\n]5[Zd\\n]8[ef]");
  EXPECT_EQ(editor.selection(), (CCharRange{6, 6}));

  // To the end of the text, and lines joined.
  editor.vSetSelection({2, EDITOR_NO_LINE});
  editor.vReplaceSelection("!");
  EXPECT_EQ(strLines(editor), "0[aX!]");
}

TEST(CMemoryEditor, ClampsSelectionAndScrolling) {
  CMemoryEditor editor("abc\ndef");
  // Ends given in the wrong order are swapped. A negative start, below, does not select everything
  // but puts an empty selection at the end of the text, offset 7.
  editor.vSetSelection({5, 2});
  EXPECT_EQ(editor.selection(), (CCharRange{2, 5}));
  editor.vSetSelection({-1, 99});
  EXPECT_EQ(editor.selection(), (CCharRange{7, 7}));
  // With two lines, the last one, index 1, is as far as the view scrolls.
  editor.vScrollLines(5);
  EXPECT_EQ(editor.nFirstVisibleLine(), 1);
  editor.vScrollLines(-9);
  EXPECT_EQ(editor.nFirstVisibleLine(), 0);
}

TEST(CMemoryEditor, FormatsTheSelectedCharactersOnly) {
  CMemoryEditor editor("ab\ncd\nef");
  editor.vSetSelection({1, 4});  // b, the line end, c
  editor.vFormatSelection(nRgb(255, 0, 0), true);
  std::string strMarks;
  for (std::int32_t i = 0; i < editor.nLength(); ++i)
    strMarks += editor.formatAt(i).bUnderline ? "u" : ".";
  EXPECT_EQ(strMarks, ".uuu....");
  EXPECT_EQ(editor.formatAt(2).nColour, 0xFF0000u);

  // Text that is replaced takes the plain format; the rest keeps its own.
  editor.vSetSelection({2, 3});
  editor.vReplaceSelection("\n");
  strMarks.clear();
  for (std::int32_t i = 0; i < editor.nLength(); ++i)
    strMarks += editor.formatAt(i).bUnderline ? "u" : ".";
  EXPECT_EQ(strMarks, ".u.u....");
}
