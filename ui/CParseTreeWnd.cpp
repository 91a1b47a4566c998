#include "ui/CParseTreeWnd.h"

#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include "compiler/cxCompiler.h"
#include "ui/CCommands.h"
#include "ui/CDlgProperties.h"
#include "ui/CTextCodec.h"
#include "views/CDisplayTree.h"
#include "views/CGrammarLine.h"
#include "views/CTreeNavigation.h"

namespace {

QColor qcolor(CRgb cr) { return QColor(cr.nRed, cr.nGreen, cr.nBlue); }

// "Verdana" 9 points, or the machine's sans-serif font at that size.
QFont fontTree() {
  QFont font(QStringLiteral("Verdana"), 9);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

// The expand/collapse marker: a square with a grey border, white inside, and
// a black minus sign (expanded) or plus sign (collapsed). Set pixel by pixel
// so that it looks the same on every style and scale.
QPixmap pixMarker(bool bExpanded) {
  constexpr int kLast = kTreeMarkerSize - 1;
  constexpr int kMiddle = kTreeMarkerSize / 2;
  QImage image(kTreeMarkerSize, kTreeMarkerSize, QImage::Format_ARGB32);
  for (int y = 0; y <= kLast; ++y) {
    for (int x = 0; x <= kLast; ++x) {
      const bool bBorder = x == 0 || y == 0 || x == kLast || y == kLast;
      image.setPixel(x, y, bBorder ? qRgb(128, 128, 128) : qRgb(255, 255, 255));
    }
  }
  for (int n = 2; n <= kLast - 2; ++n) {
    image.setPixel(n, kMiddle, qRgb(0, 0, 0));
    if (!bExpanded) image.setPixel(kMiddle, n, qRgb(0, 0, 0));
  }
  return QPixmap::fromImage(image);
}

QRect qrect(const CBoxRect& rc) { return QRect(rc.nLeft, rc.nTop, rc.nWidth(), rc.nHeight()); }

// The selected box's outline: dark blue while the window has the focus,
// grey otherwise, so that it is clear where the arrow keys go.
constexpr int kSelectionPen = 2;
const QColor kSelectedFocused(0, 0, 128);
const QColor kSelectedUnfocused(112, 112, 112);

bool bCommandEnabled(const CContextMenuState& state, int nCommand) {
  switch (nCommand) {
    case ID_TV_EXPAND:
      return state.bExpand;
    case ID_TV_COLLAPSE:
      return state.bCollapse;
    case ID_TV_PROPERTIES:
      return state.bProperties;
    case ID_SHOW_TOKENS:
      return state.bTokenStream;
    default:
      return false;
  }
}

}  // namespace

CParseTreeWnd::CParseTreeWnd(cxCompiler* pCompiler, QWidget* pParent)
    : QAbstractScrollArea(pParent),
      m_pCompiler(pCompiler),
      m_font(fontTree()),
      m_pixExpanded(pixMarker(true)),
      m_pixCollapsed(pixMarker(false)) {
  // A plain child window without a frame; the scroll bars show only while
  // their range is not empty. It takes the focus for the arrow keys.
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::StrongFocus);
  setFont(m_font);
  viewport()->setMouseTracking(true);
  QPalette palette = viewport()->palette();
  palette.setColor(QPalette::Base, Qt::white);
  palette.setColor(QPalette::Window, Qt::white);
  viewport()->setPalette(palette);
  horizontalScrollBar()->setSingleStep(kTreeScrollLine);
  verticalScrollBar()->setSingleStep(kTreeScrollLine);
  horizontalScrollBar()->setRange(0, 0);
  verticalScrollBar()->setRange(0, 0);
  m_layout.vClear();

  m_resizeTimer.setSingleShot(true);
  m_resizeTimer.setInterval(kResizeLayoutMsec);
  connect(&m_resizeTimer, &QTimer::timeout, this, &CParseTreeWnd::vLayout);
}

CParseTreeWnd::~CParseTreeWnd() = default;

void CParseTreeWnd::SetTree(std::unique_ptr<CDisplayBranch> pRoot) {
  // Nothing may point into the old tree once it is gone.
  const bool bHad = m_pHot != nullptr;
  const bool bSelected = m_pSelected != nullptr;
  m_pHot = nullptr;
  m_hotPlace.reset();
  m_pContext = nullptr;
  m_pSelected = nullptr;
  m_grid.clear();
  m_visible.clear();
  m_layout.vClear();
  m_pRoot = std::move(pRoot);
  vLayout();
  if (bHad) emit hotBoxChanged(nullptr);
  if (bSelected) emit selectionChanged(nullptr);
}

std::unique_ptr<CDisplayBranch> CParseTreeWnd::pTakeTree() {
  std::unique_ptr<CDisplayBranch> pRoot = std::move(m_pRoot);
  SetTree(nullptr);
  return pRoot;
}

void CParseTreeWnd::vSelect(const CDisplayNode* pBox) {
  // The layout hands out the boxes the window may change.
  const CPlacedBox* const pPlace = m_layout.pFind(pBox);
  CDisplayNode* const pShown = pPlace != nullptr ? pPlace->pNode : nullptr;
  if (pShown != nullptr) vScrollTo(*pShown);
  vSetSelected(pShown);
}

void CParseTreeWnd::vSetSelected(CDisplayNode* pBox) {
  if (pBox == m_pSelected) return;
  m_pSelected = pBox;
  viewport()->update();
  emit selectionChanged(m_pSelected);
}

void CParseTreeWnd::vScrollTo(const CDisplayNode& box) {
  const CPlacedBox* const pPlace = m_layout.pFind(&box);
  if (pPlace == nullptr) return;
  // In content coordinates: the origin without scrolling. The marker sticks
  // out 3 pixels to the left and below.
  const CTreeOrigin content{m_layout.horizontal().nOffset, m_layout.vertical().nOffset, 0, 0};
  const CBoxRect rc = rcBox(content, pPlace->nColumn, pPlace->nLevel, pPlace->nSpan);
  QScrollBar* const pH = horizontalScrollBar();
  QScrollBar* const pV = verticalScrollBar();
  pH->setValue(nScrollToShow(rc.nLeft - 3, rc.nRight, pH->value(), viewport()->width(), pH->maximum()));
  pV->setValue(nScrollToShow(rc.nTop, rc.nBottom + 3, pV->value(), viewport()->height(), pV->maximum()));
}

void CParseTreeWnd::vKeepSelection() {
  if (m_pSelected == nullptr || m_layout.pFind(m_pSelected) != nullptr) return;
  m_pSelected = nullptr;
  emit selectionChanged(nullptr);
}

void CParseTreeWnd::vLayout() {
  const QSize client = viewport()->size();
  m_layout.vLayout(m_pRoot.get(), client.width(), client.height());
  vPlaceHot();
  vKeepSelection();
  // Ranges shrinking below the positions move the positions back; the whole
  // client is repainted below in any case.
  horizontalScrollBar()->setRange(0, m_layout.horizontal().nScrollMax);
  verticalScrollBar()->setRange(0, m_layout.vertical().nScrollMax);
  vSetPageSteps();
  viewport()->update();
}

CTreeOrigin CParseTreeWnd::origin() const {
  return {m_layout.horizontal().nOffset, m_layout.vertical().nOffset,
          horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

void CParseTreeWnd::vSetPageSteps() {
  horizontalScrollBar()->setPageStep(nScrollPage(viewport()->width()));
  verticalScrollBar()->setPageStep(nScrollPage(viewport()->height()));
}

void CParseTreeWnd::paintEvent(QPaintEvent* pEvent) {
  QPainter painter(viewport());
  const QRect rcDamage = pEvent->rect();
  painter.fillRect(rcDamage, Qt::white);
  if (!m_pRoot) {
    m_grid.clear();
    return;
  }
  // The grid describes every box in the client area, not only the damaged
  // part, so that hover and clicks anywhere find what the window shows.
  const QSize client = viewport()->size();
  const CTreeOrigin org = origin();
  m_layout.vCollectVisible(org, client.width(), client.height(),
                           m_hotPlace ? &*m_hotPlace : nullptr, m_visible);
  vRecordPaint(m_visible, org, client.width(), client.height(), m_grid);

  painter.setFont(m_font);
  for (const CVisibleBox& box : m_visible) {
    // The marker reaches 3 pixels left of the box and 3 below it.
    const QRect rcCovered = qrect(box.rc).adjusted(-3, 0, 0, 3);
    if (rcCovered.intersects(rcDamage)) vPaintBox(painter, box);
  }
}

void CParseTreeWnd::vPaintBox(QPainter& painter, const CVisibleBox& box) const {
  const CDisplayNode& node = *box.place.pNode;
  const QRect rc = qrect(box.rc);
  painter.fillRect(rc, qcolor(crTint(node.crFill, box.nTint)));
  painter.setPen(qcolor(node.crFrame));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(rc.adjusted(0, 0, -1, -1));  // a one-pixel border inside the box
  painter.setPen(Qt::black);
  // Clipped to the box, as a label wider than its box would be.
  painter.drawText(rc, Qt::AlignCenter | Qt::TextSingleLine, qstrFromBytes(node.strLabel));
  if (&node == m_pSelected) vPaintSelection(painter, rc);
  if (node.bLeaf) return;
  const CBoxRect rcMark = rcMarker(box.rc);
  const bool bExpanded = static_cast<const CDisplayBranch&>(node).bExpanded;
  painter.drawPixmap(rcMark.nLeft, rcMark.nTop, bExpanded ? m_pixExpanded : m_pixCollapsed);
}

void CParseTreeWnd::vPaintSelection(QPainter& painter, const QRect& rcBoxArea) const {
  QPen pen(hasFocus() ? kSelectedFocused : kSelectedUnfocused);
  pen.setWidth(kSelectionPen);
  pen.setJoinStyle(Qt::MiterJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  // Inside the box, over its border, so that neighbours stay untouched.
  painter.drawRect(QRectF(rcBoxArea).adjusted(1, 1, -1, -1));
  painter.setPen(Qt::black);
}

void CParseTreeWnd::vPlaceHot() {
  const CPlacedBox* const pPlace = m_layout.pFind(m_pHot);
  if (pPlace == nullptr) {
    m_pHot = nullptr;
    m_hotPlace.reset();
    return;
  }
  m_hotPlace = *pPlace;
}

QRect CParseTreeWnd::rcHotStrip() const {
  if (!m_hotPlace) return {};
  const CBoxRect rc = rcBox(origin(), m_hotPlace->nColumn, m_hotPlace->nLevel, m_hotPlace->nSpan);
  return QRect(QPoint(rc.nLeft, rc.nTop), QPoint(rc.nRight - 1, viewport()->height() - 1));
}

void CParseTreeWnd::vReplace() {
  m_layout.vPlace(m_pRoot.get());
  vPlaceHot();
  vKeepSelection();
  viewport()->update();
}

void CParseTreeWnd::resizeEvent(QResizeEvent* pEvent) {
  QAbstractScrollArea::resizeEvent(pEvent);
  vSetPageSteps();
  // Dragging a dialog edge sends a stream of these; lay out once it settles.
  m_resizeTimer.start();
}

void CParseTreeWnd::scrollContentsBy(int dx, int dy) {
  if (!m_pRoot) return;
  viewport()->scroll(dx, dy);
}

void CParseTreeWnd::mouseMoveEvent(QMouseEvent* pEvent) {
  const QPoint pt = pEvent->position().toPoint();
  // With a button held the events follow the mouse out of the window; the
  // hot box only changes over the window itself.
  if (!m_pRoot || !viewport()->rect().contains(pt)) return;
  vSetHot(pHitTest(m_grid, origin(), pt.x(), pt.y()));
}

void CParseTreeWnd::vSetHot(CDisplayNode* pBox) {
  if (pBox == m_pHot) return;
  QRect rcDirty = rcHotStrip();
  m_pHot = pBox;
  vPlaceHot();
  rcDirty |= rcHotStrip();
  viewport()->update(rcDirty);
  emit hotBoxChanged(m_pHot);
}

bool CParseTreeWnd::viewportEvent(QEvent* pEvent) {
  // The box stays tinted, as the mouse left it, but it is no longer under
  // the mouse.
  if (pEvent->type() == QEvent::Leave && m_pHot != nullptr) emit hotBoxChanged(nullptr);
  return QAbstractScrollArea::viewportEvent(pEvent);
}

void CParseTreeWnd::changeEvent(QEvent* pEvent) {
  QAbstractScrollArea::changeEvent(pEvent);
  // A disabled window hears no more of the mouse: nothing is hot any more.
  if (pEvent->type() == QEvent::EnabledChange && !isEnabled()) vSetHot(nullptr);
}

void CParseTreeWnd::focusInEvent(QFocusEvent* pEvent) {
  QAbstractScrollArea::focusInEvent(pEvent);
  if (m_pSelected != nullptr) viewport()->update();
}

void CParseTreeWnd::focusOutEvent(QFocusEvent* pEvent) {
  QAbstractScrollArea::focusOutEvent(pEvent);
  if (m_pSelected != nullptr) viewport()->update();
}

void CParseTreeWnd::mouseReleaseEvent(QMouseEvent* pEvent) {
  const QPoint pt = pEvent->position().toPoint();
  // A release outside the window ends a press that began inside; it is not
  // a click on the tree.
  if (!viewport()->rect().contains(pt)) return;
  if (pEvent->button() == Qt::RightButton) {
    vOpenContextMenu(pt);
    return;
  }
  if (pEvent->button() != Qt::LeftButton || !m_pRoot) return;
  // The cell alone decides the box: the marker sticks out of it.
  CDisplayNode* const pBox = pGridBox(m_grid, cellAt(origin(), pt.x(), pt.y()));
  if (pBox == nullptr || !bOnMarkerCorner(*pBox, origin(), pt.x(), pt.y())) {
    // Anywhere else a click selects what it hits (nothing between boxes);
    // the box is in view already.
    vSetSelected(pHitTest(m_grid, origin(), pt.x(), pt.y()));
    return;
  }
  auto& branch = static_cast<CDisplayBranch&>(*pBox);
  branch.bExpanded = !branch.bExpanded;
  vLayout();
}

void CParseTreeWnd::mouseDoubleClickEvent(QMouseEvent* pEvent) {
  const QPoint pt = pEvent->position().toPoint();
  if (pEvent->button() != Qt::LeftButton || !m_pRoot) return;
  CDisplayNode* const pBox = pHitTest(m_grid, origin(), pt.x(), pt.y());
  // The marker's corner toggles, twice for a double click; it names no line.
  if (pBox == nullptr || pBox->bLeaf || bOnMarkerCorner(*pBox, origin(), pt.x(), pt.y())) return;
  if (bHasGrammarLine(pBox)) emit grammarLineRequested(pBox);
}

void CParseTreeWnd::keyPressEvent(QKeyEvent* pEvent) {
  if (!m_pRoot) {
    QAbstractScrollArea::keyPressEvent(pEvent);
    return;
  }
  const auto step = [this](ETreeStep eStep) {
    // Without a selection any arrow starts at the first box.
    if (m_pSelected == nullptr) {
      vSelect(m_layout.boxes().empty() ? nullptr : m_layout.boxes().front().pNode);
      return;
    }
    if (CDisplayNode* const pTo = pStepFrom(*m_pRoot, m_pSelected, eStep)) vSelect(pTo);
  };
  if (pEvent->modifiers() & ~Qt::KeypadModifier) {
    QAbstractScrollArea::keyPressEvent(pEvent);
    return;
  }
  switch (pEvent->key()) {
    case Qt::Key_Up:
      step(ETreeStep::Parent);
      return;
    case Qt::Key_Down:
      step(ETreeStep::FirstChild);
      return;
    case Qt::Key_Left:
      step(ETreeStep::PreviousSibling);
      return;
    case Qt::Key_Right:
      step(ETreeStep::NextSibling);
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Without a selection Enter is the dialog's, which closes it.
      if (m_pSelected == nullptr) break;
      vShowProperties(m_pSelected);
      return;
    default:
      break;
  }
  QAbstractScrollArea::keyPressEvent(pEvent);
}

void CParseTreeWnd::vOpenContextMenu(const QPoint& ptClient) {
  m_pContext = pHitTest(m_grid, origin(), ptClient.x(), ptClient.y());
  const CContextMenuState state = contextMenuState(m_pContext);

  // Menu 138's "ltr-Context", each item enabled as the box allows.
  QMenu menu(this);
  menu.setObjectName(QStringLiteral("ltr-Context"));
  if (const CMenuEntry* const pPopup = pContextMenu("ltr-Context")) {
    for (const CMenuEntry& entry : pPopup->children) {
      if (entry.nKind != CMenuEntry::Item) {
        menu.addSeparator();
        continue;
      }
      QAction* const pAction = menu.addAction(qstrFromBytes(entry.strText));
      pAction->setData(entry.nCommand);
      pAction->setEnabled(bCommandEnabled(state, entry.nCommand));
    }
  }
  menu.addSeparator();
  QAction* const pGoTo = menu.addAction(QStringLiteral("Go to grammar line"));
  pGoTo->setData(kGoToGrammarLine);
  pGoTo->setEnabled(bHasGrammarLine(m_pContext));
  const QAction* const pChosen = menu.exec(viewport()->mapToGlobal(ptClient));
  if (pChosen != nullptr) vRunCommand(pChosen->data().toInt());
  m_pContext = nullptr;
}

void CParseTreeWnd::vRunCommand(int nCommand) {
  switch (nCommand) {
    case ID_TV_EXPAND:
      OnExpand();
      break;
    case ID_TV_COLLAPSE:
      OnCollapse();
      break;
    case ID_TV_PROPERTIES:
      OnShowProperties();
      break;
    case ID_SHOW_TOKENS:
      OnShowTokenStream();
      break;
    case kGoToGrammarLine:
      if (bHasGrammarLine(m_pContext)) emit grammarLineRequested(m_pContext);
      break;
    default:
      break;
  }
}

void CParseTreeWnd::OnExpand() {
  if (m_pContext == nullptr || m_pContext->bLeaf) return;
  auto& branch = static_cast<CDisplayBranch&>(*m_pContext);
  if (branch.bExpanded) return;
  branch.bExpanded = true;
  // Shown at once, but the content size and scroll ranges wait for the next layout.
  vReplace();
}

void CParseTreeWnd::OnCollapse() {
  if (m_pContext == nullptr || m_pContext->bLeaf) return;
  auto& branch = static_cast<CDisplayBranch&>(*m_pContext);
  if (!branch.bExpanded) return;
  branch.bExpanded = false;
  vReplace();
}

void CParseTreeWnd::OnShowProperties() { vShowProperties(m_pContext); }

void CParseTreeWnd::vShowProperties(const CDisplayNode* pBox) {
  // Boxes of a display tree built without a parse tree have nothing to show.
  if (pBox == nullptr || pBox->pParseNode == nullptr || m_pCompiler == nullptr) return;
  CDlgProperties dlg(*m_pCompiler, pBox->pParseNode, this);
  dlg.exec();
}

bool CParseTreeWnd::bHasGrammarLine(const CDisplayNode* pBox) const {
  return pBox != nullptr && m_pCompiler != nullptr &&
         pDefinitionOfBox(m_pCompiler->analyzer(), *pBox) != nullptr;
}

void CParseTreeWnd::OnShowTokenStream() {
  if (m_pCompiler == nullptr) return;
  CDlgProperties dlg(m_pCompiler->tokenList(), this);
  dlg.exec();
}
