// The workbench's vocabulary as data: what the frame builds from it and
// what the editor hands to the frame.

#include <QKeyCombination>
#include <QTest>
#include <string>

#include "ui/CCommands.h"

// Checks the lookup functions that turn command ids, key presses and recent paths into the texts
// and decisions of the workbench. Two tests are driven by tables: Qt Test runs each _data function
// first, then calls the test once per row, and QFETCH reads that row's columns by name. The others
// compare fixed results directly. No state is shared between the tests, so they can run in any
// order.
class CCommandsTest : public QObject {
  Q_OBJECT

 private slots:
  void DocumentTypeStringGivesTitleAndNames();
  void RecentFileEntriesAreNumberedShortenedAndEscaped_data();
  void RecentFileEntriesAreNumberedShortenedAndEscaped();
  void AcceleratorKeysAreRecognised_data();
  void AcceleratorKeysAreRecognised();
  void PromptsAndTooltipsSplitAtTheLineFeed();
};

void CCommandsTest::DocumentTypeStringGivesTitleAndNames() {
  QCOMPARE(strDocString(DOC_WINDOW_TITLE), std::string("lexo"));
  QCOMPARE(strDocString(DOC_NAME), std::string());
  QCOMPARE(strDocString(DOC_FILE_NEW_NAME), std::string("Lexorbis"));
  QCOMPARE(strDocString(DOC_FILTER_EXT), std::string());
  QCOMPARE(strDocString(DOC_REG_FILE_TYPE_ID), std::string("Lexorbis.Document"));
  QCOMPARE(strDocString(DOC_REG_FILE_TYPE_NAME), std::string("Lexorbis Document"));
  // A bare index of 7 gives an empty string, just as an empty field does, so a caller cannot tell
  // the two apart.
  QCOMPARE(strDocString(7), std::string());
  QCOMPARE(strFrameTitle("Untitled"), std::string("Untitled - lexo"));
  QCOMPARE(strSaveChangesQuestion("a.lexo"), std::string("Save changes to a.lexo?"));
}

void CCommandsTest::RecentFileEntriesAreNumberedShortenedAndEscaped_data() {
  QTest::addColumn<int>("index");
  QTest::addColumn<QString>("path");
  QTest::addColumn<QString>("text");
  QTest::newRow("short") << 0 << "/tmp/a.lexo" << "&1 /tmp/a.lexo";
  QTest::newRow("fourth") << 3 << "/tmp/b.lexo" << "&4 /tmp/b.lexo";
  // In menu text a single & marks the shortcut key, so one inside the path is doubled while the
  // one before the number stays single. The number is the index plus one: 1 gives &2.
  QTest::newRow("ampersand") << 1 << "/tmp/x&y.lexo" << "&2 /tmp/x&&y.lexo";
  // The path's 46 characters shrink to 25: the first folder, an ellipsis and the file name.
  QTest::newRow("long, first folder and name kept")
      << 0 << "/home/someone/grammars/samples/arithmetic.lexo" << "&1 /home/.../arithmetic.lexo";
  // Here the form with an ellipsis would take 44 characters, more than the 40 of the path itself,
  // so the name stands alone.
  QTest::newRow("long name alone") << 0 << "/home/a-very-long-grammar-file-name.lexo"
                                   << "&1 a-very-long-grammar-file-name.lexo";
}

void CCommandsTest::RecentFileEntriesAreNumberedShortenedAndEscaped() {
  QFETCH(int, index);
  QFETCH(QString, path);
  QFETCH(QString, text);
  QCOMPARE(QString::fromStdString(strRecentFileMenuText(index, path.toStdString())), text);
}

void CCommandsTest::AcceleratorKeysAreRecognised_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("modifiers");
  QTest::addColumn<bool>("accelerator");
  QTest::newRow("Ctrl+Z") << int(Qt::Key_Z) << int(Qt::ControlModifier) << true;
  QTest::newRow("Alt+Backspace") << int(Qt::Key_Backspace) << int(Qt::AltModifier) << true;
  // Qt adds KeypadModifier for keys on the keypad, so the match has to disregard that bit.
  QTest::newRow("Shift+Insert on the keypad")
      << int(Qt::Key_Insert) << int(Qt::ShiftModifier | Qt::KeypadModifier) << true;
  QTest::newRow("Ctrl+Alt+R") << int(Qt::Key_R) << int(Qt::ControlModifier | Qt::AltModifier) << true;
  QTest::newRow("Shift+F6") << int(Qt::Key_F6) << int(Qt::ShiftModifier) << true;
  QTest::newRow("F7") << int(Qt::Key_F7) << 0 << true;
  // Without its modifier the same key has to stay an editing key.
  QTest::newRow("Backspace") << int(Qt::Key_Backspace) << 0 << false;
  QTest::newRow("Insert") << int(Qt::Key_Insert) << 0 << false;
  QTest::newRow("Ctrl+A") << int(Qt::Key_A) << int(Qt::ControlModifier) << false;
  QTest::newRow("R") << int(Qt::Key_R) << 0 << false;
}

void CCommandsTest::AcceleratorKeysAreRecognised() {
  QFETCH(int, key);
  QFETCH(int, modifiers);
  QFETCH(bool, accelerator);
  QCOMPARE(bIsAccelerator(QKeyCombination(Qt::KeyboardModifiers(modifiers), Qt::Key(key))),
           accelerator);
}

void CCommandsTest::PromptsAndTooltipsSplitAtTheLineFeed() {
  QCOMPARE(strStatusPrompt(ID_FILE_PRINT), std::string("Print the active document"));
  QCOMPARE(strToolTip(ID_FILE_PRINT), std::string("Print"));
  // The id 15 after the first recent file must find a prompt too.
  QCOMPARE(strStatusPrompt(ID_FILE_MRU_FILE1 + 15), std::string("Open this document"));
  QCOMPARE(strToolTip(ID_FILE_MRU_FILE1), std::string());
  // The program's own commands have no prompt.
  QCOMPARE(strStatusPrompt(ID_REPARSE), std::string());
}

// No application object is created, so the tested functions must work without one.
QTEST_APPLESS_MAIN(CCommandsTest)
#include "CCommands_test.moc"
