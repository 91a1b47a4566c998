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
//
// For big trees: the drawing zooms from 25 to 400 % (Ctrl+wheel, Ctrl+plus,
// Ctrl+minus, Ctrl+0, the context menu, "Fit to window"), the zoom applied by
// the geometry itself so that hit tests and hover follow it exactly; labels
// stay on the part of a box that shows (CTreeLabel.h); Ctrl+F opens a find
// bar (CTreeFindBar) over the tree; the tree can be saved as an SVG or PNG
// picture and copied as text; boxes new since the last evaluation carry an
// outline (CTreeChanges.h) while "Show changes" is on.

#include <QAbstractScrollArea>
#include <QFont>
#include <QPixmap>
#include <QTimer>
#include <iosfwd>
#include <memory>
#include <optional>
#include <vector>

#include "views/CParseTreeLayout.h"
#include "views/CTreeFind.h"

class cxCompiler;
class CDisplayBranch;
class CDisplayNode;
class CLabelMetrics;
class CTreeFindBar;
class QImage;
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

  // The zoom in percent (CTreeZoom.h), kept when the tree is replaced.
  std::int32_t nZoom() const { return m_nZoom; }
  // Zooms so that the tree point under ptAnchor (a client point) stays
  // there; within the zoom's limits and what the tree's size allows.
  void vSetZoom(std::int32_t nZoom, const QPoint& ptAnchor);
  // About the middle of the client area.
  void vZoomIn();
  void vZoomOut();
  void vZoomActualSize();
  // "Fit to window": the zoom that shows the whole width.
  void vFitToWindow();

  // Ctrl+F: shows the find bar and searches with what it holds.
  void vOpenFindBar();
  CTreeFindBar* findBar() const { return m_pFindBar; }
  // Enter and Shift+Enter in the find bar.
  void vFindNext();
  void vFindPrevious();
  const CTreeFind& find() const { return m_find; }
  // The match Find shows outlined, or nullptr.
  const CDisplayNode* pFound() const { return m_pFound; }

  // The whole tree as the window draws it, at the current zoom and with the
  // current expansion, without the hover tint and the find outline. A null
  // image without a tree or when the picture would be too large for one.
  QImage imageTree() const;
  void vWriteTreeSvg(std::ostream& out) const;
  // "Save tree as image…" to a file whose name ends in .svg or .png; false
  // with the reason when it cannot.
  bool bSaveTreeImage(const QString& strPath, QString& strError) const;
  // The tree as `lexo parse` prints it (collapsed branches without their
  // children, as they show).
  QString qstrTreeText() const;
  // The tooltip at a client point: the whole label of the box there when it
  // shows shortened or not at all; empty otherwise.
  QString qstrToolTipAt(const QPoint& pt) const;

  bool bShowChanges() const { return m_bShowChanges; }

  // A PNG picture is refused beyond these, which a raster painter and the
  // memory of a desktop can still take; an SVG has no limit.
  static constexpr int kMaxImageSide = 32767;
  static constexpr qint64 kMaxImagePixels = qint64{1} << 28;

 public slots:
  // "Show changes": the outline of the boxes new since the last evaluation.
  void vSetShowChanges(bool bShow);

 signals:
  // The box under the mouse changed; nullptr over no box and once the mouse
  // has left the window.
  void hotBoxChanged(const CDisplayNode* pBox);
  void selectionChanged(const CDisplayNode* pBox);
  // "Go to grammar line" or a double click on a branch.
  void grammarLineRequested(const CDisplayNode* pBox);
  // After every SetTree.
  void treeReplaced();
  // Find moved to a box (nullptr: no match).
  void boxFound(const CDisplayNode* pBox);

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
  // Ctrl+wheel zooms about the mouse; the wheel alone scrolls.
  void wheelEvent(QWheelEvent* pEvent) override;
  // Tooltips of shortened labels; the find bar follows the client's size.

 private:
  // One box as the window draws it; bPicture leaves out what only the
  // window shows (the find outline). Labels centre on what shows of the box
  // between 0 and nVisibleWidth.
  void vPaintBox(QPainter& painter, const CVisibleBox& box, const CLabelMetrics& metrics,
                 std::int32_t nVisibleWidth, bool bPicture = false) const;
  void vPaintLabel(QPainter& painter, const CVisibleBox& box, const CLabelMetrics& metrics,
                   std::int32_t nVisibleWidth) const;
  // The scroll bars' ranges and page steps for the fit of m_layout.
  void vApplyFit();
  // Fits the zoom to what the tree's size allows after a new placement.
  void vLimitZoom();
  QPoint ptClientMiddle() const;
  void vSearch();
  // Makes pBox the found box: expands what hides it and scrolls it into view.
  void vShowFound(CDisplayNode* pBox);
  void vPlaceFindBar();
  void OnSaveTreeImage();
  void OnCopyTreeText();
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
  std::int32_t m_nZoom;
  QFont m_fontZoomed;     // m_font at m_nZoom
  int m_nWheelAngle = 0;  // of Ctrl+wheel, not yet a whole step
  CTreeFindBar* m_pFindBar;            // a child
  CTreeFind m_find;                    // matches in m_pRoot
  CDisplayNode* m_pFound = nullptr;    // not owned; a box of m_pRoot
  bool m_bShowChanges = true;
};
