// The coverage in the workbench: the Cases pane says how much of the
// grammar its cases used, and "Show unused lines" tints the others in the
// editor, again after every F7.

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <string>
#include <vector>

#include "compiler/cxCompiler.h"
#include "document/CGrammarFile.h"
#include "document/CLexorbisDoc.h"
#include "ui/CCasesPane.h"
#include "ui/CDlgEditor.h"
#include "ui/CGrammarEdit.h"
#include "ui/CLexorbisApp.h"
#include "ui/CLexorbisView.h"
#include "ui/CMainFrame.h"
#include "ui/CTextCodec.h"
#include "ui/CUiPrompter.h"

namespace {

class CQuietPrompter final : public CUiPrompter {
 public:
  void vShowErrorReport(const std::string&) override {}
  bool bAskSaveAnyway(const std::string&) override { return false; }
  void vShowFileError(const std::string&) override {}
  void vShowMessage(const std::string&) override {}
  ESaveAnswer eAskSaveChanges(const std::string&) override { return ESaveAnswer::No; }
  std::string strAskOpenPath() override { return {}; }
  std::string strAskSavePath(const std::string&) override { return {}; }
};

std::string strBytesOf(const std::string& strPath) {
  std::string strBytes;
  std::string strReason;
  return bReadWholeFile(strPath, strBytes, strReason) ? strBytes : "<unreadable>";
}

// The arithmetic example and its cases, in a folder of their own.
struct Workbench {
  Workbench() {
    const std::string strSource = std::string(LEXORBIS_SOURCE_DIR) + "/examples/arithmetic.lexo";
    std::string strReason;
    if (!bWriteFileReplacing(strGrammar, strBytesOf(strSource), strReason) ||
        !bWriteFileReplacing(strGrammar + ".cases", strBytesOf(strSource + ".cases"), strReason)) {
      qFatal("cannot copy the example");
    }
    if (!app.InitInstance({qstrFromPath(strGrammar)})) qFatal("cannot open the example");
    app.document().compiler().vSetDumpSink(nullptr);
  }
  CMainFrame& frame() { return *app.mainFrame(); }
  CCasesPane& pane() { return *frame().casesPane(); }
  CGrammarEdit& edit() { return frame().editorView()->editor()->edit(); }
  // The 0-based lines the editor tints, checking the tint itself.
  std::vector<int> tinted() {
    std::vector<int> lines;
    for (const QTextEdit::ExtraSelection& s : edit().extraSelections()) {
      if (s.format.background().color() != QColor(0xE6, 0xE6, 0xE6) ||
          !s.format.property(QTextFormat::FullWidthSelection).toBool()) {
        return {-1};
      }
      lines.push_back(s.cursor.block().blockNumber());
    }
    return lines;
  }

  QTemporaryDir dir;
  const std::string strGrammar = strFromPath(dir.filePath("arith.lexo"));
  CQuietPrompter prompter;
  CLexorbisApp app{&prompter};
};

}  // namespace

class CCasesCoverageTest : public QObject {
  Q_OBJECT

 private slots:
  void ThePaneSaysWhatTheCasesCoverAndTintsTheRest();
};

void CCasesCoverageTest::ThePaneSaysWhatTheCasesCoverAndTintsTheRest() {
  Workbench bench;
  // The cases run on the pane's own thread; the label follows their results.
  QTRY_COMPARE_WITH_TIMEOUT(bench.pane().coverageLabel()->text(),
                            QStringLiteral("Covered 8 of 8 alternatives and 8 of 11 token definitions"),
                            20000);
  QCOMPARE(bench.tinted(), std::vector<int>{});  // until asked for

  // The tab, carriage return and line feed separators: no case has one.
  bench.pane().unusedLinesCheck()->setChecked(true);
  QTRY_COMPARE(bench.tinted(), (std::vector<int>{10, 11, 12}));

  // A new alternative no case uses, after F7.
  QTextCursor cursor(bench.edit().document()->findBlockByNumber(40));
  cursor.movePosition(QTextCursor::EndOfBlock);
  bench.edit().setTextCursor(cursor);
  bench.edit().setFocus();
  QTest::keyClick(&bench.edit(), Qt::Key_Return);
  QTest::keyClicks(&bench.edit(), "18:{factor}=50:{-$}{factor}");
  bench.app.document().OnReparse();  // what F7 runs
  QTRY_COMPARE_WITH_TIMEOUT(bench.pane().coverageLabel()->text(),
                            QStringLiteral("Covered 8 of 9 alternatives and 8 of 11 token definitions"),
                            20000);
  QTRY_COMPARE(bench.tinted(), (std::vector<int>{10, 11, 12, 41}));

  bench.pane().unusedLinesCheck()->setChecked(false);
  QCOMPARE(bench.tinted(), std::vector<int>{});
}

QTEST_MAIN(CCasesCoverageTest)
#include "CCasesCoverage_test.moc"
