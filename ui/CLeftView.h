#pragma once
// The left-hand view of the main window: a tree of what the document's
// engine knows about the grammar (CGrammarOutline): four section items, the
// atoms under them and each grammar rule's definitions under the rule. It is
// rebuilt from scratch on every update of the document. Its context menu
// ("tv-Context") expands or collapses an item or shows its properties, and
// on a grammar rule opens its railroad diagram (CDiagramWnd).
//
// The document is borrowed and must outlive the view; the view attaches
// itself to the document and detaches when destroyed.

#include <QTreeWidget>
#include <functional>

#include "document/CDocView.h"

class CLexorbisDoc;
class QMenu;

class CLeftView final : public QTreeWidget, public CDocView {
  Q_OBJECT

 public:
  // The role under which every item keeps its data: 0 for the sections,
  // the atom id for atoms, the custom id for definitions.
  static constexpr int kItemDataRole = Qt::UserRole;
  // What the item is, as an EOutlineKind.
  static constexpr int kItemKindRole = Qt::UserRole + 1;

  explicit CLeftView(CLexorbisDoc& doc, QWidget* pParent = nullptr);
  ~CLeftView() override;

  void OnInitialUpdate() { FillTree(); }
  // Every hint rebuilds the tree.
  void OnUpdate(std::int32_t nHint) override;
  // Rebuilds the tree from the engine; all items start collapsed.
  void FillTree();

  // Called when the selection changes: the editor pane must exist then.
  void vSetEnsureEditor(std::function<void()> fnEnsureEditor) {
    m_fnEnsureEditor = std::move(fnEnsureEditor);
  }

  // The item the commands act on: the one under the context menu, or else
  // the selected one; none when there is neither.
  QTreeWidgetItem* pCommandTarget() const;
  bool bCanExpand() const;
  bool bCanCollapse() const;
  void OnExpand();
  void OnCollapse();
  // The properties of the target's data taken as an atom id, modally.
  void OnShowProperties();
  // The target is a grammar rule: its atom id, else 0.
  std::int32_t nTargetRule() const;
  // Opens a window with the target rule's railroad diagram; not modal.
  void OnShowDiagram();
  // Opens the context menu for the item (none: the selected one) at the
  // screen position, and carries out the chosen command.
  void vRunContextMenu(QTreeWidgetItem* pItem, const QPoint& ptScreen);

 protected:
  bool event(QEvent* pEvent) override;
  void contextMenuEvent(QContextMenuEvent* pEvent) override;
  void paintEvent(QPaintEvent* pEvent) override;
  // The selection spans the whole row, the branch area and the space right
  // of the text included.
  void drawRow(QPainter* pPainter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
  // Dotted lines join every item to its parent and siblings, the top items
  // too, with a plus or minus box on the items that have children.
  void drawBranches(QPainter* pPainter, const QRect& rect, const QModelIndex& index) const override;

 private:
  // The selection's colour, as the view paints it with or without the focus.
  QBrush brushHighlight() const;

  CLexorbisDoc* m_pDoc;
  std::function<void()> m_fnEnsureEditor;
  // The item being right-clicked, shown highlighted while its menu is open.
  QTreeWidgetItem* m_pDropHighlight = nullptr;
};
