// The parse tree window under the offscreen platform: layout, painting,
// hover, marker clicks, the context menu and scrolling, on display trees
// built directly (no engine; the properties commands are covered by the
// evaluation dialog's tests).

#include "ui/CParseTreeWnd.h"

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/ui/BoxGridText.h"
#include "tests/views/DisplayTreeText.h"
#include "views/CDisplayTree.h"

namespace {

void vSendMouse(QWidget* pWidget, QEvent::Type nType, Qt::MouseButton button, QPoint pt) {
  const Qt::MouseButtons buttons =
      nType == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
  QMouseEvent event(nType, QPointF(pt), QPointF(pWidget->mapToGlobal(pt)), button, buttons,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(pWidget, &event);
}

void vMoveTo(CParseTreeWnd& wnd, QPoint pt) {
  vSendMouse(wnd.viewport(), QEvent::MouseMove, Qt::NoButton, pt);
}

void vClick(CParseTreeWnd& wnd, QPoint pt) {
  vSendMouse(wnd.viewport(), QEvent::MouseButtonPress, Qt::LeftButton, pt);
  vSendMouse(wnd.viewport(), QEvent::MouseButtonRelease, Qt::LeftButton, pt);
}

// The context menu opened by a right click at pt: its items as "text" or
// "text (off)" when disabled; clicks the item strChoose, or closes the menu.
QStringList menuAt(CParseTreeWnd& wnd, QPoint pt, const QString& strChoose = {}) {
  QStringList items;
  QTimer poll;
  poll.setInterval(5);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* const pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (pMenu == nullptr) return;
    poll.stop();
    QAction* pChosen = nullptr;
    for (QAction* const pAction : pMenu->actions()) {
      if (pAction->isSeparator()) {
        items << "-";
        continue;
      }
      items << pAction->text() + (pAction->isEnabled() ? "" : " (off)");
      if (pAction->text() == strChoose) pChosen = pAction;
    }
    if (pChosen == nullptr) {
      pMenu->close();
      return;
    }
    QTest::mouseClick(pMenu, Qt::LeftButton, {}, pMenu->actionGeometry(pChosen).center());
  });
  poll.start();
  vSendMouse(wnd.viewport(), QEvent::MouseButtonPress, Qt::RightButton, pt);
  vSendMouse(wnd.viewport(), QEvent::MouseButtonRelease, Qt::RightButton, pt);  // runs the menu
  return items;
}

QImage imagePainted(CParseTreeWnd& wnd) { return wnd.viewport()->grab().toImage(); }

// A fill pixel of a box: near its top right corner, clear of the border, the
// centred label and the marker at the lower left.
QColor fillOf(const QImage& image, const CBoxRect& rc) {
  return image.pixelColor(rc.nRight - 3, rc.nTop + 2);
}

CBoxRect rcOf(const CParseTreeWnd& wnd, const CDisplayNode& node) {
  return rcBox(wnd.origin(), node.nColumn, node.nLevel, node.nSpan);
}

QPoint ptInside(const CBoxRect& rc) { return QPoint(rc.nLeft + 10, rc.nTop + 5); }

CDisplayNode& childOf(const CDisplayBranch& branch, std::size_t n) {
  return *branch.children.at(n);
}

CDisplayBranch& branchOf(const CDisplayBranch& branch, std::size_t n) {
  return static_cast<CDisplayBranch&>(childOf(branch, n));
}

// The window's own entries after the box's: zoom, find, export and copy.
QStringList withViewEntries(QStringList entries, bool bTree) {
  const QString strOff = bTree ? "" : " (off)";
  entries << "-" << "Zoom in" + strOff << "Zoom out" + strOff << "Actual size (off)"
          << "Fit to window" + strOff << "-" << "Find\u2026" << "Save tree as image\u2026" + strOff
          << "Copy tree as text" + strOff;
  return entries;
}

const QColor kWhite(255, 255, 255);
const QColor kFill(204, 204, 204);
const QColor kBelowHot(188, 188, 214);
const QColor kHot(153, 153, 238);

}  // namespace

class CParseTreeWndTest : public QObject {
  Q_OBJECT

 private:
  // A shown window with a viewport of the given size and no resize pending.
  void vShow(CParseTreeWnd& wnd, int nWidth, int nHeight) {
    wnd.resize(nWidth, nHeight);
    wnd.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wnd));
    QTest::qWait(2 * CParseTreeWnd::kResizeLayoutMsec);
  }

 private slots:
  void withoutATreeTheWindowIsWhiteAndInert() {
    CParseTreeWnd wnd(nullptr);
    vShow(wnd, 300, 150);
    QVERIFY(!wnd.horizontalScrollBar()->isVisible());
    QVERIFY(!wnd.verticalScrollBar()->isVisible());
    const QImage image = imagePainted(wnd);
    for (int y = 0; y < image.height(); y += 7) {
      for (int x = 0; x < image.width(); x += 7) QCOMPARE(image.pixelColor(x, y), kWhite);
    }
    vMoveTo(wnd, QPoint(50, 30));
    vClick(wnd, QPoint(26, 44));
    QVERIFY(wnd.pHot() == nullptr);
    QVERIFY(wnd.grid().empty());
    QCOMPARE(menuAt(wnd, QPoint(50, 30)),
             withViewEntries({"Expand (off)", "Collapse (off)", "-", "Show Properties ... (off)",
                              "Show raw token stream ...", "-", "Go to grammar line (off)"},
                             false));
  }

  void threeLeavesAreCentredInOneRow() {
    CParseTreeWnd wnd(nullptr);
    vShow(wnd, 400, 200);
    wnd.SetTree(pTree("a b c"));
    // Content 200 x 75: half of the spare width and height on each side.
    QCOMPARE(wnd.origin().nOffsetX, 100);
    QCOMPARE(wnd.origin().nOffsetY, 62);
    QCOMPARE(wnd.horizontalScrollBar()->maximum(), 0);
    QCOMPARE(wnd.verticalScrollBar()->maximum(), 0);

    const QImage image = imagePainted(wnd);
    QCOMPARE(strGrid(wnd.grid()), QString("0:a 1:b 2:c"));
    const CDisplayBranch& root = *wnd.pRoot();
    QCOMPARE(rcOf(wnd, childOf(root, 0)), (CBoxRect{125, 87, 170, 107}));
    QCOMPARE(rcOf(wnd, childOf(root, 1)), (CBoxRect{175, 87, 220, 107}));
    QCOMPARE(rcOf(wnd, childOf(root, 2)), (CBoxRect{225, 87, 270, 107}));
    // Fill, frame, and the white gap and background around the boxes.
    QCOMPARE(fillOf(image, rcOf(wnd, childOf(root, 1))), kFill);
    QCOMPARE(image.pixelColor(175, 87), QColor(170, 170, 170));
    QCOMPARE(image.pixelColor(219, 106), QColor(170, 170, 170));
    QCOMPARE(image.pixelColor(172, 95), kWhite);
    QCOMPARE(image.pixelColor(124, 95), kWhite);
    QCOMPARE(image.pixelColor(200, 108), kWhite);
  }

  void clickingTheMarkerCornerTogglesAndLaysOutAgain() {
    CParseTreeWnd wnd(nullptr);
    vShow(wnd, 400, 200);
    wnd.SetTree(pTree("E( 1 + 2 ) x"));
    imagePainted(wnd);
    CDisplayBranch& e = branchOf(*wnd.pRoot(), 0);
    const CBoxRect rcE = rcOf(wnd, e);
    QCOMPARE(rcE, (CBoxRect{100, 75, 245, 95}));

    // Elsewhere in the box, or on a leaf's corner: nothing.
    vClick(wnd, QPoint(rcE.nLeft + 6, rcE.nBottom - 1));
    vClick(wnd, QPoint(rcE.nLeft + 20, rcE.nTop + 5));
    vClick(wnd, QPoint(rcE.nLeft + 1, rcE.nBottom + 25 - 1));
    QVERIFY(e.bExpanded);

    // The corner collapses E into one column; the tree is centred anew.
    vClick(wnd, QPoint(rcE.nLeft + 1, rcE.nBottom - 2));
    QVERIFY(!e.bExpanded);
    QCOMPARE(wnd.layout().nColumns(), 2);
    QCOMPARE(wnd.origin().nOffsetX, 125);
    const QImage image = imagePainted(wnd);
    QCOMPARE(strGrid(wnd.grid()), QString("0:E 1:x"));
    QCOMPARE(e.nSpan, 1);

    // The marker reaches out of the box; a click there on the same cell expands again.
    const CBoxRect rcCollapsed = rcOf(wnd, e);
    const CBoxRect rcMark = rcMarker(rcCollapsed);
    QCOMPARE(image.pixelColor(rcMark.nLeft, rcMark.nTop), QColor(128, 128, 128));
    QCOMPARE(image.pixelColor(rcMark.nLeft + 4, rcMark.nTop + 2), QColor(0, 0, 0));  // plus sign
    vClick(wnd, QPoint(rcCollapsed.nLeft + 2, rcCollapsed.nBottom + 2));
    QVERIFY(e.bExpanded);
    imagePainted(wnd);
    QCOMPARE(strGrid(wnd.grid()), QString("0:E 1:E 2:E 3:x | 0:1 1:+ 2:2"));
  }

  void hoverTintsABoxAndEverythingBelowIt() {
    CParseTreeWnd wnd(nullptr);
    vShow(wnd, 400, 200);
    wnd.SetTree(pTree("E( T( 1 * 2 ) + 3 ) F( 4 )"));
    imagePainted(wnd);
    const CDisplayBranch& root = *wnd.pRoot();
    const CDisplayBranch& e = branchOf(root, 0);
    const CDisplayBranch& t = branchOf(e, 0);
    const CDisplayBranch& f = branchOf(root, 1);

    vMoveTo(wnd, ptInside(rcOf(wnd, e)));
    QCOMPARE(wnd.pHot(), &e);
    QImage image = imagePainted(wnd);
    QCOMPARE(fillOf(image, rcOf(wnd, e)), kHot);
    QCOMPARE(fillOf(image, rcOf(wnd, t)), kBelowHot);
    QCOMPARE(fillOf(image, rcOf(wnd, childOf(e, 2))), kBelowHot);
    QCOMPARE(fillOf(image, rcOf(wnd, childOf(t, 1))), kBelowHot);
    QCOMPARE(fillOf(image, rcOf(wnd, f)), kFill);
    QCOMPARE(fillOf(image, rcOf(wnd, childOf(f, 0))), kFill);

    // A box further down: only it and its leaves.
    vMoveTo(wnd, ptInside(rcOf(wnd, t)));
    image = imagePainted(wnd);
    QCOMPARE(fillOf(image, rcOf(wnd, e)), kFill);
    QCOMPARE(fillOf(image, rcOf(wnd, t)), kHot);
    QCOMPARE(fillOf(image, rcOf(wnd, childOf(t, 0))), kBelowHot);
    QCOMPARE(fillOf(image, rcOf(wnd, childOf(e, 1))), kFill);

    // Into the gap between boxes: everything as made.
    const CBoxRect rcT = rcOf(wnd, t);
    vMoveTo(wnd, QPoint(rcT.nLeft + 10, rcT.nBottom + 2));
    QVERIFY(wnd.pHot() == nullptr);
    image = imagePainted(wnd);
    QCOMPARE(fillOf(image, rcOf(wnd, t)), kFill);
    QCOMPARE(fillOf(image, rcOf(wnd, childOf(t, 0))), kFill);
  }

  void theContextMenuFollowsTheBoxUnderTheMouse() {
    CParseTreeWnd wnd(nullptr);
    vShow(wnd, 400, 200);
    wnd.SetTree(pTree("E( 1 ) F[ 2 ]"));
    imagePainted(wnd);
    const CDisplayBranch& root = *wnd.pRoot();
    const CDisplayBranch& e = branchOf(root, 0);
    QCOMPARE(menuAt(wnd, ptInside(rcOf(wnd, childOf(e, 0)))),
             withViewEntries({"Expand (off)", "Collapse (off)", "-", "Show Properties ...",
                              "Show raw token stream ...", "-", "Go to grammar line (off)"},
                             true));
    QCOMPARE(menuAt(wnd, ptInside(rcOf(wnd, e))),
             withViewEntries({"Expand (off)", "Collapse", "-", "Show Properties ...",
                              "Show raw token stream ...", "-", "Go to grammar line (off)"},
                             true));
    QCOMPARE(menuAt(wnd, ptInside(rcOf(wnd, branchOf(root, 1)))),
             withViewEntries({"Expand", "Collapse (off)", "-", "Show Properties ...",
                              "Show raw token stream ...", "-", "Go to grammar line (off)"},
                             true));
    // Between boxes there is no box to act on.
    QCOMPARE(menuAt(wnd, QPoint(5, 5)),
             withViewEntries({"Expand (off)", "Collapse (off)", "-", "Show Properties ... (off)",
                              "Show raw token stream ...", "-", "Go to grammar line (off)"},
                             true));
  }

  void expandingFromTheMenuRepaintsButKeepsTheScrollRanges() {
    CParseTreeWnd wnd(nullptr);
    vShow(wnd, 300, 150);
    wnd.SetTree(pTree("A[ 1 2 3 4 5 6 7 8 ] x"));
    imagePainted(wnd);
    CDisplayBranch& a = branchOf(*wnd.pRoot(), 0);
    QCOMPARE(wnd.horizontalScrollBar()->maximum(), 0);
    const int nOffsetX = wnd.origin().nOffsetX;

    menuAt(wnd, ptInside(rcOf(wnd, a)), "Expand");
    QVERIFY(a.bExpanded);
    imagePainted(wnd);
    QVERIFY(wnd.grid().at(0).count(1) == 1);  // the leaves show at once
    QCOMPARE(wnd.horizontalScrollBar()->maximum(), 0);
    QCOMPARE(wnd.origin().nOffsetX, nOffsetX);
    QCOMPARE(wnd.layout().nFittedWidth(), 150);

    // The next layout takes the new width into account.
    wnd.vLayout();
    QCOMPARE(wnd.layout().nFittedWidth(), 500);
    QVERIFY(wnd.horizontalScrollBar()->maximum() > 0);
    imagePainted(wnd);

    // Collapsing from the menu, likewise without a new layout.
    menuAt(wnd, ptInside(rcOf(wnd, a)), "Collapse");
    QVERIFY(!a.bExpanded);
    QCOMPARE(wnd.layout().nFittedWidth(), 500);
  }

  void scrollingMovesByLinesPagesAndToTheEnds() {
    CParseTreeWnd wnd(nullptr);
    vShow(wnd, 300, 150);
    std::string strLeaves;
    for (int n = 0; n < 40; ++n) strLeaves += " l" + std::to_string(n);
    wnd.SetTree(pTree("W(" + strLeaves + " )"));
    QTest::qWait(2 * CParseTreeWnd::kResizeLayoutMsec);  // the scroll bar took its height
    QScrollBar& bar = *wnd.horizontalScrollBar();
    QVERIFY(bar.isVisible());
    QCOMPARE(bar.maximum(), 40 * 50 + 50 - wnd.viewport()->width());
    QCOMPARE(bar.pageStep(), 3 * wnd.viewport()->width() / 4);

    bar.triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(bar.value(), 5);
    bar.triggerAction(QAbstractSlider::SliderPageStepAdd);
    QCOMPARE(bar.value(), 5 + 225);
    bar.triggerAction(QAbstractSlider::SliderSingleStepSub);
    QCOMPARE(bar.value(), 225);
    bar.triggerAction(QAbstractSlider::SliderToMaximum);
    QCOMPARE(bar.value(), bar.maximum());
    bar.triggerAction(QAbstractSlider::SliderPageStepAdd);
    QCOMPARE(bar.value(), bar.maximum());

    // What is painted and hit-tested follows the scroll position.
    imagePainted(wnd);
    const CDisplayNode& last = childOf(branchOf(*wnd.pRoot(), 0), 39);
    // The right margin: 25 pixels and the last box's gap.
    QCOMPARE(rcOf(wnd, last).nRight, wnd.viewport()->width() - 30);
    vMoveTo(wnd, ptInside(rcOf(wnd, last)));
    QCOMPARE(wnd.pHot(), &last);
    bar.triggerAction(QAbstractSlider::SliderToMinimum);
    QCOMPARE(bar.value(), 0);
  }

  void aResizeLaysOutOnceTheSizeHasSettled() {
    CParseTreeWnd wnd(nullptr);
    vShow(wnd, 400, 200);
    wnd.SetTree(pTree("a b c"));
    QCOMPARE(wnd.origin().nOffsetX, 100);
    wnd.resize(300, 200);
    QCOMPARE(wnd.origin().nOffsetX, 100);  // not yet
    QTRY_COMPARE(wnd.origin().nOffsetX, 50);
  }

  void anExpandedBranchWithoutChildrenTakesNoColumn() {
    CParseTreeWnd wnd(nullptr);
    vShow(wnd, 400, 200);
    wnd.SetTree(pTree("E( ) x"));
    imagePainted(wnd);
    QCOMPARE(strGrid(wnd.grid()), QString("0:x"));
    wnd.SetTree(pTree("E[ ] x"));
    imagePainted(wnd);
    QCOMPARE(strGrid(wnd.grid()), QString("0:E 1:x"));
  }

  void replacingTheTreeForgetsTheHotBoxAndTheGrid() {
    CParseTreeWnd wnd(nullptr);
    vShow(wnd, 400, 200);
    wnd.SetTree(pTree("a b"));
    imagePainted(wnd);
    vMoveTo(wnd, ptInside(rcOf(wnd, childOf(*wnd.pRoot(), 0))));
    QVERIFY(wnd.pHot() != nullptr);
    wnd.SetTree(nullptr);
    QVERIFY(wnd.pHot() == nullptr);
    QVERIFY(wnd.grid().empty());
    QVERIFY(wnd.pRoot() == nullptr);
  }

  void aClickSelectsABoxAndTheArrowKeysMoveTheSelection() {
    CParseTreeWnd wnd(nullptr);
    vShow(wnd, 400, 200);
    wnd.SetTree(pTree("A( x B( y z ) E( ) w ) F"));
    imagePainted(wnd);
    QSignalSpy selections(&wnd, &CParseTreeWnd::selectionChanged);
    const auto selected = [&wnd] {
      return wnd.pSelected() != nullptr ? QString::fromUtf8(wnd.pSelected()->strLabel()) : "-";
    };
    const CDisplayBranch& a = branchOf(*wnd.pRoot(), 0);
    vClick(wnd, ptInside(rcOf(wnd, childOf(a, 0))));
    QCOMPARE(selected(), QString("x"));
    QCOMPARE(selections.size(), 1);
    QVERIFY(selections.at(0).at(0).value<const CDisplayNode*>() == &childOf(a, 0));
    // The selected box is outlined, in dark blue while the window has the focus.
    wnd.setFocus();
    QTRY_VERIFY(wnd.hasFocus());
    const CBoxRect rcX = rcOf(wnd, childOf(a, 0));
    QCOMPARE(imagePainted(wnd).pixelColor(rcX.nLeft + 1, rcX.nTop + 1), QColor(0, 0, 128));

    // A table of steps from x: each key, the box it reaches. The empty E
    // shows nothing and is passed over.
    const struct {
      Qt::Key key;
      const char* pszTo;
    } steps[] = {
        {Qt::Key_Right, "B"}, {Qt::Key_Down, "y"}, {Qt::Key_Right, "z"}, {Qt::Key_Right, "z"},
        {Qt::Key_Up, "B"},    {Qt::Key_Right, "w"}, {Qt::Key_Up, "A"},   {Qt::Key_Up, "A"},
        {Qt::Key_Right, "F"}, {Qt::Key_Down, "F"},  {Qt::Key_Left, "A"},
    };
    for (const auto& step : steps) {
      QTest::keyClick(&wnd, step.key);
      QCOMPARE(selected(), QString(step.pszTo));
    }
    // Between boxes a click selects nothing.
    vClick(wnd, QPoint(2, 2));
    QCOMPARE(selected(), QString("-"));
    // A collapsed branch takes its selected boxes out of view: no selection.
    vClick(wnd, ptInside(rcOf(wnd, childOf(a, 0))));
    menuAt(wnd, ptInside(rcOf(wnd, a)), "Collapse");
    QCOMPARE(selected(), QString("-"));
  }

  void theWindowSaysWhichBoxTheMouseIsOver() {
    CParseTreeWnd wnd(nullptr);
    vShow(wnd, 400, 200);
    wnd.SetTree(pTree("a b"));
    imagePainted(wnd);
    QSignalSpy hot(&wnd, &CParseTreeWnd::hotBoxChanged);
    const CDisplayNode& a = childOf(*wnd.pRoot(), 0);
    vMoveTo(wnd, ptInside(rcOf(wnd, a)));
    vMoveTo(wnd, ptInside(rcOf(wnd, a)) + QPoint(1, 0));  // the same box: no news
    QCOMPARE(hot.size(), 1);
    QVERIFY(hot.at(0).at(0).value<const CDisplayNode*>() == &a);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(wnd.viewport(), &leave);
    QCOMPARE(hot.size(), 2);
    QVERIFY(hot.at(1).at(0).value<const CDisplayNode*>() == nullptr);
    // Disabled, the window has no hot box.
    vMoveTo(wnd, ptInside(rcOf(wnd, childOf(*wnd.pRoot(), 1))));
    wnd.setEnabled(false);
    QVERIFY(wnd.pHot() == nullptr);
  }
};

QTEST_MAIN(CParseTreeWndTest)
#include "CParseTreeWnd_test.moc"
