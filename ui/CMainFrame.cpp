/*
 * Builds the main window and routes its commands. Menus, toolbar and shortcuts share one QAction
 * per command, and their triggers meet in OnCommand, which checks that the command is enabled,
 * runs it under vGuarded and refreshes the command states. m_eActiveView remembers whether the
 * tree or the editor was last in use; it decides where the edit commands and Reparse go. The
 * application calls back into the frame after opening or saving, to update the views, title and
 * recent-file menu. An application-wide event filter keeps the lock indicators current.
 */
#include "ui/CMainFrame.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>
#include <exception>

#include "document/CLexorbisDoc.h"
#include "foundation/ctkErrors.h"
#include "ui/CCasesPane.h"
#include "ui/CDlgEditor.h"
#include "ui/CCommands.h"
#include "ui/CDialogUnits.h"
#include "ui/CDlgEngineLimits.h"
#include "ui/CDlgEvaluate.h"
#include "ui/CLeftView.h"
#include "ui/CLexorbisApp.h"
#include "ui/CLexorbisView.h"
#include "ui/CModal.h"
#include "ui/CTextCodec.h"
#include "ui/CUiPrompter.h"

namespace {

// Toolbar pictures by command; keep in step with toolbarButtons().
const std::map<int, QString>& toolbarIcons() {
  static const std::map<int, QString> icons = {
      {ID_FILE_NEW, QStringLiteral(":/res/tb_new.png")},
      {ID_FILE_OPEN, QStringLiteral(":/res/tb_open.png")},
      {ID_FILE_SAVE, QStringLiteral(":/res/tb_save.png")},
      {ID_EDIT_CUT, QStringLiteral(":/res/tb_cut.png")},
      {ID_EDIT_COPY, QStringLiteral(":/res/tb_copy.png")},
      {ID_EDIT_PASTE, QStringLiteral(":/res/tb_paste.png")},
      {ID_FILE_PRINT, QStringLiteral(":/res/tb_print.png")},
      {ID_APP_ABOUT, QStringLiteral(":/res/tb_about.png")},
  };
  return icons;
}

// The commands of the menus with their texts, without recursion.
void vCollectCommands(const std::vector<CMenuEntry>& entries, std::map<int, std::string>& texts) {
  // Popups still to be visited, as pointers into the menu table, which must not change meanwhile.
  // The last one pushed is taken first.
  std::vector<const std::vector<CMenuEntry>*> stack{&entries};
  while (!stack.empty()) {
    const std::vector<CMenuEntry>* const pEntries = stack.back();
    stack.pop_back();
    for (const CMenuEntry& entry : *pEntries) {
      if (entry.nKind == CMenuEntry::Popup) stack.push_back(&entry.children);
      // emplace keeps the text met first when a command stands in several menus. With the stack
      // that need not be the first in menu order.
      if (entry.nKind == CMenuEntry::Item) texts.emplace(entry.nCommand, entry.strText);
    }
  }
}

bool bIsEditCommand(int nCommand) {
  return nCommand == ID_EDIT_CUT || nCommand == ID_EDIT_COPY || nCommand == ID_EDIT_PASTE ||
         nCommand == ID_EDIT_UNDO;
}

}  // namespace

// The order of the steps matters: menus and toolbar look up actions made by vCreateActions, and
// the updates at the end use the File menu, the toolbar, the status bar and the views.
CMainFrame::CMainFrame(CLexorbisApp& app) : m_pApp(&app) {
  vInitResources();
  setWindowIcon(QIcon(QStringLiteral(":/res/lexorbis.png")));
  vCreateActions();
  vCreateMenus();
  vCreateToolBar();
  vCreateStatusBar();
  vCreateClient();

  // A default size of three quarters of the screen, as windows get by default.
  if (const QScreen* const pScreen = QGuiApplication::primaryScreen()) {
    const QRect area = pScreen->availableGeometry();
    // An available area of 1920 by 1040 gives a window of 1440 by 780.
    resize(area.width() * 3 / 4, area.height() * 3 / 4);
  }
  m_pSplitter->setSizes({kTreeWidth, std::max(100, width() - kTreeWidth)});
  // The tree keeps most of the height; the cases get a third.
  const int nLeftHeight = std::max(120, height());
  // A height of 900 gives 600 to the tree and 300 to the cases; the lower bound of 120 would give
  // 80 and 40.
  m_pLeftSplitter->setSizes({nLeftHeight * 2 / 3, nLeftHeight / 3});

  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* pNow) {
    // The focus left the application, or no widget has it. The active view stays, as it also does
    // when the focus moves to the cases pane, so a menu command still goes to the view last used.
    if (pNow == nullptr) return;
    if (m_pLeftView->isAncestorOf(pNow) || pNow == m_pLeftView) {
      m_eActiveView = EActiveView::Tree;
    } else if (m_pEditorView->isAncestorOf(pNow) || pNow == m_pEditorView) {
      m_eActiveView = EActiveView::Editor;
    }
  });
  if (QAbstractEventDispatcher* const pDispatcher = QAbstractEventDispatcher::instance()) {
    // Runs each time the event loop is about to wait, so command states follow changes that no
    // signal reports, such as bCanSave turning true.
    connect(pDispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
            &CMainFrame::vUpdateCommandUI);
  }
  qApp->installEventFilter(this);
  vUpdateTitle();
  vUpdateRecentFileMenu();
  vUpdateCommandUI();
}

// The filter comes off before the members it reads, m_lockKeys among them, are destroyed.
CMainFrame::~CMainFrame() { qApp->removeEventFilter(this); }

// Null for a command that vCreateActions did not register. Callers in this class use the result
// unchecked, so a new command needs a menu item or an entry added there by hand.
QAction* CMainFrame::action(int nCommand) const {
  const auto it = m_actions.find(nCommand);
  return it == m_actions.end() ? nullptr : it->second;
}

void CMainFrame::vCreateActions() {
  std::map<int, std::string> texts;
  vCollectCommands(mainMenu(), texts);
  // The pane switches have keys but no menu item; their names are the
  // tooltips of the string table.
  texts.emplace(ID_NEXT_PANE, strToolTip(ID_NEXT_PANE));
  texts.emplace(ID_PREV_PANE, strToolTip(ID_PREV_PANE));
  // Print is also a toolbar button, and vCreateToolBar needs an action for it. If a menu lists it
  // already, emplace leaves that text alone.
  texts.emplace(ID_FILE_PRINT, "Print");

  for (const auto& [nCommand, strText] : texts) {
    auto* const pAction = new QAction(QString::fromStdString(strText), this);
    pAction->setData(nCommand);
    pAction->setStatusTip(QString::fromStdString(strStatusPrompt(nCommand)));
    const std::string strTip = strToolTip(nCommand);
    if (!strTip.empty()) pAction->setToolTip(QString::fromStdString(strTip));
    // A command may have several accelerators; setShortcuts takes them all at once, where repeated
    // setShortcut calls would keep just the last.
    QList<QKeySequence> keys;
    for (const CAccelerator& accel : accelerators()) {
      if (accel.nCommand == nCommand) {
        keys.push_back(QKeySequence(QString::fromLatin1(accel.pszKey), QKeySequence::PortableText));
      }
    }
    pAction->setShortcuts(keys);
    // The lambda outlives texts, so it carries its own copy of the command number.
    const int nId = nCommand;
    connect(pAction, &QAction::triggered, this, [this, nId] { OnCommand(nId); });
    m_actions[nCommand] = pAction;
    // Keys work whether or not a menu shows the action.
    addAction(pAction);
  }
  // Qt flips the check mark of such an action on a click, before OnCommand runs. vUpdateCommandUI
  // then sets the mark from the real state, so the two cannot drift apart.
  for (const int nCommand : {ID_OPTION_PARSE_TREE, ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR}) {
    action(nCommand)->setCheckable(true);
  }
}

// Builds one popup and calls itself for those nested in it. Each popup refreshes the command
// states just before it shows.
QMenu* CMainFrame::pCreatePopup(const CMenuEntry& popup, QWidget* pParent) {
  auto* const pMenu = new QMenu(QString::fromStdString(popup.strText), pParent);
  connect(pMenu, &QMenu::aboutToShow, this, &CMainFrame::vUpdateCommandUI);
  for (const CMenuEntry& entry : popup.children) {
    switch (entry.nKind) {
      case CMenuEntry::Separator:
        pMenu->addSeparator();
        break;
      case CMenuEntry::Popup:
        pMenu->addMenu(pCreatePopup(entry, pMenu));
        break;
      case CMenuEntry::Item:
        // The shared action, not a new one: enabling or checking it changes the menu item and the
        // toolbar button together.
        pMenu->addAction(action(entry.nCommand));
        break;
    }
  }
  return pMenu;
}

void CMainFrame::vCreateMenus() {
  for (const CMenuEntry& popup : mainMenu()) {
    QMenu* const pMenu = pCreatePopup(popup, menuBar());
    menuBar()->addMenu(pMenu);
    // The File menu is recognised by its text, as vUpdateRecentFileMenu inserts its items there.
    // Changing the text in the menu table means changing it here too.
    if (popup.strText == "&File") m_pFileMenu = pMenu;
  }
}

void CMainFrame::vCreateToolBar() {
  m_pToolBar = new QToolBar(QStringLiteral("Standard"), this);
  m_pToolBar->setObjectName(QStringLiteral("59392"));
  m_pToolBar->setIconSize(QSize(16, 15));
  m_pToolBar->setMovable(true);
  m_pToolBar->setAllowedAreas(Qt::AllToolBarAreas);
  for (const int nCommand : toolbarButtons()) {
    if (nCommand == ID_SEPARATOR) {
      m_pToolBar->addSeparator();
      continue;
    }
    QAction* const pAction = action(nCommand);
    // at() throws std::out_of_range for a button without a picture, so a new toolbar command needs
    // an entry in toolbarIcons as well.
    pAction->setIcon(QIcon(toolbarIcons().at(nCommand)));
    m_pToolBar->addAction(pAction);
  }
  addToolBar(Qt::TopToolBarArea, m_pToolBar);
}

void CMainFrame::vCreateStatusBar() {
  statusBar()->setObjectName(QStringLiteral("59393"));
  m_pMessagePane = new QLabel(QString::fromLatin1(kIdleMessage), statusBar());
  m_pMessagePane->setObjectName(QStringLiteral("message"));
  statusBar()->addWidget(m_pMessagePane, 1);
  // Caps, Num, Scroll: vUpdateIndicators writes to the panes by index and must keep the same
  // order.
  const char* const apszTexts[] = {kIndicatorCaps, kIndicatorNum, kIndicatorScroll};
  for (std::size_t i = 0; i < m_apIndicators.size(); ++i) {
    auto* const pPane = new QLabel(QString::fromLatin1(apszTexts[i]), statusBar());
    pPane->setObjectName(QString::fromLatin1(apszTexts[i]));
    pPane->setFrameShape(QFrame::Panel);
    pPane->setFrameShadow(QFrame::Sunken);
    pPane->setAlignment(Qt::AlignCenter);
    // The pane keeps its width while the indicator is off and shows nothing.
    pPane->setMinimumWidth(pPane->sizeHint().width() + 8);
    statusBar()->addPermanentWidget(pPane);
    m_apIndicators[i] = pPane;
  }
  vUpdateIndicators();
}

void CMainFrame::vCreateClient() {
  m_pSplitter = new QSplitter(Qt::Horizontal, this);
  m_pLeftSplitter = new QSplitter(Qt::Vertical, m_pSplitter);
  m_pLeftView = new CLeftView(m_pApp->document(), m_pLeftSplitter);
  m_pEditorView = new CLexorbisView(m_pApp->document(), m_pApp->prompter(), m_pSplitter);
  // Attached after the editor view: a reparse has rebuilt the engine by the
  // time the pane hears of it.
  m_pCasesPane = new CCasesPane(m_pApp->document(), m_pLeftSplitter);
  m_pLeftSplitter->addWidget(m_pLeftView);
  m_pLeftSplitter->addWidget(m_pCasesPane);
  m_pLeftSplitter->setStretchFactor(0, 1);
  m_pLeftSplitter->setStretchFactor(1, 0);
  m_pLeftSplitter->setChildrenCollapsible(false);
  m_pSplitter->addWidget(m_pLeftSplitter);
  m_pSplitter->addWidget(m_pEditorView);
  // The tree keeps its width when the window is resized.
  m_pSplitter->setStretchFactor(0, 0);
  // All extra width goes to the editor, since the tree's stretch factor is zero.
  m_pSplitter->setStretchFactor(1, 1);
  m_pSplitter->setChildrenCollapsible(false);
  // An explicit minimum overrides the one Qt derives from the contents, so the splitter handle can
  // make either side very narrow. As collapsing is off, a pane does not vanish altogether.
  m_pLeftSplitter->setMinimumWidth(1);
  m_pLeftView->setMinimumWidth(1);
  m_pEditorView->setMinimumWidth(1);
  setCentralWidget(m_pSplitter);

  m_pLeftView->vSetEnsureEditor([this] { m_pEditorView->EnsureEditor(); });
  connect(m_pEditorView, &CLexorbisView::documentModified, this, &CMainFrame::vUpdateCommandUI);
  connect(m_pCasesPane, &CCasesPane::unusedLinesChanged, this, [this] {
    // There is no pane between a new document's hint and the initial update after it; the lines
    // are then not passed on.
    if (m_pEditorView->editor() != nullptr) {
      m_pEditorView->editor()->ShowUnusedLines(m_pCasesPane->vecShownUnusedLines());
    }
  });
  connect(m_pCasesPane, &CCasesPane::caseActivated, this, [this](const CGrammarCase& gCase) {
    // This path does not pass through OnCommand, so it needs its own guard and its own refresh of
    // the command states.
    vGuarded([&] { vOpenEvaluateDialog(&gCase); });
    vUpdateCommandUI();
  });
}

void CMainFrame::vSetActiveView(EActiveView eView) {
  // Set directly as well as through the focus: while the window is hidden or inactive, setFocus
  // need not cause a focusChanged signal.
  m_eActiveView = eView;
  if (eView == EActiveView::Tree) {
    m_pLeftView->setFocus(Qt::OtherFocusReason);
  } else {
    m_pEditorView->setFocus(Qt::OtherFocusReason);
  }
}

void CMainFrame::OnInitialUpdateViews() {
  m_pLeftView->OnInitialUpdate();
  // Before the cases pane, so that the editor exists if that pane announces unused lines during
  // its own update.
  m_pEditorView->OnInitialUpdate();
  m_pCasesPane->OnInitialUpdate();
  // A new document's editor pane is a new widget: the focus goes back to it.
  if (m_eActiveView == EActiveView::Editor && isActiveWindow()) vSetActiveView(EActiveView::Editor);
  vUpdateTitle();
  vUpdateCommandUI();
}

void CMainFrame::vSwitchPane() {
  // With two panes the next and the previous one are the same.
  vSetActiveView(m_eActiveView == EActiveView::Tree ? EActiveView::Editor : EActiveView::Tree);
}

// Runs a command and turns its exception into a message. The steps after the throw are skipped,
// but the caller goes on, so OnCommand still refreshes the command states.
template <typename Fn>
void CMainFrame::vGuarded(Fn&& fnCommand) {
  // Nothing may escape into the event loop: the person is told instead.
  try {
    fnCommand();
  } catch (const ctkExceptionBase& e) {
    // Shows the name of the error code, then the text on a new line; a null text counts as empty.
    m_pApp->prompter().vShowMessage(std::string("Error '") + pszErrorName(e.nCode()) + "':\r\n" +
                                    (e.pszText() != nullptr ? e.pszText() : ""));
  } catch (const std::exception& e) {
    m_pApp->prompter().vShowMessage(std::string("The command failed: ") + e.what());
  }
}

void CMainFrame::OnCommand(int nCommand) {
  // The state is checked afresh, since an action's enabled flag dates from the last
  // vUpdateCommandUI.
  if (!bCommandEnabled(nCommand)) return;
  CLexorbisDoc& doc = m_pApp->document();
  const bool bEditorActive = m_eActiveView == EActiveView::Editor;
  vGuarded([&] {
    switch (nCommand) {
      case ID_FILE_NEW:
        m_pApp->OnFileNew();
        break;
      case ID_FILE_OPEN:
        m_pApp->OnFileOpen();
        break;
      case ID_FILE_SAVE:
        m_pApp->OnFileSave();
        break;
      case ID_FILE_SAVE_AS:
        m_pApp->OnFileSaveAs();
        break;
      case ID_APP_EXIT:
        // Leads to closeEvent, which asks about unsaved changes and may refuse.
        close();
        break;
      case ID_EDIT_CUT:
        m_pEditorView->OnEditCut();
        break;
      case ID_EDIT_COPY:
        m_pEditorView->OnEditCopy();
        break;
      case ID_EDIT_PASTE:
        m_pEditorView->OnEditPaste();
        break;
      case ID_EDIT_UNDO:
        m_pEditorView->OnEditUndo();
        break;
      case ID_RENUMBER_WEAK:
        doc.OnRenumberWeak();
        break;
      case ID_RENUMBER_STRICT:
        doc.OnRenumberStrict();
        break;
      case ID_REPARSE:
        // The editor view handles it itself and shows the report; from the
        // tree it reaches the document, which asks the views to reparse.
        if (bEditorActive) {
          m_pEditorView->OnReparse();
        } else {
          doc.OnReparse();
        }
        break;
      case ID_EVALUATE:
        vOpenEvaluateDialog();
        break;
      case ID_VIEW_TOOLBAR:
        // Toggles by isHidden, the bar's own setting. isVisible would also be false whenever the
        // frame itself is not shown.
        m_pToolBar->setVisible(m_pToolBar->isHidden());
        break;
      case ID_VIEW_STATUS_BAR:
        statusBar()->setVisible(statusBar()->isHidden());
        break;
      case ID_OPTION_PARSE_TREE:
        m_pApp->OnOptionParseTreeView();
        break;
      case ID_OPTION_ENGINE_LIMITS:
        vOpenEngineLimitsDialog();
        break;
      case ID_APP_ABOUT:
        m_pApp->OnAppAbout();
        break;
      case ID_NEXT_PANE:
      case ID_PREV_PANE:
        vSwitchPane();
        break;
      default:
        // The recent files take a run of numbers: ID_FILE_MRU_FILE1 + 2 opens index 2, the third
        // entry. OnOpenRecentFile rejects an index beyond the current list.
        if (nCommand >= ID_FILE_MRU_FILE1 && nCommand < ID_FILE_MRU_FILE1 + kRecentFileCount) {
          m_pApp->OnOpenRecentFile(nCommand - ID_FILE_MRU_FILE1);
        }
        break;
    }
  });
  vUpdateCommandUI();
}

bool CMainFrame::bCommandEnabled(int nCommand) const {
  if (nCommand == ID_FILE_PRINT) return false;  // no handler anywhere
  if (nCommand == ID_FILE_SAVE) return m_pApp->document().bCanSave();
  // Only the editor view handles the edit commands.
  if (bIsEditCommand(nCommand)) return m_eActiveView == EActiveView::Editor;
  // The recent-file placeholder would count as enabled here, which is why vUpdateCommandUI passes
  // over it.
  return true;
}

void CMainFrame::vUpdateCommandUI() {
  for (const auto& [nCommand, pAction] : m_actions) {
    if (nCommand == ID_FILE_MRU_FILE1) continue;  // the recent-file menu decides
    pAction->setEnabled(bCommandEnabled(nCommand));
  }
  action(ID_OPTION_PARSE_TREE)->setChecked(m_pApp->bParseTreeViewOn());
  action(ID_VIEW_TOOLBAR)->setChecked(!m_pToolBar->isHidden());
  action(ID_VIEW_STATUS_BAR)->setChecked(!statusBar()->isHidden());
}

void CMainFrame::vUpdateTitle() {
  setWindowTitle(qstrFromPath(strFrameTitle(m_pApp->document().GetTitle())));
}

// Rebuilds the items from scratch, because each one is tied to an index and a changed list gives
// the indexes other files. Needs the File menu and the placeholder action to exist.
void CMainFrame::vUpdateRecentFileMenu() {
  for (QAction* const pAction : m_vecRecentActions) {
    m_pFileMenu->removeAction(pAction);
    delete pAction;
  }
  m_vecRecentActions.clear();
  QAction* const pPlaceholder = action(ID_FILE_MRU_FILE1);
  const std::vector<std::string>& vecPaths = m_pApp->recentFiles().entries();
  // Without recent files the grayed "Recent File" stands in their place.
  pPlaceholder->setVisible(vecPaths.empty());
  pPlaceholder->setEnabled(false);
  for (std::size_t i = 0; i < vecPaths.size(); ++i) {
    const int nIndex = static_cast<int>(i);
    auto* const pAction =
        new QAction(qstrFromPath(strRecentFileMenuText(nIndex, vecPaths[i])), m_pFileMenu);
    pAction->setStatusTip(QString::fromStdString(strStatusPrompt(ID_FILE_MRU_FILE1 + nIndex)));
    pAction->setData(ID_FILE_MRU_FILE1 + nIndex);
    connect(pAction, &QAction::triggered, this,
            [this, nIndex] { OnCommand(ID_FILE_MRU_FILE1 + nIndex); });
    // Inserting before the placeholder each time keeps the list's order: entry 0 goes in first,
    // and entry 1 lands between it and the placeholder.
    m_pFileMenu->insertAction(pPlaceholder, pAction);
    m_vecRecentActions.push_back(pAction);
  }
}

void CMainFrame::vOpenEvaluateDialog(const CGrammarCase* pPreset) {
  CDlgEvaluate dlg(&m_pApp->document(), m_pApp->bParseTreeViewOn(), this);
  dlg.vSetGrammarView(m_pEditorView);
  // The history belongs to the frame, so it outlasts the dialog and is there for the next one.
  dlg.vSetTreeHistory(&m_treeHistory);
  if (pPreset != nullptr) {
    // pPreset is read here, before the dialog runs, and not again after it, when Refresh may have
    // changed the cases.
    dlg.vPreset(pPreset->strRule, pPreset->strSample, pPreset->bRebalance);
  }
  dlg.exec();
  // The engine is free again; a case saved meanwhile gets its mark.
  if (dlg.bCaseSaved()) m_pCasesPane->Refresh();
}

void CMainFrame::vOpenEngineLimitsDialog() {
  CDlgEngineLimits dlg(this);
  // A cancelled dialog ends here, without a new run of the cases.
  if (nRunModal(dlg) != QDialog::Accepted) return;
  // The marks follow the limits they were run with.
  m_pCasesPane->Refresh();
}

void CMainFrame::vUpdateIndicators() {
  const CLockState state = m_lockKeys.state();
  const bool abOn[] = {state.bCaps, state.bNum, state.bScroll};
  const char* const apszTexts[] = {kIndicatorCaps, kIndicatorNum, kIndicatorScroll};
  for (std::size_t i = 0; i < m_apIndicators.size(); ++i) {
    // An indicator that is off gets an empty text; the pane itself stays in place.
    m_apIndicators[i]->setText(abOn[i] ? QString::fromLatin1(apszTexts[i]) : QString());
  }
}

bool CMainFrame::event(QEvent* pEvent) {
  if (pEvent->type() == QEvent::StatusTip && m_pMessagePane != nullptr) {
    // The status bar clears its message for a command without a prompt,
    // which brings the idle text back while the menu still shows. The idle
    // text returns once the menu has closed: its last tip comes then.
    const bool bInMenu = QApplication::activePopupWidget() != nullptr;
    // A tip with text makes the status bar show it in place of the message label, so the idle text
    // set below stays out of sight until the tip is cleared.
    const bool bNoPrompt = static_cast<QStatusTipEvent*>(pEvent)->tip().isEmpty();
    m_pMessagePane->setText(bInMenu && bNoPrompt ? QString() : QString::fromLatin1(kIdleMessage));
  }
  // The base class still has to see the event: it passes the tip on to the status bar.
  return QMainWindow::event(pEvent);
}

bool CMainFrame::eventFilter(QObject* pWatched, QEvent* pEvent) {
  // The lock indicators follow every key and every return to the window. A
  // key reaches its window first, then the widgets on its way: counted once.
  switch (pEvent->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      // True for the QWindow alone, not for widgets. Caps Lock pressed in the editor is seen for
      // the window and again for the widget; counting both would flip the tracked state twice and
      // leave it unchanged.
      if (!pWatched->isWindowType()) break;
      if (pEvent->type() == QEvent::KeyPress) {
        m_lockKeys.vOnKeyPress(static_cast<QKeyEvent*>(pEvent)->key());
      }
      // Runs for releases too, which read the state again without flipping it.
      vUpdateIndicators();
      break;
    case QEvent::WindowActivate:
      // A lock key may have been pressed while another program had the keyboard, which the tracked
      // state misses but the X server knows.
      if (pWatched == this) vUpdateIndicators();
      break;
    default:
      break;
  }
  // Watched events are not consumed here; they go on to their receivers.
  return QMainWindow::eventFilter(pWatched, pEvent);
}

void CMainFrame::closeEvent(QCloseEvent* pEvent) {
  // Starts as false, so an exception while saving keeps the window open and the changes with it.
  bool bClose = false;
  vGuarded([&] { bClose = m_pApp->bSaveModified(); });
  if (!bClose) {
    pEvent->ignore();
    return;
  }
  // Nobody is left to see the cases' marks.
  m_pCasesPane->vClear();
  pEvent->accept();
}
