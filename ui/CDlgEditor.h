#pragma once
// The editor pane of the right-hand view: the grammar text in a text control
// (CGrammarEdit) that colours every line by its kind. It fills the control
// from the document's lines, records which lines keystrokes change and
// colours them again 300 ms after the last keystroke, marks the document
// modified on every change of the text, and renumbers ids in place. Over a
// line that the last reparse underlined, the tooltip says what is wrong:
// the error of a red line, the lint warnings of an amber one.
//
// The document is borrowed and must outlive the pane.

#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <vector>

class CGrammarEdit;
class CLexorbisDoc;
class QHelpEvent;
class QTextBlock;

class CDlgEditor final : public QWidget {
  Q_OBJECT

 public:
  // TIMER_FORMATLINES: the delay of re-colouring after the last keystroke.
  static constexpr int kFormatLinesTimerId = 4661;
  static constexpr int kFormatLinesDelayMs = 300;

  explicit CDlgEditor(CLexorbisDoc& doc, QWidget* pParent = nullptr);

  CGrammarEdit& edit() const { return *m_pEdit; }

  // Rewrites the whole text from the document's lines, each followed by a
  // line end, and colours every line. Not undoable; the document's modified
  // flag stays as it is.
  void FillFromDocument();
  // Colours line i (0-based) by its kind; a line that does not exist has
  // nothing to colour.
  void FormatLine(std::int32_t nLine);
  // Colours lines nFirst to nLast inclusive; 0, 0 stands for the lines that
  // keystrokes left pending, and then does nothing when none are. The
  // selection and the visible lines stay. Returns 0.
  std::int32_t OnFormatLines(std::int32_t nFirst, std::int32_t nLast);
  // Renumbers the ids of the text, strictly (1, 2, 3 ...) or weakly.
  void RenumberIds(bool bStrict);
  // After a reparse has underlined the error lines: hovering one of them
  // shows what is wrong with it, until the line is coloured again.
  void MarkErrorLines();
  // After a reparse, once the error lines are marked: underlines the other
  // lines that lint warnings are about with an amber wave, and hovering one
  // shows its warnings, until the line is coloured again. The marks of the
  // reparse before go first.
  void MarkLintLines();
  // Tints the given document lines light grey across the whole width (the
  // unused definition lines of the Cases pane), or none; the tint moves with
  // its line while lines are typed above it. Replaces the tint before.
  void ShowUnusedLines(const std::vector<std::int32_t>& vecLines);

  // -1, -1 while no lines wait for colouring.
  std::int32_t nPendingFirst() const { return m_nPendingFirst; }
  std::int32_t nPendingLast() const { return m_nPendingLast; }

 signals:
  // After OnFormatLines coloured lines nFirst to nLast.
  void linesFormatted(int nFirst, int nLast);
  // After a change of the text marked the document modified.
  void modified();

 protected:
  void resizeEvent(QResizeEvent* pEvent) override;
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

 private:
  void vFormatBlock(QTextBlock block);
  void vShowErrorTip(const QHelpEvent& event);
  void vOnKeystroke(int nFirstLine, int nLastLine, bool bBackspace);
  void vOnUserChange();
  void vOnTimer();

  CLexorbisDoc* m_pDoc;
  CGrammarEdit* m_pEdit;
  std::int32_t m_nPendingFirst = -1;
  std::int32_t m_nPendingLast = -1;
  QTimer m_timerFormatLines;
};
