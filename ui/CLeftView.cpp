/*
 * Shows the document's grammar outline as a tree and carries out commands on one item of it.
 * FillTree throws the items away and makes new ones, leaving a number and a kind in each item's
 * data roles; the commands work from these and no longer need the outline. pCommandTarget picks
 * the item to act on, and the context menu steers it through m_pDropHighlight, which the painting
 * methods read as well. Since a rebuild deletes the items, a pointer to one must not be kept
 * across FillTree.
 */
#include "ui/CLeftView.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <utility>
#include <vector>

#include "document/CLexorbisDoc.h"
#include "ui/CCommands.h"
#include "ui/CDiagramWnd.h"
#include "ui/CDialogUnits.h"
#include "ui/CDlgProperties.h"
#include "ui/CModal.h"
#include "ui/CTextCodec.h"
#include "analyzer/cxAtomTable.h"
#include "compiler/cxCompiler.h"
#include "views/CAtomNames.h"
#include "views/CGrammarOutline.h"
#include "views/CRuleDiagram.h"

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
  // Does nothing until vSetEnsureEditor has supplied a callback.
  connect(this, &QTreeWidget::itemSelectionChanged, this, [this] {
    if (m_fnEnsureEditor) m_fnEnsureEditor();
  });
  m_pDoc->vAddView(this);
}

CLeftView::~CLeftView() { m_pDoc->vRemoveView(this); }

void CLeftView::OnUpdate(std::int32_t) { FillTree(); }

void CLeftView::FillTree() {
  // Goes before clear(), which deletes the items: pCommandTarget and the painting would otherwise
  // work with a dangling pointer.
  m_pDropHighlight = nullptr;
  clear();
  // Must live until the loop below has finished, because the stack holds bare pointers to its
  // items.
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
    pItem->setData(0, kItemKindRole, static_cast<int>(pTop->nKind));
    topItems.push_back(pItem);
    stack.push_back({pTop.get(), pItem});
  }
  // Each entry is an outline item whose tree item exists but still lacks its children. Popping
  // from the back handles the last section first, yet the order on screen is kept, as each list of
  // children is gathered in outline order and added in one call.
  while (!stack.empty()) {
    const Pending pending = stack.back();
    stack.pop_back();
    QList<QTreeWidgetItem*> children;
    for (const auto& pChild : pending.pSource->children) {
      auto* const pItem = new QTreeWidgetItem(QStringList(qstrFromBytes(pChild->strText)));
      pItem->setData(0, kItemDataRole, pChild->nData);
      pItem->setData(0, kItemKindRole, static_cast<int>(pChild->nKind));
      children.push_back(pItem);
      stack.push_back({pChild.get(), pItem});
    }
    pending.pParent->addChildren(children);
  }
  // The top items join the tree only now, with their subtrees complete, so the view handles one
  // insertion instead of one for every item. From here on the tree owns them.
  addTopLevelItems(topItems);
}

QTreeWidgetItem* CLeftView::pCommandTarget() const {
  if (m_pDropHighlight != nullptr) return m_pDropHighlight;
  const QList<QTreeWidgetItem*> selected = selectedItems();
  return selected.isEmpty() ? nullptr : selected.front();
}

// False for an item without children, as is bCanCollapse, so neither command is offered on a leaf.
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

std::int32_t CLeftView::nTargetRule() const {
  const QTreeWidgetItem* const pTarget = pCommandTarget();
  // A definition's data is its custom id, which may equal some atom's.
  if (pTarget == nullptr ||
      pTarget->data(0, kItemKindRole).toInt() != static_cast<int>(EOutlineKind::Atom)) {
    return 0;
  }
  const std::int32_t nAtom = pTarget->data(0, kItemDataRole).toInt();
  const cxAtomTable& atoms = m_pDoc->compiler().atoms();
  // Looks the atom's name up as a grammar rule and accepts the target only if that leads back to
  // the same atom. An atom that merely shares its name with a rule therefore gives 0.
  return nGrammarRuleAtom(atoms, atoms.strAtomName(nAtom)) == nAtom ? nAtom : 0;
}

void CLeftView::OnShowDiagram() {
  const std::int32_t nRule = nTargetRule();
  if (nRule == 0) return;
  const CRuleDiagram diagram(m_pDoc->compiler(), m_pDoc->lines(), nRule);
  // Beside the grammar, named after the rule.
  const std::string& strGrammar = m_pDoc->GetPathName();
  // With the grammar at "/g/calc.txt" the last slash is at 2, the folder becomes "/g/", and a rule
  // named expr gives "/g/expr.svg". A path without a slash leaves the folder empty, so the bare
  // file name remains.
  const std::size_t nSlash = strGrammar.find_last_of('/');
  const std::string strFolder =
      nSlash == std::string::npos ? std::string() : strGrammar.substr(0, nSlash + 1);
  // Created on the heap because show() returns at once and the window has to outlive this call.
  auto* const pWnd = new CDiagramWnd(diagram, strFolder + diagram.strRule() + ".svg", window());
  pWnd->show();
}

void CLeftView::vRunContextMenu(QTreeWidgetItem* pItem, const QPoint& ptScreen) {
  // Set before the menu is filled, because nTargetRule, bCanExpand and bCanCollapse below all ask
  // pCommandTarget. With a null pItem they fall back to the selected item.
  m_pDropHighlight = pItem;
  viewport()->update();

  QMenu menu(this);
  const CMenuEntry* const pEntry = pContextMenu("tv-Context");
  const bool bOnRule = nTargetRule() != 0;
  for (const CMenuEntry& entry : pEntry->children) {
    // Only a rule has a diagram.
    if (entry.nCommand == ID_TV_DIAGRAM && !bOnRule) continue;
    if (entry.nKind == CMenuEntry::Separator) {
      menu.addSeparator();
      continue;
    }
    QAction* const pAction = menu.addAction(QString::fromStdString(entry.strText));
    // The command id travels with the action, so the choice can be read back from whichever action
    // the menu returns.
    pAction->setData(entry.nCommand);
    if (entry.nCommand == ID_TV_EXPAND) pAction->setEnabled(bCanExpand());
    if (entry.nCommand == ID_TV_COLLAPSE) pAction->setEnabled(bCanCollapse());
  }
  const QAction* const pChosen = pRunPopupMenu(menu, ptScreen);
  // Closing the menu without a choice gives ID_SEPARATOR, which ends in the default branch, so the
  // highlight is still cleared below.
  const int nCommand = pChosen != nullptr ? pChosen->data().toInt() : ID_SEPARATOR;
  // The command still acts on the right-clicked item; the highlight goes after.
  switch (nCommand) {
    case ID_TV_EXPAND:
      // Asked again, since the enabled state was worked out before the menu opened.
      if (bCanExpand()) OnExpand();
      break;
    case ID_TV_COLLAPSE:
      if (bCanCollapse()) OnCollapse();
      break;
    case ID_TV_PROPERTIES:
      OnShowProperties();
      break;
    case ID_TV_DIAGRAM:
      OnShowDiagram();
      break;
    default:
      break;
  }
  m_pDropHighlight = nullptr;
  viewport()->update();
}

// A menu called up from the keyboard has no clicked item, and a click on empty space finds none;
// both pass null, which means the selected item.
void CLeftView::contextMenuEvent(QContextMenuEvent* pEvent) {
  QTreeWidgetItem* const pItem =
      pEvent->reason() == QContextMenuEvent::Mouse ? itemAt(pEvent->pos()) : nullptr;
  vRunContextMenu(pItem, pEvent->globalPos());
}

bool CLeftView::event(QEvent* pEvent) {
  // The frame's accelerators come first, as in the editor.
  if (pEvent->type() == QEvent::ShortcutOverride &&
      bIsAccelerator(static_cast<QKeyEvent*>(pEvent)->keyCombination())) {
    // Returning true keeps the base class from seeing the event, and leaving it ignored tells Qt
    // that no widget claims the key, so it goes on to be matched as a shortcut.
    pEvent->ignore();
    return true;
  }
  return QTreeWidget::event(pEvent);
}

void CLeftView::drawRow(QPainter* pPainter, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const {
  // A copy, since the option is const; the base class gets the changed state and so paints the
  // right-clicked item as if it were selected.
  QStyleOptionViewItem row(option);
  if (m_pDropHighlight != nullptr && itemFromIndex(index) == m_pDropHighlight) {
    row.state |= QStyle::State_Selected;
  }
  if (row.state & QStyle::State_Selected) {
    // The view paints the selection over the text only; the branch area
    // gets it here, the space right of the column in paintEvent.
    pPainter->fillRect(QRect(0, row.rect.top(), viewport()->width(), row.rect.height()),
                       brushHighlight());
  }
  QTreeWidget::drawRow(pPainter, row, index);
}

QBrush CLeftView::brushHighlight() const {
  return palette().brush(hasFocus() ? QPalette::Active : QPalette::Inactive, QPalette::Highlight);
}

void CLeftView::paintEvent(QPaintEvent* pEvent) {
  QTreeWidget::paintEvent(pEvent);
  // Right of the column, which the view leaves to the background.
  const int nRight = columnViewportPosition(0) + columnWidth(0);
  // Nothing is left to fill when the column reaches the edge. With the column ending at 120 in a
  // viewport 300 wide, the strip starts at 120 and is 180 wide.
  if (nRight >= viewport()->width()) return;
  QPainter painter(viewport());
  const auto vFill = [&](const QTreeWidgetItem* pItem) {
    if (pItem == nullptr) return;
    const QRect rcRow = visualItemRect(pItem);
    // The rectangle is empty for an item that is not shown, such as one under a collapsed parent.
    if (rcRow.isEmpty()) return;
    painter.fillRect(QRect(nRight, rcRow.top(), viewport()->width() - nRight, rcRow.height()),
                     brushHighlight());
  };
  for (const QTreeWidgetItem* const pItem : selectedItems()) vFill(pItem);
  vFill(m_pDropHighlight);
}

void CLeftView::drawBranches(QPainter* pPainter, const QRect& rect,
                             const QModelIndex& index) const {
  const int nIndent = indentation();
  // Column k (the item's own level is the last) ends where column k + 1
  // begins; the area ends where the item's text begins.
  std::vector<QModelIndex> chain;  // the item, then its parents up to the top
  // The chain runs upwards, so the ancestor at a level sits at nDepth - nLevel: for an item at
  // depth 2, chain[2] is its section and chain[0] the item itself.
  for (QModelIndex at = index; at.isValid(); at = at.parent()) chain.push_back(at);
  const int nDepth = static_cast<int>(chain.size()) - 1;
  // With rect.right() at 59, an indent of 20 and depth 2, level 0 starts at 60 - 3 * 20 = 0 and
  // level 2 at 60 - 20 = 40.
  const auto nColumnLeft = [&](int nLevel) { return rect.right() + 1 - (nDepth - nLevel + 1) * nIndent; };
  const auto bHasNext = [](const QModelIndex& at) { return at.sibling(at.row() + 1, 0).isValid(); };
  const bool bSelected = selectionModel()->isSelected(index) ||
                         (m_pDropHighlight != nullptr && itemFromIndex(index) == m_pDropHighlight);
  const QColor crLine = bSelected ? palette().color(QPalette::HighlightedText) : QColor(128, 128, 128);

  // The painter is shared with the rest of the row, so pen and brush are put back at the end.
  pPainter->save();
  pPainter->setPen(QPen(crLine, 1, Qt::DotLine));
  const int yTop = rect.top();
  const int yMid = rect.top() + rect.height() / 2;
  const int yBottom = rect.bottom();
  // The parents' lines pass by where a later sibling of theirs follows.
  for (int nLevel = 0; nLevel < nDepth; ++nLevel) {
    const QModelIndex& ancestor = chain[static_cast<std::size_t>(nDepth - nLevel)];
    if (!bHasNext(ancestor)) continue;
    const int x = nColumnLeft(nLevel) + nIndent / 2;
    pPainter->drawLine(x, yTop, x, yBottom);
  }
  // The item's own line: down from the one above (none above the very first
  // item), on to the next sibling, and across to the text.
  const int x = nColumnLeft(nDepth) + nIndent / 2;
  const bool bFirstOfAll = nDepth == 0 && index.row() == 0;
  // In a row from 0 to 17 with its middle at 9, a last sibling's line runs from 0 to 9 and forms a
  // corner, while one with a sibling below runs on to 17.
  pPainter->drawLine(x, bFirstOfAll ? yMid : yTop, x, bHasNext(index) ? yBottom : yMid);
  pPainter->drawLine(x, yMid, nColumnLeft(nDepth) + nIndent - 2, yMid);

  // Drawn after the lines, so that the white box covers the point where they meet.
  if (model()->hasChildren(index)) {
    // A 9-pixel box, grey border, white inside, black plus or minus.
    const QRect rcBox(x - 4, yMid - 4, 9, 9);
    pPainter->setPen(QColor(128, 128, 128));
    pPainter->setBrush(Qt::white);
    // A one-pixel pen draws the outline one pixel beyond the given width and height, so the
    // rectangle is shrunk by one to come out at 9 pixels.
    pPainter->drawRect(rcBox.adjusted(0, 0, -1, -1));
    pPainter->setPen(Qt::black);
    pPainter->drawLine(x - 2, yMid, x + 2, yMid);
    // The upright stroke turns the minus of an open item into the plus of a collapsed one.
    if (!isExpanded(index)) pPainter->drawLine(x, yMid - 2, x, yMid + 2);
  }
  pPainter->restore();
}
