/*
 * Keeps the command data of the user interface in constant tables and derives display texts from
 * them. The command number ties the tables together: the same number stands in a menu entry, an
 * accelerator row, a toolbar slot and the string table. Each table is built at the first call of
 * its function and handed out by reference, so references and pointers into it stay valid while
 * the program runs. The remaining functions cut texts out of newline-separated strings or compose
 * titles and menu labels.
 */
#include "ui/CCommands.h"

#include <QKeyCombination>
#include <QKeySequence>
#include <map>

namespace {

using E = CMenuEntry;

// The text may hold a "&" before the mnemonic letter and a shortcut after a tab. That shortcut is
// only text: the keys are listed separately in accelerators(), and the two have to be changed
// together.
E item(int nCommand, const char* pszText) { return {E::Item, nCommand, pszText, {}}; }
E separator() { return {E::Separator, ID_SEPARATOR, {}, {}}; }
E popup(const char* pszText, std::vector<E> children) {
  return {E::Popup, ID_SEPARATOR, pszText, std::move(children)};
}

// Keep in step with the command numbers in CCommands.h.
const std::map<int, std::string>& stringTable() {
  // Each text is the status bar prompt, a line break and the tooltip, taken apart by
  // strStatusPrompt and strToolTip. A command without an entry, such as ID_REPARSE, gets an empty
  // string from both.
  static const std::map<int, std::string> table = [] {
    std::map<int, std::string> t = {
        {ID_FILE_NEW, "Create a new document\nNew"},
        {ID_FILE_OPEN, "Open an existing document\nOpen"},
        {ID_FILE_SAVE, "Save the active document\nSave"},
        {ID_FILE_SAVE_AS, "Save the active document with a new name\nSave As"},
        {ID_FILE_PRINT, "Print the active document\nPrint"},
        {ID_EDIT_COPY, "Copy the selection and put it on the Clipboard\nCopy"},
        {ID_EDIT_CUT, "Cut the selection and put it on the Clipboard\nCut"},
        {ID_EDIT_PASTE, "Insert Clipboard contents\nPaste"},
        {ID_EDIT_UNDO, "Undo the last action\nUndo"},
        {ID_APP_ABOUT, "Display program information, version number and copyright\nAbout"},
        {ID_APP_EXIT, "Quit the application; prompts to save documents\nExit"},
        {ID_NEXT_PANE, "Switch to the next window pane\nNext Pane"},
        {ID_PREV_PANE, "Switch back to the previous window pane\nPrevious Pane"},
        {ID_VIEW_TOOLBAR, "Show or hide the toolbar\nToggle ToolBar"},
        {ID_VIEW_STATUS_BAR, "Show or hide the status bar\nToggle StatusBar"},
    };
    // Covers sixteen consecutive numbers, which no other command may use, since the assignment
    // would replace its text. There is no line break, so these have a prompt but no tooltip.
    for (int n = ID_FILE_MRU_FILE1; n < ID_FILE_MRU_FILE1 + 16; ++n) t[n] = "Open this document";
    return t;
  }();
  return table;
}

}  // namespace

// Outside any namespace, as the resource macro requires.
static void vRegisterResources() { Q_INIT_RESOURCE(lexorbis); }

void vInitResources() {
  // The comma expression gives the void call a value, so that it can initialise a static; later
  // calls of vInitResources then do nothing.
  static const bool bDone = (vRegisterResources(), true);
  (void)bDone;
}

// The ellipsis in the engine limits entry is written as its UTF-8 bytes, so menu texts have to be
// decoded as UTF-8.
const std::vector<CMenuEntry>& mainMenu() {
  static const std::vector<CMenuEntry> menu = {
      popup("&File", {item(ID_FILE_NEW, "&New\tCtrl+N"), item(ID_FILE_OPEN, "&Open...\tCtrl+O"),
                      item(ID_FILE_SAVE, "&Save\tCtrl+S"), item(ID_FILE_SAVE_AS, "Save &As..."),
                      separator(), item(ID_FILE_MRU_FILE1, "Recent File"), separator(),
                      item(ID_APP_EXIT, "E&xit")}),
      popup("&Edit", {item(ID_EDIT_UNDO, "&Undo\tCtrl+Z"), separator(),
                      item(ID_EDIT_CUT, "Cu&t\tCtrl+X"), item(ID_EDIT_COPY, "&Copy\tCtrl+C"),
                      item(ID_EDIT_PASTE, "&Paste\tCtrl+V"), separator(),
                      popup("&Renumber IDs", {item(ID_RENUMBER_STRICT, "Strict\tCtrl+Alt+R"),
                                              item(ID_RENUMBER_WEAK, "Weak\tCtrl+R")})}),
      popup("&View", {item(ID_VIEW_TOOLBAR, "&Toolbar"), item(ID_VIEW_STATUS_BAR, "&Status Bar")}),
      popup("&Parse", {item(ID_REPARSE, "Re&parse\tF7"),
                       item(ID_EVALUATE, "&Evaluate expression ...\tCtrl+F5")}),
      popup("Options", {item(ID_OPTION_PARSE_TREE, "Parse tree view activated during evaluation"),
                        item(ID_OPTION_ENGINE_LIMITS, "Engine Limits\xE2\x80\xA6")}),
      popup("&Help", {item(ID_APP_ABOUT, "&About Lexorbis...")}),
  };
  return menu;
}

// The text of each outer popup is the key pContextMenu searches for, so renaming one here means
// changing its callers too.
const std::vector<CMenuEntry>& contextMenus() {
  static const std::vector<CMenuEntry> menus = {
      popup("tv-Context", {item(ID_TV_EXPAND, "Expand"), item(ID_TV_COLLAPSE, "Collapse"),
                           separator(), item(ID_TV_PROPERTIES, "Show Properties ..."),
                           item(ID_TV_DIAGRAM, "Show diagram")}),
      popup("ltr-Context", {item(ID_TV_EXPAND, "Expand"), item(ID_TV_COLLAPSE, "Collapse"),
                            separator(), item(ID_TV_PROPERTIES, "Show Properties ..."),
                            item(ID_SHOW_TOKENS, "Show raw token stream ...")}),
  };
  return menus;
}

// The name must match exactly, letter case included; an unknown one gives nullptr. The entry
// belongs to the static table and is not to be deleted.
const CMenuEntry* pContextMenu(const std::string& strName) {
  for (const CMenuEntry& entry : contextMenus()) {
    if (entry.strText == strName) return &entry;
  }
  return nullptr;
}

// A command may have several rows, one for each key: cutting has both Ctrl+X and Shift+Del.
const std::vector<CAccelerator>& accelerators() {
  static const std::vector<CAccelerator> table = {
      {"Ctrl+N", ID_FILE_NEW},          {"Ctrl+O", ID_FILE_OPEN},
      {"Ctrl+S", ID_FILE_SAVE},         {"Ctrl+Z", ID_EDIT_UNDO},
      {"Alt+Backspace", ID_EDIT_UNDO},  {"Ctrl+X", ID_EDIT_CUT},
      {"Shift+Del", ID_EDIT_CUT},       {"Ctrl+C", ID_EDIT_COPY},
      {"Ctrl+Ins", ID_EDIT_COPY},       {"Ctrl+V", ID_EDIT_PASTE},
      {"Shift+Ins", ID_EDIT_PASTE},     {"Ctrl+R", ID_RENUMBER_WEAK},
      {"Ctrl+Alt+R", ID_RENUMBER_STRICT}, {"F7", ID_REPARSE},
      {"Ctrl+F5", ID_EVALUATE},         {"F6", ID_NEXT_PANE},
      {"Shift+F6", ID_PREV_PANE},
  };
  return table;
}

// Tells only whether the key is in the table, not which command it stands for. The keypad flag is
// removed first, so that Shift+Del on the numeric keypad equals the plain "Shift+Del" row.
bool bIsAccelerator(QKeyCombination key) {
  const QKeySequence pressed(
      QKeyCombination(key.keyboardModifiers() & ~Qt::KeypadModifier, key.key()));
  for (const CAccelerator& accel : accelerators()) {
    if (QKeySequence(QString::fromLatin1(accel.pszKey), QKeySequence::PortableText) == pressed) {
      return true;
    }
  }
  return false;
}

const std::vector<int>& toolbarButtons() {
  static const std::vector<int> buttons = {
      ID_FILE_NEW, ID_FILE_OPEN,  ID_FILE_SAVE,   ID_SEPARATOR, ID_EDIT_CUT,  ID_EDIT_COPY,
      ID_EDIT_PASTE, ID_SEPARATOR, ID_FILE_PRINT, ID_SEPARATOR, ID_APP_ABOUT,
  };
  return buttons;
}

const std::string& strCommandString(int nCommand) {
  // Static because the function returns a reference, which must outlive the call when the command
  // is unknown.
  static const std::string strNone;
  const auto& table = stringTable();
  const auto it = table.find(nCommand);
  return it == table.end() ? strNone : it->second;
}

std::string strStatusPrompt(int nCommand) {
  const std::string& str = strCommandString(nCommand);
  // Without a line break find gives npos and the whole text is the prompt, as for the recent
  // files.
  return str.substr(0, str.find('\n'));
}

std::string strToolTip(int nCommand) {
  const std::string& str = strCommandString(nCommand);
  const std::size_t nBreak = str.find('\n');
  // Here a text without a line break gives nothing, so that a prompt is not repeated as a tooltip.
  return nBreak == std::string::npos ? std::string() : str.substr(nBreak + 1);
}

// Fields are counted from 0 and divided by line breaks; a field past the last one gives an empty
// string. In "a\nb\nc", field 1 begins at 2 and the next break is at 3, so one character, "b", is
// taken.
std::string strDocString(int nField) {
  const std::string strAll = kDocTypeString;
  std::size_t nBegin = 0;
  for (int i = 0; i < nField; ++i) {
    nBegin = strAll.find('\n', nBegin);
    if (nBegin == std::string::npos) return {};
    ++nBegin;
  }
  // For the last field find gives npos; the length is then far too large, and substr stops at the
  // end of the text.
  return strAll.substr(nBegin, strAll.find('\n', nBegin) - nBegin);
}

std::string strFrameTitle(const std::string& strDocumentTitle) {
  return strDocumentTitle + " - " + strDocString(DOC_WINDOW_TITLE);
}

std::string strSaveChangesQuestion(const std::string& strDocumentTitle) {
  return "Save changes to " + strDocumentTitle + "?";
}

// Lengths are in bytes and leave out the number and the doubled "&". With a limit of 30,
// "/home/ann/grammars/arithmetic.lexo" (34) becomes "/home/.../arithmetic.lexo", as 6 + 4 + 15 is
// 25. With a limit of 20 only "arithmetic.lexo" is left, and a name longer than the limit is still
// shown whole.
std::string strRecentFileMenuText(int nIndex, const std::string& strPath, std::size_t nMaxLength) {
  // Keep the first folder and the file name, cut the folders between them:
  // "/home/ann/.../grammars/arithmetic.lexo" rather than a cut file name.
  std::string strShown = strPath;
  if (strShown.size() > nMaxLength) {
    const std::size_t nName = strPath.find_last_of('/');
    const std::string strName = nName == std::string::npos ? strPath : strPath.substr(nName + 1);
    // The search skips the leading slash of an absolute path, which would otherwise count as the
    // whole first folder.
    const std::size_t nRoot = strPath.find('/', strPath.empty() || strPath[0] != '/' ? 0 : 1);
    // A file directly in the first folder has its last slash at nRoot, so there is nothing between
    // to cut and the root is left empty.
    const std::string strRoot =
        nRoot == std::string::npos || nRoot >= nName ? std::string() : strPath.substr(0, nRoot + 1);
    strShown = strRoot.size() + 4 + strName.size() <= nMaxLength ? strRoot + ".../" + strName
                                                                  : strName;
  }
  // A single "&" would mark a mnemonic; doubled, it is shown as itself, so "R&D" is written
  // "R&&D".
  std::string strEscaped;
  for (const char c : strShown) {
    if (c == '&') strEscaped += '&';
    strEscaped += c;
  }
  // The index counts from 0 and the label from 1: index 0 gives "&1 ", with the digit as mnemonic.
  // From index 9 on, the mnemonic is only the first digit of the number.
  return "&" + std::to_string(nIndex + 1) + " " + strEscaped;
}
