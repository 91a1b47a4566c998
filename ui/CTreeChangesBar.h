#pragma once
// The line under the parse tree that says what changed since the last
// evaluation of the same sample and rule ("3 boxes new, 2 gone since the last
// evaluation"), with the check box "Show changes" that switches the outlines
// of the new boxes on and off in the parse tree window. Empty while there is
// nothing to compare with.
//
// A child of the evaluation dialog; does not own the window it switches,
// which must outlive it (both are children of the dialog).

#include <QWidget>
#include <optional>

#include "views/CTreeChanges.h"

class CParseTreeWnd;
class QCheckBox;
class QLabel;

class CTreeChangesBar : public QWidget {
  Q_OBJECT

 public:
  CTreeChangesBar(CParseTreeWnd* pWnd, QWidget* pParent);

  // The outcome of the comparison for the tree the window now shows.
  void vShowCount(const std::optional<CTreeChangeCount>& count);

  QCheckBox* showChangesBox() const { return m_pShow; }
  QLabel* summaryLabel() const { return m_pSummary; }

 private:
  CParseTreeWnd* m_pWnd;  // not owned
  QCheckBox* m_pShow;
  QLabel* m_pSummary;
};
