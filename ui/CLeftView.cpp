#include "ui/CLeftView.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <utility>
#include <vector>

#include "document/CLexorbisDoc.h"
#include "ui/CCommands.h"
#include "ui/CDialogUnits.h"
#include "ui/CDlgProperties.h"
#include "ui/CModal.h"
#include "ui/CTextCodec.h"
#include "views/CGrammarOutline.h"

CLeftView::CLeftView(CLexorbisDoc& doc, QWidget* pParent) : QTreeWidget(pParent), m_pDoc(&doc) {
  setFont(fontDialog());
  setHeaderHidden(true);
  setColumnCount(1);
  setRootIsDecorated(true);
  setItemsExpandable(true);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setAllColumnsShowFocus(true);
  header()->setStretchLastSection(false);
  header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  connect(this, &QTreeWidget::itemSelectionChanged, this, [this] {
    if (m_fnEnsureEditor) m_fnEnsureEditor();
  });
  m_pDoc->vAddView(this);
}

CLeftView::~CLeftView() { m_pDoc->vRemoveView(this); }

void CLeftView::OnUpdate(std::int32_t) { FillTree(); }

void CLeftView::FillTree() {
  m_pDropHighlight = nullptr;
  clear();
  const CGrammarOutline outline(m_pDoc->compiler());
  // Three levels at most, but a stack all the same: the tree never recurses.
  struct Pending {
    const COutlineItem* pSource;
    QTreeWidgetItem* pParent;
  };
  std::vector<Pending> stack;
  QList<QTreeWidgetItem*> topItems;
  for (const auto& pTop : outline.topItems()) {
    auto* const pItem = new QTreeWidgetItem(QStringList(qstrFromBytes(pTop->strText)));
    pItem->setData(0, kItemDataRole, pTop->nData);
    topItems.push_back(pItem);
    stack.push_back({pTop.get(), pItem});
  }
  while (!stack.empty()) {
    const Pending pending = stack.back();
    stack.pop_back();
    QList<QTreeWidgetItem*> children;
    for (const auto& pChild : pending.pSource->children) {
      auto* const pItem = new QTreeWidgetItem(QStringList(qstrFromBytes(pChild->strText)));
      pItem->setData(0, kItemDataRole, pChild->nData);
      children.push_back(pItem);
      stack.push_back({pChild.get(), pItem});
    }
    pending.pParent->addChildren(children);
  }
  addTopLevelItems(topItems);
}

QTreeWidgetItem* CLeftView::pCommandTarget() const {
  if (m_pDropHighlight != nullptr) return m_pDropHighlight;
  const QList<QTreeWidgetItem*> selected = selectedItems();
  return selected.isEmpty() ? nullptr : selected.front();
}

bool CLeftView::bCanExpand() const {
  const QTreeWidgetItem* const pTarget = pCommandTarget();
  return pTarget != nullptr && pTarget->childCount() > 0 && !pTarget->isExpanded();
}

bool CLeftView::bCanCollapse() const {
  const QTreeWidgetItem* const pTarget = pCommandTarget();
  return pTarget != nullptr && pTarget->childCount() > 0 && pTarget->isExpanded();
}

void CLeftView::OnExpand() {
  if (QTreeWidgetItem* const pTarget = pCommandTarget()) pTarget->setExpanded(true);
}

void CLeftView::OnCollapse() {
  if (QTreeWidgetItem* const pTarget = pCommandTarget()) pTarget->setExpanded(false);
}

void CLeftView::OnShowProperties() {
  const QTreeWidgetItem* const pTarget = pCommandTarget();
  if (pTarget == nullptr) return;
  CDlgProperties dlg(m_pDoc->compiler(), pTarget->data(0, kItemDataRole).toInt(), this);
  nRunModal(dlg);
}

void CLeftView::vRunContextMenu(QTreeWidgetItem* pItem, const QPoint& ptScreen) {
  m_pDropHighlight = pItem;
  viewport()->update();

  QMenu menu(this);
  const CMenuEntry* const pEntry = pContextMenu("tv-Context");
  for (const CMenuEntry& entry : pEntry->children) {
    if (entry.nKind == CMenuEntry::Separator) {
      menu.addSeparator();
      continue;
    }
    QAction* const pAction = menu.addAction(QString::fromStdString(entry.strText));
    pAction->setData(entry.nCommand);
    if (entry.nCommand == ID_TV_EXPAND) pAction->setEnabled(bCanExpand());
    if (entry.nCommand == ID_TV_COLLAPSE) pAction->setEnabled(bCanCollapse());
  }
  const QAction* const pChosen = pRunPopupMenu(menu, ptScreen);
  const int nCommand = pChosen != nullptr ? pChosen->data().toInt() : ID_SEPARATOR;
  // The command still acts on the right-clicked item; the highlight goes after.
  switch (nCommand) {
    case ID_TV_EXPAND:
      if (bCanExpand()) OnExpand();
      break;
    case ID_TV_COLLAPSE:
      if (bCanCollapse()) OnCollapse();
      break;
    case ID_TV_PROPERTIES:
      OnShowProperties();
      break;
    default:
      break;
  }
  m_pDropHighlight = nullptr;
  viewport()->update();
}

void CLeftView::contextMenuEvent(QContextMenuEvent* pEvent) {
  QTreeWidgetItem* const pItem =
      pEvent->reason() == QContextMenuEvent::Mouse ? itemAt(pEvent->pos()) : nullptr;
  vRunContextMenu(pItem, pEvent->globalPos());
}

bool CLeftView::event(QEvent* pEvent) {
  // The frame's accelerators come first, as in the editor.
  if (pEvent->type() == QEvent::ShortcutOverride &&
      bIsAccelerator(static_cast<QKeyEvent*>(pEvent)->keyCombination())) {
    pEvent->ignore();
    return true;
  }
  return QTreeWidget::event(pEvent);
}

void CLeftView::drawRow(QPainter* pPainter, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const {
  if (m_pDropHighlight == nullptr || itemFromIndex(index) != m_pDropHighlight) {
    QTreeWidget::drawRow(pPainter, option, index);
    return;
  }
  QStyleOptionViewItem highlighted(option);
  highlighted.state |= QStyle::State_Selected;
  QTreeWidget::drawRow(pPainter, highlighted, index);
}
