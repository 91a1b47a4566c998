// The Cases pane in the workbench: its marks and summary after opening a
// grammar, the refresh after an edit and F7, the states of the case file,
// New, Open and Save As, the double-click that opens the evaluation dialog on
// a case, and a case saved from that dialog showing up in the pane. The
// cases run on a worker thread, so the tests wait for their results: a case
// that backtracks for seconds leaves the window live and ends on its budget,
// a refresh cancels the run in progress, and so does closing the window.

#include "ui/CCasesPane.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "compiler/cxCompiler.h"
#include "document/CCaseFile.h"
#include "document/CGrammarFile.h"
#include "document/CLexorbisDoc.h"
#include "ui/CCommands.h"
#include "ui/CDlgEditor.h"
#include "ui/CDlgEvaluate.h"
#include "ui/CEngineLimitsSettings.h"
#include "ui/CGrammarEdit.h"
#include "ui/CLeftView.h"
#include "ui/CLexorbisApp.h"
#include "ui/CLexorbisView.h"
#include "ui/CMainFrame.h"
#include "ui/CModal.h"
#include "ui/CParseTreeWnd.h"
#include "ui/CTextCodec.h"
#include "ui/CUiPrompter.h"
#include "views/CDisplayTree.h"

namespace {

class CRecordingPrompter final : public CUiPrompter {
 public:
  void vShowErrorReport(const std::string& strReport) override { vecMessages.push_back(strReport); }
  bool bAskSaveAnyway(const std::string&) override { return false; }
  void vShowFileError(const std::string& strMessage) override { vecMessages.push_back(strMessage); }
  void vShowMessage(const std::string& strText) override { vecMessages.push_back(strText); }
  ESaveAnswer eAskSaveChanges(const std::string&) override { return ESaveAnswer::No; }
  std::string strAskOpenPath() override { return strOpenPath; }
  std::string strAskSavePath(const std::string&) override { return strSavePath; }

  std::string strOpenPath;
  std::string strSavePath;
  std::vector<std::string> vecMessages;
};

const std::string kSourceDir = LEXORBIS_SOURCE_DIR;

// How long a test waits for the cases' results: far beyond what any run here
// needs, the one that ends on the default budget included.
constexpr int kWaitMs = 30000;

std::string strBytesOf(const std::string& strPath) {
  std::string strBytes;
  std::string strReason;
  return bReadWholeFile(strPath, strBytes, strReason) ? strBytes : "<unreadable>";
}

void vWrite(const std::string& strPath, const std::string& strBytes) {
  std::string strReason;
  if (!bWriteFileReplacing(strPath, strBytes, strReason)) {
    qFatal("cannot write %s", strPath.c_str());
  }
}

// The arithmetic example and its cases, copied where the test may change them.
struct ArithmeticCopy {
  ArithmeticCopy() {
    vWrite(strGrammar, strBytesOf(kSourceDir + "/examples/arithmetic.lexo"));
    vWrite(strCases, strBytesOf(kSourceDir + "/examples/arithmetic.lexo.cases"));
  }
  QTemporaryDir dir;
  const std::string strGrammar = strFromPath(dir.filePath("arith.lexo"));
  const std::string strCases = strCaseFileFor(strGrammar);
};

struct Workbench {
  explicit Workbench(const std::string& strGrammar) {
    if (!app.InitInstance({qstrFromPath(strGrammar)})) qFatal("cannot open %s", strGrammar.c_str());
    app.document().compiler().vSetDumpSink(nullptr);
  }
  CMainFrame& frame() { return *app.mainFrame(); }
  CCasesPane& pane() { return *frame().casesPane(); }
  // Waits until the pane shows the results of its run; false if they did
  // not come.
  bool bCasesShown() { return QTest::qWaitFor([&] { return !pane().bRunning(); }, kWaitMs); }
  CGrammarEdit& edit() { return frame().editorView()->editor()->edit(); }
  QString strSummary() { return pane().summaryLabel()->text(); }
  bool bShowActive() {
    frame().show();
    QApplication::setActiveWindow(&frame());
    return QTest::qWaitForWindowActive(&frame());
  }
  // "ok NAME" or "FAIL NAME" per row, as `lexo test` marks them.
  QStringList marks() {
    QStringList rows;
    for (int i = 0; i < pane().list()->count(); ++i) {
      const QListWidgetItem* const pItem = pane().list()->item(i);
      if (pItem->icon().isNull()) return {"no mark on row " + QString::number(i)};
      rows << (pItem->data(CCasesPane::kPassedRole).toBool() ? "ok " : "FAIL ") + pItem->text();
    }
    return rows;
  }
  // Selects the text in the editor and types its replacement.
  void vReplace(const std::string& strOld, const QString& strNew) {
    for (std::int32_t nLine = 0; nLine < edit().nLineCount(); ++nLine) {
      const std::size_t nColumn = edit().strLine(nLine).find(strOld);
      if (nColumn == std::string::npos) continue;
      const std::int32_t nStart = edit().nLineIndex(nLine) + static_cast<std::int32_t>(nColumn);
      edit().vSetSelection({nStart, nStart + static_cast<std::int32_t>(strOld.size())});
      QTest::keyClicks(&edit(), strNew);
      return;
    }
    qFatal("no %s in the editor", strOld.c_str());
  }
  void vReparse() {
    edit().setFocus();
    QTest::keyClick(&edit(), Qt::Key_F7);
  }
  void vDoubleClick(const QString& strName) {
    const QList<QListWidgetItem*> items = pane().list()->findItems(strName, Qt::MatchExactly);
    if (items.size() != 1) qFatal("no case %s", qPrintable(strName));
    pane().list()->scrollToItem(items[0]);
    const QPoint pt = pane().list()->visualItemRect(items[0]).center();
    // A widget's double click arrives alone; the view wants the press before it.
    QTest::mouseClick(pane().list()->viewport(), Qt::LeftButton, Qt::NoModifier, pt);
    QTest::mouseDClick(pane().list()->viewport(), Qt::LeftButton, Qt::NoModifier, pt);
  }

  CRecordingPrompter prompter;
  CLexorbisApp app{&prompter};
};

// "ok NAME" for every case of the file: what a fresh example shows.
QStringList allPassing(const std::string& strCasePath) {
  CCaseFile file;
  std::string strError;
  if (!bReadCaseFile(strBytesOf(strCasePath), file, strError)) qFatal("%s", strError.c_str());
  QStringList rows;
  for (const CGrammarCase& gCase : file.cases) rows << "ok " + qstrFromBytes(gCase.strName);
  return rows;
}

// What a person sees of the evaluation dialog opened while action runs: each
// message box over it as "box: TEXT", then, once it has evaluated, its rule,
// sample and tree. handle, when given, works the dialog instead; either way
// it is closed.
QStringList dialogDuring(const std::function<void()>& action,
                         const std::function<void(CDlgEvaluate&)>& handle = {}) {
  QStringList seen;
  int nTicks = 0;
  QTimer poll;
  poll.setInterval(5);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* const pModal = QApplication::activeModalWidget();
    if (auto* const pBox = qobject_cast<QMessageBox*>(pModal)) {
      seen << "box: " + pBox->text();
      pBox->reject();
      return;
    }
    auto* const pDlg = qobject_cast<CDlgEvaluate*>(pModal);
    if (pDlg == nullptr || !pDlg->isVisible()) return;
    if (handle) {
      handle(*pDlg);
      pDlg->reject();
      return;
    }
    // The preset runs once the dialog shows: wait for its times.
    const bool bEvaluated = !pDlg->findChild<QLabel*>("labelTokenizeMsec")->text().isEmpty();
    if (!bEvaluated && ++nTicks < 400) return;
    seen << "rule: " + pDlg->findChild<QComboBox*>("comboRule")->currentText();
    seen << "sample: " + pDlg->findChild<QPlainTextEdit*>("textSample")->toPlainText();
    const CDisplayBranch* const pRoot = pDlg->parseTreeWnd()->pRoot();
    seen << "tree: " + (pRoot ? QString::fromStdString(strPrintDisplayTree(*pRoot)) : "none");
    pDlg->reject();
  });
  poll.start();
  action();
  return seen;
}

QSettings settings() {
  return QSettings(QString::fromLatin1(kSettingsOrganisation),
                   QString::fromLatin1(kSettingsApplication));
}

// Three alternatives that begin alike, none cached: every further 'a' doubles
// the parser's work, and thirty of them take it far beyond its budget.
const std::string kExponentialGrammar =
    "[seperators]\n0:\\x20\n1:a\n2:b\n3:c\n[grammar]\n"
    "10:{s}=0:{a$}{s}{b$}\n11:{s}=0:{a$}{s}{c$}\n12:{s}=0:{a$}\n";
const std::string kExponentialCase =
    "=== thirty a\nrule: s\n--- input\n"
    "a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a\n--- expect syntax error\n";
const std::string kQuickCase = "=== just b\nrule: s\n--- input\nb\n--- expect syntax error\n";

// The exponential grammar in the folder with the cases given; its path.
std::string strWriteExponential(const QTemporaryDir& dir, const std::string& strCases) {
  const std::string strGrammar = strFromPath(dir.filePath("exponential.lexo"));
  vWrite(strGrammar, kExponentialGrammar);
  vWrite(strCaseFileFor(strGrammar), strCases);
  return strGrammar;
}

}  // namespace

class CCasesPaneTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    // Settings of this program's own: the engine limits stored here must not
    // reach the other test programs that run at the same time.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
  }
  void init() { settings().clear(); }

  void openingAnExampleMarksEveryCase_data() {
    QTest::addColumn<QString>("strExample");
    QTest::newRow("arithmetic") << "arithmetic.lexo";
    QTest::newRow("json") << "json.lexo";
    QTest::newRow("statements") << "statements.lexo";
  }
  void openingAnExampleMarksEveryCase() {
    QFETCH(QString, strExample);
    const std::string strGrammar = kSourceDir + "/examples/" + strExample.toStdString();
    Workbench bench(strGrammar);
    QVERIFY(bench.prompter.vecMessages.empty());
    const QStringList expected = allPassing(strCaseFileFor(strGrammar));
    QVERIFY(expected.size() >= 5);
    QTRY_COMPARE_WITH_TIMEOUT(bench.marks(), expected, kWaitMs);
    QCOMPARE(bench.strSummary(), QString::number(expected.size()) + " passed, 0 failed");
    // Below the grammar tree, in the left part of the window.
    QCOMPARE(bench.frame().leftSplitter()->widget(0), bench.frame().leftView());
    QCOMPARE(bench.frame().leftSplitter()->widget(1), &bench.pane());
  }

  void anEditAndF7ThatBreaksACaseMarksItFailed() {
    ArithmeticCopy copy;
    Workbench bench(copy.strGrammar);
    QVERIFY(bench.bShowActive());
    QVERIFY(bench.bCasesShown());
    QCOMPARE(bench.strSummary(), QString("8 passed, 0 failed"));

    // Parentheses that hold a term instead of an expression: only the case
    // with a sum inside parentheses notices.
    bench.vReplace("{($}{expr}{)$}", "{($}{term}{)$}");
    QCOMPARE(bench.marks(), allPassing(copy.strCases));  // nothing runs before F7
    bench.vReparse();
    QVERIFY(bench.prompter.vecMessages.empty());
    // Until the results come, the list is empty and the line says why.
    QVERIFY(bench.pane().bRunning());
    QCOMPARE(bench.pane().list()->count(), 0);
    QCOMPARE(bench.strSummary(), CCasesPane::strRunningText());
    QVERIFY(bench.bCasesShown());
    QStringList expected = allPassing(copy.strCases);
    expected.replace(expected.indexOf("ok parentheses come first"), "FAIL parentheses come first");
    QCOMPARE(bench.marks(), expected);
    QCOMPARE(bench.strSummary(), QString("7 passed, 1 failed"));
    // The tooltip shows how the result differs.
    const QString strTip = bench.pane().list()->item(3)->toolTip();
    QVERIFY2(strTip.contains("--- expected\n+++ actual\n@@"), qPrintable(strTip));

    // Mended, the case passes again.
    bench.vReplace("{($}{term}{)$}", "{($}{expr}{)$}");
    bench.vReparse();
    QVERIFY(bench.bCasesShown());
    QCOMPARE(bench.marks(), allPassing(copy.strCases));
  }

  void everyRefreshReadsTheCaseFileAgain() {
    ArithmeticCopy copy;
    Workbench bench(copy.strGrammar);
    QVERIFY(bench.bShowActive());
    QVERIFY(bench.bCasesShown());
    const std::string strGood = strBytesOf(copy.strCases);

    // Broken: the error, with the file, the line and what belongs there.
    vWrite(copy.strCases, "# cases\n=== one\nrule: expr\n1 + 2\n");
    bench.vReparse();
    QVERIFY(bench.bCasesShown());
    QCOMPARE(bench.pane().list()->count(), 0);
    QCOMPARE(bench.strSummary(),
             QString("arith.lexo.cases: line 4: expected \"rule: NAME\", \"rebalance: yes|no\" or "
                     "\"--- input\"; no case was run."));

    // Gone: an empty list and how to start one.
    QFile::remove(qstrFromPath(copy.strCases));
    bench.vReparse();
    QVERIFY(bench.bCasesShown());
    QCOMPARE(bench.pane().list()->count(), 0);
    QVERIFY2(bench.strSummary().startsWith("No case file.") &&
                 bench.strSummary().contains("Save as case") &&
                 bench.strSummary().endsWith("arith.lexo.cases."),
             qPrintable(bench.strSummary()));

    // A case added outside the workbench shows at the next reparse.
    vWrite(copy.strCases,
           strGood + "\n=== added\nrule: term\n--- input\n2 * 3\n--- expect syntax error\n");
    bench.vReparse();
    QVERIFY(bench.bCasesShown());
    QCOMPARE(bench.marks().value(8), QString("FAIL added"));
    QCOMPARE(bench.strSummary(), QString("8 passed, 1 failed"));
  }

  void thePaneFollowsNewOpenAndSaveAs() {
    ArithmeticCopy copy;
    const std::string strCasesBefore = strBytesOf(copy.strCases);
    Workbench bench(copy.strGrammar);
    QVERIFY(bench.bCasesShown());
    QCOMPARE(bench.pane().list()->count(), 8);

    // A grammar without a name has nowhere to keep cases: nothing runs.
    bench.frame().OnCommand(ID_FILE_NEW);
    QVERIFY(!bench.pane().bRunning());
    QCOMPARE(bench.pane().list()->count(), 0);
    QCOMPARE(bench.strSummary(), QString("Save the grammar to keep cases in a file beside it."));

    bench.prompter.strOpenPath = copy.strGrammar;
    bench.frame().OnCommand(ID_FILE_OPEN);
    QVERIFY(bench.bCasesShown());
    QCOMPARE(bench.marks(), allPassing(copy.strCases));

    // The new name has no case file, and none is made for it.
    bench.prompter.strSavePath = strFromPath(copy.dir.filePath("renamed.lexo"));
    bench.frame().OnCommand(ID_FILE_SAVE_AS);
    QCOMPARE(bench.app.document().GetPathName(), bench.prompter.strSavePath);
    QVERIFY(bench.bCasesShown());
    QCOMPARE(bench.pane().list()->count(), 0);
    QVERIFY(bench.strSummary().startsWith("No case file."));
    QVERIFY(!QFile::exists(qstrFromPath(strCaseFileFor(bench.prompter.strSavePath))));
    QCOMPARE(strBytesOf(copy.strCases), strCasesBefore);
    QVERIFY(bench.prompter.vecMessages.empty());
  }

  void doubleClickingACaseEvaluatesItInTheDialog() {
    ArithmeticCopy copy;
    Workbench bench(copy.strGrammar);
    QVERIFY(bench.bShowActive());
    QVERIFY(bench.bCasesShown());

    // Rebalanced as the case asks (unbalanced, the five leaves stand in one
    // row): the dialog draws the tree the case expects.
    const QStringList seen =
        dialogDuring([&] { bench.vDoubleClick("subtraction groups from the left"); });
    QCOMPARE(seen, QStringList({"rule: expr", "sample: 10 - 4 - 3",
                                "tree: expr\n  expr\n    [10]\n    [-]\n    [4]\n  expr\n"
                                "    [-]\n    [3]\n"}));

    // A case that expects no match: the message comes over the dialog.
    QCOMPARE(dialogDuring([&] { bench.vDoubleClick("an unclosed parenthesis does not parse"); }),
             QStringList({"box: Syntax error.\nsample:1:7: syntax error: unexpected end of input; "
                          "expected one of: '+', '-', '*', '/', ')'\n  (1 + 2\n        ^",
                          "rule: expr", "sample: (1 + 2", "tree: none"}));

    // The engine is the document's again: F7 and the marks still work.
    bench.vReparse();
    QVERIFY(bench.bCasesShown());
    QCOMPARE(bench.marks(), allPassing(copy.strCases));
  }

  void aCaseSavedFromTheDialogAppearsInThePane() {
    ArithmeticCopy copy;
    const std::string strBefore = strBytesOf(copy.strCases);
    Workbench bench(copy.strGrammar);
    QVERIFY(bench.bShowActive());
    QVERIFY(bench.bCasesShown());

    vSetDialogRunner([](QDialog& dialog) {
      auto* const pAsk = qobject_cast<QInputDialog*>(&dialog);
      if (pAsk == nullptr) return dialog.exec();
      pAsk->setTextValue("a product");
      return int(QDialog::Accepted);
    });
    const QStringList seen = dialogDuring(
        [&] { bench.frame().OnCommand(ID_EVALUATE); },
        [](CDlgEvaluate& dlg) {
          dlg.findChild<QPlainTextEdit*>("textSample")->setPlainText("2 * 3");
          dlg.findChild<QPushButton*>("buttonEvaluate")->click();
          dlg.findChild<QPushButton*>("buttonSaveCase")->click();
        });
    vSetDialogRunner({});
    QCOMPARE(seen, QStringList());

    QCOMPARE(strBytesOf(copy.strCases),
             strBefore + "=== a product\nrule: expr\n--- input\n2 * 3\n--- expect tree\n"
                         "expr\n  [2]\n  term\n    [*]\n    [3]\n");
    QVERIFY(bench.bCasesShown());
    QCOMPARE(bench.marks().value(8), QString("ok a product"));
    QCOMPARE(bench.strSummary(), QString("9 passed, 0 failed"));
  }

  void anExponentialCaseLeavesTheWindowLiveAndFailsOnItsBudget() {
    QTemporaryDir dir;
    Workbench bench(strWriteExponential(dir, kExponentialCase + kQuickCase));
    QVERIFY(bench.pane().bRunning());
    QCOMPARE(bench.strSummary(), CCasesPane::strRunningText());

    // The timer fires while the cases run: the event loop goes on meanwhile.
    int nTicksWhileRunning = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
      if (bench.pane().bRunning()) ++nTicksWhileRunning;
    });
    timer.start(10);
    QSignalSpy shown(&bench.pane(), &CCasesPane::casesShown);
    QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 1, kWaitMs);
    QVERIFY2(nTicksWhileRunning > 0, "the timer never fired while the cases ran");

    // The default budget ends the case, which fails with the reason.
    QCOMPARE(bench.marks(), QStringList({"FAIL thirty a", "ok just b"}));
    QCOMPARE(bench.strSummary(), QString("1 passed, 1 failed"));
    const QString strTip = bench.pane().list()->item(0)->toolTip();
    QVERIFY2(strTip.contains("+error ANERR_BUDGET_EXCEEDED\n") &&
                 strTip.contains("more than 200000000 steps"),
             qPrintable(strTip));
  }

  void aRefreshOrClosingTheWindowCancelsTheRunInProgress() {
    QTemporaryDir dir;
    const std::string strGrammar = strWriteExponential(dir, kExponentialCase);
    // At the largest budget the case runs for many seconds longer than the
    // waits below, so only a cancel lets the next results come in time.
    vStoreEngineLimits(kMaxMaxSteps, kMaxMaxDepth);
    Workbench bench(strGrammar);
    QVERIFY(bench.bShowActive());
    QVERIFY(bench.pane().bRunning());
    QSignalSpy shown(&bench.pane(), &CCasesPane::casesShown);

    vWrite(strCaseFileFor(strGrammar), kQuickCase);
    bench.vReparse();
    QTRY_COMPARE(shown.count(), 1);
    QCOMPARE(bench.marks(), QStringList({"ok just b"}));
    // The run that was cancelled ended without showing anything.
    QTRY_VERIFY(!bench.pane().bWorkerBusy());
    QCoreApplication::processEvents();
    QCOMPARE(shown.count(), 1);
    QCOMPARE(bench.marks(), QStringList({"ok just b"}));

    // Closing the window stops the run as well.
    vWrite(strCaseFileFor(strGrammar), kExponentialCase);
    bench.vReparse();
    QVERIFY(bench.pane().bWorkerBusy());
    QVERIFY(bench.frame().close());
    QVERIFY(!bench.pane().bRunning());
    QTRY_VERIFY(!bench.pane().bWorkerBusy());
    QCOMPARE(shown.count(), 1);
  }

 private:
  QTemporaryDir m_settingsDir;
};

QTEST_MAIN(CCasesPaneTest)
#include "CCasesPane_test.moc"
