// The evaluation dialog's "Profile": the table of the last run on a grammar
// whose counts are known, sorting by the column headers with the totals
// kept last, and a double click that selects the row's line in the editor.

#include "ui/CDlgProfile.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <functional>
#include <string>

#include "document/CGrammarFile.h"
#include "ui/CCommands.h"
#include "ui/CDlgEvaluate.h"
#include "ui/CGrammarEdit.h"
#include "ui/CLexorbisApp.h"
#include "ui/CLexorbisView.h"
#include "ui/CMainFrame.h"
#include "ui/CTextCodec.h"
#include "ui/CUiPrompter.h"

namespace {

class CSilentPrompter final : public CUiPrompter {
 public:
  void vShowErrorReport(const std::string&) override {}
  bool bAskSaveAnyway(const std::string&) override { return false; }
  void vShowFileError(const std::string&) override {}
  void vShowMessage(const std::string&) override {}
  ESaveAnswer eAskSaveChanges(const std::string&) override { return ESaveAnswer::No; }
  std::string strAskOpenPath() override { return {}; }
  std::string strAskSavePath(const std::string&) override { return {}; }
};

// The longer alternative (line 6) is tried first on "a" and runs out of
// input; the shorter one (line 7) matches. Each costs a step to try and one
// for the element it matched.
const char* const kTwoAlternatives =
    "[seperators]\n0:\\x20\n1:a\n2:b\n[grammar]\n10:{s}=0:{a$}{b$}\n11:{s}=0:{a$}\n";

// The table as shown, a line per row, the cells joined by '|'.
QString strTable(const QTableView& table) {
  const QAbstractItemModel& model = *table.model();
  QStringList rows;
  for (int r = 0; r < model.rowCount(); ++r) {
    QStringList cells;
    for (int c = 0; c < model.columnCount(); ++c) cells << model.index(r, c).data().toString();
    rows << cells.join(QLatin1Char('|'));
  }
  return rows.join(QLatin1Char('\n'));
}

// The alternative column, top to bottom.
QString strAlternatives(const QTableView& table) {
  QStringList texts;
  for (int r = 0; r < table.model()->rowCount(); ++r) {
    texts << table.model()->index(r, CDlgProfile::kAlternative).data().toString();
  }
  return texts.join(QLatin1Char(' '));
}

void vClickHeader(QTableView& table, int nColumn) {
  QHeaderView& header = *table.horizontalHeader();
  const QPoint pt(header.sectionViewportPosition(nColumn) + header.sectionSize(nColumn) / 2,
                  header.height() / 2);
  QTest::mouseClick(header.viewport(), Qt::LeftButton, {}, pt);
}

void vDoubleClick(QTableView& table, const QModelIndex& index) {
  const QPoint pt = table.visualRect(index).center();
  // A widget's double click arrives alone; the view wants the press before it.
  QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, pt);
  QTest::mouseDClick(table.viewport(), Qt::LeftButton, {}, pt);
}

CProfileRow row(const char* pszText, std::int64_t nSteps, const char* pszFurthest) {
  CProfileRow r;
  r.strText = pszText;
  r.nSteps = nSteps;
  r.strFurthest = pszFurthest;
  r.nLine = 1;
  return r;
}

QSettings settings() {
  return QSettings(QString::fromLatin1(kSettingsOrganisation),
                   QString::fromLatin1(kSettingsApplication));
}

}  // namespace

class CDlgProfileTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    // The evaluation dialog keeps its samples in the settings: our own folder.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
  }
  void init() {
    settings().clear();
    CDlgEvaluate::vForgetSession();
  }

  void theLastRunsProfileIsShownSortedAndLeadsToItsLines() {
    QTemporaryDir dir;
    const std::string strGrammar = strFromPath(dir.filePath("two.lexo"));
    std::string strReason;
    QVERIFY(bWriteFileReplacing(strGrammar, kTwoAlternatives, strReason));
    CSilentPrompter prompter;
    CLexorbisApp app{&prompter};
    QVERIFY(app.InitInstance({qstrFromPath(strGrammar)}));

    QString strBefore, strAfter, strSorted, strMessage, strTimesBefore, strTimesAfter;
    bool bTreeKept = false;
    QTimer::singleShot(0, [&] {
      auto* const pDlg = qobject_cast<CDlgEvaluate*>(QApplication::activeModalWidget());
      if (pDlg == nullptr) return;
      QSignalSpy finished(pDlg, &CDlgEvaluate::evaluationFinished);
      auto* const pMessage = pDlg->findChild<QLabel*>("labelMessage");
      auto* const pProfile = pDlg->findChild<QPushButton*>("buttonProfile");
      const auto times = [pDlg] {
        return pDlg->findChild<QLabel*>("labelTokenizeMsec")->text() + "/" +
               pDlg->findChild<QLabel*>("labelAnalyzeMsec")->text();
      };
      // Nothing was run yet: nothing to count.
      pProfile->click();
      strBefore = pMessage->property("fullText").toString();
      if (pDlg->profileDialog() != nullptr) strBefore += " (a window opened)";

      pDlg->findChild<QPlainTextEdit*>("textSample")->setPlainText("a");
      pDlg->findChild<QPushButton*>("buttonEvaluate")->click();
      if (!finished.wait(60000)) return;
      strTimesBefore = times();
      const cxaParseBranch* const pTreeBefore = pDlg->pTree();
      pProfile->click();
      if (!finished.wait(60000) || pDlg->profileDialog() == nullptr) return;
      strTimesAfter = times();
      bTreeKept = pDlg->pTree() != nullptr && pTreeBefore != nullptr;

      CDlgProfile& profile = *pDlg->profileDialog();
      if (!QTest::qWaitForWindowExposed(&profile)) return;
      QTableView& table = *profile.table();
      strAfter = strTable(table);
      // A header's first click sorts numbers heaviest first, then flips;
      // the line sorts from the top first.
      QStringList sorted;
      for (const int nColumn : {int(CDlgProfile::kMatched), int(CDlgProfile::kMatched),
                                int(CDlgProfile::kLine), int(CDlgProfile::kLine)}) {
        vClickHeader(table, nColumn);
        sorted << strAlternatives(table);
      }
      strSorted = sorted.join(QLatin1Char('\n'));

      // Line 7's row, wherever the sort put it.
      for (int r = 0; r < table.model()->rowCount(); ++r) {
        const QModelIndex at = table.model()->index(r, CDlgProfile::kLine);
        if (at.data().toString() != "7") continue;
        vDoubleClick(table, at);
      }
      strMessage = pMessage->property("fullText").toString();
      pDlg->reject();
    });
    app.mainFrame()->action(ID_EVALUATE)->trigger();

    QCOMPARE(strBefore, QStringLiteral("Evaluate first: the profile is of the last run."));
    QCOMPARE(strAfter, QStringLiteral("2|50.0%|1|0|0|1|0|end|6|10:{s}=0:{a$}{b$}\n"
                                      "2|50.0%|1|1|1|0|0||7|11:{s}=0:{a$}\n"
                                      "4|100.0%|2|1|1|1|0|||total"));
    QCOMPARE(strSorted, QStringLiteral("11:{s}=0:{a$} 10:{s}=0:{a$}{b$} total\n"
                                       "10:{s}=0:{a$}{b$} 11:{s}=0:{a$} total\n"
                                       "10:{s}=0:{a$}{b$} 11:{s}=0:{a$} total\n"
                                       "11:{s}=0:{a$} 10:{s}=0:{a$}{b$} total"));
    // The counted run is shown as the last one was, with its times.
    QVERIFY(bTreeKept);
    QCOMPARE(strTimesAfter, strTimesBefore);
    QCOMPARE(strMessage, QStringLiteral("Line 7: 11:{s}=0:{a$}"));
    const QTextCursor cursor = app.mainFrame()->editorView()->editor()->edit().textCursor();
    QCOMPARE(cursor.selectedText(), QStringLiteral("11:{s}=0:{a$}"));
    QCOMPARE(cursor.block().blockNumber(), 6);
  }

  // Numbers and places sort by value, not as text; the totals stay last.
  void theColumnsSortByValue() {
    CParseProfile profile;
    profile.rows = {row("x", 100, "10:1"), row("y", 9, ""), row("z", 10, "end"),
                    row("w", 10, "2:10")};
    profile.total.strRule = "total";
    CDlgProfile dlg;
    dlg.vSetProfile(profile, {});
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QTableView& table = *dlg.table();
    // Heaviest first; equal steps keep the order they came in.
    QCOMPARE(strAlternatives(table), QStringLiteral("x z w y total"));
    vClickHeader(table, CDlgProfile::kSteps);
    QCOMPARE(strAlternatives(table), QStringLiteral("y z w x total"));
    vClickHeader(table, CDlgProfile::kFurthest);
    QCOMPARE(strAlternatives(table), QStringLiteral("z x w y total"));
    vClickHeader(table, CDlgProfile::kFurthest);
    QCOMPARE(strAlternatives(table), QStringLiteral("y w x z total"));
    // A row asks for its line; the totals row for none.
    QSignalSpy requested(&dlg, &CDlgProfile::grammarLineRequested);
    vDoubleClick(table, table.model()->index(table.model()->rowCount() - 1, 0));
    QCOMPARE(requested.count(), 0);
    vDoubleClick(table, table.model()->index(1, CDlgProfile::kAlternative));
    QCOMPARE(requested.count(), 1);
    QCOMPARE(requested[0][0].value<CProfileRow>().strText, std::string("w"));
  }

 private:
  QTemporaryDir m_settingsDir;
};

QTEST_MAIN(CDlgProfileTest)
#include "CDlgProfile_test.moc"
