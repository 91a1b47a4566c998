#pragma once
// The window "Profile" of the evaluation dialog: where the last run spent
// its steps, one row per alternative as `lexo parse --profile` prints them
// (CParseProfile), heaviest first, with the totals in a last row that stays
// last whatever the sort. A click on a column header sorts by it; a double
// click on a row asks for that alternative's line in the grammar editor.
//
// The dialog keeps a copy of the rows, so it outlives the run and the
// engine's next reset; it is a child of the evaluation dialog and goes
// with it.

#include <QDialog>

#include "views/CParseProfile.h"

class QLabel;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;

class CDlgProfile final : public QDialog {
  Q_OBJECT

 public:
  // The columns, left to right.
  enum EColumn : int {
    kSteps,
    kShare,
    kTried,
    kMatched,
    kTokens,
    kFailed,
    kMemoHits,
    kFurthest,
    kLine,
    kAlternative,
    kColumns
  };

  explicit CDlgProfile(QWidget* pParent = nullptr);

  // Shows the rows, sorted by steps, heaviest first; strAbout says which
  // run they are of.
  void vSetProfile(CParseProfile profile, const QString& qstrAbout);
  const CParseProfile& profile() const { return m_profile; }
  QTableView* table() const { return m_pTable; }

 signals:
  // A row was double-clicked; not for the totals.
  void grammarLineRequested(const CProfileRow& row);

 private:
  void vRowActivated(const QModelIndex& index);

  CParseProfile m_profile;
  // Children of the dialog, owned by it.
  QLabel* m_pLabelAbout = nullptr;
  QTableView* m_pTable = nullptr;
  QStandardItemModel* m_pModel = nullptr;
  QSortFilterProxyModel* m_pSorted = nullptr;
};
