// The whole workbench: start-up, opening and saving through the frame's
// commands, the keys, menus and toolbar, the option, the recent files and
// the messages a person sees.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QTextBlock>
#include <QTextCursor>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "document/CLexorbisDoc.h"
#include "foundation/ctkErrors.h"
#include "ui/CCommands.h"
#include "ui/CDlgAbout.h"
#include "ui/CDlgEditor.h"
#include "ui/CDlgEvaluate.h"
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
#include "views/CGrammarOutline.h"

namespace {

// Records what a person would be shown and answers as told.
class CRecordingPrompter final : public CUiPrompter {
 public:
  // Error reports, file errors and notices all go into the one list vecMessages, in the order they
  // arrive. An empty list therefore means that none of the three was shown, and a size check
  // counts all kinds together.
  void vShowErrorReport(const std::string& strReport) override { vecMessages.push_back(strReport); }
  // The question is recorded and answered at once from bSaveAnyway, so a test must set the answer
  // before it runs the command that asks.
  bool bAskSaveAnyway(const std::string& strQuestion) override {
    vecQuestions.push_back(strQuestion);
    return bSaveAnyway;
  }
  void vShowFileError(const std::string& strMessage) override { vecMessages.push_back(strMessage); }
  void vShowMessage(const std::string& strText) override { vecMessages.push_back(strText); }
  ESaveAnswer eAskSaveChanges(const std::string& strQuestion) override {
    vecQuestions.push_back(strQuestion);
    return eSaveChanges;
  }
  // Asking for a path to open leaves no entry in vecQuestions, unlike asking for a path to save.
  // Tests that compare the whole list rely on this.
  std::string strAskOpenPath() override { return strOpenPath; }
  // The prefix tells a file name request from the yes-or-no questions in the same list: for an
  // untitled document the entry reads "save as Untitled".
  std::string strAskSavePath(const std::string& strProposed) override {
    vecQuestions.push_back("save as " + strProposed);
    return strSavePath;
  }

  // Unset answers decline: no to saving with errors, Cancel to saving changes. A test that expects
  // something to be written or dropped has to say so first.
  bool bSaveAnyway = false;
  ESaveAnswer eSaveChanges = ESaveAnswer::Cancel;
  std::string strOpenPath;
  std::string strSavePath;
  std::vector<std::string> vecMessages;
  std::vector<std::string> vecQuestions;
};

// The build must define the macro as a string literal, because QStringLiteral accepts nothing
// else. The tests reach the example grammars through it.
const QString kSourceDir = QStringLiteral(LEXORBIS_SOURCE_DIR);

// Parses without an error. Tests count on its layout: index 1 is "20:while" and index 2 is
// "[seperators]", in exactly this spelling, which one test searches for. The \r\n line ends matter
// where files are compared byte for byte.
const char* const kGood =
    "[tokens]\r\n20:while\r\n[seperators]\r\n0: \r\n10:+\r\n[rules]\r\n30:numbers\r\n"
    "[grammar]\r\n1:{sum}=10:{number!}{+$}{sum}\r\n2:{sum}=20:{number!}\r\n";
const char* const kTwoErrors =
    "[tokens]\r\n1:while\r\nabc\r\n[seperators]\r\n2:+\r\n[rules]\r\n3:numbers\r\n[grammar]\r\n"
    "10:{e}=1:{number!}{+$}{e}\r\n11:{e}=1:{number!}\r\nxyz\r\n";

// One complete application with its recorded prompter, built anew by each test. Call bStart first:
// frame(), and everything that goes through it, dereferences the main frame without a check.
struct Workbench {
  Workbench() = default;
  // The arguments stand for the command line. False means the application should end at once, as
  // it does when the file named there cannot be read.
  bool bStart(const QStringList& args = {}) { return app.InitInstance(args); }
  CMainFrame& frame() { return *app.mainFrame(); }
  CGrammarEdit& edit() { return frame().editorView()->editor()->edit(); }
  // Each line from the editor brings its own "\n", so the loop adds no separator. Expected texts
  // use "\n" even when the file on disk has "\r\n".
  std::string strEditorText() {
    std::string str;
    for (std::int32_t i = 0; i < edit().nLineCount(); ++i) str += edit().strLine(i);
    return str;
  }
  // Qt delivers window shortcuts only in the active window, so tests that send accelerator keys
  // need this first. The result is false if the window does not become active in time.
  bool bShowActive() {
    frame().show();
    QApplication::setActiveWindow(&frame());
    return QTest::qWaitForWindowActive(&frame());
  }
  // Line and column count from 0. The position is the start of the line plus the column, and equal
  // ends make an empty selection: (1, 2) on a line "1:a" puts the caret just before the "a".
  void vPutCaret(int nLine, int nColumn) {
    const std::int32_t nPos = edit().nLineIndex(nLine) + nColumn;
    edit().vSetSelection({nPos, nPos});
  }

  // The prompter must be declared before the application, which is given its address: members are
  // built in this order and destroyed in reverse, so the prompter outlives its user.
  CRecordingPrompter prompter;
  CLexorbisApp app{&prompter};
};

// The file is opened without the Text flag, so "\r\n" and bytes above 127 arrive on disk
// unchanged. The QFile closes on return, which puts the content on disk before the application
// opens it. An empty path reports that the file could not be created.
QString strWrite(const QTemporaryDir& dir, const char* pszName, const QByteArray& bytes) {
  const QString strPath = dir.filePath(QString::fromLatin1(pszName));
  QFile file(strPath);
  if (!file.open(QIODevice::WriteOnly)) return {};
  file.write(bytes);
  return strPath;
}

// A file that cannot be opened gives the same empty array as an empty file, so comparisons are
// made against content that is not empty.
QByteArray bytesOf(const QString& strPath) {
  QFile file(strPath);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The tree as the outline prints it: two blanks per level, text, tab, data.
std::string strTreeDump(const QTreeWidget& tree) {
  std::string strOut;
  // An explicit stack of items with their depth replaces recursion and visits each parent before
  // its children.
  std::vector<std::pair<const QTreeWidgetItem*, int>> stack;
  // Pushed last to first, so that the first top-level item is popped, and printed, first.
  for (int i = tree.topLevelItemCount() - 1; i >= 0; --i) stack.push_back({tree.topLevelItem(i), 0});
  while (!stack.empty()) {
    // This has to be a copy, not a reference, since pop_back destroys the stack's element before
    // the item is used.
    const auto [pItem, nDepth] = stack.back();
    stack.pop_back();
    strOut += std::string(2 * static_cast<std::size_t>(nDepth), ' ') + pItem->text(0).toStdString() +
              '\t' + std::to_string(pItem->data(0, CLeftView::kItemDataRole).toInt()) + '\n';
    // Children go on top of the siblings still waiting, so a whole subtree is printed before the
    // next sibling. An item at depth 2 gets four blanks.
    for (int i = pItem->childCount() - 1; i >= 0; --i) stack.push_back({pItem->child(i), nDepth + 1});
  }
  return strOut;
}

// Uses the application's own organisation and name, so a test sees the store the workbench reads
// and writes. QSettings can be neither copied nor moved; returning it works only because the
// object is built directly in the caller, so keep this a single return expression.
QSettings settings() {
  return QSettings(QString::fromLatin1(kSettingsOrganisation), QString::fromLatin1(kSettingsApplication));
}

}  // namespace

// Qt Test runs the private slots in the order declared, with initTestCase once at the start and
// init before each test. A new test has to be declared among these slots to run at all.
class CMainFrameTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();

  void StartsWithANewDocument();
  void OpensTheFileGivenAtStartWithoutAMessage();
  void ReportsTheErrorsOfAFileInOneMessage();
  void EndsWhenTheFileGivenAtStartCannotBeRead();
  void ReparseGoesToTheActiveView();
  void RenumberKeysReachTheEditor();
  void AcceleratorsComeBeforeTheEditorsOwnKeys();
  void SaveAsksAboutErrorLinesAndNoWritesNothing();
  void AFileOpenedAndSavedKeepsItsBytes();
  void NewAndOpenAskWhetherToSaveChanges();
  void ExitAsksWhetherToSaveChanges();
  void EveryMenuShortcutIsAnAccelerator();
  void ToolbarHasItsOrderAndPrintIsAlwaysDisabled();
  void EditCommandsFollowTheActiveView();
  void TheOptionCarriesACheckMark();
  void OpenedFilesGoIntoTheRecentFileList();
  void F6SwitchesPanes();
  void StatusBarShowsReadyAndTheIndicators();
  void ACommandWithoutAPromptEmptiesTheMessagePane();
  void AboutBoxShowsTheVersion();
  void EngineNotificationsReachThePerson();
  void EvaluateOpensTheEvaluationDialog();
  void GoToGrammarLineSelectsTheAlternativeInTheEditor();
};

// From here on QStandardPaths gives out test locations instead of the user's own. It is set before
// any workbench exists, so none of them picks up the normal ones.
void CMainFrameTest::initTestCase() { QStandardPaths::setTestModeEnabled(true); }

// Settings outlive a workbench. Without this clearing, recent files left by one test would show up
// in the next, and the test of the recent file list could not expect it to start empty. The store
// writes the change when it goes out of scope, before the test begins.
void CMainFrameTest::init() {
  QSettings store = settings();
  store.clear();
}

void CMainFrameTest::StartsWithANewDocument() {
  Workbench bench;
  QVERIFY(bench.bStart());
  QCOMPARE(bench.strEditorText(), std::string("[tokens]\n[seperators]\n[rules]\n[grammar]\n"));
  // Section headings carry the data value 0 in the tree.
  QCOMPARE(strTreeDump(*bench.frame().leftView()),
           std::string("[tokens]\t0\n[seperators]\t0\n[rules]\t0\n[grammar]\t0\n"));
  QCOMPARE(bench.frame().windowTitle(), QStringLiteral("Untitled - lexo"));
  QVERIFY(bench.prompter.vecMessages.empty());
  // A new document counts as unmodified, so there is nothing to save yet.
  QVERIFY(!bench.frame().action(ID_FILE_SAVE)->isEnabled());
  // The tree is 300 pixels wide, left of the editor, over the Cases pane.
  QCOMPARE(bench.frame().splitter()->widget(0), bench.frame().leftSplitter());
  QCOMPARE(bench.frame().leftSplitter()->widget(0), bench.frame().leftView());
  QCOMPARE(bench.frame().splitter()->sizes().value(0), CMainFrame::kTreeWidth);
}

void CMainFrameTest::OpensTheFileGivenAtStartWithoutAMessage() {
  Workbench bench;
  QVERIFY(bench.bStart({kSourceDir + "/examples/arithmetic.lexo"}));
  QVERIFY(bench.prompter.vecMessages.empty());
  QCOMPARE(bench.frame().windowTitle(), QStringLiteral("arithmetic.lexo - lexo"));
  const CLexorbisDoc& doc = bench.app.document();
  // The expected tree is the engine's own outline print, which ties the format of strTreeDump to
  // that of strPrint. The example grammar can change without an edit here.
  QCOMPARE(strTreeDump(*bench.frame().leftView()), CGrammarOutline(doc.compiler()).strPrint());
  // Two empty dumps would also be equal; finding "expr" exactly once shows that the grammar really
  // reached the tree.
  QVERIFY(bench.frame().leftView()->findItems("expr", Qt::MatchExactly | Qt::MatchRecursive).size() == 1);
  std::string strLines;
  // The document keeps its lines without line ends while the editor's have them, so "\n" is added
  // before the two are compared.
  for (const CDocLine& line : doc.lines()) strLines += line.strLine + "\n";
  QCOMPARE(bench.strEditorText(), strLines);
  // Filling the editor from a file must not count as a change by the user.
  QVERIFY(!doc.IsModified());
}

void CMainFrameTest::ReportsTheErrorsOfAFileInOneMessage() {
  QTemporaryDir dir;
  const QString strPath = strWrite(dir, "broken.lexo", kTwoErrors);
  Workbench bench;
  QVERIFY(bench.bStart({strPath}));
  QCOMPARE(bench.prompter.vecMessages.size(), std::size_t(1));
  QCOMPARE(bench.prompter.vecMessages[0],
           std::string("Error 'ERR_INVALID_RULE' in line 3:\r\n'abc'\r\n\r\n"
                       "Error 'ANERR_RULEDEF_WRONG' in line 11:\r\n'xyz'\r\n\r\n"));
  // The wrong lines stay in the text; the tree shows what the rest built.
  QCOMPARE(bench.edit().strLine(2), std::string("abc\n"));
  QVERIFY(!bench.frame().leftView()->findItems("e", Qt::MatchExactly | Qt::MatchRecursive).isEmpty());
}

void CMainFrameTest::EndsWhenTheFileGivenAtStartCannotBeRead() {
  QTemporaryDir dir;
  Workbench bench;
  // Start-up failed, so the frame must not be touched after this; only the prompter is examined.
  QVERIFY(!bench.bStart({dir.filePath("missing.lexo")}));
  QCOMPARE(bench.prompter.vecMessages.size(), std::size_t(1));
  QVERIFY(bench.prompter.vecMessages[0].find("missing.lexo") != std::string::npos);
}

void CMainFrameTest::ReparseGoesToTheActiveView() {
  QTemporaryDir dir;
  Workbench bench;
  QVERIFY(bench.bStart({strWrite(dir, "good.lexo", kGood)}));
  QVERIFY(bench.bShowActive());
  const std::int32_t nWhile = bench.edit().nLineIndex(1);
  bench.edit().vSetSelection({nWhile, bench.edit().nLineIndex(2) - 1});
  QTest::keyClicks(&bench.edit(), "abc");

  // From the editor, F7 shows the report.
  QTest::keyClick(&bench.edit(), Qt::Key_F7);
  QCOMPARE(bench.prompter.vecMessages.size(), std::size_t(1));
  QCOMPARE(bench.prompter.vecMessages[0], std::string("Error 'ERR_INVALID_RULE' in line 2:\r\n'abc'\r\n\r\n"));
  QVERIFY(bench.app.document().line(1).bError);

  // From the tree, the document reparses through the views and says nothing.
  bench.frame().vSetActiveView(CMainFrame::EActiveView::Tree);
  QTest::keyClick(bench.frame().leftView(), Qt::Key_F7);
  // The count is still the one from the editor's reparse, although the line is still wrong.
  QCOMPARE(bench.prompter.vecMessages.size(), std::size_t(1));
  QVERIFY(bench.app.document().line(1).bError);
}

void CMainFrameTest::RenumberKeysReachTheEditor() {
  QTemporaryDir dir;
  Workbench bench;
  QVERIFY(bench.bStart({strWrite(dir, "ids.lexo", "[tokens]\r\n5:a\r\n3:b\r\n-7:c\r\n0:d\r\n9:e\r\n")}));
  QVERIFY(bench.bShowActive());
  bench.edit().setFocus();
  QTest::keyClick(&bench.edit(), Qt::Key_R, Qt::ControlModifier);
  // Ctrl+R changes only numbers that do not rise: 3 after 5 becomes 6, while 7 and 9 already rise
  // and stay. The minus sign is ignored when comparing, and 0 is passed over.
  QCOMPARE(bench.strEditorText(), std::string("[tokens]\n5:a\n6:b\n-7:c\n0:d\n9:e\n"));
  QVERIFY(bench.app.document().IsModified());
  QTest::keyClick(&bench.edit(), Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
  // Ctrl+Alt+R counts from 1 without gaps: 5, 6, -7, 0, 9 become 1, 2, -3, 0, 4. The sign is kept,
  // and 0 stays and uses up no number.
  QCOMPARE(bench.strEditorText(), std::string("[tokens]\n1:a\n2:b\n-3:c\n0:d\n4:e\n"));
  // The engine and the lines wait for the next reparse.
  QCOMPARE(bench.app.document().line(2).strLine, std::string("3:b"));
}

void CMainFrameTest::AcceleratorsComeBeforeTheEditorsOwnKeys() {
  Workbench bench;
  QVERIFY(bench.bStart());
  QVERIFY(bench.bShowActive());
  bench.edit().setFocus();
  struct Key {
    Qt::Key nKey;
    Qt::KeyboardModifiers modifiers;
    int nCommand;
  };
  for (const Key& key : {Key{Qt::Key_Z, Qt::ControlModifier, ID_EDIT_UNDO},
                         Key{Qt::Key_Backspace, Qt::AltModifier, ID_EDIT_UNDO},
                         Key{Qt::Key_Delete, Qt::ShiftModifier, ID_EDIT_CUT},
                         Key{Qt::Key_Insert, Qt::ControlModifier, ID_EDIT_COPY},
                         Key{Qt::Key_Insert, Qt::ShiftModifier, ID_EDIT_PASTE},
                         Key{Qt::Key_V, Qt::ControlModifier, ID_EDIT_PASTE}}) {
    // A new spy for each key starts its count at 0. If the editor handled the key itself, the
    // frame's action would not fire and the count would stay there.
    QSignalSpy triggered(bench.frame().action(key.nCommand), &QAction::triggered);
    QTest::keyClick(&bench.edit(), key.nKey, key.modifiers);
    QCOMPARE(triggered.count(), 1);
  }
  // A paste through the frame marks the document modified but is no
  // keystroke: nothing waits for colouring.
  bench.app.document().SetModifiedFlag(false);
  QApplication::clipboard()->setText(QStringLiteral("1:x\n"));
  // Index 4 is the line after the four section headings of a new document.
  bench.vPutCaret(4, 0);
  QTest::keyClick(&bench.edit(), Qt::Key_Insert, Qt::ShiftModifier);
  QCOMPARE(bench.edit().strLine(4), std::string("1:x\n"));
  QVERIFY(bench.app.document().IsModified());
  // -1 stands for no line waiting to be coloured.
  QCOMPARE(bench.frame().editorView()->editor()->nPendingFirst(), -1);
  // The enabled states are brought up to date by this call, so it has to come between the change
  // and the check of the action.
  bench.frame().vUpdateCommandUI();
  QVERIFY(bench.frame().action(ID_FILE_SAVE)->isEnabled());
}

void CMainFrameTest::SaveAsksAboutErrorLinesAndNoWritesNothing() {
  QTemporaryDir dir;
  const QString strPath = strWrite(dir, "good.lexo", kGood);
  Workbench bench;
  QVERIFY(bench.bStart({strPath}));
  QVERIFY(bench.bShowActive());
  bench.vPutCaret(2, 0);
  QTest::keyClicks(&bench.edit(), "oops");
  QTest::keyClick(&bench.edit(), Qt::Key_Return);
  QTest::keyClick(&bench.edit(), Qt::Key_S, Qt::ControlModifier);

  QCOMPARE(bench.prompter.vecQuestions.size(), std::size_t(1));
  QCOMPARE(bench.prompter.vecQuestions[0],
           std::string("The document has the following errors, should it be saved anyway?\r\n\r\n"
                       "Error 'ERR_INVALID_RULE' in line 3:\r\n'oops'\r\n\r\n"));
  QCOMPARE(bytesOf(strPath), QByteArray(kGood));
  QVERIFY(bench.app.document().IsModified());
  // The errors appear inside the question, so no separate report may follow.
  QVERIFY(bench.prompter.vecMessages.empty());

  bench.prompter.bSaveAnyway = true;
  QTest::keyClick(&bench.edit(), Qt::Key_S, Qt::ControlModifier);
  QByteArray expected(kGood);
  // The expected file is the old one with the new line before the heading, ending in "\r\n"
  // although the editor holds "\n".
  expected.insert(expected.indexOf("[seperators]"), "oops\r\n");
  QCOMPARE(bytesOf(strPath), expected);
  QVERIFY(!bench.app.document().IsModified());
}

void CMainFrameTest::AFileOpenedAndSavedKeepsItsBytes() {
  QTemporaryDir dir;
  // The bytes \xe9, \xff and \xfe do not form valid UTF-8 here, and the lone \r inside "2:a\rb" is
  // not a line end of the usual kind. Each would be lost or altered if loading or saving
  // normalised the text.
  const QByteArray bytes("[tokens]\r\n1:caf\xe9\r\n2:a\rb\r\n' \xff\xfe\r\n[grammar]\r\n");
  const QString strPath = strWrite(dir, "latin1.lexo", bytes);
  Workbench bench;
  QVERIFY(bench.bStart({strPath}));
  QVERIFY(bench.bShowActive());
  // A change and its undoing leave the document modified: saving reparses
  // the editor's text.
  bench.vPutCaret(1, 2);
  QTest::keyClick(&bench.edit(), Qt::Key_X);
  QTest::keyClick(&bench.edit(), Qt::Key_Backspace);
  QVERIFY(bench.app.document().IsModified());
  // The result has to be checked too: the file also has the right bytes if nothing was written.
  // The prompter would refuse to save with errors, so these lines have to parse without any.
  QVERIFY(bench.app.OnFileSave());
  QCOMPARE(bytesOf(strPath), bytes);
}

void CMainFrameTest::NewAndOpenAskWhetherToSaveChanges() {
  QTemporaryDir dir;
  Workbench bench;
  QVERIFY(bench.bStart());
  QVERIFY(bench.bShowActive());
  bench.vPutCaret(1, 0);
  QTest::keyClicks(&bench.edit(), "1:a");
  QTest::keyClick(&bench.edit(), Qt::Key_Return);

  bench.prompter.eSaveChanges = CUiPrompter::ESaveAnswer::Cancel;
  QTest::keyClick(&bench.edit(), Qt::Key_N, Qt::ControlModifier);
  // Cancel stops the command before the text is replaced, so the typed line is still there.
  QCOMPARE(bench.prompter.vecQuestions, std::vector<std::string>{"Save changes to Untitled?"});
  QCOMPARE(bench.edit().strLine(1), std::string("1:a\n"));

  bench.prompter.strOpenPath = strWrite(dir, "good.lexo", kGood).toStdString();
  // A path to open is ready, but the question about the changes comes first and its Cancel ends
  // the command.
  QVERIFY(!bench.app.OnFileOpen());
  QCOMPARE(bench.edit().strLine(1), std::string("1:a\n"));

  // Yes saves first, asking for a name, and the saved file holds the text.
  bench.prompter.eSaveChanges = CUiPrompter::ESaveAnswer::Yes;
  bench.prompter.strSavePath = dir.filePath("first.lexo").toStdString();
  QVERIFY(bench.app.OnFileOpen());
  // A document without a file needs a name, so Yes leads to a second request, which is the last
  // entry in the list.
  QCOMPARE(bench.prompter.vecQuestions.back(), std::string("save as Untitled"));
  QCOMPARE(bytesOf(dir.filePath("first.lexo")),
           QByteArray("[tokens]\r\n1:a\r\n[seperators]\r\n[rules]\r\n[grammar]\r\n"));
  QCOMPARE(bench.frame().windowTitle(), QStringLiteral("good.lexo - lexo"));

  // No drops the changes.
  bench.vPutCaret(0, 0);
  QTest::keyClicks(&bench.edit(), "' ");
  bench.prompter.eSaveChanges = CUiPrompter::ESaveAnswer::No;
  QVERIFY(bench.app.OnFileNew());
  QCOMPARE(bench.strEditorText(), std::string("[tokens]\n[seperators]\n[rules]\n[grammar]\n"));
  // The dropped change must not have reached the file on disk either.
  QCOMPARE(bytesOf(dir.filePath("good.lexo")), QByteArray(kGood));
  QCOMPARE(bench.frame().windowTitle(), QStringLiteral("Untitled - lexo"));
}

void CMainFrameTest::ExitAsksWhetherToSaveChanges() {
  Workbench bench;
  QVERIFY(bench.bStart());
  QVERIFY(bench.bShowActive());
  bench.vPutCaret(0, 0);
  QTest::keyClicks(&bench.edit(), "' ");
  bench.prompter.eSaveChanges = CUiPrompter::ESaveAnswer::Cancel;
  bench.frame().action(ID_APP_EXIT)->trigger();
  QCOMPARE(bench.prompter.vecQuestions, std::vector<std::string>{"Save changes to Untitled?"});
  QVERIFY(bench.frame().isVisible());
  bench.prompter.eSaveChanges = CUiPrompter::ESaveAnswer::No;
  // The same command closes the window now that the answer is No; after Cancel it had to stay
  // open.
  bench.frame().action(ID_APP_EXIT)->trigger();
  QVERIFY(!bench.frame().isVisible());
}

void CMainFrameTest::EveryMenuShortcutIsAnAccelerator() {
  Workbench bench;
  QVERIFY(bench.bStart());
  // What the menus show after a tab is a key that works.
  std::vector<const QMenu*> stack;
  // The stack starts with the menus of the menu bar, and submenus are added as they are met, so
  // keys shown at any depth are checked.
  for (QAction* const pTop : bench.frame().menuBar()->actions()) stack.push_back(pTop->menu());
  QStringList menuTitles;
  for (QAction* const pTop : bench.frame().menuBar()->actions()) menuTitles << pTop->text();
  QCOMPARE(menuTitles, QStringList({"&File", "&Edit", "&View", "&Parse", "Options", "&Help"}));
  int nShown = 0;
  while (!stack.empty()) {
    const QMenu* const pMenu = stack.back();
    stack.pop_back();
    for (QAction* const pAction : pMenu->actions()) {
      if (pAction->menu()) stack.push_back(pAction->menu());
      const qsizetype nTab = pAction->text().indexOf('\t');
      if (nTab < 0) continue;
      ++nShown;
      // The part after the tab is read as portable text, so "Strict\tCtrl+Alt+R" gives Ctrl+Alt+R
      // whatever form the platform displays.
      const QKeySequence shown(pAction->text().mid(nTab + 1), QKeySequence::PortableText);
      QVERIFY2(pAction->shortcuts().contains(shown), qPrintable(pAction->text()));
    }
  }
  QCOMPARE(nShown, 11);  // New, Open, Save, Undo, Cut, Copy, Paste, Strict, Weak, Reparse, Evaluate
  // And every accelerator belongs to the command of its table.
  for (const CAccelerator& accel : accelerators()) {
    const QKeySequence key(QString::fromLatin1(accel.pszKey), QKeySequence::PortableText);
    // This is the opposite direction: keys that no menu shows, such as a second key for the same
    // command, are covered only by this loop.
    QVERIFY2(bench.frame().action(accel.nCommand)->shortcuts().contains(key), accel.pszKey);
  }
  QCOMPARE(bench.frame().action(ID_FILE_OPEN)->statusTip(), QStringLiteral("Open an existing document"));
  QCOMPARE(bench.frame().action(ID_FILE_OPEN)->toolTip(), QStringLiteral("Open"));
  QCOMPARE(bench.frame().action(ID_RENUMBER_STRICT)->text(), QStringLiteral("Strict\tCtrl+Alt+R"));
}

void CMainFrameTest::ToolbarHasItsOrderAndPrintIsAlwaysDisabled() {
  Workbench bench;
  QVERIFY(bench.bStart());
  std::vector<int> commands;
  for (QAction* const pAction : bench.frame().toolBar()->actions()) {
    // Separators have no command of their own, so they are given ID_SEPARATOR to match the table
    // that the toolbar is compared with.
    commands.push_back(pAction->isSeparator() ? ID_SEPARATOR : pAction->data().toInt());
  }
  QCOMPARE(commands, toolbarButtons());
  QCOMPARE(bench.frame().toolBar()->iconSize(), QSize(16, 15));
  QAction* const pPrint = bench.frame().action(ID_FILE_PRINT);
  auto* const pButton = qobject_cast<QToolButton*>(bench.frame().toolBar()->widgetForAction(pPrint));
  QVERIFY(pButton != nullptr);
  QCOMPARE(pButton->toolTip(), QStringLiteral("Print"));
  bench.app.document().SetModifiedFlag(true);
  bench.frame().vUpdateCommandUI();
  QVERIFY(!pButton->isEnabled());
  // Save has become available, which proves that the update ran and still left Print disabled.
  QVERIFY(bench.frame().action(ID_FILE_SAVE)->isEnabled());
  // Triggering a disabled action has no effect in Qt, so no message may appear.
  pPrint->trigger();
  QVERIFY(bench.prompter.vecMessages.empty());
}

void CMainFrameTest::EditCommandsFollowTheActiveView() {
  Workbench bench;
  QVERIFY(bench.bStart());
  QVERIFY(bench.bShowActive());
  bench.frame().vSetActiveView(CMainFrame::EActiveView::Editor);
  bench.frame().vUpdateCommandUI();
  QVERIFY(bench.frame().action(ID_EDIT_PASTE)->isEnabled());
  // Giving the tree the focus is enough to make it the active view; nothing sets it here by hand.
  bench.frame().leftView()->setFocus();
  QCOMPARE(bench.frame().eActiveView(), CMainFrame::EActiveView::Tree);
  bench.frame().vUpdateCommandUI();
  for (const int nCommand : {ID_EDIT_UNDO, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE}) {
    QVERIFY(!bench.frame().action(nCommand)->isEnabled());
  }
  QVERIFY(bench.frame().action(ID_REPARSE)->isEnabled());
}

void CMainFrameTest::TheOptionCarriesACheckMark() {
  Workbench bench;
  QVERIFY(bench.bStart());
  QAction* const pOption = bench.frame().action(ID_OPTION_PARSE_TREE);
  QCOMPARE(pOption->text(), QStringLiteral("Parse tree view activated during evaluation"));
  QVERIFY(pOption->isCheckable());
  // The option is on by default, as init has emptied the settings.
  QVERIFY(pOption->isChecked());
  pOption->trigger();
  QVERIFY(!bench.app.bParseTreeViewOn());
  QVERIFY(!pOption->isChecked());
  pOption->trigger();
  QVERIFY(bench.app.bParseTreeViewOn());
  QVERIFY(pOption->isChecked());
}

void CMainFrameTest::OpenedFilesGoIntoTheRecentFileList() {
  QTemporaryDir dir;
  Workbench bench;
  QVERIFY(bench.bStart());
  // The first entry's action doubles as a placeholder: while the list is empty it is visible but
  // disabled, and it disappears once there are files.
  QAction* const pPlaceholder = bench.frame().action(ID_FILE_MRU_FILE1);
  QVERIFY(pPlaceholder->isVisible());
  QVERIFY(!pPlaceholder->isEnabled());

  std::vector<QString> paths;
  // Five files for a list of four: "a.lexo" drops out, and entries 0 to 3 are e&f, d, c and b. The
  // ampersand in the last name tests the escaping in the menu.
  for (const char* pszName : {"a.lexo", "b.lexo", "c.lexo", "d.lexo", "e&f.lexo"}) {
    paths.push_back(strWrite(dir, pszName, kGood));
    QVERIFY(bench.app.bOpenDocumentFile(strFromPath(paths.back())));
  }
  QVERIFY(!pPlaceholder->isVisible());
  const std::vector<QAction*>& entries = bench.frame().recentFileActions();
  QCOMPARE(entries.size(), std::size_t(kRecentFileCount));
  QVERIFY(entries[0]->text().startsWith(QStringLiteral("&1 ")));
  // A single "&" in a menu text marks the shortcut letter, so one that belongs to the file name
  // has to be doubled.
  QVERIFY(entries[0]->text().endsWith(QStringLiteral("e&&f.lexo")));
  QVERIFY(entries[3]->text().endsWith(QStringLiteral("b.lexo")));
  QCOMPARE(entries[1]->statusTip(), QStringLiteral("Open this document"));

  // Kept under the organisation and the application, most recent first.
  QSettings store = settings();
  QCOMPARE(store.value("Recent File List/File1").toString(), paths[4]);
  QCOMPARE(store.value("Recent File List/File4").toString(), paths[1]);
  QVERIFY(!store.contains("Recent File List/File5"));

  // An entry that no longer opens leaves the list; another run sees the rest.
  QFile::remove(paths[2]);
  // paths runs from oldest to newest and entries the other way, yet index 2 is "c.lexo" in both.
  entries[2]->trigger();
  QCOMPARE(bench.app.recentFiles().entries().size(), std::size_t(3));
  // The first workbench is still alive, so the shortened list must already be in the settings and
  // not wait for it to end.
  Workbench next;
  QVERIFY(next.bStart());
  QCOMPARE(next.frame().recentFileActions().size(), std::size_t(3));
}

void CMainFrameTest::F6SwitchesPanes() {
  Workbench bench;
  QVERIFY(bench.bStart());
  QVERIFY(bench.bShowActive());
  bench.frame().vSetActiveView(CMainFrame::EActiveView::Editor);
  QTest::keyClick(&bench.edit(), Qt::Key_F6);
  QCOMPARE(bench.frame().eActiveView(), CMainFrame::EActiveView::Tree);
  QVERIFY(bench.frame().leftView()->hasFocus());
  QTest::keyClick(bench.frame().leftView(), Qt::Key_F6, Qt::ShiftModifier);
  QCOMPARE(bench.frame().eActiveView(), CMainFrame::EActiveView::Editor);
  QVERIFY(bench.edit().hasFocus());
}

void CMainFrameTest::StatusBarShowsReadyAndTheIndicators() {
  Workbench bench;
  QVERIFY(bench.bStart());
  auto* const pMessage = bench.frame().statusBar()->findChild<QLabel*>(QStringLiteral("message"));
  QVERIFY(pMessage != nullptr);
  QCOMPARE(pMessage->text(), QStringLiteral("Ready"));
  for (const char* pszIndicator : {"CAP", "NUM", "SCRL"}) {
    QVERIFY(bench.frame().statusBar()->findChild<QLabel*>(QString::fromLatin1(pszIndicator)) != nullptr);
  }
  QAction* const pStatusBar = bench.frame().action(ID_VIEW_STATUS_BAR);
  QVERIFY(pStatusBar->isChecked());
  pStatusBar->trigger();
  QVERIFY(bench.frame().statusBar()->isHidden());
  QVERIFY(!pStatusBar->isChecked());
}

void CMainFrameTest::ACommandWithoutAPromptEmptiesTheMessagePane() {
  Workbench bench;
  QVERIFY(bench.bStart());
  QVERIFY(bench.bShowActive());
  auto* const pMessage = bench.frame().statusBar()->findChild<QLabel*>(QStringLiteral("message"));
  QMenu* pParse = nullptr;
  for (QAction* const pAction : bench.frame().menuBar()->actions()) {
    if (pAction->text() == QStringLiteral("&Parse")) pParse = pAction->menu();
  }
  QVERIFY(pParse != nullptr);
  // popup returns at once, unlike exec, so the test can go on while the menu is open.
  pParse->popup(bench.frame().mapToGlobal(QPoint(40, 40)));
  QTRY_VERIFY(pParse->isVisible());
  // Highlighting the item is enough to send its status text, here an empty one; the command itself
  // does not run.
  pParse->setActiveAction(bench.frame().action(ID_REPARSE));
  QCOMPARE(pMessage->text(), QString());
  pParse->close();
  QTRY_COMPARE(pMessage->text(), QStringLiteral("Ready"));
}

void CMainFrameTest::AboutBoxShowsTheVersion() {
  Workbench bench;
  QVERIFY(bench.bStart());
  QStringList texts;
  QString strTitle;
  // The runner takes the place of showing the dialog, so the test reads its labels and buttons
  // without a modal loop that someone would have to end.
  vSetDialogRunner([&](QDialog& dlg) {
    strTitle = dlg.windowTitle();
    for (const QLabel* const pLabel : dlg.findChildren<QLabel*>()) texts << pLabel->text();
    for (const QPushButton* const pButton : dlg.findChildren<QPushButton*>()) texts << pButton->text();
    return int(QDialog::Accepted);
  });
  bench.frame().action(ID_APP_ABOUT)->trigger();
  // The runner refers to local variables, so it is removed before the first check: a failing
  // QCOMPARE returns from the test at once and would leave it installed.
  vSetDialogRunner({});
  QCOMPARE(strTitle, QStringLiteral("About Lexorbis"));
  QVERIFY(texts.contains(QStringLiteral("Lexorbis Version 0.1")));
  QVERIFY(texts.contains(QStringLiteral("OK")));
  QCOMPARE(bench.frame().action(ID_APP_ABOUT)->text(), QStringLiteral("&About Lexorbis..."));
}

void CMainFrameTest::EngineNotificationsReachThePerson() {
  Workbench bench;
  QVERIFY(bench.bStart());
  vNotify("Unhandled Exception in cxTokenizerMap::vLoadFromStream.");
  QCOMPARE(bench.prompter.vecMessages,
           std::vector<std::string>{"Unhandled Exception in cxTokenizerMap::vLoadFromStream."});

  // From an engine on another thread (the Cases pane runs one), the message
  // is shown on the window's thread once the event loop gets to it.
  std::thread([] { vNotify("from another thread"); }).join();
  // The thread has ended, yet nothing has been shown, because no event loop has run here since.
  // The QTRY check below runs one.
  QCOMPARE(bench.prompter.vecMessages.size(), std::size_t(1));
  QTRY_COMPARE(bench.prompter.vecMessages.size(), std::size_t(2));
  QCOMPARE(bench.prompter.vecMessages.back(), std::string("from another thread"));
}

void CMainFrameTest::EvaluateOpensTheEvaluationDialog() {
  Workbench bench;
  QVERIFY(bench.bStart({kSourceDir + "/examples/arithmetic.lexo"}));
  QVERIFY(bench.bShowActive());
  bool bSeen = false;
  // The dialog blocks inside keyClick, so whatever closes it must be scheduled beforehand and run
  // from the dialog's own event loop.
  QTimer::singleShot(0, [&bSeen] {
    if (auto* const pDlg = qobject_cast<CDlgEvaluate*>(QApplication::activeModalWidget())) {
      bSeen = true;
      pDlg->reject();
    }
  });
  QTest::keyClick(&bench.edit(), Qt::Key_F5, Qt::ControlModifier);
  QVERIFY(bSeen);
}

void CMainFrameTest::GoToGrammarLineSelectsTheAlternativeInTheEditor() {
  Workbench bench;
  QVERIFY(bench.bStart({kSourceDir + "/examples/arithmetic.lexo"}));
  QVERIFY(bench.bShowActive());
  QString strMessage;
  QTimer::singleShot(0, [&strMessage] {
    auto* const pDlg = qobject_cast<CDlgEvaluate*>(QApplication::activeModalWidget());
    if (pDlg == nullptr) return;
    // The spy is connected before the click, so a quick evaluation cannot finish unnoticed.
    QSignalSpy finished(pDlg, &CDlgEvaluate::evaluationFinished);
    pDlg->findChild<QPlainTextEdit*>("textSample")->setPlainText("2 * 3");
    pDlg->findChild<QPushButton*>("buttonEvaluate")->click();
    if (finished.wait(60000)) {
      // The display: expr [2] term{[*] [3]}. A double click on term asks
      // for its line.
      CParseTreeWnd& wnd = *pDlg->parseTreeWnd();
      wnd.viewport()->grab();
      const CDisplayNode* pTerm = nullptr;
      for (const auto& [nColumn, column] : wnd.grid()) {
        for (const auto& [nLevel, pNode] : column) {
          if (pNode->strLabel() == "term") pTerm = pNode;
        }
      }
      if (pTerm != nullptr) {
        // Turns the node's place in the grid into window pixels; the double click then lands a
        // little inside the left and top edges.
        const CBoxRect rc = rcBox(wnd.origin(), pTerm->nColumn, pTerm->nLevel, pTerm->nSpan);
        QTest::mouseDClick(wnd.viewport(), Qt::LeftButton, {}, QPoint(rc.nLeft + 20, rc.nTop + 5));
        strMessage = pDlg->findChild<QLabel*>("labelMessage")->property("fullText").toString();
      }
    }
    // Outside the checks above, so the dialog also closes after a timeout or when no term is
    // found. The message then stays empty and the comparison below fails, where otherwise the key
    // click would not return.
    pDlg->reject();
  });
  QTest::keyClick(&bench.edit(), Qt::Key_F5, Qt::ControlModifier);
  QCOMPARE(strMessage, QStringLiteral("Line 37: 13:{term}=30:{term}{*$}{factor}"));
  // The line's text is selected in the editor, line end excluded.
  const QTextCursor cursor = bench.edit().textCursor();
  QCOMPARE(cursor.selectedText(), QStringLiteral("13:{term}=30:{term}{*$}{factor}"));
  QCOMPARE(cursor.block().blockNumber(), 36);
}

QTEST_MAIN(CMainFrameTest)
#include "CMainFrame_test.moc"
