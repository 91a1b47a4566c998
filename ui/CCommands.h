#pragma once
// The workbench's vocabulary as data: command numbers, the main menu, the
// context menus, the accelerators, the toolbar, the status-bar prompts and
// tooltips, and the document type string. The main frame builds its menus,
// toolbar and shortcuts from these tables; the editor and the tree hand the
// accelerators' keys to the frame before they take a key themselves.

#include <cstdint>
#include <string>
#include <vector>

class QKeyCombination;

// Command numbers. Keep in step with the tables in CCommands.cpp.
enum : int {
  ID_SEPARATOR = 0,
  ID_EVALUATE = 135,
  ID_REPARSE = 32771,
  ID_TV_EXPAND = 32772,
  ID_TV_COLLAPSE = 32773,
  ID_TV_PROPERTIES = 32775,
  ID_SHOW_TOKENS = 32776,
  ID_OPTION_PARSE_TREE = 32778,
  ID_RENUMBER_WEAK = 32779,
  ID_RENUMBER_STRICT = 32780,
  ID_OPTION_ENGINE_LIMITS = 32781,
  ID_TV_DIAGRAM = 32782,
  ID_FILE_NEW = 57600,
  ID_FILE_OPEN = 57601,
  ID_FILE_SAVE = 57603,
  ID_FILE_SAVE_AS = 57604,
  ID_FILE_PRINT = 57607,
  ID_FILE_MRU_FILE1 = 57616,  // up to 57631
  ID_EDIT_COPY = 57634,
  ID_EDIT_CUT = 57635,
  ID_EDIT_PASTE = 57637,
  ID_EDIT_UNDO = 57643,
  ID_APP_ABOUT = 57664,
  ID_APP_EXIT = 57665,
  ID_NEXT_PANE = 57680,
  ID_PREV_PANE = 57681,
  ID_VIEW_TOOLBAR = 59392,
  ID_VIEW_STATUS_BAR = 59393,
};

// Registers the pictures (icons, toolbar buttons) compiled into the
// program; the library is static, so nothing would pull them in otherwise.
// Any number of calls.
void vInitResources();

// The recent-file list holds this many entries.
inline constexpr int kRecentFileCount = 4;

struct CMenuEntry {
  enum EKind { Item, Separator, Popup };
  EKind nKind;
  int nCommand;         // ID_SEPARATOR for separators and popups
  std::string strText;  // "&Save\tCtrl+S": after the tab the shortcut shown
  std::vector<CMenuEntry> children;
};

// Menu 128, one popup per entry.
const std::vector<CMenuEntry>& mainMenu();
// Menu 138: the popups "tv-Context" and "ltr-Context".
const std::vector<CMenuEntry>& contextMenus();
// One popup of contextMenus() by its text, or nullptr.
const CMenuEntry* pContextMenu(const std::string& strName);

struct CAccelerator {
  const char* pszKey;  // in the portable notation of QKeySequence ("Shift+Del")
  int nCommand;
};
// Accelerators 128, several keys for some commands.
const std::vector<CAccelerator>& accelerators();
// Whether the key is one of the accelerators (the keypad flag ignored).
bool bIsAccelerator(QKeyCombination key);

// Toolbar 128 from left to right; ID_SEPARATOR for a gap.
const std::vector<int>& toolbarButtons();

// The string table entry of a command, "prompt\ntooltip"; empty when the
// command has none.
const std::string& strCommandString(int nCommand);
// The part before the line feed: the status-bar prompt.
std::string strStatusPrompt(int nCommand);
// The part after it: the tooltip; empty when there is none.
std::string strToolTip(int nCommand);

// String resource 57344 and 57345, and the status-bar indicators.
inline constexpr const char* kAppTitle = "lexo";
inline constexpr const char* kIdleMessage = "Ready";
inline constexpr const char* kIndicatorCaps = "CAP";
inline constexpr const char* kIndicatorNum = "NUM";
inline constexpr const char* kIndicatorScroll = "SCRL";

// Where the settings live (the recent-file list among them).
inline constexpr const char* kSettingsOrganisation = "Local AppWizard-Generated Applications";
inline constexpr const char* kSettingsApplication = "lexo";

// String resource 128, fields separated by line feeds: window title, default
// document name, name for a new document, file filter name, file
// extension, registry file type id, file type name.
inline constexpr const char* kDocTypeString =
    "lexo\n\nLexorbis\n\n\nLexorbis.Document\nLexorbis Document";
enum : int {
  DOC_WINDOW_TITLE = 0,
  DOC_NAME = 1,
  DOC_FILE_NEW_NAME = 2,
  DOC_FILTER_NAME = 3,
  DOC_FILTER_EXT = 4,
  DOC_REG_FILE_TYPE_ID = 5,
  DOC_REG_FILE_TYPE_NAME = 6,
};
// One field of kDocTypeString; empty beyond the last.
std::string strDocString(int nField);
// "Untitled - lexo": the document's title, then the window title field.
std::string strFrameTitle(const std::string& strDocumentTitle);

// The framework's question before a modified document is closed.
std::string strSaveChangesQuestion(const std::string& strDocumentTitle);

// The File menu entry of recent file nIndex (0-based): "&1 name", the path
// shortened in the middle to at most nMaxLength characters and ampersands
// doubled so that they show as themselves.
std::string strRecentFileMenuText(int nIndex, const std::string& strPath,
                                  std::size_t nMaxLength = 30);
