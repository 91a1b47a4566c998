#pragma once
// The parse tree window inside the evaluation dialog: draws a display tree as
// nested boxes, one level per row, every box as wide as the leaves below it.
// The box under the mouse and everything below it are tinted; a click on a
// branch's marker corner collapses or expands it; the context menu expands,
// collapses, and opens the properties of a box or the raw token stream.
//
// One box can be selected: a click selects it, the arrow keys move the
// selection to the parent, the first child and the siblings, Enter opens its
// properties. The window says which box is under the mouse and which is
// selected, and asks for a branch's grammar line ("Go to grammar line" in the
// context menu, or a double click), so that its owner can link them to the
// sample and the grammar.
//
// The window owns its display tree; the boxes refer to a parse tree that the
// dialog owns, and the dialog replaces the display tree whenever it replaces
// or reshapes the parse tree. The geometry lives in CParseTreeLayout; this
// class turns events into calls on it and paints what it answers.

#include <QAbstractScrollArea>
#include <QFont>
#include <QPixmap>
#include <QTimer>
#include <memory>
#include <optional>
#include <vector>

#include "views/CParseTreeLayout.h"

class cxCompiler;
class CDisplayBranch;
class CDisplayNode;
class QPainter;

class CParseTreeWnd : public QAbstractScrollArea {
  Q_OBJECT

 public:
  // Borrows the engine for the properties dialogs; it must outlive the window.
  // Without an engine (nullptr) the window only draws.
  explicit CParseTreeWnd(cxCompiler* pCompiler, QWidget* pParent = nullptr);
  ~CParseTreeWnd() override;

  // Replaces the display tree (nullptr for none), forgets the hot box, the
  // selection and the grid, lays out and repaints.
  void SetTree(std::unique_ptr<CDisplayBranch> pRoot);
  // Takes the display tree out; the window shows none.
  std::unique_ptr<CDisplayBranch> pTakeTree();
  // Selects a box of the tree that shows (nullptr, or a box that does not
  // show, for none) and scrolls it into view.
  void vSelect(const CDisplayNode* pBox);
  // Fits the tree to the client area: centring offsets and scroll ranges. The
  // scroll positions stay where they are, within the new ranges. Without a
  // tree there is nothing to scroll.
  void vLayout();

  // What the window shows, for its owner and for tests.
  const CDisplayBranch* pRoot() const { return m_pRoot.get(); }
  const CDisplayNode* pHot() const { return m_pHot; }
  CDisplayNode* pSelected() const { return m_pSelected; }
  const CBoxGrid& grid() const { return m_grid; }
  const CParseTreeLayout& layout() const { return m_layout; }
  CTreeOrigin origin() const;
  const QFont& treeFont() const { return m_font; }

  // A resize lays out only once the size has held this long.
  static constexpr int kResizeLayoutMsec = 75;
  // The context menu's item after the menu's own ones; no command of the
  // menu table.
  static constexpr int kGoToGrammarLine = -1;

 signals:
  // The box under the mouse changed; nullptr over no box and once the mouse
  // has left the window.
  void hotBoxChanged(const CDisplayNode* pBox);
  void selectionChanged(const CDisplayNode* pBox);
  // "Go to grammar line" or a double click on a branch.
  void grammarLineRequested(const CDisplayNode* pBox);

 protected:
  void paintEvent(QPaintEvent* pEvent) override;
  void resizeEvent(QResizeEvent* pEvent) override;
  void mouseMoveEvent(QMouseEvent* pEvent) override;
  void mouseReleaseEvent(QMouseEvent* pEvent) override;
  void mouseDoubleClickEvent(QMouseEvent* pEvent) override;
  void keyPressEvent(QKeyEvent* pEvent) override;
  void focusInEvent(QFocusEvent* pEvent) override;
  void focusOutEvent(QFocusEvent* pEvent) override;
  void changeEvent(QEvent* pEvent) override;
  bool viewportEvent(QEvent* pEvent) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  void vPaintBox(QPainter& painter, const CVisibleBox& box) const;
  void vPaintSelection(QPainter& painter, const QRect& rcBoxArea) const;
  // Finds where the hot box stands now; a box that no longer shows stops
  // being hot. Once per placement, so that paints need no search.
  void vPlaceHot();
  // The strip the hot box and the boxes below it cover, down to the bottom
  // of the client area; empty without a hot box.
  QRect rcHotStrip() const;
  // Places the boxes again after a branch was expanded or collapsed.
  void vReplace();
  void vSetSelected(CDisplayNode* pBox);
  // A selected box that no longer shows is no longer selected.
  void vKeepSelection();
  void vSetHot(CDisplayNode* pBox);
  void vScrollTo(const CDisplayNode& box);
  // The branch's grammar line exists: the engine has the definition.
  bool bHasGrammarLine(const CDisplayNode* pBox) const;
  void vShowProperties(const CDisplayNode* pBox);
  void vSetPageSteps();
  void vOpenContextMenu(const QPoint& ptClient);
  void vRunCommand(int nCommand);
  // The context menu's commands, on the box it was opened on.
  void OnExpand();
  void OnCollapse();
  void OnShowProperties();
  void OnShowTokenStream();

  cxCompiler* m_pCompiler;
  QFont m_font;
  std::unique_ptr<CDisplayBranch> m_pRoot;
  CDisplayNode* m_pHot = nullptr;        // not owned; a box of m_pRoot
  std::optional<CPlacedBox> m_hotPlace;  // where m_pHot stands in m_layout
  CDisplayNode* m_pContext = nullptr;    // not owned; only while the context menu runs
  CDisplayNode* m_pSelected = nullptr;   // not owned; a box of m_pRoot that shows
  CParseTreeLayout m_layout;
  CBoxGrid m_grid;
  std::vector<CVisibleBox> m_visible;  // reused by every paint
  QTimer m_resizeTimer;
  QPixmap m_pixExpanded;
  QPixmap m_pixCollapsed;
};
