#pragma once
// The find bar of the parse tree window: a text to find, a case-sensitive
// option, where the current match stands ("2 of 7"), and a close button. It
// lies over the top right corner of the tree; Enter and Shift+Enter in it
// ask for the next and previous match, Escape closes it. The window does the
// finding (CTreeFind); the bar only collects what to find.
//
// A child of the parse tree window, owned by it.

#include <QFrame>

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

class CTreeFindBar : public QFrame {
  Q_OBJECT

 public:
  explicit CTreeFindBar(QWidget* pParent);

  // Shows the bar with its text selected and the focus in it.
  void vOpen();
  void vSetStatus(const QString& strStatus);

  QString strText() const;
  bool bCaseSensitive() const;
  QLineEdit* edit() const { return m_pEdit; }
  QCheckBox* caseBox() const { return m_pCase; }
  QLabel* statusLabel() const { return m_pStatus; }

 signals:
  // The text or the option changed.
  void searchChanged();
  void nextRequested();
  void previousRequested();
  void closed();

 protected:
  // Enter, Shift+Enter and Escape in the text field. They must not reach the
  // dialog, where Enter and Escape close it.
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
  // The same keys on the bar's other controls.
  void keyPressEvent(QKeyEvent* pEvent) override;

 private:
  // Whether the key was one of the bar's own: then it has been handled.
  bool bHandleKey(const QKeyEvent& key);
  void vClose();

  QLineEdit* m_pEdit;
  QCheckBox* m_pCase;
  QLabel* m_pStatus;
  QToolButton* m_pClose;
};
