// The editor pane: its fill from the document, the colouring of each line
// kind, the delayed re-colouring after keystrokes, and how edits, undo,
// renumbering and the reparse treat the text and the modified flag.

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolTip>
#include <memory>
#include <string>
#include <vector>

#include "document/CLexorbisDoc.h"
#include "document/CMemoryEditor.h"
#include "ui/CDlgEditor.h"
#include "ui/CGrammarEdit.h"
#include "ui/CLexorbisView.h"
#include "ui/CUiPrompter.h"

namespace {

class CRecordingPrompter final : public CUiPrompter {
 public:
  void vShowErrorReport(const std::string& strReport) override { vecMessages.push_back(strReport); }
  bool bAskSaveAnyway(const std::string& strQuestion) override {
    vecMessages.push_back(strQuestion);
    return false;
  }
  void vShowFileError(const std::string& strMessage) override { vecMessages.push_back(strMessage); }
  void vShowMessage(const std::string& strText) override { vecMessages.push_back(strText); }
  ESaveAnswer eAskSaveChanges(const std::string&) override { return ESaveAnswer::Cancel; }
  std::string strAskOpenPath() override { return {}; }
  std::string strAskSavePath(const std::string&) override { return {}; }

  std::vector<std::string> vecMessages;
};

// A document with the given lines and the editor view on it, filled.
struct Workbench {
  explicit Workbench(const std::string& strText) {
    vSetLines(strText);
    view.resize(640, 480);
    view.OnInitialUpdate();
  }
  // The document takes the text over as a reparse does; the view refills.
  void vSetLines(const std::string& strText) {
    CMemoryEditor source(strText);
    std::string strReport;
    doc.ReparseFromEditor(source, strReport);
    doc.SetModifiedFlag(false);
  }
  CDlgEditor& pane() { return *view.editor(); }
  CGrammarEdit& edit() { return view.editor()->edit(); }
  std::string strText() {
    std::string str;
    for (std::int32_t i = 0; i < edit().nLineCount(); ++i) str += edit().strLine(i);
    return str;
  }
  void vPutCaret(int nLine, int nColumn) {
    edit().vSetSelection({edit().nLineIndex(nLine) + nColumn, edit().nLineIndex(nLine) + nColumn});
  }

  CRecordingPrompter prompter;
  CLexorbisDoc doc{prompter};
  CLexorbisView view{doc, prompter};
};

QTextCharFormat formatAt(const CGrammarEdit& edit, int nLine, int nColumn) {
  const QTextBlock block = edit.document()->findBlockByNumber(nLine);
  const int nPos = block.position() + nColumn;
  for (auto it = block.begin(); !it.atEnd(); ++it) {
    if (it.fragment().contains(nPos)) return it.fragment().charFormat();
  }
  return {};
}

QString strLook(const QTextCharFormat& format) {
  return format.foreground().color().name() + (format.fontItalic() ? " italic" : "") +
         (format.fontUnderline() ? " underline" : "");
}

const QString kBlack = QStringLiteral("#000000");
const QString kGreen = QStringLiteral("#008000");
const QString kBlue = QStringLiteral("#0000ff");
const QString kOrange = QStringLiteral("#ff8040");
const QString kRed = QStringLiteral("#ff0000");

}  // namespace

class CDlgEditorTest : public QObject {
  Q_OBJECT

 private slots:
  void FillShowsEveryLineFollowedByALineEnd();
  void EachLineKindHasItsColour_data();
  void EachLineKindHasItsColour();
  void TypingAndBackspaceColourTheTouchedLinesOnceAfterTheTimer();
  void BackspaceOnTheFirstLineStillColoursIt();
  void EveryUserChangeMarksTheDocumentModified();
  void PasteMarksModifiedButSchedulesNoColouring();
  void UndoTakesBackTextWithItsColouringNeverColouringAlone();
  void RenumberingRewritesIdsWithoutUndoAndMarksModified();
  void ReparseUnderlinesErrorLinesAndKeepsTopLineAndSelection();
  void HoveringAnErrorLineShowsWhatIsWrong();
  void ReparseUnderlinesLintLinesInAmberNeverAsErrors();
  void ReparseKeepsTheBytesOfEveryLine_data();
  void ReparseKeepsTheBytesOfEveryLine();
  void ACharacterBeyondLatin1TurnsTheTextIntoUtf8();
};

void CDlgEditorTest::FillShowsEveryLineFollowedByALineEnd() {
  Workbench bench("[tokens]\n1:if\n\n[grammar]\n");
  QCOMPARE(bench.strText(), std::string("[tokens]\n1:if\n\n[grammar]\n"));
  QCOMPARE(bench.edit().nLineCount(), 5);
  QCOMPARE(bench.edit().strLine(4), std::string());
  QCOMPARE(bench.edit().nLineIndex(5), EDITOR_NO_LINE);
  QCOMPARE(bench.edit().textCursor().position(), 0);
  QVERIFY(!bench.doc.IsModified());

  // A new document: the four headers, each coloured as one.
  bench.doc.OnNewDocument();
  QVERIFY(bench.view.editor() == nullptr);
  bench.view.OnInitialUpdate();
  QCOMPARE(bench.strText(), std::string("[tokens]\n[seperators]\n[rules]\n[grammar]\n"));
  for (int i = 0; i < 4; ++i) QCOMPARE(strLook(formatAt(bench.edit(), i, 1)), kBlue);
}

void CDlgEditorTest::EachLineKindHasItsColour_data() {
  QTest::addColumn<QString>("line");
  QTest::addColumn<int>("column");
  QTest::addColumn<QString>("look");
  QTest::newRow("comment") << "' a comment" << 3 << kGreen + " italic underline";
  QTest::newRow("header") << "[rules]" << 2 << kBlue;
  QTest::newRow("header with more text") << "[rules] and more" << 10 << kRed + " underline";
  QTest::newRow("header in capitals") << "[Rules]" << 2 << kBlue;
  QTest::newRow("header spelt [separators]") << "[separators]" << 2 << kBlue;
  QTest::newRow("id number") << "12:abc" << 1 << kGreen;
  QTest::newRow("id colon") << "12:abc" << 2 << kBlack;
  QTest::newRow("id definition") << "12:abc" << 4 << kBlack;
  QTest::newRow("negative id number") << "-3:abc" << 0 << kOrange;
  QTest::newRow("negative id definition") << "-3:abc" << 3 << kBlack;
  QTest::newRow("a letter") << "a" << 0 << kRed + " underline";
  QTest::newRow("id with an empty definition") << "5:" << 0 << kGreen;
  QTest::newRow("id that is no number") << "x:-" << 0 << kRed + " underline";
  QTest::newRow("rule line without an id") << "{a}=0:{b}" << 1 << kBlack;
  QTest::newRow("id with one character") << "5:x" << 0 << kGreen;
  QTest::newRow("blank before the id") << " 12:abc" << 1 << kRed + " underline";
}

void CDlgEditorTest::EachLineKindHasItsColour() {
  QFETCH(QString, line);
  QFETCH(int, column);
  QFETCH(QString, look);
  Workbench bench("[tokens]\n" + line.toStdString() + "\n");
  const QTextCharFormat format = formatAt(bench.edit(), 1, column);
  QCOMPARE(strLook(format), look);
  // Every character is in the editor's face, in the size of the editor's font.
  QCOMPARE(format.fontFamilies().toStringList().value(0), QStringLiteral("Courier New"));
  QVERIFY(!format.hasProperty(QTextFormat::FontPointSize));
}

void CDlgEditorTest::TypingAndBackspaceColourTheTouchedLinesOnceAfterTheTimer() {
  Workbench bench("[tokens]\n1:a\n2:b\n3:c\n4:d\n5:e\n12:ab\nabc\n6:f\n7:g\n");
  QSignalSpy formatted(&bench.pane(), &CDlgEditor::linesFormatted);

  // Typing on line 7: it and the line below wait; the typed characters take
  // the look of their neighbour until the timer colours the line.
  bench.vPutCaret(7, 0);
  QTest::keyClicks(&bench.edit(), "1:");
  QCOMPARE(bench.edit().strLine(7), std::string("1:abc\n"));
  QCOMPARE(strLook(formatAt(bench.edit(), 7, 0)), kRed + " underline");
  QCOMPARE(bench.pane().nPendingFirst(), 7);
  QCOMPARE(bench.pane().nPendingLast(), 8);

  // Backspace at its start adds the line above.
  bench.vPutCaret(7, 0);
  QTest::keyClick(&bench.edit(), Qt::Key_Backspace);
  QCOMPARE(bench.edit().strLine(6), std::string("12:ab1:abc\n"));
  QCOMPARE(bench.pane().nPendingFirst(), 6);
  QCOMPARE(bench.pane().nPendingLast(), 8);
  QCOMPARE(formatted.count(), 0);

  QVERIFY(formatted.wait(5000));
  QCOMPARE(formatted.count(), 1);
  QCOMPARE(formatted.at(0).at(0).toInt(), 6);
  QCOMPARE(formatted.at(0).at(1).toInt(), 8);
  QCOMPARE(bench.pane().nPendingFirst(), -1);
  QCOMPARE(bench.pane().nPendingLast(), -1);
  // The joined line is one id line now: what was red is black.
  QCOMPARE(strLook(formatAt(bench.edit(), 6, 7)), kBlack);
  QCOMPARE(strLook(formatAt(bench.edit(), 6, 0)), kGreen);

  // Once: the timer does not fire again.
  QTest::qWait(2 * CDlgEditor::kFormatLinesDelayMs);
  QCOMPARE(formatted.count(), 1);
  QVERIFY(bench.doc.IsModified());
}

void CDlgEditorTest::BackspaceOnTheFirstLineStillColoursIt() {
  Workbench bench("[tokens]x\n1:a\n");
  QSignalSpy formatted(&bench.pane(), &CDlgEditor::linesFormatted);
  bench.vPutCaret(0, 9);
  QTest::keyClick(&bench.edit(), Qt::Key_Backspace);
  QCOMPARE(bench.pane().nPendingFirst(), 0);
  QVERIFY(formatted.wait(5000));
  QCOMPARE(formatted.at(0).at(0).toInt(), 0);
  QCOMPARE(formatted.at(0).at(1).toInt(), 1);
}

void CDlgEditorTest::EveryUserChangeMarksTheDocumentModified() {
  Workbench bench("[tokens]\n1:a\n");
  QVERIFY(!bench.doc.IsModified());

  // A refill is the program's own change.
  bench.pane().FillFromDocument();
  QVERIFY(!bench.doc.IsModified());

  bench.vPutCaret(1, 3);
  QTest::keyClick(&bench.edit(), Qt::Key_B);
  QVERIFY(bench.doc.IsModified());

  bench.doc.SetModifiedFlag(false);
  bench.view.OnEditUndo();
  QCOMPARE(bench.edit().strLine(1), std::string("1:a\n"));
  QVERIFY(bench.doc.IsModified());

  bench.doc.SetModifiedFlag(false);
  bench.edit().selectAll();
  bench.view.OnEditCut();
  QCOMPARE(bench.strText(), std::string());
  QVERIFY(bench.doc.IsModified());
}

void CDlgEditorTest::PasteMarksModifiedButSchedulesNoColouring() {
  Workbench bench("[tokens]\n1:a\n");
  QApplication::clipboard()->setText(QStringLiteral("9:zz\n"));
  bench.vPutCaret(2, 0);
  bench.view.OnEditPaste();
  QCOMPARE(bench.strText(), std::string("[tokens]\n1:a\n9:zz\n"));
  QVERIFY(bench.doc.IsModified());
  QCOMPARE(bench.pane().nPendingFirst(), -1);
}

void CDlgEditorTest::UndoTakesBackTextWithItsColouringNeverColouringAlone() {
  Workbench bench("[tokens]\nabc\n");
  QSignalSpy formatted(&bench.pane(), &CDlgEditor::linesFormatted);
  bench.vPutCaret(1, 0);
  QTest::keyClicks(&bench.edit(), "1:");
  QVERIFY(formatted.wait(5000));
  QCOMPARE(strLook(formatAt(bench.edit(), 1, 0)), kGreen);

  // Undo after the colouring takes the typed text back (the typing as one
  // step), not just its colour.
  bench.view.OnEditUndo();
  QCOMPARE(bench.edit().strLine(1), std::string("abc\n"));
  QCOMPARE(strLook(formatAt(bench.edit(), 1, 0)), kRed + " underline");

  // Redo brings the text back with the colouring that followed it.
  bench.edit().vRedoText();
  QCOMPARE(bench.edit().strLine(1), std::string("1:abc\n"));
  QCOMPARE(strLook(formatAt(bench.edit(), 1, 0)), kGreen);
}

void CDlgEditorTest::RenumberingRewritesIdsWithoutUndoAndMarksModified() {
  Workbench bench("[tokens]\n10:a\n20:b\n'30:c\n-4:d\n");
  bench.edit().vSetSelection({3, 5});
  bench.pane().RenumberIds(true);
  QCOMPARE(bench.strText(), std::string("[tokens]\n1:a\n2:b\n'30:c\n-3:d\n"));
  QVERIFY(bench.doc.IsModified());
  QCOMPARE(bench.edit().selection(), (CCharRange{3, 5}));
  QCOMPARE(strLook(formatAt(bench.edit(), 4, 0)), kOrange);
  bench.view.OnEditUndo();
  QCOMPARE(bench.strText(), std::string("[tokens]\n1:a\n2:b\n'30:c\n-3:d\n"));

  // Numbers already in order change nothing, and so mark nothing.
  bench.doc.SetModifiedFlag(false);
  bench.pane().RenumberIds(false);
  QCOMPARE(bench.strText(), std::string("[tokens]\n1:a\n2:b\n'30:c\n-3:d\n"));
  QVERIFY(!bench.doc.IsModified());
}

void CDlgEditorTest::ReparseUnderlinesErrorLinesAndKeepsTopLineAndSelection() {
  std::string strText = "[tokens]\n";
  for (int i = 1; i <= 120; ++i) strText += std::to_string(i) + ":w" + std::to_string(i) + "\n";
  Workbench bench(strText);
  bench.view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&bench.view));

  // Two wrong lines (no colon), typed over two good ones.
  for (const auto& [nLine, pszText] : {std::pair{5, "abc"}, std::pair{90, "xyz"}}) {
    const std::int32_t nBegin = bench.edit().nLineIndex(nLine);
    bench.edit().vSetSelection({nBegin, bench.edit().nLineIndex(nLine + 1) - 1});
    QTest::keyClicks(&bench.edit(), pszText);
  }
  bench.edit().verticalScrollBar()->setValue(40);
  const CCharRange selection{bench.edit().nLineIndex(50) + 1, bench.edit().nLineIndex(52)};
  bench.edit().vSetSelection(selection);

  bench.view.OnReparse();
  QCOMPARE(bench.prompter.vecMessages.size(), std::size_t(1));
  QCOMPARE(bench.prompter.vecMessages[0],
           std::string("Error 'ERR_INVALID_RULE' in line 6:\r\n'abc'\r\n\r\n"
                       "Error 'ERR_INVALID_RULE' in line 91:\r\n'xyz'\r\n\r\n"));
  QCOMPARE(strLook(formatAt(bench.edit(), 5, 1)), kRed + " underline");
  QCOMPARE(strLook(formatAt(bench.edit(), 90, 1)), kRed + " underline");
  QCOMPARE(strLook(formatAt(bench.edit(), 6, 3)), kBlack);
  QCOMPARE(bench.edit().nFirstVisibleLine(), 40);
  QCOMPARE(bench.edit().selection(), selection);

  // A reparse without errors says nothing.
  bench.prompter.vecMessages.clear();
  bench.vSetLines("[tokens]\n1:a\n");
  bench.view.OnReparse();
  QVERIFY(bench.prompter.vecMessages.empty());
}

// The tooltip over a line, as the viewport shows it when the mouse rests
// on the line's first character; empty when none shows.
QString strTipOver(CGrammarEdit& edit, int nLine) {
  QTextCursor cursor(edit.document()->findBlockByNumber(nLine));
  const QPoint pos = edit.cursorRect(cursor).center() + QPoint(2, 0);
  QHelpEvent event(QEvent::ToolTip, pos, edit.viewport()->mapToGlobal(pos));
  QApplication::sendEvent(edit.viewport(), &event);
  return QToolTip::isVisible() ? QToolTip::text() : QString();
}

void CDlgEditorTest::HoveringAnErrorLineShowsWhatIsWrong() {
  Workbench bench("[tokens]\n1:a\nx:-\n[grammar]\n2:{r}=0:{a$}{ident!}\n");
  bench.view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&bench.view));
  QCOMPARE(strTipOver(bench.edit(), 2), QString());  // not underlined before F7

  bench.view.OnReparse();
  QCOMPARE(strLook(formatAt(bench.edit(), 2, 1)), kRed + " underline");
  QCOMPARE(strTipOver(bench.edit(), 2),
           QStringLiteral("ERR_INVALID_RULE: the id 'x' is not a number; an id is written as "
                          "digits right before the colon"));
  QCOMPARE(strTipOver(bench.edit(), 4),
           QStringLiteral("ANERR_RULEDEF_PART_UNDEFINED: undefined element {ident!}: no token "
                          "rule is named 'ident'"));
  // Line 1 has a lint warning now (the line that mentioned its token is left
  // out); the header has nothing to say.
  QTRY_COMPARE(strTipOver(bench.edit(), 0), QString());

  // A line typed above moves the error lines; their tips go with them.
  bench.vPutCaret(0, 0);
  QTest::keyClicks(&bench.edit(), "' new");
  QTest::keyClick(&bench.edit(), Qt::Key_Return);
  QVERIFY(strTipOver(bench.edit(), 3).startsWith(QStringLiteral("ERR_INVALID_RULE: the id 'x'")));
  // Once an edited error line is coloured again, its underline and tip are gone.
  bench.vPutCaret(3, 0);
  QTest::keyClicks(&bench.edit(), "7");
  bench.pane().OnFormatLines(0, 0);
  QCOMPARE(strLook(formatAt(bench.edit(), 3, 1)), kRed + " underline");  // "7x:-" is suspect
  QTRY_COMPARE(strTipOver(bench.edit(), 3), QString());
}

bool bWavy(const QTextCharFormat& format) {
  return format.underlineStyle() == QTextCharFormat::WaveUnderline &&
         format.underlineColor() == QColor(0xE0, 0xA0, 0x00);
}

void CDlgEditorTest::ReparseUnderlinesLintLinesInAmberNeverAsErrors() {
  // Line 2 defines a token no rule mentions; line 3 is an error; line 5
  // repeats line 4.
  Workbench bench("[tokens]\n1:a\n2:b\nx:-\n[grammar]\n3:{r}=0:{a$}\n4:{r}=0:{a$}\n");
  bench.view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&bench.view));
  QVERIFY(!bWavy(formatAt(bench.edit(), 2, 1)));  // nothing before F7

  bench.view.OnReparse();
  QVERIFY(bWavy(formatAt(bench.edit(), 2, 1)));
  QCOMPARE(strLook(formatAt(bench.edit(), 2, 1)), kBlack);  // its colours stay
  QCOMPARE(strTipOver(bench.edit(), 2),
           QStringLiteral("unused-token: no grammar rule mentions {b$}, so a sample that holds "
                          "this token can never match"));
  QVERIFY(bWavy(formatAt(bench.edit(), 5, 1)));
  QVERIFY(strTipOver(bench.edit(), 5).startsWith(QStringLiteral("duplicate-alternative: ")));
  QCOMPARE(strLook(formatAt(bench.edit(), 3, 1)), kRed + " underline");
  QVERIFY(strTipOver(bench.edit(), 3).startsWith(QStringLiteral("ERR_INVALID_RULE: ")));
  for (const int nClean : {1, 6}) QVERIFY(!bWavy(formatAt(bench.edit(), nClean, 1)));
  // The report of the errors is the only message: warnings do not ask.
  QCOMPARE(bench.prompter.vecMessages.size(), std::size_t(1));

  // Once mended and parsed again, the wave and the tip are gone.
  bench.edit().vSetSelection({bench.edit().nLineIndex(6), bench.edit().nLineIndex(7)});
  bench.edit().vReplaceSelection("4:{r}=0:{b$}\n");
  bench.view.OnReparse();
  QVERIFY(!bWavy(formatAt(bench.edit(), 2, 1)));
  QVERIFY(!bWavy(formatAt(bench.edit(), 5, 1)));
  QTRY_COMPARE(strTipOver(bench.edit(), 2), QString());
  QCOMPARE(strLook(formatAt(bench.edit(), 2, 1)), kBlack);
}

void CDlgEditorTest::ReparseKeepsTheBytesOfEveryLine_data() {
  QTest::addColumn<QByteArray>("line");
  QTest::newRow("UTF-8") << QByteArray("1:\xc3\xa9t\xc3\xa9 \xe2\x82\xac");
  QTest::newRow("Latin-1") << QByteArray("1:caf\xe9 \xff");
  QTest::newRow("lone CR") << QByteArray("1:a\rb");
  QTest::newRow("NUL") << QByteArray("1:a\0b", 5);
  QTest::newRow("long line") << (QByteArray("1:") + QByteArray(5000, 'x'));
}

void CDlgEditorTest::ReparseKeepsTheBytesOfEveryLine() {
  QFETCH(QByteArray, line);
  const std::string strLine(line.constData(), static_cast<std::size_t>(line.size()));
  Workbench bench("[tokens]\n" + strLine + "\n2:z\n");
  // An edit elsewhere, then the reparse reads every line back.
  bench.vPutCaret(2, 3);
  QTest::keyClick(&bench.edit(), Qt::Key_Z);
  std::string strReport;
  bench.doc.ReparseFromEditor(bench.edit(), strReport);
  QCOMPARE(bench.doc.nLineCount(), 3);
  QCOMPARE(bench.doc.line(1).strLine, strLine);
  QCOMPARE(bench.doc.line(2).strLine, std::string("2:zz"));
}

void CDlgEditorTest::ACharacterBeyondLatin1TurnsTheTextIntoUtf8() {
  Workbench bench("[tokens]\n1:caf\xe9\n");
  QVERIFY(!bench.edit().codec().bUtf8());
  bench.vPutCaret(1, 6);
  // A key that types the euro sign (the test's key helpers take Latin-1 only).
  QKeyEvent euro(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("\xe2\x82\xac"));
  QApplication::sendEvent(&bench.edit(), &euro);
  QVERIFY(bench.edit().codec().bUtf8());
  std::string strReport;
  bench.doc.ReparseFromEditor(bench.edit(), strReport);
  QCOMPARE(bench.doc.line(1).strLine, std::string("1:caf\xc3\xa9\xe2\x82\xac"));
}

QTEST_MAIN(CDlgEditorTest)
#include "CDlgEditor_test.moc"
