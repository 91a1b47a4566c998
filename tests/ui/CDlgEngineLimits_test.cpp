// Options > Engine Limits: the dialog's boxes start at the stored limits
// (the engine's defaults when nothing usable is stored), OK stores them
// under the keys every reader shares, Cancel stores nothing, and the Cases
// pane runs again with what was stored.

#include "ui/CDlgEngineLimits.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "document/CCaseFile.h"
#include "document/CGrammarFile.h"
#include "ui/CCasesPane.h"
#include "ui/CCommands.h"
#include "ui/CEngineLimitsSettings.h"
#include "ui/CLexorbisApp.h"
#include "ui/CMainFrame.h"
#include "ui/CModal.h"
#include "ui/CTextCodec.h"
#include "ui/CUiPrompter.h"

namespace {

// Checks the engine limits along their whole path: settings store, reader function, dialog boxes,
// OK or Cancel, and at last the engine running a grammar's cases. The first two tests build the
// dialog alone and read the store back through fresh QSettings objects. The last one starts the
// application on a scratch copy of an example, answers the dialog through a replaced dialog runner
// and reads the effect from the Cases pane's summary. The tests share one settings store, which is
// emptied before each of them, so none depends on another's values.
class CRecordingPrompter final : public CUiPrompter {
 public:
  void vShowErrorReport(const std::string& strReport) override { vecMessages.push_back(strReport); }
  bool bAskSaveAnyway(const std::string&) override { return false; }
  void vShowFileError(const std::string& strMessage) override { vecMessages.push_back(strMessage); }
  void vShowMessage(const std::string& strText) override { vecMessages.push_back(strText); }
  ESaveAnswer eAskSaveChanges(const std::string&) override { return ESaveAnswer::No; }
  std::string strAskOpenPath() override { return {}; }
  std::string strAskSavePath(const std::string&) override { return {}; }

  std::vector<std::string> vecMessages;
};

// Each call makes its own QSettings on the same organisation and application. Objects with the
// same names in one process see each other's changes at once, so a value set through one call can
// be read through the next.
QSettings settings() {
  return QSettings(QString::fromLatin1(kSettingsOrganisation),
                   QString::fromLatin1(kSettingsApplication));
}

// Finds the button box by its object name, so renaming "buttons" in the dialog breaks this lookup.
// The box must exist, as the result of findChild is used at once.
QPushButton* pButton(const CDlgEngineLimits& dlg, QDialogButtonBox::StandardButton nWhich) {
  return dlg.findChild<QDialogButtonBox*>("buttons")->button(nWhich);
}

// The arithmetic example and its cases in a scratch folder, opened.
struct Workbench {
  Workbench() {
    const std::string strSource = std::string(LEXORBIS_SOURCE_DIR) + "/examples/arithmetic.lexo";
    std::string strBytes;
    std::string strCases;
    std::string strReason;
    // The chain stops at the first failure, so nothing is written before both sources are read,
    // and the application opens the grammar only once its case file lies beside it.
    if (!bReadWholeFile(strSource, strBytes, strReason) ||
        !bReadWholeFile(strCaseFileFor(strSource), strCases, strReason) ||
        !bWriteFileReplacing(strGrammar, strBytes, strReason) ||
        !bWriteFileReplacing(strCaseFileFor(strGrammar), strCases, strReason) ||
        !app.InitInstance({qstrFromPath(strGrammar)})) {
      qFatal("cannot open a copy of the arithmetic example");
    }
  }
  CCasesPane& pane() { return *app.mainFrame()->casesPane(); }
  // Turns the event loop for up to 30 seconds until the pane is idle. An idle pane gives true at
  // once, so this alone does not prove that a run took place; the summary compared afterwards
  // does.
  bool bCasesShown() { return QTest::qWaitFor([&] { return !pane().bRunning(); }, 30000); }
  QString strSummary() { return pane().summaryLabel()->text(); }
  // Chooses Options > Engine Limits and works the dialog with fnWork, which
  // answers it.
  void vChooseEngineLimits(const std::function<int(CDlgEngineLimits&)>& fnWork) {
    // Must be installed before the action is triggered. Any dialog other than the expected one is
    // answered with Rejected instead of waiting for a user.
    vSetDialogRunner([&](QDialog& dialog) {
      auto* const pDlg = qobject_cast<CDlgEngineLimits*>(&dialog);
      return pDlg != nullptr ? fnWork(*pDlg) : int(QDialog::Rejected);
    });
    app.mainFrame()->action(ID_OPTION_ENGINE_LIMITS)->trigger();
    // The runner holds references to this call's arguments, so it has to go before they do.
    vSetDialogRunner({});
  }

  // The order of these members matters: the path is built from the folder, and the application
  // takes the prompter's address. Destruction runs backwards, so the application goes first, while
  // its prompter and files still exist.
  QTemporaryDir dir;
  const std::string strGrammar = strFromPath(dir.filePath("arith.lexo"));
  CRecordingPrompter prompter;
  CLexorbisApp app{&prompter};
};

}  // namespace

class CDlgEngineLimitsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    // Settings of this program's own: the engine limits stored here must not
    // reach the other test programs that run at the same time.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
  }
  // Qt Test calls this before every test function and every data row, so the 5000 and 300 of one
  // row cannot show up in the next.
  void init() { settings().clear(); }

  void theBoxesStartAtTheStoredLimits_data() {
    // QVariant lets a row store a number, a text or, when invalid, nothing at all.
    QTest::addColumn<QVariant>("storedSteps");
    QTest::addColumn<QVariant>("storedDepth");
    QTest::addColumn<int>("nSteps");
    QTest::addColumn<int>("nDepth");
    // The engine's defaults.
    QTest::newRow("nothing stored") << QVariant() << QVariant() << 200000000 << 10000;
    QTest::newRow("stored") << QVariant(5000) << QVariant(300) << 5000 << 300;
    QTest::newRow("the least") << QVariant(1) << QVariant(1) << 1 << 1;
    QTest::newRow("the most") << QVariant(qlonglong(kMaxMaxSteps)) << QVariant(kMaxMaxDepth)
                              << int(kMaxMaxSteps) << kMaxMaxDepth;
    // Anything else reads as the default.
    QTest::newRow("no number") << QVariant("many") << QVariant("") << 200000000 << 10000;
    QTest::newRow("zero") << QVariant(0) << QVariant(0) << 200000000 << 10000;
    QTest::newRow("negative") << QVariant(-5) << QVariant(-1) << 200000000 << 10000;
    // One past the upper bound falls back to the default and is not clamped to the maximum. The
    // steps are widened before 1 is added, so the sum cannot overflow an int.
    QTest::newRow("too many") << QVariant(qlonglong(kMaxMaxSteps) + 1)
                              << QVariant(kMaxMaxDepth + 1) << 200000000 << 10000;
  }
  void theBoxesStartAtTheStoredLimits() {
    QFETCH(QVariant, storedSteps);
    QFETCH(QVariant, storedDepth);
    QFETCH(int, nSteps);
    QFETCH(int, nDepth);
    {
      QSettings store = settings();
      // An invalid variant leaves the key absent, which is a different case from an empty text
      // stored under it.
      if (storedSteps.isValid()) store.setValue("engine/maxSteps", storedSteps);
      if (storedDepth.isValid()) store.setValue("engine/maxDepth", storedDepth);
    }
    const CEvaluationOptions limits = limitsFromSettings();
    // The reader function is checked before the dialog, so a failure shows which of the two went
    // wrong.
    QCOMPARE(limits.nMaxSteps, std::int64_t(nSteps));
    QCOMPARE(limits.nMaxDepth, nDepth);
    CDlgEngineLimits dlg;
    QCOMPARE(dlg.maxStepsBox()->value(), nSteps);
    QCOMPARE(dlg.maxDepthBox()->value(), nDepth);
  }

  void okStoresTheLimitsAndCancelLeavesThem() {
    {
      CDlgEngineLimits dlg;
      QCOMPARE(dlg.windowTitle(), QString("Engine Limits"));
      QCOMPARE(dlg.maxStepsBox()->minimum(), 1);
      QCOMPARE(dlg.maxStepsBox()->maximum(), int(kMaxMaxSteps));
      QCOMPARE(dlg.maxDepthBox()->minimum(), 1);
      QCOMPARE(dlg.maxDepthBox()->maximum(), kMaxMaxDepth);
      dlg.maxStepsBox()->setValue(12345);
      dlg.maxDepthBox()->setValue(67);
      pButton(dlg, QDialogButtonBox::Ok)->click();
      QCOMPARE(dlg.result(), int(QDialog::Accepted));
    }
    // Under exactly these keys: the evaluation dialog reads them too.
    QCOMPARE(settings().value("engine/maxSteps").toLongLong(), 12345);
    QCOMPARE(settings().value("engine/maxDepth").toInt(), 67);

    // Built after the first dialog is gone, so 12345 and 67 can only have come from the store.
    CDlgEngineLimits dlg;
    QCOMPARE(dlg.maxStepsBox()->value(), 12345);
    QCOMPARE(dlg.maxDepthBox()->value(), 67);
    // Restore Defaults fills in the engine's defaults; Cancel stores nothing.
    pButton(dlg, QDialogButtonBox::RestoreDefaults)->click();
    QCOMPARE(dlg.maxStepsBox()->value(), 200000000);
    QCOMPARE(dlg.maxDepthBox()->value(), 10000);
    pButton(dlg, QDialogButtonBox::Cancel)->click();
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    // The boxes held 200000000 and 10000 when Cancel was pressed, yet the store keeps the values
    // of the earlier OK.
    QCOMPARE(settings().value("engine/maxSteps").toLongLong(), 12345);
    QCOMPARE(settings().value("engine/maxDepth").toInt(), 67);
  }

  void theOptionsMenuOpensItAndTheCasesRunWithItsLimits() {
    Workbench bench;
    QVERIFY(bench.bCasesShown());
    QCOMPARE(bench.strSummary(), QString("8 passed, 0 failed"));

    // The second entry of Options.
    QMenu* pOptions = nullptr;
    for (QAction* const pTop : bench.app.mainFrame()->menuBar()->actions()) {
      if (pTop->text() == "Options") pOptions = pTop->menu();
    }
    // Stays null if no top-level menu has that text; the test then ends here, before the pointer
    // is used.
    QVERIFY(pOptions != nullptr);
    QCOMPARE(pOptions->actions().size(), 2);
    QCOMPARE(pOptions->actions()[0], bench.app.mainFrame()->action(ID_OPTION_PARSE_TREE));
    QCOMPARE(pOptions->actions()[1]->text(), QString("Engine Limits\u2026"));
    QVERIFY(pOptions->actions()[1]->isEnabled());

    // Fifty steps are too few for most of the cases, which fail on the budget.
    bench.vChooseEngineLimits([](CDlgEngineLimits& dlg) {
      dlg.maxStepsBox()->setValue(50);
      // accept() makes the dialog store its values, while the returned number is the answer its
      // opener gets; both have to agree.
      dlg.accept();
      return int(QDialog::Accepted);
    });
    QVERIFY(bench.bCasesShown());
    QCOMPARE(bench.strSummary(), QString("3 passed, 5 failed"));
    // The tip of the second case names the limit, which shows that the stored 50 reached the
    // engine.
    const QString strTip = bench.pane().list()->item(1)->toolTip();
    QVERIFY2(strTip.contains("+error ANERR_BUDGET_EXCEEDED") &&
                 strTip.contains("more than 50 steps"),
             qPrintable(strTip));

    // Cancelled, the dialog runs nothing again.
    bench.vChooseEngineLimits([](CDlgEngineLimits& dlg) {
      dlg.maxStepsBox()->setValue(1);
      dlg.reject();
      return int(QDialog::Rejected);
    });
    // Checked without waiting, so a run started by mistake would still be seen. A stored limit of
    // 1 would also put the summary at risk.
    QVERIFY(!bench.pane().bRunning());
    QCOMPARE(bench.strSummary(), QString("3 passed, 5 failed"));

    // Deep enough for the sample that expects the nesting limit, which
    // then parses and fails.
    bench.vChooseEngineLimits([](CDlgEngineLimits& dlg) {
      // The store still holds 50 steps, so the defaults come first; otherwise budget failures
      // would hide the effect of the depth. The button resets both boxes, so the depth must be set
      // after it.
      pButton(dlg, QDialogButtonBox::RestoreDefaults)->click();
      dlg.maxDepthBox()->setValue(kMaxMaxDepth);
      dlg.accept();
      return int(QDialog::Accepted);
    });
    QVERIFY(bench.bCasesShown());
    QCOMPARE(bench.strSummary(), QString("7 passed, 1 failed"));
    // With 8 cases in the list, row 7 is the last one and the single failure.
    QCOMPARE(bench.pane().list()->item(7)->text(),
             QString("nesting deeper than the parser's limit"));
    QVERIFY(!bench.pane().list()->item(7)->data(CCasesPane::kPassedRole).toBool());
    QVERIFY(bench.prompter.vecMessages.empty());
  }

 private:
  // Lives as long as the test object, so the settings folder outlasts all the tests and is removed
  // afterwards.
  QTemporaryDir m_settingsDir;
};

QTEST_MAIN(CDlgEngineLimitsTest)
#include "CDlgEngineLimits_test.moc"
