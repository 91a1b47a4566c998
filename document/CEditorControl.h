#pragma once
// The part of a text editor control that the reparse and the renumbering use.
// It follows a rich edit control's model: the text is a run of characters,
// cut into lines at line-end characters; positions are character indices
// from 0. The workbench's editor widget and the in-memory editor
// (CMemoryEditor) implement it.

#include <cstdint>
#include <string>

// The answer of nLineIndex for a line that does not exist; as the end of a
// range it stands for the end of the text.
inline constexpr std::int32_t EDITOR_NO_LINE = -1;

// A selection: nMin inclusive, nMax exclusive. In vSetSelection a negative
// value, or one beyond the text, stands for the end of the text.
struct CCharRange {
  std::int32_t nMin = 0;
  std::int32_t nMax = 0;
  bool operator==(const CCharRange&) const = default;
};

// Colours as 0xRRGGBB.
inline constexpr std::uint32_t nRgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | std::uint32_t{b};
}

class CEditorControl {
 public:
  virtual ~CEditorControl() = default;

  // At least 1: an empty text, and a text that ends with a line end, end
  // with an empty line.
  virtual std::int32_t nLineCount() const = 0;
  // Line i, of any length, followed by exactly one line-end character on
  // every line but the last; empty for a line that does not exist.
  virtual std::string strLine(std::int32_t nLine) const = 0;
  // Where line i begins; EDITOR_NO_LINE when i is negative or not below
  // nLineCount().
  virtual std::int32_t nLineIndex(std::int32_t nLine) const = 0;

  virtual CCharRange selection() const = 0;
  virtual void vSetSelection(const CCharRange& range) = 0;
  // Replaces the selected characters by the text, which may hold line ends;
  // not recorded for undo. The caret ends behind the new text.
  virtual void vReplaceSelection(const std::string& strText) = 0;
  // Sets colour and underline of the selected characters; every other
  // attribute stays as it is.
  virtual void vFormatSelection(std::uint32_t nColour, bool bUnderline) = 0;

  virtual std::int32_t nFirstVisibleLine() const = 0;
  // Scrolls by that many lines; up when negative.
  virtual void vScrollLines(std::int32_t nLines) = 0;
  // false suspends drawing; true resumes it and shows all changes at once.
  virtual void vSetRedraw(bool bRedraw) = 0;
};
