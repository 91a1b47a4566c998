// The parse tree window with what big trees need, under the offscreen
// platform: labels on the part of a wide box that shows, zoom (wheel, keys,
// menu, fit) with hit tests and hover following it, Find, the picture
// export and the copy as text. Display trees are built directly.

#include "ui/CParseTreeWnd.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QXmlStreamReader>
#include <QtTest>
#include <memory>
#include <sstream>
#include <string>

#include "tests/views/DisplayTreeText.h"
#include "ui/CTreeFindBar.h"
#include "views/CDisplayTree.h"
#include "views/CTreeSvg.h"

namespace {

void vMoveTo(CParseTreeWnd& wnd, QPoint pt) {
  QMouseEvent event(QEvent::MouseMove, QPointF(pt), QPointF(wnd.viewport()->mapToGlobal(pt)),
                    Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(wnd.viewport(), &event);
}

void vClick(CParseTreeWnd& wnd, QPoint pt) {
  for (const QEvent::Type nType : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent event(nType, QPointF(pt), QPointF(wnd.viewport()->mapToGlobal(pt)), Qt::LeftButton,
                      nType == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(wnd.viewport(), &event);
  }
}

void vCtrlWheel(CParseTreeWnd& wnd, QPoint pt, int nAngle) {
  QWheelEvent event(QPointF(pt), QPointF(wnd.viewport()->mapToGlobal(pt)), QPoint(),
                    QPoint(0, nAngle), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(wnd.viewport(), &event);
}

// Right-clicks at pt and clicks the menu item strItem.
void vChooseFromMenu(CParseTreeWnd& wnd, QPoint pt, const QString& strItem) {
  QTimer poll;
  poll.setInterval(5);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* const pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (pMenu == nullptr) return;
    poll.stop();
    for (QAction* const pAction : pMenu->actions()) {
      if (pAction->text() != strItem) continue;
      QTest::mouseClick(pMenu, Qt::LeftButton, {}, pMenu->actionGeometry(pAction).center());
      return;
    }
    pMenu->close();
  });
  poll.start();
  QMouseEvent event(QEvent::MouseButtonRelease, QPointF(pt), QPointF(wnd.viewport()->mapToGlobal(pt)),
                    Qt::RightButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(wnd.viewport(), &event);
}

QImage imagePainted(CParseTreeWnd& wnd) { return wnd.viewport()->grab().toImage(); }

CBoxRect rcOf(const CParseTreeWnd& wnd, const CDisplayNode& node) {
  return rcBox(wnd.origin(), node.nColumn, node.nLevel, node.nSpan);
}

QPoint ptInside(const CBoxRect& rc) { return QPoint(rc.nLeft + 4, rc.nTop + 3); }

CDisplayNode& childOf(const CDisplayBranch& branch, std::size_t n) { return *branch.children.at(n); }

CDisplayBranch& branchOf(const CDisplayBranch& branch, std::size_t n) {
  return static_cast<CDisplayBranch&>(childOf(branch, n));
}

bool bDark(QColor c) { return c.red() < 110 && c.green() < 110 && c.blue() < 110; }

// Whether anything is drawn inside the box's border: its label.
bool bHasText(const QImage& image, const CBoxRect& rc) {
  for (int y = rc.nTop + 1; y < rc.nBottom - 1; ++y) {
    for (int x = rc.nLeft + 1; x < rc.nRight - 1; ++x) {
      if (image.pixelColor(x, y) != QColor(204, 204, 204)) return true;
    }
  }
  return false;
}

// The columns in which the box has text, that is dark pixels inside its
// border, as far as the image shows it: first and last, or -1 and -1.
std::pair<int, int> darkColumns(const QImage& image, const CBoxRect& rc) {
  std::pair<int, int> range{-1, -1};
  for (int x = std::max(rc.nLeft + 1, 0); x < std::min(rc.nRight - 1, image.width()); ++x) {
    for (int y = std::max(rc.nTop + 1, 0); y < std::min(rc.nBottom - 1, image.height()); ++y) {
      if (!bDark(image.pixelColor(x, y))) continue;
      if (range.first < 0) range.first = x;
      range.second = x;
    }
  }
  return range;
}

std::unique_ptr<CDisplayBranch> pWideTree(int nLeaves, const std::string& strAfter = "") {
  std::string strLeaves;
  for (int n = 0; n < nLeaves; ++n) strLeaves += " l" + std::to_string(n);
  return pTree("Wide(" + strLeaves + " ) " + strAfter);
}

const QColor kFill(204, 204, 204);
const QColor kHot(153, 153, 238);

}  // namespace

class CParseTreeWndBigTreesTest : public QObject {
  Q_OBJECT

 private:
  void vShow(CParseTreeWnd& wnd, int nWidth, int nHeight) {
    wnd.resize(nWidth, nHeight);
    wnd.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wnd));
    QTest::qWait(2 * CParseTreeWnd::kResizeLayoutMsec);
  }
  // After a change of the tree's size: the scroll bars have come or gone
  // and the layout has followed.
  void vSettle() { QTest::qWait(2 * CParseTreeWnd::kResizeLayoutMsec); }

 private slots:
  void theLabelOfABoxWiderThanTheWindowIsInsideTheVisibleArea() {
    CParseTreeWnd wnd(nullptr);
    vShow(wnd, 300, 150);
    wnd.SetTree(pWideTree(40));
    vSettle();
    const CDisplayNode& wide = childOf(*wnd.pRoot(), 0);
    const int nWidth = wnd.viewport()->width();

    // Scrolled into the middle of the box: its label in the middle of the window.
    wnd.horizontalScrollBar()->setValue(800);
    QImage image = imagePainted(wnd);
    CBoxRect rc = rcOf(wnd, wide);
    QVERIFY(rc.nLeft < 0 && rc.nRight > nWidth);
    auto [nFirst, nLast] = darkColumns(image, rc);
    QVERIFY(nFirst > 0);
    QVERIFY(std::abs((nFirst + nLast) / 2 - nWidth / 2) <= 3);

    // Only the end of the box shows: the label stays inside what shows of it.
    wnd.horizontalScrollBar()->setValue(wnd.horizontalScrollBar()->maximum());
    image = imagePainted(wnd);
    rc = rcOf(wnd, wide);
    QVERIFY(rc.nLeft < 0 && rc.nRight < nWidth);
    std::tie(nFirst, nLast) = darkColumns(image, rc);
    QVERIFY(nFirst >= 0);
    QVERIFY(nLast < rc.nRight);
    QVERIFY(std::abs((nFirst + nLast) / 2 - rc.nRight / 2) <= 3);
  }

  void aLabelWiderThanItsBoxIsShortenedWithTheWholeNameInATooltip() {
    CParseTreeWnd wnd(nullptr);
    vShow(wnd, 400, 150);
    wnd.SetTree(pTree("averyveryverylongtokentext x"));
    const QImage image = imagePainted(wnd);
    const CDisplayNode& longLeaf = childOf(*wnd.pRoot(), 0);
    const CBoxRect rc = rcOf(wnd, longLeaf);
    // The text stays inside the box's border.
    const auto [nFirst, nLast] = darkColumns(image, rc);
    QVERIFY(nFirst > rc.nLeft && nLast < rc.nRight - 1);
    QCOMPARE(wnd.qstrToolTipAt(ptInside(rc)), QString("averyveryverylongtokentext"));
    QCOMPARE(wnd.qstrToolTipAt(ptInside(rcOf(wnd, childOf(*wnd.pRoot(), 1)))), QString());
    QCOMPARE(wnd.qstrToolTipAt(QPoint(2, 2)), QString());
    // Too small to read, every box has its name as a tooltip.
    wnd.vSetZoom(33, QPoint(0, 0));
    imagePainted(wnd);
    QCOMPARE(wnd.qstrToolTipAt(ptInside(rcOf(wnd, childOf(*wnd.pRoot(), 1)))), QString("x"));
  }

  // For every box, the point of the tree at its middle: at 50 % and 200 %
  // the hit test, hover and the hover tint find the same box there as at
  // 100 %.
  void hitTestsAndHoverFollowTheZoom() {
    CParseTreeWnd wnd(nullptr);
    vShow(wnd, 800, 400);
    wnd.SetTree(pTree("E( T( 1 * 22 ) + 3 ) F[ 4 ] G( 5 )"));
    imagePainted(wnd);
    struct Probe {
      const CDisplayNode* pBox;
      int u, v;  // tree pixels at 100 %, without offsets
    };
    std::vector<Probe> probes;
    const CTreeOrigin org100 = wnd.origin();
    for (const CPlacedBox& box : wnd.layout().boxes()) {
      const CBoxRect rc = rcBox(org100, box.nColumn, box.nLevel, box.nSpan);
      probes.push_back({box.pNode, (rc.nLeft + rc.nRight) / 2 - org100.nOffsetX,
                        (rc.nTop + rc.nBottom) / 2 - org100.nOffsetY});
    }
    QCOMPARE(probes.size(), std::size_t{10});
    for (const int nZoom : {100, 50, 200}) {
      wnd.vSetZoom(nZoom, QPoint(0, 0));
      QCOMPARE(wnd.nZoom(), nZoom);
      imagePainted(wnd);
      const CTreeOrigin org = wnd.origin();
      QCOMPARE(org.nScrollX, 0);
      for (const Probe& probe : probes) {
        const QPoint pt(nZoomed(probe.u, nZoom) + org.nOffsetX, nZoomed(probe.v, nZoom) + org.nOffsetY);
        const QString strWhere = QString("%1 at %2 %").arg(QString::fromUtf8(probe.pBox->strLabel())).arg(nZoom);
        QVERIFY2(pHitTest(wnd.grid(), org, pt.x(), pt.y()) == probe.pBox, qPrintable(strWhere));
        vMoveTo(wnd, pt);
        QVERIFY2(wnd.pHot() == probe.pBox, qPrintable(strWhere));
        const CBoxRect rc = rcOf(wnd, *probe.pBox);
        QCOMPARE(imagePainted(wnd).pixelColor(rc.nRight - 2, rc.nTop + 1), kHot);
      }
      vMoveTo(wnd, QPoint(1, 1));
    }

    // The marker corner follows too: at 200 % a click there collapses E.
    CDisplayBranch& e = branchOf(*wnd.pRoot(), 0);
    const CBoxRect rcE = rcOf(wnd, e);
    vClick(wnd, QPoint(rcE.nLeft + 10, rcE.nBottom - 10));  // inside the corner, zoomed
    QVERIFY(!e.bExpanded);
  }

  void zoomFollowsTheWheelTheKeysAndTheMenu() {
    CParseTreeWnd wnd(nullptr);
    vShow(wnd, 400, 200);
    wnd.SetTree(pWideTree(30, "x"));
    vSettle();
    imagePainted(wnd);

    // Ctrl+wheel about the mouse: the box under it stays under it.
    const QPoint pt = ptInside(rcOf(wnd, childOf(branchOf(*wnd.pRoot(), 0), 4)));
    const CDisplayNode* const pUnder = pHitTest(wnd.grid(), wnd.origin(), pt.x(), pt.y());
    QVERIFY(pUnder != nullptr);
    vCtrlWheel(wnd, pt, 120);
    QCOMPARE(wnd.nZoom(), 110);
    imagePainted(wnd);
    QCOMPARE(pHitTest(wnd.grid(), wnd.origin(), pt.x(), pt.y()), pUnder);
    vCtrlWheel(wnd, pt, -60);  // half a notch: not yet
    QCOMPARE(wnd.nZoom(), 110);
    vCtrlWheel(wnd, pt, -60);
    QCOMPARE(wnd.nZoom(), 100);

    // The keys, wherever the focus is in the window.
    wnd.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&wnd));
    QTest::keyClick(&wnd, Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(wnd.nZoom(), 90);
    QTest::keyClick(&wnd, Qt::Key_Plus, Qt::ControlModifier);
    QTest::keyClick(&wnd, Qt::Key_Equal, Qt::ControlModifier);
    QCOMPARE(wnd.nZoom(), 110);
    QTest::keyClick(&wnd, Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(wnd.nZoom(), 100);
    for (int n = 0; n < 20; ++n) QTest::keyClick(&wnd, Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(wnd.nZoom(), 400);

    // The menu: fit shows the whole width; zoom in, actual size.
    vChooseFromMenu(wnd, QPoint(50, 50), "Fit to window");
    vSettle();
    const int nFit = wnd.nZoom();
    QVERIFY(nFit < 100);
    QCOMPARE(wnd.horizontalScrollBar()->maximum(), 0);
    QVERIFY(nZoomed(nContentWidth(wnd.layout().nColumns()), nFit) <= wnd.viewport()->width());
    vChooseFromMenu(wnd, QPoint(50, 50), "Zoom in");
    QCOMPARE(wnd.nZoom(), nZoomStepIn(nFit));
    vChooseFromMenu(wnd, QPoint(50, 50), "Actual size");
    QCOMPARE(wnd.nZoom(), 100);

    // The zoom stays for the next tree.
    wnd.vSetZoom(25, QPoint(0, 0));
    wnd.SetTree(pTree("a b"));
    QCOMPARE(wnd.nZoom(), 25);
    imagePainted(wnd);
    QCOMPARE(rcOf(wnd, childOf(*wnd.pRoot(), 0)).nWidth(), 11);
  }

  void belowAReadableZoomBoxesHaveNoText() {
    CParseTreeWnd wnd(nullptr);
    vShow(wnd, 400, 200);
    wnd.SetTree(pTree("E( 1 + 2 ) x"));
    for (const int nZoom : {50, 33}) {
      wnd.vSetZoom(nZoom, QPoint(0, 0));
      const QImage image = imagePainted(wnd);
      QCOMPARE(bHasText(image, rcOf(wnd, childOf(*wnd.pRoot(), 1))), nZoom >= 50);
    }
  }

  void findStepsThroughAllMatchesInTreeOrder() {
    CParseTreeWnd wnd(nullptr);
    vShow(wnd, 300, 150);
    wnd.SetTree(pTree("A( k1 b c ) B[ x k2 ] C( d e f g h i j l m n o p q r s t u v w K3 )"));
    vSettle();
    imagePainted(wnd);
    const CDisplayBranch& root = *wnd.pRoot();
    const CDisplayBranch& b = branchOf(root, 1);
    const CDisplayNode& k1 = childOf(branchOf(root, 0), 0);
    const CDisplayNode& k2 = childOf(b, 1);
    const CDisplayNode& k3 = childOf(branchOf(root, 2), 19);

    wnd.vOpenFindBar();
    CTreeFindBar& bar = *wnd.findBar();
    QVERIFY(bar.isVisible());
    QTest::keyClicks(bar.edit(), "k");
    QCOMPARE(bar.statusLabel()->text(), QString("1 of 3"));
    QCOMPARE(wnd.pFound(), &k1);

    // Enter: the next one, inside a collapsed branch, which opens.
    QTest::keyClick(bar.edit(), Qt::Key_Return);
    QCOMPARE(wnd.pFound(), &k2);
    QVERIFY(b.bExpanded);
    QCOMPARE(bar.statusLabel()->text(), QString("2 of 3"));

    // The last one lies beyond the right edge: scrolled into view and outlined.
    QTest::keyClick(bar.edit(), Qt::Key_Enter);
    QCOMPARE(wnd.pFound(), &k3);
    QCOMPARE(bar.statusLabel()->text(), QString("3 of 3"));
    const QImage image = imagePainted(wnd);
    const CBoxRect rc = rcOf(wnd, k3);
    QVERIFY(rc.nLeft >= 0 && rc.nRight <= wnd.viewport()->width());
    QCOMPARE(image.pixelColor(rc.nLeft - 2, rc.nTop + 8), QColor(0, 0, 0));
    QCOMPARE(image.pixelColor(rc.nRight + 1, rc.nTop + 8), QColor(0, 0, 0));

    // Around the end, and back with Shift+Enter.
    QTest::keyClick(bar.edit(), Qt::Key_Return);
    QCOMPARE(wnd.pFound(), &k1);
    QTest::keyClick(bar.edit(), Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(wnd.pFound(), &k3);

    // Case-sensitive, "k" misses "K3".
    bar.caseBox()->setChecked(true);
    QCOMPARE(bar.statusLabel()->text(), QString("1 of 2"));
    bar.edit()->setText("z");
    QCOMPARE(bar.statusLabel()->text(), QString("0 of 0"));
    QVERIFY(wnd.pFound() == nullptr);

    // A new tree is searched again.
    bar.edit()->setText("y");
    wnd.SetTree(pTree("y1 y2"));
    QCOMPARE(bar.statusLabel()->text(), QString("1 of 2"));
    QCOMPARE(wnd.pFound(), &childOf(*wnd.pRoot(), 0));

    // Escape closes the bar and forgets the match.
    QTest::keyClick(bar.edit(), Qt::Key_Escape);
    QVERIFY(!bar.isVisible());
    QVERIFY(wnd.pFound() == nullptr);
  }

  void thePictureIsTheTreeAsDrawnAtItsZoomWithoutHover() {
    CParseTreeWnd wnd(nullptr);
    vShow(wnd, 500, 220);
    wnd.SetTree(pTree("E( T( 1 * 22 ) + 3 ) F[ 4 ] G( 5 averyveryverylonglabel )"));
    QImage screen = imagePainted(wnd);
    const CTreeOrigin org = wnd.origin();
    QImage picture = wnd.imageTree();
    const QSize size(nContentWidth(wnd.layout().nColumns()), nContentHeight(wnd.layout().nLevels()));
    QCOMPARE(picture.size(), size);
    // Pixel for pixel what the window shows, offsets aside.
    QCOMPARE(picture.convertToFormat(QImage::Format_RGB32),
             screen.copy(org.nOffsetX, org.nOffsetY, size.width(), size.height())
                 .convertToFormat(QImage::Format_RGB32));
    // The box under the mouse is tinted on the screen, not in the picture.
    vMoveTo(wnd, ptInside(rcOf(wnd, childOf(*wnd.pRoot(), 0))));
    QVERIFY(wnd.pHot() != nullptr);
    QCOMPARE(wnd.imageTree(), picture);

    // At 200 % the tree's size at 200 %, and the PNG file has it.
    wnd.vSetZoom(200, QPoint(0, 0));
    picture = wnd.imageTree();
    QCOMPARE(picture.size(), QSize(nZoomed(size.width(), 200), nZoomed(size.height(), 200)));
    QTemporaryDir dir;
    QString strError;
    QVERIFY(wnd.bSaveTreeImage(dir.filePath("tree.PNG"), strError));
    QCOMPARE(QImage(dir.filePath("tree.PNG")).size(), picture.size());

    // A name of another kind is refused.
    QVERIFY(!wnd.bSaveTreeImage(dir.filePath("tree.jpg"), strError));
    QCOMPARE(strError, QString("Choose a file name that ends in .svg or .png."));
  }

  // The SVG reads as XML and holds one text element per label drawn, each
  // with the text the window draws.
  void theSvgHoldsOneTextPerVisibleLabel() {
    CParseTreeWnd wnd(nullptr);
    vShow(wnd, 500, 220);
    wnd.SetTree(pTree("E( T( 1 * 22 ) + 3 ) F[ 4 ] G( 5 averyveryverylonglabel ) a<b&c"));
    QTemporaryDir dir;
    for (const int nZoom : {100, 200, 33}) {
      wnd.vSetZoom(nZoom, QPoint(0, 0));
      const QString strPath = dir.filePath(QString("tree%1.svg").arg(nZoom));
      QString strError;
      QVERIFY2(wnd.bSaveTreeImage(strPath, strError), qPrintable(strError));
      QFile file(strPath);
      QVERIFY(file.open(QIODevice::ReadOnly));
      QXmlStreamReader xml(&file);
      QStringList texts;
      QString strSize;
      while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == QLatin1String("svg")) {
          strSize = xml.attributes().value("width").toString() + "x" + xml.attributes().value("height").toString();
        }
        if (xml.name() == QLatin1String("text")) texts << xml.readElementText();
      }
      QVERIFY2(!xml.hasError(), qPrintable(xml.errorString() + " in " + strPath));
      const CTreePicture picture = treePicture(wnd.layout(), nZoom);
      QCOMPARE(strSize, QString("%1x%2").arg(picture.nWidth).arg(picture.nHeight));
      if (nZoom < 50) {
        QCOMPARE(texts.size(), 0);
        continue;
      }
      // The eleven boxes of E, F and G, and the leaf with the markup characters.
      QCOMPARE(texts.size(), 12);
      QVERIFY(texts.contains("a<b&c"));
      QVERIFY(texts.contains("F"));
      QCOMPARE(texts.filter(QString::fromUtf8("\u2026")).size(), 1);  // the long label, shortened
    }
  }

  void aPictureTooLargeForAPngIsRefusedWithItsSize() {
    CParseTreeWnd wnd(nullptr);
    vShow(wnd, 400, 200);
    wnd.SetTree(pWideTree(1000));
    QVERIFY(wnd.imageTree().isNull());
    QTemporaryDir dir;
    QString strError;
    QVERIFY(!wnd.bSaveTreeImage(dir.filePath("tree.png"), strError));
    QCOMPARE(strError, QString::fromUtf8("At this zoom the tree is 50050 \u00d7 100 pixels, more than a "
                                         "PNG picture can take here (32767 pixels a side); zoom out, or "
                                         "save it as SVG."));
    QVERIFY(!QFile::exists(dir.filePath("tree.png")));
    QVERIFY(wnd.bSaveTreeImage(dir.filePath("tree.svg"), strError));
    wnd.vSetZoom(25, QPoint(0, 0));
    QCOMPARE(wnd.imageTree().width(), nZoomed(50050, 25));
  }

  void copyTreeAsTextPutsTheTreeAsLexoPrintsIt() {
    CParseTreeWnd wnd(nullptr);
    vShow(wnd, 400, 200);
    wnd.SetTree(pTree("E( 1 + T( 2 ) ) F[ 3 ]"));
    imagePainted(wnd);
    QGuiApplication::clipboard()->clear();
    vChooseFromMenu(wnd, QPoint(5, 5), "Copy tree as text");
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("E\n  [1]\n  [+]\n  T\n    [2]\nF\n"));
  }
};

QTEST_MAIN(CParseTreeWndBigTreesTest)
#include "CParseTreeWndBigTrees_test.moc"
