#pragma once
// The main window: menus, toolbar and status bar built from the command
// tables (CCommands.h), and a splitter with the grammar tree over the Cases
// pane on the left and the editor on the right. Commands go first to the active view (the pane
// that last had the focus), then to the document, the frame and the
// application, as a framework routes them; a command nobody handles is
// disabled.
//
// The application is borrowed and outlives the frame.

#include <QMainWindow>
#include <array>
#include <map>
#include <vector>

#include "ui/CLockKeys.h"
#include "views/CTreeChanges.h"

class CCasesPane;
class CLeftView;
class CLexorbisApp;
class CLexorbisView;
class QLabel;
class QSplitter;
class QToolBar;
struct CGrammarCase;
struct CMenuEntry;

class CMainFrame final : public QMainWindow {
  Q_OBJECT

 public:
  // The tree view's initial width in pixels.
  static constexpr int kTreeWidth = 300;

  explicit CMainFrame(CLexorbisApp& app);
  ~CMainFrame() override;

  CLeftView* leftView() const { return m_pLeftView; }
  CLexorbisView* editorView() const { return m_pEditorView; }
  QToolBar* toolBar() const { return m_pToolBar; }
  QSplitter* splitter() const { return m_pSplitter; }
  // The left part of splitter(): the tree on top, the Cases pane below.
  QSplitter* leftSplitter() const { return m_pLeftSplitter; }
  CCasesPane* casesPane() const { return m_pCasesPane; }
  // The action of a command, or nullptr.
  QAction* action(int nCommand) const;
  // The File menu's recent-file entries, in order.
  const std::vector<QAction*>& recentFileActions() const { return m_vecRecentActions; }

  enum class EActiveView { Tree, Editor };
  EActiveView eActiveView() const { return m_eActiveView; }
  void vSetActiveView(EActiveView eView);

  // Both views' initial update, after New and Open.
  void OnInitialUpdateViews();
  void OnCommand(int nCommand);
  bool bCommandEnabled(int nCommand) const;
  // Enables and checks what the state of things asks for; runs
  // whenever the program is idle, as a framework does.
  void vUpdateCommandUI();
  void vUpdateTitle();
  void vUpdateRecentFileMenu();

 protected:
  void closeEvent(QCloseEvent* pEvent) override;
  // A highlighted menu command without a prompt empties the message pane.
  bool event(QEvent* pEvent) override;
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

 private:
  void vCreateActions();
  void vCreateMenus();
  QMenu* pCreatePopup(const CMenuEntry& popup, QWidget* pParent);
  void vCreateToolBar();
  void vCreateStatusBar();
  void vCreateClient();
  void vSwitchPane();
  // On a case of the Cases pane, or empty (nullptr).
  void vOpenEvaluateDialog(const CGrammarCase* pPreset = nullptr);
  // Options > Engine Limits; the Cases pane runs again with new limits.
  void vOpenEngineLimitsDialog();
  void vUpdateIndicators();
  template <typename Fn>
  void vGuarded(Fn&& fnCommand);

  CLexorbisApp* m_pApp;
  QSplitter* m_pSplitter = nullptr;
  QSplitter* m_pLeftSplitter = nullptr;
  CLeftView* m_pLeftView = nullptr;
  CCasesPane* m_pCasesPane = nullptr;
  CLexorbisView* m_pEditorView = nullptr;
  QToolBar* m_pToolBar = nullptr;
  QLabel* m_pMessagePane = nullptr;
  std::array<QLabel*, 3> m_apIndicators{};  // CAP, NUM, SCRL
  std::map<int, QAction*> m_actions;
  QMenu* m_pFileMenu = nullptr;
  std::vector<QAction*> m_vecRecentActions;
  EActiveView m_eActiveView = EActiveView::Editor;
  CLockKeys m_lockKeys;
  // What the evaluation dialog compares a new tree with, across its runs.
  CTreeHistory m_treeHistory;
};
