/*
 * Puts messages and questions to the user in blocking dialogs and turns the outcome into a plain
 * value. The message methods end in nShowBox, which sets title, text format and default button in
 * one place; the two path methods use Qt's static file dialogs instead.
 */
#include "ui/CMessageBoxPrompter.h"

#include <QFileDialog>
#include <QMessageBox>

#include "ui/CCommands.h"
#include "ui/CTextCodec.h"

namespace {

// The system's file dialogs offer every file: grammar files have no
// extension of their own.
const QString kAllFiles = QStringLiteral("All Files (*)");

QMessageBox::StandardButton nShowBox(QWidget* pParent, QMessageBox::Icon nIcon,
                                     const std::string& strText,
                                     QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton nDefault) {
  QMessageBox box(nIcon, QString::fromLatin1(kAppTitle), qstrFromBytes(strText), buttons, pParent);
  // Without this Qt guesses the format, and a text that looks like HTML would be rendered as
  // markup instead of shown as written.
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(nDefault);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace

void CMessageBoxPrompter::vShowErrorReport(const std::string& strReport) { vShowMessage(strReport); }

// Return pressed at once means Yes; Escape picks No, so the result is then false.
bool CMessageBoxPrompter::bAskSaveAnyway(const std::string& strQuestion) {
  return nShowBox(m_pParent, QMessageBox::Question, strQuestion,
                  QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
}

void CMessageBoxPrompter::vShowFileError(const std::string& strMessage) {
  nShowBox(m_pParent, QMessageBox::Warning, strMessage, QMessageBox::Ok, QMessageBox::Ok);
}

// As the framework's message boxes: an exclamation mark for a message, a
// question mark for a question.
void CMessageBoxPrompter::vShowMessage(const std::string& strText) {
  nShowBox(m_pParent, QMessageBox::Warning, strText, QMessageBox::Ok, QMessageBox::Ok);
}

CUiPrompter::ESaveAnswer CMessageBoxPrompter::eAskSaveChanges(const std::string& strQuestion) {
  switch (nShowBox(m_pParent, QMessageBox::Question, strQuestion,
                   QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes)) {
    case QMessageBox::Yes:
      return ESaveAnswer::Yes;
    case QMessageBox::No:
      return ESaveAnswer::No;
    // Cancel itself, and also Escape or the window's close button, which Qt maps to Cancel here.
    default:
      return ESaveAnswer::Cancel;
  }
}

// A cancelled dialog hands strFromPath a null QString.
std::string CMessageBoxPrompter::strAskOpenPath() {
  return strFromPath(QFileDialog::getOpenFileName(m_pParent, QStringLiteral("Open"), QString(),
                                                  kAllFiles));
}

// Qt asks before accepting the name of an existing file, so no overwrite question is needed here.
std::string CMessageBoxPrompter::strAskSavePath(const std::string& strProposed) {
  return strFromPath(QFileDialog::getSaveFileName(m_pParent, QStringLiteral("Save As"),
                                                  qstrFromPath(strProposed), kAllFiles));
}
