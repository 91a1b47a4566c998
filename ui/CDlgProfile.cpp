/*
 * Turns a finished CParseProfile into a sortable table and turns a double click on a row back into
 * the profile row behind it. vSetProfile stores the profile, then rowItems builds one line of
 * items per row, each carrying its text and a separate sort key. The view reads them through a
 * sort model, so view order and m_profile order differ; the index kept on each line's first item
 * links the two. That link holds because m_profile and the model are replaced together.
 */
#include "ui/CDlgProfile.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <limits>
#include <utility>

#include "ui/CDialogUnits.h"
#include "ui/CTextCodec.h"

namespace {

// What a column sorts by: the number behind the text, not the text.
constexpr int kSortRole = Qt::UserRole + 1;
// On each row's first item: the index into the profile's rows, -1 for the totals.
constexpr int kRowRole = Qt::UserRole + 2;

struct CColumnHead {
  const char* pszTitle;
  Qt::SortOrder eFirstOrder;  // of the first click on the header
};

// Keep in step with CDlgProfile::EColumn.
constexpr CColumnHead kHeads[CDlgProfile::kColumns] = {
    {"steps", Qt::DescendingOrder},     {"share", Qt::DescendingOrder},
    {"tried", Qt::DescendingOrder},     {"matched", Qt::DescendingOrder},
    {"tokens", Qt::DescendingOrder},    {"failed", Qt::DescendingOrder},
    {"memo hits", Qt::DescendingOrder}, {"furthest", Qt::DescendingOrder},
    {"line", Qt::AscendingOrder},       {"alternative", Qt::AscendingOrder},
};

// The totals are no alternative: they stay below the rows in either order.
class CProfileSortModel final : public QSortFilterProxyModel {
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;

 protected:
  // The proxy swaps the arguments for a descending sort, so the answer has to flip with the order.
  // Ascending, a row is less than the totals; descending, the totals are less than a row. Both put
  // the totals at the bottom.
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override {
    const bool bLeftTotal = bIsTotal(left);
    const bool bRightTotal = bIsTotal(right);
    if (bLeftTotal != bRightTotal) {
      return sortOrder() == Qt::AscendingOrder ? bRightTotal : bLeftTotal;
    }
    return QSortFilterProxyModel::lessThan(left, right);
  }

 private:
  // The index may be in whichever column is being sorted, but only column 0 carries kRowRole. Read
  // elsewhere, the missing value would convert to 0 and pass for a row.
  static bool bIsTotal(const QModelIndex& index) {
    return index.siblingAtColumn(0).data(kRowRole).toInt() < 0;
  }
};

// "L:C" sorts by line, then column; "end" after every place; none first.
qlonglong nFurthestKey(const std::string& strFurthest) {
  if (strFurthest.empty()) return -1;
  if (strFurthest == "end") return std::numeric_limits<qlonglong>::max();
  const QString qstr = QString::fromStdString(strFurthest);
  const qsizetype nColon = qstr.indexOf(QLatin1Char(':'));
  // The line fills the upper bits, so it outweighs the column: "12:5" gives 12 * 4294967296 + 5 =
  // 51539607557, which is below the key of "13:1".
  return (qstr.left(nColon).toLongLong() << 32) + qstr.mid(nColon + 1).toLongLong();
}

// The key is stored as a number, so 9 sorts before 10, which as text it would not. The caller owns
// the item until a model takes it.
QStandardItem* pNumberItem(qlonglong n) {
  auto* const pItem = new QStandardItem(QString::number(n));
  pItem->setData(n, kSortRole);
  pItem->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return pItem;
}

// nRow is the index into the profile's rows; a negative one marks the totals, which are set in
// bold and show no line number.
QList<QStandardItem*> rowItems(const CProfileRow& row, int nRow) {
  // The list starts out with null pointers and the loop at the end dereferences each, so a new
  // column needs its item made here.
  QList<QStandardItem*> items(CDlgProfile::kColumns);
  items[CDlgProfile::kSteps] = pNumberItem(row.nSteps);
  items[CDlgProfile::kShare] =
      new QStandardItem(QStringLiteral("%1%").arg(row.dShare * 100, 0, 'f', 1));
  items[CDlgProfile::kShare]->setData(row.dShare, kSortRole);
  items[CDlgProfile::kShare]->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  items[CDlgProfile::kTried] = pNumberItem(row.nTried);
  items[CDlgProfile::kMatched] = pNumberItem(row.nMatched);
  items[CDlgProfile::kTokens] = pNumberItem(row.nTokens);
  items[CDlgProfile::kFailed] = pNumberItem(row.nFailed);
  items[CDlgProfile::kMemoHits] = pNumberItem(row.nMemoHits);
  items[CDlgProfile::kFurthest] = new QStandardItem(QString::fromStdString(row.strFurthest));
  items[CDlgProfile::kFurthest]->setData(nFurthestKey(row.strFurthest), kSortRole);
  items[CDlgProfile::kFurthest]->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  const bool bTotal = nRow < 0;
  items[CDlgProfile::kLine] = pNumberItem(row.nLine);
  if (bTotal) {
    // Changing the text leaves the sort key alone, so a row showing "?" still sorts by its nLine,
    // ahead of the known lines when ascending.
    items[CDlgProfile::kLine]->setText({});
  } else if (row.nLine <= 0) {
    items[CDlgProfile::kLine]->setText(QStringLiteral("?"));
  }
  // The rule's name stands in where a row has no text of its own.
  const std::string& strWhat = bTotal || row.strText.empty() ? row.strRule : row.strText;
  items[CDlgProfile::kAlternative] = new QStandardItem(qstrFromBytes(strWhat));
  items[CDlgProfile::kAlternative]->setData(qstrFromBytes(strWhat), kSortRole);
  for (QStandardItem* const pItem : items) {
    pItem->setEditable(false);
    if (!bTotal) continue;
    QFont font = pItem->font();
    font.setBold(true);
    pItem->setFont(font);
  }
  items[0]->setData(nRow, kRowRole);
  return items;
}

}  // namespace

CDlgProfile::CDlgProfile(QWidget* pParent) : QDialog(pParent) {
  setWindowTitle(QStringLiteral("Profile"));
  setFont(fontDialog());
  const CDialogUnits du(font());
  resize(du.size(420, 220));

  auto* const pLayout = new QVBoxLayout(this);
  m_pLabelAbout = new QLabel(this);
  m_pLabelAbout->setObjectName(QStringLiteral("labelAbout"));
  // Keeps characters such as "<" in the text from being read as markup.
  m_pLabelAbout->setTextFormat(Qt::PlainText);
  pLayout->addWidget(m_pLabelAbout);

  m_pModel = new QStandardItemModel(0, kColumns, this);
  for (int i = 0; i < kColumns; ++i) {
    m_pModel->setHeaderData(i, Qt::Horizontal, QString::fromLatin1(kHeads[i].pszTitle));
    // The header view takes the direction of a column's first click from this role.
    m_pModel->setHeaderData(i, Qt::Horizontal, static_cast<int>(kHeads[i].eFirstOrder),
                            Qt::InitialSortOrderRole);
  }
  m_pSorted = new CProfileSortModel(this);
  m_pSorted->setSourceModel(m_pModel);
  m_pSorted->setSortRole(kSortRole);

  m_pTable = new QTableView(this);
  m_pTable->setObjectName(QStringLiteral("tableProfile"));
  m_pTable->setModel(m_pSorted);
  m_pTable->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_pTable->setSelectionMode(QAbstractItemView::SingleSelection);
  m_pTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_pTable->setWordWrap(false);
  m_pTable->verticalHeader()->hide();
  m_pTable->horizontalHeader()->setStretchLastSection(true);
  m_pTable->setSortingEnabled(true);
  connect(m_pTable, &QTableView::doubleClicked, this, &CDlgProfile::vRowActivated);
  pLayout->addWidget(m_pTable);

  auto* const pButtons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  pLayout->addWidget(pButtons);
}

void CDlgProfile::vSetProfile(CParseProfile profile, const QString& qstrAbout) {
  m_profile = std::move(profile);
  m_pLabelAbout->setText(qstrAbout);
  // Removing the rows, rather than clearing the model, keeps the header titles and their first
  // sort orders.
  m_pModel->removeRows(0, m_pModel->rowCount());
  for (int i = 0; i < static_cast<int>(m_profile.rows.size()); ++i) {
    m_pModel->appendRow(rowItems(m_profile.rows[static_cast<std::size_t>(i)], i));
  }
  m_pModel->appendRow(rowItems(m_profile.total, -1));
  // Each new profile starts heaviest first, whatever column the user had sorted by before.
  m_pTable->sortByColumn(kSteps, Qt::DescendingOrder);
  m_pTable->resizeColumnsToContents();
  m_pTable->horizontalHeader()->setStretchLastSection(true);
}

void CDlgProfile::vRowActivated(const QModelIndex& index) {
  // The clicked index belongs to the sorted view: its top line may be row 7 of the profile. The
  // stored index finds the right one, and the totals' -1 fails the check below.
  const int nRow = m_pSorted->mapToSource(index).siblingAtColumn(0).data(kRowRole).toInt();
  if (nRow < 0 || nRow >= static_cast<int>(m_profile.rows.size())) return;
  // The signal passes a reference into m_profile, valid only until the next vSetProfile.
  emit grammarLineRequested(m_profile.rows[static_cast<std::size_t>(nRow)]);
}
