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
#include <QCheckBox>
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
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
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
#include "ui/CCommands.h"
#include "ui/CDlgProperties.h"
#include "ui/CModal.h"
#include "ui/CParseTreeWnd.h"
#include "ui/CTextCodec.h"
#include "views/CDisplayTree.h"
#include "views/CDisplayTreeBuilder.h"
#include "views/CEvaluationWorker.h"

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

  // Clicks the button and waits until the run it started has shown its
  // result (a minute at most), closing the message boxes on the way.
  QStringList click(const char* pszButton) {
    auto* const pButton = dlg.findChild<QPushButton*>(pszButton);
    if (pButton == nullptr) qFatal("no button %s", pszButton);
    return modalsDuring([this, pButton] {
      pButton->click();
      if (!bSettled()) qWarning("the run did not end");
    });
  }
  bool bSettled() {
    return QTest::qWaitFor([this] { return !dlg.bRunning(); }, 60000);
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

QSettings settings() {
  return QSettings(QString::fromLatin1(kSettingsOrganisation),
                   QString::fromLatin1(kSettingsApplication));
}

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
      leaves << QString::fromUtf8(pChild->strLabel());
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
      cells[nLevel][nColumn + nUsed + n] = QString::fromUtf8(pChild->strLabel());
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
      if (pNode->strLabel() == strLabel) return pNode;
    }
  }
  return nullptr;
}

// An arithmetic sample of about nTokens tokens, nine to a line.
QString strManyTokens(int nTokens) {
  QString s;
  s.reserve(nTokens * 2 + 16);
  for (int n = 0; n < nTokens; n += 9) s += QStringLiteral("1 + 2 * 3 + 4 * 5\n");
  return s + QStringLiteral("6");
}

// The editor positions an extra selection of the sample covers: the wavy
// underline of the failure, or the lit text of a box; (-1, -1) for none.
QPair<int, int> markOf(const QPlainTextEdit& edit, bool bFailure) {
  for (const QTextEdit::ExtraSelection& mark : edit.extraSelections()) {
    const bool bWavy = mark.format.underlineStyle() == QTextCharFormat::WaveUnderline;
    if (bWavy != bFailure) continue;
    return {mark.cursor.selectionStart(), mark.cursor.selectionEnd()};
  }
  return {-1, -1};
}

// A left click on the left half of the character at an editor position of
// the sample, which puts the caret in front of it.
void vClickSampleAt(QPlainTextEdit& edit, int nPosition) {
  QTextCursor cursor(edit.document());
  cursor.setPosition(nPosition);
  const QRect rc = edit.cursorRect(cursor);
  cursor.setPosition(nPosition + 1);
  const int nRight = edit.cursorRect(cursor).left();
  QTest::mouseClick(edit.viewport(), Qt::LeftButton, {},
                    QPoint((rc.left() + nRight) / 2 - 1, rc.center().y()));
}

QString strMessageLine(const CDlgEvaluate& dlg) {
  return dlg.findChild<QLabel*>("labelMessage")->property("fullText").toString();
}

QString strSelected(const CParseTreeWnd& wnd) {
  const CDisplayNode* const pBox = wnd.pSelected();
  return pBox != nullptr ? QString::fromUtf8(pBox->strLabel()) : QStringLiteral("-");
}

}  // namespace

class CDlgEvaluateTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
  // Every test starts as the program's first start would.
  void init() {
    settings().remove(QStringLiteral("evaluation"));
    settings().remove(QStringLiteral("engine"));
    CDlgEvaluate::vForgetSession();
  }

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
    QCOMPARE(std::string(d.tree->pRoot()->children[0]->strLabel()), std::string("expr"));
    QCOMPARE(std::string(d.tree->pRoot()->children[1]->strLabel()), std::string("expr"));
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
            if (pNode->bLeaf) leafAt[nColumn] = pNode->strLabel();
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
    QCOMPARE(modalsDuring([&] {
               QTest::keyClick(pEvaluate, Qt::Key_Return);
               QVERIFY(d.bSettled());
             }),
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

  void aLongRunKeepsTheWindowTurningAndStopEndsIt() {
    OpenDoc open("arithmetic.lexo");
    Dialog d(open, true);
    // The times of a finished run, to see them go.
    d.evaluate("1");
    QVERIFY(!d.tokenize->text().isEmpty());
    // Long enough that the run is still going when Stop is pressed, even on a
    // loaded machine whose window thread lags behind.
    d.text->setPlainText(strManyTokens(6000000));
    auto* const pEvaluate = d.dlg.findChild<QPushButton*>("buttonEvaluate");
    int nTicks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&nTicks] { ++nTicks; });
    ticker.start(10);

    pEvaluate->click();
    // The click is back while the run goes on.
    QVERIFY(d.dlg.bRunning());
    QTRY_COMPARE_WITH_TIMEOUT(pEvaluate->text(), QString("Stop"), 60000);
    const int nTicksAtStop = nTicks;
    QVERIFY2(nTicksAtStop > 0, "a timer fired while the run went on");
    auto* const pBusy = d.dlg.findChild<QWidget*>("busyPanel");
    QVERIFY(pBusy->isVisible());
    const QStringList stages{QString::fromUtf8("Tokenizing\u2026"), QString::fromUtf8("Analyzing\u2026"),
                             QString::fromUtf8("Building the tree\u2026")};
    QVERIFY(stages.contains(d.dlg.findChild<QLabel*>("labelStage")->text()));
    QVERIFY(!d.tree->isEnabled());
    QVERIFY(!d.dlg.findChild<QPushButton*>("buttonRebalance")->isEnabled());

    pEvaluate->click();
    QVERIFY(!d.dlg.bRunning());
    QCOMPARE(pEvaluate->text(), QString("Evaluate"));
    QVERIFY(!pBusy->isVisible());
    // A stopped run shows no times and no tree.
    QVERIFY(d.tokenize->text().isEmpty());
    QVERIFY(d.analyze->text().isEmpty());
    QVERIFY(d.tree->pRoot() == nullptr);
    QCOMPARE(strMessageLine(d.dlg), QString("Stopped."));
    // The engine was stopped, not waited for.
    QTRY_VERIFY_WITH_TIMEOUT(!d.dlg.worker().bBusy(), 60000);
    QCOMPARE(d.dlg.worker().nCancelledJobs(), std::uint64_t(1));

    // The dialog goes on as before.
    QCOMPARE(d.evaluate("1 + 2"), QStringList());
    QCOMPARE(d.strDisplay(), std::string("expr\n  [1]\nexpr\n  [+]\n  [2]\n"));
  }

  void closingStopsARunFirst() {
    OpenDoc open("arithmetic.lexo");
    Dialog d(open, true);
    // Long enough that the run is still going when Stop is pressed, even on a
    // loaded machine whose window thread lags behind.
    d.text->setPlainText(strManyTokens(6000000));
    d.dlg.findChild<QPushButton*>("buttonEvaluate")->click();
    QTRY_VERIFY_WITH_TIMEOUT(d.dlg.worker().eStage() != EEvaluationStage::Idle, 60000);
    d.dlg.reject();
    // Done waits for the worker: the engine is free the moment it returns.
    QVERIFY(!d.dlg.worker().bBusy());
    QVERIFY(!d.dlg.bRunning());
    QVERIFY(!open.doc.compiler().tokenizer().bHasInput());
  }

  void aFailingSampleMarksTheTokenAndShowsTheMessage() {
    OpenDoc open("arithmetic.lexo");
    Dialog d(open, true);
    const struct {
      const char* pszName;
      QString strSample;
      int nFrom;  // the editor positions the wavy line covers
      int nTo;
      int nCaret;
      const char* pszMessage;
    } rows[] = {
        // Line breaks reach the engine as CR LF: the third line's ")" at 16.
        {"second closing", "1 +\n2 * (3 +\n 4))", 16, 17, 16,
         "line 3, column 4: unexpected ')'; expected one of: '+', '-', '*', '/'"},
        // A word no definition produced: two bytes of UTF-8, one character.
        {"word", QString::fromUtf8("1 +\n\u00e9 + 2"), 4, 5, 4,
         "line 2, column 1: unexpected '\u00e9'; expected one of: '(', number"},
        // Nothing left to read: the last character carries the mark, the
        // caret stands behind it.
        {"end", "(1 +", 3, 4, 4,
         "line 1, column 5: unexpected end of input; expected one of: '(', number"},
    };
    for (const auto& row : rows) {
      const QStringList seen = d.evaluate(row.strSample);
      QVERIFY2(seen.size() == 1 && seen[0].startsWith("lexo: Syntax error.\nsample:"), row.pszName);
      QCOMPARE(markOf(*d.text, true), qMakePair(row.nFrom, row.nTo));
      QCOMPARE(d.text->textCursor().position(), row.nCaret);
      QCOMPARE(strMessageLine(d.dlg), QString::fromUtf8(row.pszMessage));
    }
    // The message box is an option, on by default and remembered; without
    // it the sample is marked all the same.
    auto* const pBox = d.dlg.findChild<QCheckBox*>("checkErrorBox");
    QVERIFY(pBox->isChecked());
    pBox->setChecked(false);
    QCOMPARE(d.evaluate("2 * * 3"), QStringList());
    QCOMPARE(markOf(*d.text, true), qMakePair(4, 5));
    QVERIFY(strMessageLine(d.dlg).startsWith("line 1, column 5: unexpected '*'"));
    QCOMPARE(settings().value("evaluation/syntaxErrorBox").toBool(), false);
    // A match takes mark and message away.
    QCOMPARE(d.evaluate("2 * 3"), QStringList());
    QCOMPARE(markOf(*d.text, true), qMakePair(-1, -1));
    QCOMPARE(strMessageLine(d.dlg), QString());
  }

  void anEngineErrorIsMarkedWhereTheTokenizerGaveUp() {
    OpenDoc open("statements.lexo");
    Dialog d(open, true);
    d.rules->setCurrentIndex(d.rules->findText("program"));
    QCOMPARE(d.evaluate("print 1;\nprint \"x\\q\";").size(), 1);
    // The string from its opening quote up to the bad escape.
    QCOMPARE(markOf(*d.text, true), qMakePair(15, 19));
    QCOMPARE(strMessageLine(d.dlg),
             QString("line 2, column 7: Error 'LEXERR_INVALID_ESCAPE_SEQUENCE' during evaluation."));
  }

  void theSampleAndTheBoxesLightEachOtherUp() {
    OpenDoc open("arithmetic.lexo");
    Dialog d(open, true);
    d.evaluate("2 * (3  + 4) - 10 / 5");
    d.tree->viewport()->grab();
    // A click in the sample selects the deepest box there and lights its text.
    const struct {
      int nPosition;
      const char* pszBox;
      int nFrom;
      int nTo;
    } clicks[] = {
        {5, "3", 5, 6},       // on a token
        {16, "10", 15, 17},   // inside one
        {12, ")", 11, 12},    // right behind one, as a click on its right half puts the caret
        {7, "factor", 4, 12},  // between tokens: the branch around, "(3  + 4)"
    };
    for (const auto& click : clicks) {
      vClickSampleAt(*d.text, click.nPosition);
      QTRY_COMPARE(strSelected(*d.tree), QString(click.pszBox));
      QCOMPARE(markOf(*d.text, false), qMakePair(click.nFrom, click.nTo));
    }
    // Hovering a branch lights its whole span; leaving the boxes goes back
    // to the selection.
    const CDisplayNode* const pFactor = pBoxLabelled(d.tree->grid(), "factor");
    QVERIFY(pFactor != nullptr);
    const CBoxRect rc = rcBox(d.tree->origin(), pFactor->nColumn, pFactor->nLevel, pFactor->nSpan);
    QTest::mouseMove(d.tree->viewport(), QPoint(rc.nLeft + 10, rc.nTop + 5));
    QTRY_COMPARE(markOf(*d.text, false), qMakePair(4, 12));  // "(3  + 4)"
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(d.tree->viewport(), &leave);
    QCOMPARE(markOf(*d.text, false), qMakePair(4, 12));
    // Once the sample is changed, its text and the boxes part.
    d.text->appendPlainText(" ");
    QCOMPARE(markOf(*d.text, false), qMakePair(-1, -1));
    vClickSampleAt(*d.text, 5);
    QTest::qWait(20);
    QCOMPARE(strSelected(*d.tree), QString("factor"));  // not "3"
  }

  void theKeysWalkTheTreeAndEnterOpensTheProperties() {
    OpenDoc open("arithmetic.lexo");
    Dialog d(open, true);
    d.evaluate(kArithmetic);
    vClickSampleAt(*d.text, 5);
    QTRY_COMPARE(strSelected(*d.tree), QString("3"));
    d.tree->setFocus();
    QTRY_VERIFY(d.tree->hasFocus());
    QTest::keyClick(d.tree, Qt::Key_Up);
    QCOMPARE(strSelected(*d.tree), QString("expr"));
    QCOMPARE(markOf(*d.text, false), qMakePair(5, 6));  // "3", the first operand's branch
    QTest::keyClick(d.tree, Qt::Key_Right);
    QCOMPARE(strSelected(*d.tree), QString("expr"));
    QCOMPARE(markOf(*d.text, false), qMakePair(7, 10));  // "+ 4"
    QTest::keyClick(d.tree, Qt::Key_Right);
    QCOMPARE(strSelected(*d.tree), QString(")"));
    std::string strText;
    const QStringList seen = modalsDuring(
        [&] { QTest::keyClick(d.tree, Qt::Key_Return); },
        [&strText](QDialog& dialog) {
          if (auto* const pProperties = qobject_cast<CDlgProperties*>(&dialog))
            strText = pProperties->strText();
        });
    QCOMPARE(seen, QStringList("cxaParseNode Properties"));
    QVERIFY(strText.find("Text:\t\t)\r\n") != std::string::npos);
    // Enter went to the tree, not to the dialog.
    QVERIFY(d.dlg.isVisible());
  }

  void evaluateAsYouTypeRunsAfterTheDelayAndCancelsAStaleRun() {
    OpenDoc open("arithmetic.lexo");
    Dialog d(open, true);
    auto* const pAsYouType = d.dlg.findChild<QCheckBox*>("checkAsYouType");
    QVERIFY(!pAsYouType->isChecked());
    QSignalSpy finished(&d.dlg, &CDlgEvaluate::evaluationFinished);
    pAsYouType->setChecked(true);
    QCOMPARE(settings().value("evaluation/asYouType").toBool(), true);
    finished.wait(5000);  // the empty sample, evaluated once the box is on
    finished.clear();

    // Not at once: after the sample has rested.
    d.text->setPlainText("1 + 2");
    QVERIFY(!d.dlg.bRunning());
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
    QCOMPARE(d.strDisplay(), std::string("expr\n  [1]\nexpr\n  [+]\n  [2]\n"));
    // A syntax error while typing is marked and said, never in a box.
    const QStringList seen = modalsDuring([&] {
      d.text->setPlainText("1 +");
      QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 10000);
    });
    QCOMPARE(seen, QStringList());
    QCOMPARE(markOf(*d.text, true), qMakePair(2, 3));
    // Changing the rule runs too.
    d.rules->setCurrentIndex(d.rules->findText("term"));
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 3, 10000);

    // A run still going when the sample changes again is cancelled at once:
    // only the newer sample's result arrives.
    d.rules->setCurrentIndex(d.rules->findText("expr"));
    // Long enough that the run is still going when Stop is pressed, even on a
    // loaded machine whose window thread lags behind.
    d.text->setPlainText(strManyTokens(6000000));
    QTRY_VERIFY_WITH_TIMEOUT(d.dlg.worker().eStage() != EEvaluationStage::Idle, 60000);
    const int nBefore = finished.size();
    d.text->setPlainText("7");
    QVERIFY(!d.dlg.bRunning());
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), nBefore + 1, 60000);
    QCOMPARE(d.strDisplay(), strLexoDisplay("arithmetic.lexo", "expr", "7", false));
    QCOMPARE(d.dlg.worker().nCancelledJobs(), std::uint64_t(1));
  }

  void theSampleIsKeptForTheGrammarFile() {
    QTemporaryDir dir;
    OpenDoc open("arithmetic.lexo", &dir);
    {
      Dialog d(open, true);
      QVERIFY(d.text->toPlainText().isEmpty());
      d.rules->setCurrentIndex(d.rules->findText("term"));
      d.evaluate("2 * 3\n* 4");
      d.click("buttonRebalance");
      d.dlg.reject();
    }
    // Opened again: in this session, and after a new start of the program.
    for (const bool bNewStart : {false, true}) {
      if (bNewStart) CDlgEvaluate::vForgetSession();
      Dialog d(open, true);
      QCOMPARE(d.text->toPlainText(), QString("2 * 3\n* 4"));
      QCOMPARE(d.rules->currentText(), QString("term"));
      // The rebalancing choice comes back with it: a case saved now says so.
      {
        const CaseNameAnswer answer("kept");
        d.click("buttonSaveCase");
      }
      QVERIFY(strBytesOf(open.strCases()).find("rebalance: yes") != std::string::npos);
      QFile::remove(qstrFromPath(open.strCases()));
      d.dlg.reject();
    }
    // Another file has its own; a new document keeps its sample for the
    // session only.
    OpenDoc other("arithmetic.lexo");
    QVERIFY(Dialog(other, true).text->toPlainText().isEmpty());
    OpenDoc fresh("");
    {
      Dialog d(fresh, true);
      d.text->setPlainText("untitled");
      d.dlg.reject();
    }
    QCOMPARE(Dialog(fresh, true).text->toPlainText(), QString("untitled"));
    CDlgEvaluate::vForgetSession();
    QVERIFY(Dialog(fresh, true).text->toPlainText().isEmpty());
  }

  void theEngineLimitsOfTheOptionsApply() {
    OpenDoc open("arithmetic.lexo");
    Dialog d(open, true);
    settings().setValue("engine/maxDepth", 3);
    const QStringList seen = d.evaluate("((((1))))");
    QCOMPARE(seen.size(), 1);
    QVERIFY2(seen[0].contains("ANERR_"), qPrintable(seen[0]));
    settings().remove("engine");
    QCOMPARE(d.evaluate("((((1))))"), QStringList());
  }

  void theSampleHasAVerticalScrollBarOnly() {
    OpenDoc open("arithmetic.lexo");
    Dialog d(open, true);
    QCOMPARE(d.text->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(d.text->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // A long line still scrolls sideways with the caret.
    d.text->setPlainText(QString(400, 'x'));
    d.text->moveCursor(QTextCursor::End);
    d.text->ensureCursorVisible();
    QVERIFY(d.text->horizontalScrollBar()->value() > 0);
  }
};

QTEST_MAIN(CDlgEvaluateTest)
#include "CDlgEvaluate_test.moc"
