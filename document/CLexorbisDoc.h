#pragma once
// The grammar document: the text the user edits, as a list of lines, and the
// one engine compiled from the lines that are free of definition errors. It
// reads and writes grammar files, creates the text of a new document, finds
// and marks the lines that break compilation, and drives its views through
// update hints (CDocView.h).
//
// The document owns its engine and replaces it at every compilation; views
// and dialogs borrow it (compiler()) only while no compilation can run.
// The prompter is borrowed and must outlive the document.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/CDocLine.h"
#include "document/CDocView.h"
#include "document/CErrorDetail.h"
#include "document/CDocumentBase.h"

class cxCompiler;
class cxErrorSearch;
class CDocPrompter;
class CEditorControl;

class CLexorbisDoc : public CDocumentBase {
 public:
  explicit CLexorbisDoc(CDocPrompter& prompter);
  ~CLexorbisDoc() override;

  // The four lines of an empty grammar; the engine stays the empty one until
  // the first reparse. Sends HINT_NEW_DOCUMENT.
  bool OnNewDocument() override;
  // Reads the file and collects its definition errors, showing the report
  // when there is one; a document with errors opens all the same. A file
  // that cannot be read is reported and leaves the document unchanged.
  bool OnOpenDocument(const std::string& strPath) override;
  // What opening does once the file is read: the lines of a file's bytes,
  // their errors collected and reported.
  void vLoadBytes(std::string_view strBytes);
  // Reparses a modified document through its views (HINT_REPARSE), asks
  // whether to save a document with errors, and writes the file. The
  // modified flag is cleared only once the file is completely written.
  bool OnSaveDocument(const std::string& strPath) override;

  // Builds the engine from the unmarked lines. On a definition error the
  // engine is one built from an empty text, and the outputs receive the
  // offending text and the error's name; pnErrorLine, when given, receives
  // the index in lines() of the line the engine was reading, or -1.
  bool Compile(std::string& strErrorText, std::string& strErrorName,
               std::int32_t* pnErrorLine = nullptr);
  // Compiles again and again (at most 100 passes), each time marking the
  // line that failed, appending its report block to strReport and recording
  // the error in errors(). When every pass failed, the report ends with
  // kPassLimitNote on a line of its own. True when an error was reported.
  bool CollectErrors(std::string& strReport);
  // Whether the passes after the first go on from what the pass before read
  // (on by default) rather than compiling every unmarked line again; the
  // report, the marks and the engine are the same either way. Off for the
  // tests that compare both.
  void vSetIncrementalPasses(bool bOn) { m_bIncrementalPasses = bOn; }
  // Takes the editor's text into the lines, collects the errors, refreshes
  // the views (HINT_REFRESH) and underlines the wrong lines in red in the
  // editor, whose selection and top line stay as they were. Always true.
  bool ReparseFromEditor(CEditorControl& editor, std::string& strReport);

  // The document's commands.
  void OnReparse() { UpdateAllViews(HINT_REPARSE); }
  void OnRenumberWeak() { UpdateAllViews(HINT_RENUMBER_WEAK); }
  void OnRenumberStrict() { UpdateAllViews(HINT_RENUMBER_STRICT); }
  // Save is offered exactly when the document is modified.
  bool bCanSave() const { return IsModified(); }

  std::int32_t nLineCount() const { return static_cast<std::int32_t>(m_lines.size()); }
  const CDocLine& line(std::int32_t nLine) const {
    return m_lines.at(static_cast<std::size_t>(nLine));
  }
  const std::vector<CDocLine>& lines() const { return m_lines; }
  // Never null: an engine built from an empty text stands in when nothing
  // else compiled.
  cxCompiler& compiler() const { return *m_pCompiler; }
  // The document line (0-based) of a line of the text the engine was
  // compiled from (a definition's nLineIndex), or -1 when there is none.
  std::int32_t nDocumentLineOf(std::int32_t nCompiledLine) const {
    if (nCompiledLine < 0 || static_cast<std::size_t>(nCompiledLine) >= m_vecCompiledLines.size()) {
      return -1;
    }
    return m_vecCompiledLines[static_cast<std::size_t>(nCompiledLine)];
  }
  // The text compiler() was built from ("" for the empty engine): another
  // engine compiled from it is the same grammar, for work on another thread.
  const std::string& strEngineText() const { return m_strEngineText; }
  // The text an editor shows for the lines: each followed by CR LF.
  std::string strEditorText() const;
  // The errors found since the lines were last read, in the report's order.
  const std::vector<CDefinitionError>& errors() const { return m_errors; }
  // The error blamed on a line, or nullptr.
  const CDefinitionError* pErrorOfLine(std::int32_t nLine) const;
  // The last error collection used up its passes: the engine is the empty one.
  bool bPassLimitReached() const { return m_bPassLimitReached; }
  // The file began with a UTF-8 byte-order mark, which saving writes back.
  bool bByteOrderMark() const { return m_bByteOrderMark; }

 private:
  void vResetToEmptyEngine();
  void vClearLines();
  bool bCompileUnmarked(CEngineFailure& failure);
  bool bSearchNextFailure(std::unique_ptr<cxErrorSearch>& pSearch, CEngineFailure& failure);
  std::int32_t nBlamedLine(const std::string& strText, std::int32_t nRecordedLine) const;
  void vReadEditorLines(const CEditorControl& editor);
  void vUnderlineErrorLines(CEditorControl& editor) const;

  CDocPrompter* m_pPrompter;
  std::vector<CDocLine> m_lines;
  std::unique_ptr<cxCompiler> m_pCompiler;
  std::vector<std::int32_t> m_vecCompiledLines;  // document line of each compiled line
  std::string m_strEngineText;
  std::vector<CDefinitionError> m_errors;
  bool m_bPassLimitReached = false;
  bool m_bByteOrderMark = false;
  bool m_bIncrementalPasses = true;
};
