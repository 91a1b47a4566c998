// The message boxes the workbench shows: title, icon, text and buttons, and
// the answer that each button gives.

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "ui/CDialogUnits.h"
#include "ui/CMessageBoxPrompter.h"

namespace {

// The defaults are what a test gets if no message box appears: empty texts, no icon and no
// buttons, which the comparisons then reject.
struct Seen {
  QString strTitle;
  QString strText;
  QMessageBox::Icon nIcon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
};

// Answers the next message box with the button and records what it showed.
Seen answerNextBox(QMessageBox::StandardButton nButton, const std::function<void()>& fnShow) {
  Seen seen;
  // A message box blocks until it is answered, so the click is queued before fnShow runs. The
  // references stay valid because fnShow returns only after the box has closed.
  QTimer::singleShot(0, [&] {
    auto* const pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (pBox == nullptr) return;
    seen = {pBox->windowTitle(), pBox->text(), pBox->icon(), pBox->standardButtons()};
    // button() gives null for a button the box lacks, so ask only for one that it has.
    pBox->button(nButton)->click();
  });
  fnShow();
  return seen;
}

}  // namespace

class CMessageBoxPrompterTest : public QObject {
  Q_OBJECT

 private slots:
  void ReportsShowTheirTextWithAnOkButton();
  void TheSaveQuestionsAnswerWithTheirButtons();
  void DialogUnitsFollowTheFont();
};

void CMessageBoxPrompterTest::ReportsShowTheirTextWithAnOkButton() {
  CMessageBoxPrompter prompter;
  const Seen report = answerNextBox(QMessageBox::Ok, [&] {
    prompter.vShowErrorReport("Error 'ERR_INVALID_RULE' in line 3:\r\n'caf\xe9'\r\n\r\n");
  });
  QCOMPARE(report.strTitle, QStringLiteral("lexo"));
  // The report comes in with \xe9 as a Latin-1 byte and must be shown as a real "é", with "\r\n"
  // turned into "\n".
  QCOMPARE(report.strText, QString::fromUtf8("Error 'ERR_INVALID_RULE' in line 3:\n'caf\xc3\xa9'\n\n"));
  QCOMPARE(report.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));

  const Seen notice =
      answerNextBox(QMessageBox::Ok, [&] { prompter.vShowMessage("Unhandled Exception in x."); });
  QCOMPARE(notice.strText, QStringLiteral("Unhandled Exception in x."));
  QCOMPARE(notice.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));

  const Seen fileError =
      answerNextBox(QMessageBox::Ok, [&] { prompter.vShowFileError("Could not open the file."); });
  QCOMPARE(fileError.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

void CMessageBoxPrompterTest::TheSaveQuestionsAnswerWithTheirButtons() {
  CMessageBoxPrompter prompter;
  // Starts as true so that the No below has to change it.
  bool bAnswer = true;
  const Seen no = answerNextBox(QMessageBox::No, [&] { bAnswer = prompter.bAskSaveAnyway("Save?"); });
  QVERIFY(!bAnswer);
  QCOMPARE(no.nIcon, QMessageBox::Question);
  QCOMPARE(no.buttons, QMessageBox::Yes | QMessageBox::No);
  answerNextBox(QMessageBox::Yes, [&] { bAnswer = prompter.bAskSaveAnyway("Save?"); });
  QVERIFY(bAnswer);

  using E = CUiPrompter::ESaveAnswer;
  for (const auto& [nButton, eAnswer] : {std::pair{QMessageBox::Yes, E::Yes},
                                         std::pair{QMessageBox::No, E::No},
                                         std::pair{QMessageBox::Cancel, E::Cancel}}) {
    // Starts as Yes, so the No and Cancel rows pass only if the prompter returned their answers.
    E eGot = E::Yes;
    const Seen seen = answerNextBox(
        nButton, [&] { eGot = prompter.eAskSaveChanges("Save changes to Untitled?"); });
    QCOMPARE(seen.strText, QStringLiteral("Save changes to Untitled?"));
    QCOMPARE(seen.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QCOMPARE(eGot, eAnswer);
  }
}

void CMessageBoxPrompterTest::DialogUnitsFollowTheFont() {
  // A quarter of the average width across, an eighth of the height down,
  // rounded to the nearest pixel.
  const CDialogUnits units(6, 13);
  // With a base of 6 by 13, x is 7 * 6 / 4 = 10.5, rounded to 11, and y is 7 * 13 / 8 = 11.375,
  // rounded to 11. The height 75 gives 121.875, so 122.
  QCOMPARE(units.rect(7, 7, 172, 75), QRect(11, 11, 258, 122));
  QCOMPARE(units.size(186, 111), QSize(279, 180));
  // Negative distances scale in the same way: -2 * 6 / 4 = -3.
  QCOMPARE(units.nX(-2), -3);
  // Fonts the machine lacks give way to one it has.
  const QFont font = fontDialog();
  QCOMPARE(font.pointSize(), 8);
  const CDialogUnits fromFont(font);
  QVERIFY(fromFont.nBaseX() > 0);
  QVERIFY(fromFont.nBaseY() > fromFont.nBaseX());
  // QFontInfo describes the font actually found on the machine, where QFont would only repeat what
  // was requested.
  QVERIFY(QFontInfo(fontEditor(font)).fixedPitch());
}

QTEST_MAIN(CMessageBoxPrompterTest)
#include "CMessageBoxPrompter_test.moc"
