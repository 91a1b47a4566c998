#pragma once
// The text control of the editor pane: a plain text editor that implements
// the document's editor-control interface, so that the reparse and the
// renumbering run on it as they run on the in-memory editor. Lines come back
// as bytes through the pane's codec (UTF-8 or Latin-1), each followed by one
// line feed but the last.
//
// It tells its pane about two kinds of change: every change of the text that
// the program did not make itself (typing, cut, paste, undo, renumbering),
// and, among them, those made by a keystroke, with the lines the selection
// covered when the key was pressed. Formatting and fills are the program's
// own; undo and redo (vUndoText, vRedoText) take back and bring back text,
// with whatever colouring came along, never colouring alone.

#include <QPlainTextEdit>
#include <cstdint>
#include <functional>

#include "document/CEditorControl.h"
#include "ui/CTextCodec.h"

class QTextCharFormat;
class QTextBlock;

class CGrammarEdit final : public QPlainTextEdit, public CEditorControl {
  Q_OBJECT

 public:
  explicit CGrammarEdit(QWidget* pParent = nullptr);

  const CTextCodec& codec() const { return m_codec; }
  void vSetCodec(const CTextCodec& codec) { m_codec = codec; }

  // Runs a change of the program's own: no undo record, no change report.
  // Undo cannot go back past such a change, so the history is dropped.
  void vProgramChange(const std::function<void()>& fnChange);
  // Merges the format into the characters [nFrom, nTo); no change report.
  // While there is nothing to undo it is not recorded either.
  void vFormatRange(std::int32_t nFrom, std::int32_t nTo, const QTextCharFormat& format);
  // Runs formatting as one step of the undo history.
  void vFormatGroup(const std::function<void()>& fnFormat);
  // Undo and redo by text: steps that only changed formats go along with
  // the text step next to them, so that undo never takes back a colouring
  // alone and leaves the text as it was.
  void vUndoText();
  void vRedoText();
  // The number of characters, line ends included, without the end mark.
  std::int32_t nTextLength() const;
  // Where the block's line stands in the viewport.
  QRectF blockRect(const QTextBlock& block) const {
    return blockBoundingGeometry(block).translated(contentOffset());
  }

  // CEditorControl.
  std::int32_t nLineCount() const override;
  std::string strLine(std::int32_t nLine) const override;
  std::int32_t nLineIndex(std::int32_t nLine) const override;
  CCharRange selection() const override;
  // Never scrolls: the reparse keeps the first visible line itself.
  void vSetSelection(const CCharRange& range) override;
  void vReplaceSelection(const std::string& strText) override;
  void vFormatSelection(std::uint32_t nColour, bool bUnderline) override;
  std::int32_t nFirstVisibleLine() const override;
  void vScrollLines(std::int32_t nLines) override;
  // Suspensions nest; drawing resumes when the last one ends.
  void vSetRedraw(bool bRedraw) override;

 signals:
  // The text changed by anything but the program itself.
  void userChanged();
  // A keystroke changed the text; the lines of the selection at the key.
  void keystrokeChanged(int nFirstLine, int nLastLine, bool bBackspace);

 protected:
  bool event(QEvent* pEvent) override;
  void keyPressEvent(QKeyEvent* pEvent) override;
  void inputMethodEvent(QInputMethodEvent* pEvent) override;

 private:
  void vOnContentsChange(int nPosition, int nRemoved, int nAdded);
  template <typename Fn>
  void vAsKeystroke(bool bBackspace, Fn&& fnDeliver);
  void vKeepScroll(const std::function<void()>& fnChange);

  CTextCodec m_codec;
  int m_nProgramDepth = 0;  // > 0 while the program changes the text
  int m_nRedrawOff = 0;
  bool m_bInKeystroke = false;
  bool m_bKeystrokeChanged = false;
};
