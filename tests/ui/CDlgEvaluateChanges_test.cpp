// The evaluation dialog under the offscreen platform with what the parse
// tree window adds for big trees: what changed between two evaluations
// around an edit of the grammar, and the tree's keys (find, zoom) from
// anywhere in the dialog.

#include "ui/CDlgEvaluate.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>
#include <set>
#include <string>

#include "analyzer/cxaParseTree.h"
#include "compiler/cxCompiler.h"
#include "document/CGrammarFile.h"
#include "document/CLexorbisDoc.h"
#include "document/CRecordingPrompter.h"
#include "ui/CParseTreeWnd.h"
#include "ui/CTreeChangesBar.h"
#include "ui/CTreeFindBar.h"
#include "views/CDisplayTree.h"
#include "views/CTreeChanges.h"
#include "views/CTreeSvg.h"

namespace {

std::string strArithmetic() {
  std::string strBytes;
  std::string strReason;
  if (!bReadWholeFile(LEXORBIS_SOURCE_DIR "/examples/arithmetic.lexo", strBytes, strReason)) {
    qFatal("cannot read the example");
  }
  return strBytes;
}

// The example grammar, or the example with one of its lines replaced.
struct Grammar {
  explicit Grammar(const std::string& strBytes) : doc(prompter) {
    doc.vLoadBytes(strBytes);
    if (!prompter.strShown().empty()) qFatal("the grammar has errors");
    doc.compiler().vSetDumpSink(nullptr);
  }
  CRecordingPrompter prompter;
  CLexorbisDoc doc;
};

std::string strReplaced(std::string strText, const std::string& strFrom, const std::string& strTo) {
  const std::size_t nAt = strText.find(strFrom);
  if (nAt == std::string::npos) qFatal("no such line");
  return strText.replace(nAt, strFrom.size(), strTo);
}

// The dialog, shown, evaluating samples with the selected rule (expr).
struct Dialog {
  Dialog(CLexorbisDoc& doc, CTreeHistory* pHistory) : dlg(&doc, true) {
    dlg.vSetTreeHistory(pHistory);
    dlg.show();
    if (!QTest::qWaitForWindowExposed(&dlg)) qFatal("dialog not exposed");
    text = dlg.findChild<QPlainTextEdit*>("textSample");
    tree = dlg.parseTreeWnd();
    changes = dlg.changesBar();
  }
  // The run goes on the dialog's worker; this waits for its result.
  void evaluate(const char* pszSample) {
    text->setPlainText(QString::fromLatin1(pszSample));
    QSignalSpy finished(&dlg, &CDlgEvaluate::evaluationFinished);
    dlg.OnEvaluate();
    if (finished.isEmpty() && !finished.wait(20000)) qFatal("the evaluation did not finish");
  }
  QString strChanges() const { return changes->summaryLabel()->text(); }

  CDlgEvaluate dlg;
  QPlainTextEdit* text;
  CParseTreeWnd* tree;
  CTreeChangesBar* changes;
};

// Every box of the tree, depth first, with fn answering whether it is wanted.
template <typename Fn>
std::set<const CDisplayNode*> boxesWhere(const CDisplayBranch& root, Fn&& fn) {
  std::set<const CDisplayNode*> boxes;
  std::vector<const CDisplayBranch*> pending{&root};
  while (!pending.empty()) {
    const CDisplayBranch* const pBranch = pending.back();
    pending.pop_back();
    for (const auto& pChild : pBranch->children) {
      if (fn(*pChild)) boxes.insert(pChild.get());
      if (!pChild->bLeaf) pending.push_back(static_cast<const CDisplayBranch*>(pChild.get()));
    }
  }
  return boxes;
}

QColor qcolor(CRgb cr) { return QColor(cr.nRed, cr.nGreen, cr.nBlue); }

// The colour of a box's left border, halfway down.
QColor borderOf(CParseTreeWnd& wnd, const CDisplayNode& node) {
  const QImage image = wnd.viewport()->grab().toImage();
  const CBoxRect rc = rcBox(wnd.origin(), node.nColumn, node.nLevel, node.nSpan);
  return image.pixelColor(rc.nLeft, (rc.nTop + rc.nBottom) / 2);
}

}  // namespace

class CDlgEvaluateChangesTest : public QObject {
  Q_OBJECT

 private slots:
  // A product made of two factors at once instead of growing from the left:
  // the one branch of that alternative is new, covering "2 * 3"; the row
  // that covered "* 3" is gone.
  void twoEvaluationsOutlineExactlyTheBoxesOfTheChangedAlternative() {
    CTreeHistory history;
    const char* const pszSample = "2 * 3 + 4";
    {
      Grammar before(strArithmetic());
      Dialog d(before.doc, &history);
      d.evaluate(pszSample);
      QVERIFY(d.tree->pRoot() != nullptr);
      QCOMPARE(d.strChanges(), QString());  // nothing to compare with
      QVERIFY(boxesWhere(*d.tree->pRoot(), [](const CDisplayNode& n) { return n.bChanged; }).empty());
    }
    Grammar after(strReplaced(strArithmetic(), "13:{term}=30:{term}{*$}{factor}",
                              "13:{term}=30:{factor}{*$}{factor}"));
    Dialog d(after.doc, &history);
    QCOMPARE(d.strChanges(), QString());
    d.evaluate(pszSample);
    QCOMPARE(d.strChanges(), QString("1 box new, 1 gone since the last evaluation"));
    const CDisplayBranch& root = *d.tree->pRoot();
    const auto marked = boxesWhere(root, [](const CDisplayNode& n) { return n.bChanged; });
    const auto made13 = boxesWhere(root, [](const CDisplayNode& n) {
      return !n.bLeaf && n.pParseNode != nullptr && n.pParseNode->nGetIDValue() == 13;
    });
    QCOMPARE(made13.size(), std::size_t{1});
    QVERIFY(marked == made13);

    // Drawn with the outline while "Show changes" is on; other boxes as made.
    const CDisplayNode& changed = **marked.begin();
    const CDisplayNode& same = *root.children.front();
    QVERIFY(!same.bChanged);
    QCOMPARE(borderOf(*d.tree, changed), qcolor(kTreeChangedOutline));
    QCOMPARE(borderOf(*d.tree, same), qcolor(kDisplayFrameDefault));
    QVERIFY(d.changes->showChangesBox()->isChecked());
    d.changes->showChangesBox()->setChecked(false);
    QCOMPARE(borderOf(*d.tree, changed), qcolor(kDisplayFrameDefault));
    d.changes->showChangesBox()->setChecked(true);
    QCOMPARE(borderOf(*d.tree, changed), qcolor(kTreeChangedOutline));

    // Again: nothing changed. A rebalanced tree compares with rebalanced
    // ones only; another sample with nothing.
    d.evaluate(pszSample);
    QCOMPARE(d.strChanges(), QString("0 boxes new, 0 gone since the last evaluation"));
    QVERIFY(boxesWhere(*d.tree->pRoot(), [](const CDisplayNode& n) { return n.bChanged; }).empty());
    {
      QSignalSpy finished(&d.dlg, &CDlgEvaluate::evaluationFinished);
      d.dlg.OnRebalance();  // on the worker too
      QVERIFY(!finished.isEmpty() || finished.wait(20000));
    }
    QCOMPARE(d.strChanges(), QString());
    d.evaluate("2 * 3");
    QCOMPARE(d.strChanges(), QString());
  }

  void theTreesKeysWorkFromAnywhereInTheDialog() {
    Grammar grammar(strArithmetic());
    CTreeHistory history;
    Dialog d(grammar.doc, &history);
    d.evaluate("1 + 2 * (3 + 4)");
    d.dlg.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d.dlg));
    d.text->setFocus();

    // Ctrl+F in the sample opens the find bar; Enter and Escape there stay
    // in the bar instead of closing the dialog.
    QTest::keyClick(d.text, Qt::Key_F, Qt::ControlModifier);
    CTreeFindBar& bar = *d.tree->findBar();
    QVERIFY(bar.isVisible());
    QVERIFY(bar.edit()->hasFocus());
    QTest::keyClicks(bar.edit(), "expr");
    QCOMPARE(bar.statusLabel()->text(), QString("1 of 4"));
    QTest::keyClick(bar.edit(), Qt::Key_Return);
    QCOMPARE(bar.statusLabel()->text(), QString("2 of 4"));
    QTest::keyClick(bar.edit(), Qt::Key_Escape);
    QVERIFY(!bar.isVisible());
    QVERIFY(d.dlg.isVisible());

    // The zoom keys with the focus in the sample.
    d.text->setFocus();
    QTest::keyClick(d.text, Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(d.tree->nZoom(), 110);
    QTest::keyClick(d.text, Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(d.tree->nZoom(), 100);
    QCOMPARE(d.text->toPlainText(), QString("1 + 2 * (3 + 4)"));

    // With the bar closed, Escape is the dialog's again.
    QTest::keyClick(d.text, Qt::Key_Escape);
    QVERIFY(!d.dlg.isVisible());
  }
};

QTEST_MAIN(CDlgEvaluateChangesTest)
#include "CDlgEvaluateChanges_test.moc"
