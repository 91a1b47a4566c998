#include "ui/CParseTreeWnd.h"

#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QToolTip>
#include <QWheelEvent>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>

#include "compiler/cxCompiler.h"
#include "ui/CCommands.h"
#include "ui/CDlgProperties.h"
#include "ui/CModal.h"
#include "ui/CTextCodec.h"
#include "ui/CTreeFindBar.h"
#include "views/CDisplayTree.h"
#include "views/CGrammarLine.h"
#include "views/CTreeNavigation.h"
#include "views/CTreeLabel.h"
#include "views/CTreeSvg.h"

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
// Label metrics of a Qt font, for placing labels as the window draws them.
class CQtLabelMetrics final : public CLabelMetrics {
 public:
  explicit CQtLabelMetrics(const QFont& font) : m_font(font), m_metrics(font) {}
  std::int32_t nTextWidth(std::string_view text) const override {
    return m_metrics.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  }
  std::int32_t nAscent() const override { return m_metrics.ascent(); }
  std::int32_t nDescent() const override { return m_metrics.descent(); }
  double dPixelSize() const override { return QFontInfo(m_font).pixelSize(); }
  std::string strFontFamily() const override {
    QString strFamily = QFontInfo(m_font).family();
    strFamily.remove(QLatin1Char('\'')).remove(QLatin1Char('"'));
    return "'" + strFamily.toStdString() + "', Verdana, sans-serif";
  }

 private:
  QFont m_font;
  QFontMetrics m_metrics;
};

// The tree font at a zoom; at 100 % the font itself.
QFont fontZoomed(const QFont& font, std::int32_t nZoom) {
  if (nZoom == kTreeZoomNone) return font;
  QFont zoomed(font);
  zoomed.setPointSizeF(font.pointSizeF() * nZoom / 100.0);
  return zoomed;
}

QString qstrUtf8(const std::string& str) {
  return QString::fromUtf8(str.data(), static_cast<qsizetype>(str.size()));
}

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
      m_pixCollapsed(pixMarker(false)),
      m_nZoom(kTreeZoomNone),
      m_fontZoomed(m_font),
      m_pFindBar(new CTreeFindBar(this)) {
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

  // The keys work wherever the focus is in the window the tree lies in (the
  // evaluation dialog): the tree itself takes no focus.
  const auto shortcut = [this](const QKeySequence& keys, void (CParseTreeWnd::*pfnSlot)()) {
    auto* const pShortcut = new QShortcut(keys, this);
    pShortcut->setContext(Qt::WindowShortcut);
    connect(pShortcut, &QShortcut::activated, this, pfnSlot);
  };
  shortcut(QKeySequence::Find, &CParseTreeWnd::vOpenFindBar);
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_Plus), &CParseTreeWnd::vZoomIn);
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_Equal), &CParseTreeWnd::vZoomIn);
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus), &CParseTreeWnd::vZoomOut);
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_0), &CParseTreeWnd::vZoomActualSize);

  connect(m_pFindBar, &CTreeFindBar::searchChanged, this, &CParseTreeWnd::vSearch);
  connect(m_pFindBar, &CTreeFindBar::nextRequested, this, &CParseTreeWnd::vFindNext);
  connect(m_pFindBar, &CTreeFindBar::previousRequested, this, &CParseTreeWnd::vFindPrevious);
  connect(m_pFindBar, &CTreeFindBar::closed, this, [this] {
    m_find.vClear();
    vShowFound(nullptr);
  });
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
  m_pFound = nullptr;
  m_find.vClear();
  m_grid.clear();
  m_visible.clear();
  m_layout.vClear();
  m_pRoot = std::move(pRoot);
  vLayout();
  if (bHad) emit hotBoxChanged(nullptr);
  if (bSelected) emit selectionChanged(nullptr);
  emit treeReplaced();
  // An open find bar goes on finding in the new tree.
  if (m_pFindBar->isVisible()) vSearch();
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
  const CTreeOrigin content{m_layout.horizontal().nOffset, m_layout.vertical().nOffset, 0, 0,
                            m_nZoom};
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
  m_layout.vLayout(m_pRoot.get(), client.width(), client.height(), m_nZoom);
  vLimitZoom();
  vPlaceHot();
  vKeepSelection();
  vApplyFit();
  viewport()->update();
}

void CParseTreeWnd::vApplyFit() {
  // Ranges shrinking below the positions move the positions back; the whole
  // client is repainted in any case.
  horizontalScrollBar()->setRange(0, m_layout.horizontal().nScrollMax);
  verticalScrollBar()->setRange(0, m_layout.vertical().nScrollMax);
  vSetPageSteps();
}

void CParseTreeWnd::vLimitZoom() {
  if (!m_pRoot) return;
  const std::int32_t nMax =
      nMaxZoomFor(nContentWidth(m_layout.nColumns()), nContentHeight(m_layout.nLevels()));
  if (m_nZoom <= nMax) return;
  m_nZoom = nMax;
  m_fontZoomed = fontZoomed(m_font, m_nZoom);
  m_layout.vFit(viewport()->width(), viewport()->height(), m_nZoom);
}

CTreeOrigin CParseTreeWnd::origin() const {
  return {m_layout.horizontal().nOffset, m_layout.vertical().nOffset,
          horizontalScrollBar()->value(), verticalScrollBar()->value(), m_layout.nFittedZoom()};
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

  painter.setFont(m_fontZoomed);
  const CQtLabelMetrics metrics(m_fontZoomed);
  const std::int32_t nZoom = org.nZoom;
  for (const CVisibleBox& box : m_visible) {
    // The marker reaches out of the box to the left and below; the find
    // outline two pixels all round.
    const QRect rcCovered = (qrect(box.rc) | qrect(rcMarker(box.rc, nZoom))).adjusted(-2, -2, 2, 2);
    if (rcCovered.intersects(rcDamage)) vPaintBox(painter, box, metrics, client.width());
  }
}

void CParseTreeWnd::vPaintBox(QPainter& painter, const CVisibleBox& box,
                              const CLabelMetrics& metrics, std::int32_t nVisibleWidth,
                              bool bPicture) const {
  const CDisplayNode& node = *box.place.pNode;
  const std::int32_t nZoom = m_layout.nFittedZoom();
  const QRect rc = qrect(box.rc);
  painter.fillRect(rc, qcolor(crTint(node.crFill, box.nTint)));
  painter.setPen(qcolor(node.crFrame));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(rc.adjusted(0, 0, -1, -1));  // a one-pixel border inside the box
  if (m_bShowChanges && node.bChanged) {
    painter.setPen(qcolor(kTreeChangedOutline));
    painter.drawRect(rc.adjusted(0, 0, -1, -1));
    painter.drawRect(rc.adjusted(1, 1, -2, -2));
  }
  if (bZoomShowsLabels(nZoom)) vPaintLabel(painter, box, metrics, nVisibleWidth);
  if (!bPicture && &node == m_pSelected) vPaintSelection(painter, rc);
  if (!node.bLeaf) {
    const CBoxRect rcMark = rcMarker(box.rc, nZoom);
    const bool bExpanded = static_cast<const CDisplayBranch&>(node).bExpanded;
    const QPixmap& pixMark = bExpanded ? m_pixExpanded : m_pixCollapsed;
    if (nZoom == kTreeZoomNone) {
      painter.drawPixmap(rcMark.nLeft, rcMark.nTop, pixMark);
    } else {
      painter.drawPixmap(qrect(rcMark), pixMark);  // scaled pixel by pixel
    }
  }
  if (!bPicture && &node == m_pFound) {
    painter.setPen(qcolor(kTreeFoundOutline));
    painter.drawRect(rc.adjusted(-2, -2, 2, 2));
    painter.drawRect(rc.adjusted(-1, -1, 1, 1));
  }
}

void CParseTreeWnd::vPaintLabel(QPainter& painter, const CVisibleBox& box,
                                const CLabelMetrics& metrics, std::int32_t nVisibleWidth) const {
  const CLabelPlace label =
      placeLabel(box.rc, 0, nVisibleWidth, strLabelText(box.place.pNode->strLabel()), metrics);
  if (label.strText.empty()) return;
  painter.setPen(Qt::black);
  const QString qstrText = qstrUtf8(label.strText);
  constexpr int kFlags = Qt::AlignCenter | Qt::TextSingleLine;
  if (label.rc == box.rc) {
    // Clipped to the box, should the font's advances not tell the whole width.
    painter.drawText(qrect(box.rc), kFlags, qstrText);
    return;
  }
  painter.save();
  painter.setClipRect(qrect(box.rc), Qt::IntersectClip);
  painter.drawText(qrect(label.rc), kFlags | Qt::TextDontClip, qstrText);
  painter.restore();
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

QPoint CParseTreeWnd::ptClientMiddle() const {
  return QPoint(viewport()->width() / 2, viewport()->height() / 2);
}

void CParseTreeWnd::vSetZoom(std::int32_t nZoom, const QPoint& ptAnchor) {
  const std::int32_t nMax =
      m_pRoot ? nMaxZoomFor(nContentWidth(m_layout.nColumns()), nContentHeight(m_layout.nLevels()))
              : kTreeZoomMax;
  const std::int32_t nNew = nClampZoom(nZoom, nMax);
  if (nNew == m_nZoom) return;
  const CTreeOrigin before = origin();
  m_nZoom = nNew;
  m_fontZoomed = fontZoomed(m_font, m_nZoom);
  if (!m_pRoot) return;
  m_layout.vFit(viewport()->width(), viewport()->height(), m_nZoom);
  vApplyFit();
  horizontalScrollBar()->setValue(nScrollKeeping(ptAnchor.x(), before.nScrollX, before.nOffsetX,
                                                 before.nZoom, m_layout.horizontal().nOffset, m_nZoom));
  verticalScrollBar()->setValue(nScrollKeeping(ptAnchor.y(), before.nScrollY, before.nOffsetY,
                                               before.nZoom, m_layout.vertical().nOffset, m_nZoom));
  viewport()->update();
}

void CParseTreeWnd::vZoomIn() { vSetZoom(nZoomStepIn(m_nZoom), ptClientMiddle()); }

void CParseTreeWnd::vZoomOut() { vSetZoom(nZoomStepOut(m_nZoom), ptClientMiddle()); }

void CParseTreeWnd::vZoomActualSize() { vSetZoom(kTreeZoomNone, ptClientMiddle()); }

void CParseTreeWnd::vFitToWindow() {
  if (!m_pRoot) return;
  const std::int32_t nWidth = nContentWidth(m_layout.nColumns());
  std::int32_t nZoom = nFitZoom(nWidth, viewport()->width());
  // Fitted, the tree may grow taller than the client: the vertical scroll
  // bar that then appears takes its width from the client.
  const bool bBarComing = !verticalScrollBar()->isVisible() &&
                          nZoomed(nContentHeight(m_layout.nLevels()), nZoom) > viewport()->height();
  if (bBarComing) {
    const int nBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
    nZoom = nFitZoom(nWidth, viewport()->width() - nBar);
  }
  vSetZoom(nZoom, QPoint(0, 0));
  horizontalScrollBar()->setValue(0);
}

void CParseTreeWnd::wheelEvent(QWheelEvent* pEvent) {
  if (!(pEvent->modifiers() & Qt::ControlModifier)) {
    QAbstractScrollArea::wheelEvent(pEvent);
    return;
  }
  // A wheel with fine steps sends fractions of a notch; a notch is 120.
  m_nWheelAngle += pEvent->angleDelta().y();
  const QPoint pt = pEvent->position().toPoint();
  for (; m_nWheelAngle >= 120; m_nWheelAngle -= 120) vSetZoom(nZoomStepIn(m_nZoom), pt);
  for (; m_nWheelAngle <= -120; m_nWheelAngle += 120) vSetZoom(nZoomStepOut(m_nZoom), pt);
  pEvent->accept();
}

QString CParseTreeWnd::qstrToolTipAt(const QPoint& pt) const {
  if (!m_pRoot) return {};
  const CTreeOrigin org = origin();
  const CDisplayNode* const pBox = pHitTest(m_grid, org, pt.x(), pt.y());
  if (pBox == nullptr) return {};
  const std::string strText = strLabelText(pBox->strLabel());
  if (bZoomShowsLabels(org.nZoom)) {
    const CBoxRect rc = rcBox(org, pBox->nColumn, pBox->nLevel, pBox->nSpan);
    const CQtLabelMetrics metrics(m_fontZoomed);
    if (!placeLabel(rc, 0, viewport()->width(), strText, metrics).bShortened) return {};
  }
  return qstrUtf8(strText);
}

bool CParseTreeWnd::viewportEvent(QEvent* pEvent) {
  // The client shrinks and grows with the scroll bars, which the find bar must not cover.
  if (pEvent->type() == QEvent::Resize) vPlaceFindBar();
  // The box stays tinted, as the mouse left it, but it is no longer under
  // the mouse.
  if (pEvent->type() == QEvent::Leave && m_pHot != nullptr) emit hotBoxChanged(nullptr);
  if (pEvent->type() != QEvent::ToolTip) return QAbstractScrollArea::viewportEvent(pEvent);
  const auto& help = static_cast<const QHelpEvent&>(*pEvent);
  const QString qstrTip = qstrToolTipAt(help.pos());
  if (qstrTip.isEmpty()) {
    QToolTip::hideText();
    pEvent->ignore();
  } else {
    QToolTip::showText(help.globalPos(), qstrTip, viewport());
  }
  return true;
}

void CParseTreeWnd::vSetShowChanges(bool bShow) {
  if (bShow == m_bShowChanges) return;
  m_bShowChanges = bShow;
  viewport()->update();
}

void CParseTreeWnd::vOpenFindBar() {
  vPlaceFindBar();
  m_pFindBar->vOpen();
  vSearch();
}

void CParseTreeWnd::vPlaceFindBar() {
  const QRect rcView = viewport()->geometry();
  const int nWidth = std::min(std::max(m_pFindBar->sizeHint().width(), 300), rcView.width() - 8);
  const int nHeight = m_pFindBar->sizeHint().height();
  m_pFindBar->setGeometry(rcView.right() - 4 - nWidth + 1, rcView.top() + 4, nWidth, nHeight);
}

void CParseTreeWnd::vSearch() {
  m_find.vSearch(m_pRoot.get(), m_pFindBar->strText().toStdString(), m_pFindBar->bCaseSensitive());
  vShowFound(m_find.pCurrent());
}

void CParseTreeWnd::vFindNext() { vShowFound(m_find.pNext()); }

void CParseTreeWnd::vFindPrevious() { vShowFound(m_find.pPrevious()); }

void CParseTreeWnd::vShowFound(CDisplayNode* pBox) {
  m_pFound = pBox;
  m_pFindBar->vSetStatus(QString::fromStdString(m_find.strStatus()));
  if (pBox != nullptr && m_pRoot) {
    if (bRevealBox(*m_pRoot, pBox)) vLayout();
    if (const CPlacedBox* const pPlace = m_layout.pFind(pBox)) {
      // With a little room for the outline.
      const CTreeOrigin org = origin();
      const CBoxRect rc = rcBox(org, pPlace->nColumn, pPlace->nLevel, pPlace->nSpan);
      QScrollBar& barX = *horizontalScrollBar();
      QScrollBar& barY = *verticalScrollBar();
      barX.setValue(nScrollToReveal(rc.nLeft - 3 + org.nScrollX, rc.nRight + 3 + org.nScrollX,
                                    org.nScrollX, viewport()->width(), barX.maximum()));
      barY.setValue(nScrollToReveal(rc.nTop - 3 + org.nScrollY, rc.nBottom + 3 + org.nScrollY,
                                    org.nScrollY, viewport()->height(), barY.maximum()));
    }
  }
  viewport()->update();
  // The found box is the selection too, so the sample lights its text.
  if (pBox != nullptr) vSetSelected(pBox);
  emit boxFound(pBox);
}

QImage CParseTreeWnd::imageTree() const {
  if (!m_pRoot) return {};
  const CTreePicture picture = treePicture(m_layout, m_layout.nFittedZoom());
  if (picture.nWidth <= 0 || picture.nHeight <= 0 || picture.nWidth > kMaxImageSide ||
      picture.nHeight > kMaxImageSide ||
      qint64{picture.nWidth} * picture.nHeight > kMaxImagePixels) {
    return {};
  }
  QImage image(picture.nWidth, picture.nHeight, QImage::Format_RGB32);
  if (image.isNull()) return {};
  // The screen's resolution, so that the font comes out as on the screen.
  image.setDotsPerMeterX(qRound(logicalDpiX() / 0.0254));
  image.setDotsPerMeterY(qRound(logicalDpiY() / 0.0254));
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setFont(m_fontZoomed);
  const CQtLabelMetrics metrics(m_fontZoomed);
  std::vector<CVisibleBox> boxes;
  m_layout.vCollectVisible(picture.origin, picture.nWidth, picture.nHeight, nullptr, boxes);
  for (const CVisibleBox& box : boxes) vPaintBox(painter, box, metrics, picture.nWidth, true);
  return image;
}

void CParseTreeWnd::vWriteTreeSvg(std::ostream& out) const {
  ::vWriteTreeSvg(out, m_layout, m_layout.nFittedZoom(), CQtLabelMetrics(m_fontZoomed),
                  m_bShowChanges);
}

bool CParseTreeWnd::bSaveTreeImage(const QString& strPath, QString& strError) const {
  if (!m_pRoot) {
    strError = QStringLiteral("There is no tree to save.");
    return false;
  }
  const QString strSuffix = QFileInfo(strPath).suffix().toLower();
  if (strSuffix == QLatin1String("png")) {
    const QImage image = imageTree();
    if (image.isNull()) {
      const CTreePicture picture = treePicture(m_layout, m_layout.nFittedZoom());
      strError = QStringLiteral("At this zoom the tree is %1 \u00d7 %2 pixels, more than a PNG "
                                "picture can take here (%3 pixels a side); zoom out, or save it as SVG.")
                     .arg(picture.nWidth)
                     .arg(picture.nHeight)
                     .arg(kMaxImageSide);
      return false;
    }
    if (image.save(strPath, "PNG")) return true;
    strError = QStringLiteral("Could not write the file '%1'.").arg(strPath);
    return false;
  }
  if (strSuffix != QLatin1String("svg")) {
    strError = QStringLiteral("Choose a file name that ends in .svg or .png.");
    return false;
  }
  errno = 0;
  std::ofstream out(strFromPath(strPath), std::ios::binary | std::ios::trunc);
  if (out) vWriteTreeSvg(out);
  if (out) out.close();
  if (out) return true;
  const int nError = errno;
  strError = QStringLiteral("Could not write the file '%1': %2.")
                 .arg(strPath, QString::fromLocal8Bit(nError != 0 ? std::strerror(nError) : "write failed"));
  return false;
}

QString CParseTreeWnd::qstrTreeText() const {
  return m_pRoot ? qstrFromBytes(strPrintDisplayTree(*m_pRoot)) : QString();
}

void CParseTreeWnd::OnSaveTreeImage() {
  QFileDialog ask(this, QStringLiteral("Save tree as image"));
  ask.setAcceptMode(QFileDialog::AcceptSave);
  ask.setNameFilters({QStringLiteral("SVG picture (*.svg)"), QStringLiteral("PNG image (*.png)")});
  ask.setDefaultSuffix(QStringLiteral("svg"));
  connect(&ask, &QFileDialog::filterSelected, &ask, [&ask](const QString& strFilter) {
    ask.setDefaultSuffix(strFilter.contains(QLatin1String("png")) ? QStringLiteral("png")
                                                                  : QStringLiteral("svg"));
  });
  if (nRunModal(ask) != QDialog::Accepted || ask.selectedFiles().isEmpty()) return;
  QString strError;
  if (bSaveTreeImage(ask.selectedFiles().constFirst(), strError)) return;
  QMessageBox box(QMessageBox::Warning, QString::fromLatin1(kAppTitle), strError, QMessageBox::Ok, this);
  nRunModal(box);
}

void CParseTreeWnd::OnCopyTreeText() { QGuiApplication::clipboard()->setText(qstrTreeText()); }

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
  vPlaceFindBar();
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
  // The window's own entries run once the menu is closed.
  std::map<const QAction*, std::function<void()>> own;
  const auto add = [&](const QString& strText, const QKeySequence& keys, bool bEnabled,
                       std::function<void()> fn) {
    QAction* const pAction = menu.addAction(strText);
    pAction->setShortcut(keys);  // shown in the menu; the window's shortcuts do the work
    pAction->setEnabled(bEnabled);
    own[pAction] = std::move(fn);
  };
  const bool bTree = m_pRoot != nullptr;
  menu.addSeparator();
  add(QStringLiteral("Zoom in"), QKeySequence(Qt::CTRL | Qt::Key_Plus), bTree && m_nZoom < kTreeZoomMax,
      [this, ptClient] { vSetZoom(nZoomStepIn(m_nZoom), ptClient); });
  add(QStringLiteral("Zoom out"), QKeySequence(Qt::CTRL | Qt::Key_Minus), bTree && m_nZoom > kTreeZoomMin,
      [this, ptClient] { vSetZoom(nZoomStepOut(m_nZoom), ptClient); });
  add(QStringLiteral("Actual size"), QKeySequence(Qt::CTRL | Qt::Key_0), bTree && m_nZoom != kTreeZoomNone,
      [this, ptClient] { vSetZoom(kTreeZoomNone, ptClient); });
  add(QStringLiteral("Fit to window"), {}, bTree, [this] { vFitToWindow(); });
  menu.addSeparator();
  add(QStringLiteral("Find\u2026"), QKeySequence::Find, true, [this] { vOpenFindBar(); });
  add(QStringLiteral("Save tree as image\u2026"), {}, bTree, [this] { OnSaveTreeImage(); });
  add(QStringLiteral("Copy tree as text"), {}, bTree, [this] { OnCopyTreeText(); });

  const QAction* const pChosen = menu.exec(viewport()->mapToGlobal(ptClient));
  const auto itOwn = own.find(pChosen);
  if (itOwn != own.end()) {
    m_pContext = nullptr;
    itOwn->second();
    return;
  }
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
