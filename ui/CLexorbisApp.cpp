/*
 * Carries one document through new, open, save and the question about unsaved changes. The
 * commands that replace it pass bSaveModified first and stop when that returns false; bNewDocument
 * or bOpenWithoutAsking then does the work and has the frame refill its views. A successful open
 * or save goes through vRemember, which stores the recent-file list at once. The frame is null
 * until InitInstance creates it, so the shared steps test for it. Engine notifications come in
 * through a static hook and reach the prompter through a global pointer.
 */
#include "ui/CLexorbisApp.h"

#include <QApplication>
#include <QFileInfo>
#include <QSettings>
#include <QThread>

#include "document/CLexorbisDoc.h"
#include "foundation/ctkErrors.h"
#include "ui/CCasesPane.h"
#include "ui/CCommands.h"
#include "ui/CDlgAbout.h"
#include "ui/CMainFrame.h"
#include "ui/CMessageBoxPrompter.h"
#include "ui/CModal.h"
#include "ui/CTextCodec.h"

namespace {

// Who answers the engine's notifications: the one application's prompter.
CUiPrompter* g_pNotifyPrompter = nullptr;

QSettings settings() {
  return QSettings(QString::fromLatin1(kSettingsOrganisation),
                   QString::fromLatin1(kSettingsApplication));
}

// A relative path is resolved against the current directory, so a remembered file can still be
// found when the program is next started from elsewhere.
std::string strAbsolute(const std::string& strPath) {
  return strFromPath(QFileInfo(qstrFromPath(strPath)).absoluteFilePath());
}

}  // namespace

// Members are initialised in the order the header declares them: the own prompter, the pointer
// that may take it, then the document that borrows it. Reordering those declarations would pass on
// an unset pointer.
CLexorbisApp::CLexorbisApp(CUiPrompter* pPrompter)
    : m_pOwnPrompter(pPrompter == nullptr ? std::make_unique<CMessageBoxPrompter>() : nullptr),
      m_pPrompter(pPrompter != nullptr ? pPrompter : m_pOwnPrompter.get()),
      m_pDoc(std::make_unique<CLexorbisDoc>(*m_pPrompter)),
      m_recentFiles(kRecentFileCount) {
  g_pNotifyPrompter = m_pPrompter;
  vSetNotifyHook(&CLexorbisApp::vNotifyPerson);
}

CLexorbisApp::~CLexorbisApp() {
  vSetNotifyHook(nullptr);
  g_pNotifyPrompter = nullptr;
  m_pFrame.reset();
}

void CLexorbisApp::vNotifyPerson(const char* pszMessage) {
  const std::string strMessage = pszMessage ? pszMessage : "";
  // An engine on the Cases pane's worker thread may notify too; a message
  // box belongs to the window's thread.
  if (QThread::currentThread() != qApp->thread()) {
    // The lambda holds its own copy of the text, since the caller's buffer may be gone when it
    // runs. It also reads the pointer only then: once the destructor has cleared it, the message
    // is dropped.
    QMetaObject::invokeMethod(
        qApp,
        [strMessage] {
          if (g_pNotifyPrompter != nullptr) g_pNotifyPrompter->vShowMessage(strMessage);
        },
        Qt::QueuedConnection);
    return;
  }
  if (g_pNotifyPrompter != nullptr) g_pNotifyPrompter->vShowMessage(strMessage);
}

bool CLexorbisApp::InitInstance(const QStringList& vecArguments) {
  {
    QSettings store = settings();
    // Loaded before the frame is built, because the frame's constructor fills the recent-file menu
    // from this list.
    m_recentFiles.vLoad(store);
  }
  m_pFrame = std::make_unique<CMainFrame>(*this);
  if (m_pOwnPrompter) m_pOwnPrompter->vSetParent(m_pFrame.get());

  const bool bOpened = vecArguments.isEmpty() ? bNewDocument()
                                               : bOpenDocumentFile(strFromPath(vecArguments.front()));
  if (!bOpened) return false;
  m_pFrame->show();
  m_pFrame->vSetActiveView(CMainFrame::EActiveView::Editor);
  return true;
}

void CLexorbisApp::OnAppAbout() {
  CDlgAbout dlg(m_pFrame.get());
  nRunModal(dlg);
}

bool CLexorbisApp::bNewDocument() {
  if (!m_pDoc->OnNewDocument()) return false;
  if (m_pFrame) m_pFrame->OnInitialUpdateViews();
  return true;
}

bool CLexorbisApp::OnFileNew() {
  if (!bSaveModified()) return false;
  return bNewDocument();
}

bool CLexorbisApp::OnFileOpen() {
  // The path is asked for first, so cancelling this dialog raises no question about unsaved
  // changes.
  const std::string strPath = m_pPrompter->strAskOpenPath();
  if (strPath.empty()) return false;
  return bOpenDocumentFile(strPath);
}

bool CLexorbisApp::bOpenDocumentFile(const std::string& strPath) {
  if (!bSaveModified()) return false;
  return bOpenWithoutAsking(strPath);
}

bool CLexorbisApp::bOpenWithoutAsking(const std::string& strPath) {
  const std::string strFull = strAbsolute(strPath);
  const bool bWasModified = m_pDoc->IsModified();
  // The document reports a file it cannot read and stays as it was.
  if (!m_pDoc->OnOpenDocument(strFull)) {
    // The answer No leaves the modified flag set. Restoring it after a failed open means the
    // person is asked again about changes that are still in the document.
    m_pDoc->SetModifiedFlag(bWasModified);
    return false;
  }
  vRemember(strFull);
  if (m_pFrame) m_pFrame->OnInitialUpdateViews();
  return true;
}

bool CLexorbisApp::OnOpenRecentFile(int nIndex) {
  const std::vector<std::string>& vecPaths = m_recentFiles.entries();
  if (nIndex < 0 || static_cast<std::size_t>(nIndex) >= vecPaths.size()) return false;
  // A copy, not a reference: a save inside bSaveModified runs vRemember, which changes the list,
  // and the index could then name another file.
  const std::string strPath = vecPaths[static_cast<std::size_t>(nIndex)];
  if (!bSaveModified()) return false;
  if (bOpenWithoutAsking(strPath)) return true;
  // A file that cannot be opened leaves the list.
  m_recentFiles.vRemove(strPath);
  QSettings store = settings();
  m_recentFiles.vSave(store);
  if (m_pFrame) m_pFrame->vUpdateRecentFileMenu();
  return false;
}

bool CLexorbisApp::OnFileSave() { return bDoSave(m_pDoc->GetPathName().empty()); }

bool CLexorbisApp::OnFileSaveAs() { return bDoSave(true); }

bool CLexorbisApp::bDoSave(bool bAskForPath) {
  // Kept for the comparison after saving. A first save counts as a new name too, as the old path
  // is empty then.
  const std::string strOldPath = m_pDoc->GetPathName();
  std::string strPath = strOldPath;
  if (bAskForPath) {
    const std::string strProposed = strPath.empty() ? m_pDoc->GetTitle() : strPath;
    strPath = m_pPrompter->strAskSavePath(strProposed);
    if (strPath.empty()) return false;
    strPath = strAbsolute(strPath);
  }
  // The document reparses, asks about lines with errors and reports a file
  // it cannot write.
  if (!m_pDoc->OnSaveDocument(strPath)) return false;
  vRemember(strPath);
  if (m_pFrame) {
    // Under a new name the grammar has the case file beside that name, if
    // any; the old one stays where it was.
    if (strPath != strOldPath) m_pFrame->casesPane()->Refresh();
    m_pFrame->vUpdateTitle();
    m_pFrame->vUpdateCommandUI();
  }
  return true;
}

bool CLexorbisApp::bSaveModified() {
  if (!m_pDoc->IsModified()) return true;
  switch (m_pPrompter->eAskSaveChanges(strSaveChangesQuestion(m_pDoc->GetTitle()))) {
    case CUiPrompter::ESaveAnswer::Yes:
      // A cancelled name dialog or a failed write gives false here, so the caller stops and the
      // changes stay.
      return OnFileSave();
    case CUiPrompter::ESaveAnswer::No:
      return true;
    case CUiPrompter::ESaveAnswer::Cancel:
      break;
  }
  return false;
}

void CLexorbisApp::vRemember(const std::string& strPath) {
  m_recentFiles.vAdd(strPath);
  QSettings store = settings();
  m_recentFiles.vSave(store);
  if (m_pFrame) m_pFrame->vUpdateRecentFileMenu();
}
