// The evaluation dialog under the offscreen platform, on the examples'
// grammars: the rule list, Evaluate and Rebalance with their messages, the
// time labels, the option that switches the tree off, engine failures, the
// keys, the properties dialogs opened from the parse tree window, a case of
// the case file preset, and "Save as case...".
//
// With LEXORBIS_SCREENSHOT set to a file name, the arithmetic evaluation is
// also saved there as an image (run under Xvfb for the real platform).

#include "ui/CDlgEvaluate.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "analyzer/cxAtomTable.h"
#include "tests/ui/BoxGridText.h"
#include "compiler/cxCompiler.h"
#include "document/CCaseFile.h"
#include "document/CRecordingPrompter.h"
#include "document/CGrammarFile.h"
#include "document/CLexorbisDoc.h"
#include "foundation/ctkErrors.h"
#include "foundation/cxCharStream.h"
#include "tokenizer/cxToken.h"
#include "ui/CDlgProperties.h"
#include "ui/CModal.h"
#include "ui/CParseTreeWnd.h"
#include "ui/CTextCodec.h"
#include "views/CDisplayTree.h"
#include "views/CDisplayTreeBuilder.h"

namespace {

std::string strBytesOf(const std::string& strPath) {
  std::string strBytes;
  std::string strReason;
  return bReadWholeFile(strPath, strBytes, strReason) ? strBytes : "<unreadable>";
}

// A document opened on an example, or a new one for "". With a folder, on a
// copy of the example there, so that a case file can be written beside it.
struct OpenDoc {
  explicit OpenDoc(const char* pszExample, const QTemporaryDir* pCopyInto = nullptr)
      : doc(prompter) {
    if (*pszExample == '\0') {
      doc.OnNewDocument();
    } else {
      strPath = std::string(LEXORBIS_SOURCE_DIR) + "/examples/" + pszExample;
      if (pCopyInto != nullptr) {
        const std::string strCopy = strFromPath(pCopyInto->filePath(pszExample));
        std::string strReason;
        if (!bWriteFileReplacing(strCopy, strBytesOf(strPath), strReason)) qFatal("no copy");
        strPath = strCopy;
      }
      const bool bOpened = doc.OnOpenDocument(strPath);
      if (!bOpened || !prompter.strShown().empty()) qFatal("cannot open %s", pszExample);
    }
    doc.compiler().vSetDumpSink(nullptr);  // keep the test's output readable
  }
  std::string strCases() const { return strCaseFileFor(strPath); }

  CRecordingPrompter prompter;
  CLexorbisDoc doc;
  std::string strPath;
};

// Answers the name question of "Save as case..." while it lives; an empty
// name stands for Cancel.
struct CaseNameAnswer {
  explicit CaseNameAnswer(const QString& strName) {
    vSetDialogRunner([strName](QDialog& dialog) {
      auto* const pAsk = qobject_cast<QInputDialog*>(&dialog);
      if (pAsk == nullptr) return dialog.exec();
      if (strName.isEmpty()) return int(QDialog::Rejected);
      pAsk->setTextValue(strName);
      return int(QDialog::Accepted);
    });
  }
  ~CaseNameAnswer() { vSetDialogRunner({}); }
  CaseNameAnswer(const CaseNameAnswer&) = delete;
  CaseNameAnswer& operator=(const CaseNameAnswer&) = delete;
};

// Runs action; every modal window it opens is recorded as "title: text" (the
// caption alone for dialogs other than message boxes) and closed.
QStringList modalsDuring(const std::function<void()>& action,
                         const std::function<void(QDialog&)>& inspect = {}) {
  QStringList seen;
  QTimer poll;
  poll.setInterval(5);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* const pDialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (pDialog == nullptr || !pDialog->isVisible()) return;
    if (auto* const pBox = qobject_cast<QMessageBox*>(pDialog)) {
      seen << pBox->windowTitle() + ": " + pBox->text();
    } else if (pDialog->property("seen").toBool()) {
      return;  // the dialog under test itself
    } else {
      seen << pDialog->windowTitle();
      if (inspect) inspect(*pDialog);
    }
    pDialog->reject();
  });
  poll.start();
  action();
  return seen;
}

// The dialog, shown, its controls found by name.
struct Dialog {
  Dialog(OpenDoc& open, bool bShowParseTree) : dlg(&open.doc, bShowParseTree) {
    dlg.setProperty("seen", true);
    dlg.show();
    if (!QTest::qWaitForWindowExposed(&dlg)) qFatal("dialog not exposed");
    text = dlg.findChild<QPlainTextEdit*>("textSample");
    rules = dlg.findChild<QComboBox*>("comboRule");
    tokenize = dlg.findChild<QLabel*>("labelTokenizeMsec");
    analyze = dlg.findChild<QLabel*>("labelAnalyzeMsec");
    tree = dlg.parseTreeWnd();
    if (!text || !rules || !tokenize || !analyze || !tree) qFatal("controls missing");
  }

  QStringList click(const char* pszButton) {
    auto* const pButton = dlg.findChild<QPushButton*>(pszButton);
    if (pButton == nullptr) qFatal("no button %s", pszButton);
    return modalsDuring([pButton] { pButton->click(); });
  }
  QStringList evaluate(const QString& strSample) {
    text->setPlainText(strSample);
    return click("buttonEvaluate");
  }
  std::string strDisplay() const {
    return tree->pRoot() ? strPrintDisplayTree(*tree->pRoot()) : "<none>";
  }

  CDlgEvaluate dlg;
  QPlainTextEdit* text;
  QComboBox* rules;
  QLabel* tokenize;
  QLabel* analyze;
  CParseTreeWnd* tree;
};

void vRightClick(QWidget* pWidget, QPoint pt) {
  QMouseEvent event(QEvent::MouseButtonRelease, QPointF(pt), QPointF(pWidget->mapToGlobal(pt)),
                    Qt::RightButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(pWidget, &event);
}

// Right-clicks the tree window at pt and clicks the menu item strItem.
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
  vRightClick(wnd.viewport(), pt);
}

constexpr const char* kArithmetic = "2 * (3 + 4) - 10 / 5";

// The display `lexo parse` prints for a sample, from an engine of its own:
// the same engine calls and the same display builder, without the dialog.
std::string strLexoDisplay(const char* pszExample, const char* pszRule,
                           const std::string& strSample, bool bRebalance) {
  OpenDoc open(pszExample);
  cxCompiler& engine = open.doc.compiler();
  const std::int32_t nRule = engine.atoms().nAtomByName(pszRule);
  const auto pStream = pMakeStringStream(strSample);
  engine.vReset();
  engine.vSetInput(pStream.get());
  engine.vSetWatchedIds(nullptr, 0);
  engine.nTokenizeAll();
  cxToken* pStop = nullptr;
  cxaParseProgress progress{};
  const auto pTree = engine.pParse(nRule, &pStop, &progress);
  engine.vSetInput(nullptr);
  if (pTree == nullptr) return "<none>";
  if (bRebalance) engine.vRebalance(pTree.get(), nRule);
  return strPrintDisplayTree(*pBuildDisplayTree(pTree.get(), engine.atoms(), true));
}

// The leaves of a display tree, left to right.
QStringList leavesOf(const CDisplayBranch& branch) {
  QStringList leaves;
  for (const auto& pChild : branch.children) {
    if (pChild->bLeaf) {
      leaves << QString::fromStdString(pChild->strLabel);
      continue;
    }
    leaves << leavesOf(static_cast<const CDisplayBranch&>(*pChild));
  }
  return leaves;
}

// Where every box of a small, fully expanded tree belongs, worked out
// independently of the window: a box spans the leaves below it. Cells are
// entered as strGrid() prints them, up to column nLastColumn.
int nExpectCells(const CDisplayBranch& branch, int nColumn, int nLevel, int nLastColumn,
                 std::map<std::int32_t, std::map<std::int32_t, QString>>& cells) {
  int nUsed = 0;
  for (const auto& pChild : branch.children) {
    int nSpan = 1;
    if (!pChild->bLeaf) {
      nSpan = nExpectCells(static_cast<const CDisplayBranch&>(*pChild), nColumn + nUsed, nLevel + 1,
                           nLastColumn, cells);
    }
    for (int n = 0; n < nSpan && nColumn + nUsed + n <= nLastColumn; ++n) {
      cells[nLevel][nColumn + nUsed + n] = QString::fromStdString(pChild->strLabel);
    }
    nUsed += nSpan;
  }
  return nUsed;
}

QString strExpectedGrid(const CDisplayBranch& root, int nLastColumn) {
  std::map<std::int32_t, std::map<std::int32_t, QString>> cells;
  nExpectCells(root, 0, 0, nLastColumn, cells);
  QStringList lines;
  for (const auto& [nLevel, level] : cells) {
    QStringList labels;
    for (const auto& [nColumn, strLabel] : level)
      labels << QString::number(nColumn) + ":" + strLabel;
    lines << labels.join(' ');
  }
  return lines.join(" | ");
}

// The first box of the grid with the label.
const CDisplayNode* pBoxLabelled(const CBoxGrid& grid, const std::string& strLabel) {
  for (const auto& [nColumn, column] : grid) {
    for (const auto& [nLevel, pNode] : column) {
      if (pNode->strLabel == strLabel) return pNode;
    }
  }
  return nullptr;
}

}  // namespace

class CDlgEvaluateTest : public QObject {
  Q_OBJECT

 private slots:
  void theRulesAreListedSortedWithTheirAtomIds() {
    OpenDoc open("arithmetic.lexo");
    Dialog d(open, true);
    QCOMPARE(d.dlg.windowTitle(), QString("Evaluation"));
    const cxAtomTable& atoms = open.doc.compiler().atoms();
    QCOMPARE(d.rules->count(), 3);
    const char* const names[] = {"expr", "factor", "term"};
    for (int n = 0; n < 3; ++n) {
      QCOMPARE(d.rules->itemText(n), QString(names[n]));
      QCOMPARE(d.rules->itemData(n).toInt(), atoms.nAtomByName(names[n]));
    }
    QCOMPARE(d.rules->currentIndex(), 0);
    // The tree window covers its frame.
    QCOMPARE(d.tree->geometry(), d.dlg.findChild<QWidget*>("frameParseTree")->geometry());
    QVERIFY(d.tokenize->text().isEmpty());
  }

  void evaluatingTheArithmeticExampleDrawsItsTree() {
    OpenDoc open("arithmetic.lexo");
    Dialog d(open, true);
    QCOMPARE(d.evaluate(kArithmetic), QStringList());
    QVERIFY(d.dlg.pTree() != nullptr);
    QCOMPARE(d.strDisplay(), strLexoDisplay("arithmetic.lexo", "expr", kArithmetic, false));
    QCOMPARE(leavesOf(*d.tree->pRoot()).join(' '), QString("2 * ( 3 + 4 ) - 10 / 5"));
    // The subtraction is a branch of its own beside the product's.
    QCOMPARE(d.tree->pRoot()->children.size(), std::size_t(2));
    QCOMPARE(d.tree->pRoot()->children[0]->strLabel, std::string("expr"));
    QCOMPARE(d.tree->pRoot()->children[1]->strLabel, std::string("expr"));
    QVERIFY(!open.doc.compiler().tokenizer().bHasInput());

    // Every box in the columns that show, above the leaves it spans.
    d.tree->viewport()->grab();
    const CTreeOrigin origin = d.tree->origin();
    QCOMPARE(origin.nScrollX, 0);
    const int nLastColumn = cellAt(origin, d.tree->viewport()->width() - 1, 0).nColumn;
    QVERIFY2(nLastColumn >= 5, "the window shows at least half of the tree");
    QCOMPARE(strGrid(d.tree->grid()), strExpectedGrid(*d.tree->pRoot(), nLastColumn));

    // The first top box spans the seven leaves of 2 * (3 + 4), the second
    // the four after them; the leaf 2 stands in column 0.
    const CDisplayNode& top = *d.tree->pRoot()->children[0];
    QCOMPARE(top.nSpan, 7);
    QCOMPARE(
        rcBox(origin, top.nColumn, top.nLevel, top.nSpan),
        (CBoxRect{25 + origin.nOffsetX, 25 + origin.nOffsetY - origin.nScrollY,
                  7 * 50 + 25 + origin.nOffsetX - 5, 50 + origin.nOffsetY - origin.nScrollY - 5}));
    const CDisplayNode& next = *d.tree->pRoot()->children[1];
    QCOMPARE(next.nColumn, 7);
    QCOMPARE(next.nLevel, 0);
    QCOMPARE(next.nSpan, 4);
    const CDisplayNode* const pTwo = pBoxLabelled(d.tree->grid(), "2");
    QVERIFY(pTwo != nullptr);
    QCOMPARE(pTwo->nColumn, 0);
    QCOMPARE(pTwo->nSpan, 1);

    // Both times: four decimals in 13 places, then a line feed.
    const QRegularExpression time("^ *-?[0-9]+\\.[0-9]{4}\\n$");
    QVERIFY(time.match(d.tokenize->text()).hasMatch());
    QVERIFY(time.match(d.analyze->text()).hasMatch());
    QCOMPARE(d.tokenize->text().size(), 14);
    QCOMPARE(d.analyze->text().size(), 14);

    if (const QByteArray path = qgetenv("LEXORBIS_SCREENSHOT"); !path.isEmpty()) {
      QTest::qWait(4 * CParseTreeWnd::kResizeLayoutMsec);  // scroll bars shown, layout settled
      QVERIFY(d.dlg.grab().save(QString::fromLocal8Bit(path)));
    }
  }

  void aNonMatchingSampleIsASyntaxErrorWithTimes() {
    OpenDoc open("arithmetic.lexo");
    Dialog d(open, true);
    d.evaluate(kArithmetic);
    // The Part's first line, then where and what was expected.
    QCOMPARE(d.evaluate("* 3"),
             QStringList("lexo: Syntax error.\nsample:1:1: syntax error: unexpected '*'; expected "
                         "one of: '(', number\n  * 3\n  ^"));
    QVERIFY(d.dlg.pTree() == nullptr);
    QCOMPARE(d.strDisplay(), std::string("<none>"));
    QCOMPARE(d.tokenize->text().size(), 14);
    QCOMPARE(d.analyze->text().size(), 14);
  }

  void aPrefixThatMatchesIsASyntaxErrorAndItsTreeIsDrawn() {
    OpenDoc open("arithmetic.lexo");
    Dialog d(open, true);
    QCOMPARE(d.evaluate("1 + 2 * (3"),
             QStringList("lexo: Syntax error.\nsample:1:11: syntax error: unexpected end of input; "
                         "expected one of: '+', '-', '*', '/', ')'\n  1 + 2 * (3\n            ^\n"
                         "The rule matched only up to line 1, column 5; the rest is left over."));
    QVERIFY(d.dlg.pTree() != nullptr);
    QCOMPARE(leavesOf(*d.tree->pRoot()).join(' '), QString("1 + 2"));
    QCOMPARE(d.tokenize->text().size(), 14);
  }

  // The 199 tokens of `lexorbis-workload 199`, whose rebalanced tree is a
  // long row of sibling branches. Every part of the tree is scrolled into
  // view and painted, and the leaf boxes painted are collected by column.
  void theRebalancedWorkloadSampleDrawsALeafBoxForEveryToken() {
    OpenDoc open("arithmetic.lexo");
    Dialog d(open, true);
    const std::string strSample =
        strBytesOf(std::string(LEXORBIS_SOURCE_DIR) + "/tests/cli/fixtures/workload-199.txt");
    QCOMPARE(d.evaluate(QString::fromStdString(strSample)), QStringList());
    QCOMPARE(d.click("buttonRebalance"), QStringList());
    QTest::qWait(2 * CParseTreeWnd::kResizeLayoutMsec);  // the scroll bars took their room

    std::map<std::int32_t, std::string> leafAt;  // column -> label
    QScrollBar& across = *d.tree->horizontalScrollBar();
    QScrollBar& down = *d.tree->verticalScrollBar();
    QVERIFY(across.maximum() > 0);  // the tree is wider than the window
    QVERIFY(across.pageStep() > 0 && down.pageStep() > 0);
    for (int x = 0;; x = std::min(x + across.pageStep(), across.maximum())) {
      across.setValue(x);
      for (int y = 0;; y = std::min(y + down.pageStep(), down.maximum())) {
        down.setValue(y);
        d.tree->viewport()->grab();
        for (const auto& [nColumn, column] : d.tree->grid()) {
          for (const auto& [nLevel, pNode] : column) {
            if (pNode->bLeaf) leafAt[nColumn] = pNode->strLabel;
          }
        }
        if (y == down.maximum()) break;
      }
      if (x == across.maximum()) break;
    }

    std::vector<std::string> drawn;
    for (const auto& [nColumn, strLabel] : leafAt) drawn.push_back(strLabel);
    std::vector<std::string> tokens;
    const cxTokenList& list = open.doc.compiler().tokenList();
    for (const cxToken* pToken = list.pFirst(); pToken != nullptr && !list.bIsEnd(pToken);
         pToken = cxTokenList::pNext(pToken)) {
      tokens.push_back(pToken->pszText);
    }
    QCOMPARE(tokens.size(), std::size_t(199));
    QCOMPARE(drawn.size(), std::size_t(199));
    QVERIFY(drawn == tokens);
    QCOMPARE(leafAt.rbegin()->first, 198);  // one leaf per column, 0 to 198
  }

  void withoutRulesBothButtonsSayNoRuleSelected() {
    OpenDoc open("");
    Dialog d(open, true);
    QCOMPARE(d.rules->count(), 0);
    QCOMPARE(d.evaluate("1"), QStringList("lexo: No rule selected."));
    QCOMPARE(d.click("buttonRebalance"), QStringList("lexo: No rule selected."));
    QVERIFY(d.tokenize->text().isEmpty());
  }

  void rebalanceReshapesTheLastTreeOnly() {
    OpenDoc open("arithmetic.lexo");
    Dialog d(open, true);
    // Before any evaluation: nothing happens, nothing is said.
    QCOMPARE(d.click("buttonRebalance"), QStringList());
    QVERIFY(d.tree->pRoot() == nullptr);

    d.evaluate(kArithmetic);
    const QString strTime = d.tokenize->text();
    QCOMPARE(d.click("buttonRebalance"), QStringList());
    QCOMPARE(d.strDisplay(), strLexoDisplay("arithmetic.lexo", "expr", kArithmetic, true));
    QVERIFY(d.strDisplay() != strLexoDisplay("arithmetic.lexo", "expr", kArithmetic, false));
    QCOMPARE(d.tokenize->text(), strTime);
  }

  void withTheOptionOffTheTreeWindowStaysEmpty() {
    OpenDoc open("arithmetic.lexo");
    Dialog d(open, false);
    QCOMPARE(d.evaluate(kArithmetic), QStringList());
    QVERIFY(d.dlg.pTree() != nullptr);
    QCOMPARE(d.strDisplay(), std::string("<none>"));
    const QImage image = d.tree->viewport()->grab().toImage();
    QCOMPARE(image.pixelColor(image.width() / 2, 40), QColor(Qt::white));
    QCOMPARE(d.evaluate("(").value(0).section('\n', 0, 0), QString("lexo: Syntax error."));
    QCOMPARE(d.tokenize->text().size(), 14);
  }

  void anEngineErrorIsReportedAndTheDialogStaysUsable() {
    // The older string rule throws at a bad escape (json.lexo's does not).
    OpenDoc open("statements.lexo");
    Dialog d(open, true);
    d.rules->setCurrentIndex(d.rules->findText("program"));
    d.evaluate("print 1;");
    QVERIFY(d.tree->pRoot() != nullptr);

    QCOMPARE(d.evaluate("print \"x\\q\";"),
             QStringList("lexo: sample:1:7: Error 'LEXERR_INVALID_ESCAPE_SEQUENCE' during "
                         "evaluation."));
    QVERIFY(!open.doc.compiler().tokenizer().bHasInput());
    QVERIFY(d.dlg.pTree() == nullptr);
    QVERIFY(d.tree->pRoot() == nullptr);
    QVERIFY(d.tokenize->text().isEmpty());

    QCOMPARE(d.evaluate("print \"ok\";"), QStringList());
    QVERIFY(d.dlg.pTree() != nullptr);
    QCOMPARE(d.tokenize->text().size(), 14);
  }

  void enterClosesTheDialogAndCtrlEnterBreaksTheLine() {
    OpenDoc open("arithmetic.lexo");
    Dialog d(open, true);
    d.text->setFocus();
    QTest::keyClicks(d.text, "1 +");
    QTest::keyClick(d.text, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClicks(d.text, "2");
    QCOMPARE(d.text->toPlainText(), QString("1 +\n2"));
    QVERIFY(d.dlg.isVisible());
    QCOMPARE(d.click("buttonEvaluate"), QStringList());
    QCOMPARE(d.strDisplay(), std::string("expr\n  [1]\nexpr\n  [+]\n  [2]\n"));
    // The line break reaches the engine as CR LF: the 2 stands at position 6.
    QCOMPARE(open.doc.compiler().tokenList().pLast()->nTOID, 6);
    // A no-break space reaches it as itself, in UTF-8.
    d.evaluate(QString::fromUtf8("1\u00a0+ 2"));
    const cxTokenList& tokens = open.doc.compiler().tokenList();
    QCOMPARE(tokens.nCount(), std::size_t(4));
    QCOMPARE(std::string(cxTokenList::pNext(tokens.pFirst())->pszText), std::string("\xC2\xA0"));

    // Enter on a focused button presses it; elsewhere it closes the dialog.
    auto* const pEvaluate = d.dlg.findChild<QPushButton*>("buttonEvaluate");
    pEvaluate->setFocus();
    d.text->setPlainText("(");
    QCOMPARE(modalsDuring([&] { QTest::keyClick(pEvaluate, Qt::Key_Return); }),
             QStringList("lexo: Syntax error.\nsample:1:2: syntax error: unexpected end of input; "
                         "expected one of: '(', number\n  (\n   ^"));
    QVERIFY(d.dlg.isVisible());
    d.text->setFocus();
    QTest::keyClick(d.text, Qt::Key_Return);
    QVERIFY(!d.dlg.isVisible());
    QCOMPARE(d.dlg.result(), int(QDialog::Accepted));
    QCOMPARE(d.text->toPlainText(), QString("("));
  }

  void closingLetsGoOfTheTree() {
    OpenDoc open("arithmetic.lexo");
    Dialog d(open, true);
    d.evaluate(kArithmetic);
    QVERIFY(d.dlg.pTree() != nullptr);
    d.dlg.findChild<QPushButton*>("buttonCancel")->click();
    QCOMPARE(d.dlg.result(), int(QDialog::Rejected));
    QVERIFY(d.dlg.pTree() == nullptr);
    QVERIFY(d.tree->pRoot() == nullptr);
  }

  void theTreeWindowOpensThePropertiesOfABoxAndTheTokenStream() {
    OpenDoc open("arithmetic.lexo");
    Dialog d(open, true);
    d.evaluate(kArithmetic);
    d.tree->viewport()->grab();
    const CTreeOrigin origin = d.tree->origin();
    const CDisplayNode* const pTwo = pBoxLabelled(d.tree->grid(), "2");
    QVERIFY(pTwo != nullptr);
    const CBoxRect rcTwo = rcBox(origin, pTwo->nColumn, pTwo->nLevel, pTwo->nSpan);
    const QPoint ptTwo(rcTwo.nLeft + 10, rcTwo.nTop + 5);

    std::string strText;
    const auto read = [&strText](QDialog& dialog) {
      if (auto* const pProperties = qobject_cast<CDlgProperties*>(&dialog))
        strText = pProperties->strText();
    };
    QCOMPARE(modalsDuring([&] { vChooseFromMenu(*d.tree, ptTwo, "Show Properties ..."); }, read),
             QStringList("cxaParseNode Properties"));
    QVERIFY(strText.find("Text:\t\t2\r\n") != std::string::npos);

    QCOMPARE(
        modalsDuring([&] { vChooseFromMenu(*d.tree, ptTwo, "Show raw token stream ..."); }, read),
        QStringList("Raw token stream"));
    QCOMPARE(std::count(strText.begin(), strText.end(), '\n'), 11);
  }

  void aPresetCaseIsEvaluatedOnceTheDialogShows() {
    OpenDoc open("arithmetic.lexo");
    CDlgEvaluate dlg(&open.doc, true);
    dlg.setProperty("seen", true);
    dlg.vPreset("term", "2 * 3", false);
    QVERIFY(dlg.pTree() == nullptr);  // no message may come up before the dialog
    dlg.show();
    QTRY_VERIFY(dlg.pTree() != nullptr);
    QCOMPARE(dlg.findChild<QComboBox*>("comboRule")->currentText(), QString("term"));
    QCOMPARE(strPrintDisplayTree(*dlg.parseTreeWnd()->pRoot()),
             strLexoDisplay("arithmetic.lexo", "term", "2 * 3", false));

    // A rule the grammar has lost is named, and nothing is evaluated.
    QStringList seen = modalsDuring([&] {
      dlg.vPreset("gone", "1", false);
      QTest::qWait(50);
    });
    QCOMPARE(seen, QStringList("lexo: The grammar has no rule named 'gone'."));
    QCOMPARE(dlg.findChild<QPlainTextEdit*>("textSample")->toPlainText(), QString("1"));
    QVERIFY(dlg.pTree() != nullptr);  // still the last result
  }

  void saveAsCaseIsOfferedOnlyForAGrammarWithAPath() {
    OpenDoc fresh("");
    Dialog d(fresh, true);
    auto* const pSave = d.dlg.findChild<QPushButton*>("buttonSaveCase");
    QVERIFY(pSave != nullptr);
    QCOMPARE(pSave->text(), QString::fromUtf8("Save as case\u2026"));
    QVERIFY(!pSave->isEnabled());

    OpenDoc open("arithmetic.lexo");
    Dialog e(open, true);
    QVERIFY(e.dlg.findChild<QPushButton*>("buttonSaveCase")->isEnabled());
  }

  void saveAsCaseAppendsTheSampleRuleAndResult() {
    QTemporaryDir dir;
    OpenDoc open("arithmetic.lexo", &dir);
    Dialog d(open, true);
    d.evaluate(kArithmetic);
    d.click("buttonRebalance");
    const std::string strRebalanced = strLexoDisplay("arithmetic.lexo", "expr", kArithmetic, true);
    {
      const CaseNameAnswer answer("  rebalanced  ");
      QCOMPARE(d.click("buttonSaveCase"), QStringList());
    }
    QVERIFY(d.dlg.bCaseSaved());
    // The file is new; the name loses its outer blanks.
    QCOMPARE(strBytesOf(open.strCases()),
             "=== rebalanced\nrule: expr\nrebalance: yes\n--- input\n" + std::string(kArithmetic) +
                 "\n--- expect tree\n" + strRebalanced);
    // The dialog still shows what was saved.
    QCOMPARE(d.strDisplay(), strRebalanced);

    // No match, and no second "Syntax error." while saving.
    QCOMPARE(d.evaluate("(1 +\n2").value(0).section('\n', 0, 0), QString("lexo: Syntax error."));
    {
      const CaseNameAnswer answer("unclosed");
      QCOMPARE(d.click("buttonSaveCase"), QStringList());
    }
    QVERIFY(strBytesOf(open.strCases())
                .ends_with("=== unclosed\nrule: expr\n--- input\n(1 +\n2\n"
                           "--- expect syntax error\n"));
  }

  void saveAsCaseKeepsAnEngineErrorByName() {
    QTemporaryDir dir;
    OpenDoc open("statements.lexo", &dir);
    Dialog d(open, true);
    d.rules->setCurrentIndex(d.rules->findText("program"));
    d.text->setPlainText("print \"x\\q\";");
    const CaseNameAnswer answer("bad escape");
    QCOMPARE(d.click("buttonSaveCase"), QStringList());
    QCOMPARE(strBytesOf(open.strCases()),
             std::string("=== bad escape\nrule: program\n--- input\nprint \"x\\q\";\n"
                         "--- expect error LEXERR_INVALID_ESCAPE_SEQUENCE\n"));
    QVERIFY(!open.doc.compiler().tokenizer().bHasInput());
  }

  void aCaseThatCannotBeSavedIsReportedAndNothingChanges() {
    QTemporaryDir dir;
    OpenDoc open("arithmetic.lexo", &dir);
    Dialog d(open, true);
    d.evaluate("1");

    // Cancel: no file.
    {
      const CaseNameAnswer answer("");
      QCOMPARE(d.click("buttonSaveCase"), QStringList());
    }
    QVERIFY(!QFile::exists(qstrFromPath(open.strCases())));

    // A folder where the file should be: the message names it and why.
    QVERIFY(QDir().mkdir(qstrFromPath(open.strCases())));
    {
      const CaseNameAnswer answer("one");
      QCOMPARE(d.click("buttonSaveCase"),
               QStringList(QString::fromStdString("lexo: Could not read the case file '" +
                                                  open.strCases() + "': Is a directory.")));
    }
    QVERIFY(!d.dlg.bCaseSaved());
    QVERIFY(d.dlg.pTree() != nullptr);  // the result is shown again all the same
  }
};

QTEST_MAIN(CDlgEvaluateTest)
#include "CDlgEvaluate_test.moc"
