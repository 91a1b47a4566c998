#pragma once
// An editor control that lives in memory only: the text, a colour and
// underline per character, the selection, the first visible line and the
// drawing switch. The tests and the command-line tool use it where the
// workbench uses its editor widget.
//
// Its line end is the line feed; a carriage return is an ordinary character
// of a line. So the text "A\r\nB" has the lines "A\r\n" and "B", as a rich
// edit control hands back a line with its one line-end character.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "document/CEditorControl.h"

class CMemoryEditor final : public CEditorControl {
 public:
  struct CFormat {
    std::uint32_t nColour = 0;
    bool bUnderline = false;
    bool operator==(const CFormat&) const = default;
  };

  CMemoryEditor();
  explicit CMemoryEditor(std::string_view strText);

  // Replaces the whole text, as a fill from the document does: every
  // character black and not underlined, the caret at the start, the first
  // line at the top.
  void vSetText(std::string_view strText);
  std::string strText() const;
  std::int32_t nLength() const;
  // The format of the character at nPos (a line end included).
  CFormat formatAt(std::int32_t nPos) const;
  // Whether drawing is on, and how often it has been suspended in all.
  bool bRedrawOn() const { return m_bRedraw; }
  std::int32_t nRedrawSuspensions() const { return m_nSuspensions; }

  std::int32_t nLineCount() const override;
  std::string strLine(std::int32_t nLine) const override;
  std::int32_t nLineIndex(std::int32_t nLine) const override;
  CCharRange selection() const override { return m_sel; }
  void vSetSelection(const CCharRange& range) override;
  void vReplaceSelection(const std::string& strText) override;
  void vFormatSelection(std::uint32_t nColour, bool bUnderline) override;
  std::int32_t nFirstVisibleLine() const override { return m_nFirstVisible; }
  void vScrollLines(std::int32_t nLines) override;
  void vSetRedraw(bool bRedraw) override;

 private:
  // One format per character of the text plus one for the line end; the last
  // line keeps that extra entry too, so that splitting and joining lines
  // need no special case.
  struct CLine {
    std::string strText;
    std::vector<CFormat> vecFormat;
  };

  static std::vector<CLine> vecSplit(std::string_view strText, std::vector<CFormat> vecFormat);
  std::size_t nStartOf(std::size_t nLine) const;
  std::size_t nLineOfPos(std::size_t nPos) const;
  std::size_t nClampPos(std::int32_t nPos) const;
  void vReplaceRange(std::size_t nFrom, std::size_t nTo, std::string_view strText);

  std::vector<CLine> m_vecLines;
  std::size_t m_nLength = 0;
  // Line starts are computed lazily from the front: an edit invalidates the
  // starts behind the edited line only, so a pass over the lines from top to
  // bottom that edits each one costs linear time, not quadratic.
  mutable std::vector<std::size_t> m_vecStarts;
  mutable std::size_t m_nValidStarts = 0;
  CCharRange m_sel;
  std::int32_t m_nFirstVisible = 0;
  bool m_bRedraw = true;
  std::int32_t m_nSuspensions = 0;
};
