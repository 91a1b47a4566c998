#pragma once
// The application: it owns the one document and the main window for the
// whole run, keeps the settings (the recent-file list) and the option
// "Parse tree view activated during evaluation", and carries the commands a
// framework's application and document templates carry: New, Open, Save,
// Save As, the recent files, About and the option. Create it after the
// QApplication; InitInstance opens the window.
//
// The prompter, when given, is borrowed and must outlive the application.

#include <QObject>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <string>

#include "ui/CRecentFileList.h"

class CLexorbisDoc;
class CMainFrame;
class CMessageBoxPrompter;
class CUiPrompter;

class CLexorbisApp final : public QObject {
  Q_OBJECT

 public:
  // nullptr: message boxes and file dialogs.
  explicit CLexorbisApp(CUiPrompter* pPrompter = nullptr);
  ~CLexorbisApp() override;

  // Creates the main window and opens a new document, or the file named by
  // the one argument. False when that file cannot be opened: the program
  // ends then.
  bool InitInstance(const QStringList& vecArguments);

  CLexorbisDoc& document() const { return *m_pDoc; }
  // None before InitInstance.
  CMainFrame* mainFrame() const { return m_pFrame.get(); }
  CUiPrompter& prompter() const { return *m_pPrompter; }
  const CRecentFileList& recentFiles() const { return m_recentFiles; }

  // The option "Parse tree view activated during evaluation": on at every
  // start, kept in memory only.
  bool bParseTreeViewOn() const { return m_bParseTreeViewOff == 0; }
  void OnOptionParseTreeView() { m_bParseTreeViewOff = m_bParseTreeViewOff == 0 ? 1 : 0; }
  void OnAppAbout();

  // Each asks first whether to save a modified document; false when the
  // person cancels or the step fails (the document then stays as it was).
  bool OnFileNew();
  bool OnFileOpen();
  bool bOpenDocumentFile(const std::string& strPath);
  // A recent file that cannot be opened leaves the list.
  bool OnOpenRecentFile(int nIndex);
  // Save asks for a name only when the document has none.
  bool OnFileSave();
  bool OnFileSaveAs();
  // The framework's question before a modified document goes: Yes saves,
  // No drops the changes, Cancel (false) keeps everything as it is.
  bool bSaveModified();

 private:
  bool bNewDocument();
  bool bOpenWithoutAsking(const std::string& strPath);
  bool bDoSave(bool bAskForPath);
  void vRemember(const std::string& strPath);
  static void vNotifyPerson(const char* pszMessage);

  std::int32_t m_bParseTreeViewOff = 0;
  std::unique_ptr<CMessageBoxPrompter> m_pOwnPrompter;
  CUiPrompter* m_pPrompter;
  std::unique_ptr<CLexorbisDoc> m_pDoc;
  CRecentFileList m_recentFiles;
  // Destroyed before the document: its views detach from it.
  std::unique_ptr<CMainFrame> m_pFrame;
};
