#include "ui/CGrammarEdit.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

#include "ui/CCommands.h"

namespace {

// The program's changes nest (a fill inside a reparse); the counter is
// restored on every way out.
class CDepth {
 public:
  explicit CDepth(int& nDepth) : m_nDepth(nDepth) { ++m_nDepth; }
  ~CDepth() { --m_nDepth; }
  CDepth(const CDepth&) = delete;
  CDepth& operator=(const CDepth&) = delete;

 private:
  int& m_nDepth;
};

QColor colorOf(std::uint32_t nRgb) {
  return QColor(static_cast<int>((nRgb >> 16) & 0xFF), static_cast<int>((nRgb >> 8) & 0xFF),
                static_cast<int>(nRgb & 0xFF));
}

}  // namespace

CGrammarEdit::CGrammarEdit(QWidget* pParent) : QPlainTextEdit(pParent) {
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The colours are fixed (black text, coloured lines), so the paper is too.
  QPalette palette = this->palette();
  palette.setColor(QPalette::Base, Qt::white);
  palette.setColor(QPalette::Text, Qt::black);
  setPalette(palette);
  // A text control has no menu of its own; the frame's Edit menu serves.
  setContextMenuPolicy(Qt::NoContextMenu);
  connect(document(), &QTextDocument::contentsChange, this, &CGrammarEdit::vOnContentsChange);
}

void CGrammarEdit::vProgramChange(const std::function<void()>& fnChange) {
  const CDepth depth(m_nProgramDepth);
  QTextDocument* const pDoc = document();
  if (!pDoc->isUndoRedoEnabled()) {
    fnChange();
    return;
  }
  pDoc->setUndoRedoEnabled(false);
  try {
    fnChange();
  } catch (...) {
    pDoc->setUndoRedoEnabled(true);
    throw;
  }
  pDoc->setUndoRedoEnabled(true);
}

void CGrammarEdit::vFormatRange(std::int32_t nFrom, std::int32_t nTo,
                                const QTextCharFormat& format) {
  const std::int32_t nLength = nTextLength();
  nFrom = std::clamp(nFrom, 0, nLength);
  nTo = std::clamp(nTo, 0, nLength);
  if (nFrom >= nTo) return;
  QTextDocument* const pDoc = document();
  const auto fnMerge = [&] {
    QTextCursor cursor(pDoc);
    cursor.setPosition(nFrom);
    cursor.setPosition(nTo, QTextCursor::KeepAnchor);
    cursor.mergeCharFormat(format);
  };
  // After a fill, a reparse or a renumbering there is no history to keep,
  // and a colouring alone must not start one.
  if (pDoc->isUndoRedoEnabled() && !pDoc->isUndoAvailable()) {
    vProgramChange(fnMerge);
    return;
  }
  const CDepth depth(m_nProgramDepth);
  fnMerge();
}

void CGrammarEdit::vFormatGroup(const std::function<void()>& fnFormat) {
  QTextCursor cursor(document());
  cursor.beginEditBlock();
  try {
    fnFormat();
  } catch (...) {
    cursor.endEditBlock();
    throw;
  }
  cursor.endEditBlock();
}

void CGrammarEdit::vUndoText() {
  QTextDocument* const pDoc = document();
  const QString qstrBefore = pDoc->toRawText();
  while (pDoc->isUndoAvailable()) {
    undo();
    if (pDoc->toRawText() != qstrBefore) return;
  }
}

void CGrammarEdit::vRedoText() {
  QTextDocument* const pDoc = document();
  const QString qstrBefore = pDoc->toRawText();
  while (pDoc->isRedoAvailable()) {
    redo();
    if (pDoc->toRawText() != qstrBefore) break;
  }
  // The colouring that followed the text step belongs to it; a further text
  // step does not, and is taken back again.
  while (pDoc->isRedoAvailable()) {
    const QString qstrNow = pDoc->toRawText();
    redo();
    if (pDoc->toRawText() != qstrNow) {
      undo();
      return;
    }
  }
}

std::int32_t CGrammarEdit::nTextLength() const {
  return static_cast<std::int32_t>(document()->characterCount()) - 1;
}

std::int32_t CGrammarEdit::nLineCount() const { return document()->blockCount(); }

std::string CGrammarEdit::strLine(std::int32_t nLine) const {
  const QTextBlock block = document()->findBlockByNumber(nLine);
  if (nLine < 0 || !block.isValid()) return {};
  std::string strText = m_codec.strEncode(block.text());
  if (block.next().isValid()) strText += '\n';
  return strText;
}

std::int32_t CGrammarEdit::nLineIndex(std::int32_t nLine) const {
  if (nLine < 0 || nLine >= nLineCount()) return EDITOR_NO_LINE;
  return document()->findBlockByNumber(nLine).position();
}

CCharRange CGrammarEdit::selection() const {
  const QTextCursor cursor = textCursor();
  return {cursor.selectionStart(), cursor.selectionEnd()};
}

void CGrammarEdit::vKeepScroll(const std::function<void()>& fnChange) {
  const int nTop = verticalScrollBar()->value();
  const int nLeft = horizontalScrollBar()->value();
  fnChange();
  verticalScrollBar()->setValue(nTop);
  horizontalScrollBar()->setValue(nLeft);
}

void CGrammarEdit::vSetSelection(const CCharRange& range) {
  const std::int32_t nLength = nTextLength();
  const auto nClamp = [nLength](std::int32_t n) { return n < 0 || n > nLength ? nLength : n; };
  const std::int32_t nMin = std::min(nClamp(range.nMin), nClamp(range.nMax));
  const std::int32_t nMax = std::max(nClamp(range.nMin), nClamp(range.nMax));
  vKeepScroll([&] {
    QTextCursor cursor(document());
    cursor.setPosition(nMin);
    cursor.setPosition(nMax, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
  });
}

void CGrammarEdit::vReplaceSelection(const std::string& strText) {
  const CCharRange range = selection();
  const QString qstrNew = m_codec.qstrDecode(strText);
  QTextCursor cursor(document());
  cursor.setPosition(range.nMin);
  cursor.setPosition(range.nMax, QTextCursor::KeepAnchor);
  // The same text again is no change: renumbering rewrites every id line,
  // and a line whose id stays must not mark the document modified.
  // selectedText() gives line ends as U+2029.
  QString qstrOld = cursor.selectedText();
  qstrOld.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  const std::int32_t nCaret = range.nMin + static_cast<std::int32_t>(qstrNew.size());
  if (qstrOld != qstrNew) {
    // Not a program change: the pane reports it as an edit. Not undoable.
    QTextDocument* const pDoc = document();
    const bool bUndo = pDoc->isUndoRedoEnabled();
    pDoc->setUndoRedoEnabled(false);
    vKeepScroll([&] { cursor.insertText(qstrNew); });
    pDoc->setUndoRedoEnabled(bUndo);
  }
  vSetSelection({nCaret, nCaret});
}

void CGrammarEdit::vFormatSelection(std::uint32_t nColour, bool bUnderline) {
  const CCharRange range = selection();
  QTextCharFormat format;
  format.setForeground(colorOf(nColour));
  format.setFontUnderline(bUnderline);
  vFormatRange(range.nMin, range.nMax, format);
}

std::int32_t CGrammarEdit::nFirstVisibleLine() const {
  // Without wrapping the vertical scroll bar counts whole lines.
  return verticalScrollBar()->value();
}

void CGrammarEdit::vScrollLines(std::int32_t nLines) {
  QScrollBar* const pBar = verticalScrollBar();
  pBar->setValue(static_cast<int>(std::clamp<long long>(
      static_cast<long long>(pBar->value()) + nLines, pBar->minimum(), pBar->maximum())));
}

void CGrammarEdit::vSetRedraw(bool bRedraw) {
  if (!bRedraw) {
    ++m_nRedrawOff;
  } else if (m_nRedrawOff > 0) {
    --m_nRedrawOff;
  }
  viewport()->setUpdatesEnabled(m_nRedrawOff == 0);
  if (m_nRedrawOff == 0) viewport()->update();
}

bool CGrammarEdit::event(QEvent* pEvent) {
  // The frame's accelerators come first: a text editor claims Ctrl+Z, Ctrl+V,
  // Shift+Insert and the like for itself, which would keep the key from the
  // frame's command.
  if (pEvent->type() == QEvent::ShortcutOverride) {
    const auto* const pKey = static_cast<QKeyEvent*>(pEvent);
    if (bIsAccelerator(pKey->keyCombination())) {
      pEvent->ignore();
      return true;
    }
  }
  return QPlainTextEdit::event(pEvent);
}

template <typename Fn>
void CGrammarEdit::vAsKeystroke(bool bBackspace, Fn&& fnDeliver) {
  // The lines are taken before the key acts, as the selection stands.
  const CCharRange range = selection();
  const int nFirst = document()->findBlock(range.nMin).blockNumber();
  const int nLast = document()->findBlock(range.nMax).blockNumber();
  m_bInKeystroke = true;
  m_bKeystrokeChanged = false;
  fnDeliver();
  m_bInKeystroke = false;
  if (m_bKeystrokeChanged) emit keystrokeChanged(nFirst, nLast, bBackspace);
}

void CGrammarEdit::keyPressEvent(QKeyEvent* pEvent) {
  // The editor's own undo and redo keys go by text as well.
  if (pEvent->matches(QKeySequence::Undo)) {
    vUndoText();
    return;
  }
  if (pEvent->matches(QKeySequence::Redo)) {
    vRedoText();
    return;
  }
  vAsKeystroke(pEvent->key() == Qt::Key_Backspace, [&] { QPlainTextEdit::keyPressEvent(pEvent); });
}

void CGrammarEdit::inputMethodEvent(QInputMethodEvent* pEvent) {
  vAsKeystroke(false, [&] { QPlainTextEdit::inputMethodEvent(pEvent); });
}

void CGrammarEdit::vOnContentsChange(int nPosition, int nRemoved, int nAdded) {
  if (m_nProgramDepth > 0) return;
  if (nRemoved == 0 && nAdded == 0) return;
  if (!m_codec.bUtf8()) {
    // A character Latin-1 cannot hold: from now on the text is UTF-8.
    QTextDocument* const pDoc = document();
    for (int i = nPosition; i < nPosition + nAdded; ++i) {
      // The document reports its line breaks as paragraph separators.
      const QChar c = pDoc->characterAt(i);
      if (c != QChar::ParagraphSeparator && !m_codec.bFitsLatin1(c)) {
        m_codec.vSetUtf8(true);
        break;
      }
    }
  }
  if (m_bInKeystroke) m_bKeystrokeChanged = true;
  emit userChanged();
}
