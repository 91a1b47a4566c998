#include "document/CLexorbisDoc.h"

#include <algorithm>
#include <sstream>

#include "compiler/cxCompiler.h"
#include "compiler/cxErrorSearch.h"
#include "document/CDocPrompter.h"
#include "document/CEditorControl.h"
#include "document/CErrorDetail.h"
#include "document/CGrammarFile.h"
#include "document/CRedrawSuspension.h"
#include "foundation/ctkErrors.h"

namespace {

// Bounds the work on a document with many errors.
constexpr int kMaxPasses = 100;

constexpr const char* kSaveQuestion =
    "The document has the following errors, should it be saved anyway?\r\n\r\n";

const char* const kNewDocumentLines[] = {"[tokens]", "[seperators]", "[rules]", "[grammar]"};

// Error 'NAME' in line N:\r\n'TEXT'\r\n\r\n — composed by hand rather than
// with printf, because a line may hold NUL bytes and has no length limit.
std::string strReportBlock(const std::string& strName, std::int32_t nLineNumber,
                           const std::string& strText) {
  return "Error '" + strName + "' in line " + std::to_string(nLineNumber) + ":\r\n'" + strText +
         "'\r\n\r\n";
}

bool bEndsWith(const std::string& strLine, const std::string& strTail) {
  return strLine.size() >= strTail.size() &&
         strLine.compare(strLine.size() - strTail.size(), strTail.size(), strTail) == 0;
}

// An editor line without its line end. The workbench's control ends a line
// with CR, the in-memory one with LF; a line taken from a file that ended in
// CR CR LF shows up as text, CR, line end. None of these characters is kept.
std::string strWithoutLineEnd(std::string strLine) {
  if (!strLine.empty() && strLine.back() == '\n') {
    strLine.pop_back();
    if (!strLine.empty() && strLine.back() == '\r') strLine.pop_back();
  }
  if (!strLine.empty() && strLine.back() == '\r') strLine.pop_back();
  return strLine;
}

}  // namespace

CLexorbisDoc::CLexorbisDoc(CDocPrompter& prompter) : m_pPrompter(&prompter) {
  vResetToEmptyEngine();
}

CLexorbisDoc::~CLexorbisDoc() = default;

void CLexorbisDoc::vResetToEmptyEngine() {
  m_pCompiler.reset();
  m_strEngineText.clear();
  std::istringstream empty;
  m_pCompiler = std::make_unique<cxCompiler>(empty);
}

bool CLexorbisDoc::OnNewDocument() {
  if (!CDocumentBase::OnNewDocument()) return false;
  vResetToEmptyEngine();
  vClearLines();
  m_bByteOrderMark = false;
  for (const char* pszLine : kNewDocumentLines) m_lines.push_back({false, pszLine, {}});
  UpdateAllViews(HINT_NEW_DOCUMENT);
  return true;
}

bool CLexorbisDoc::OnOpenDocument(const std::string& strPath) {
  // The whole file is read before anything changes, so that a file that
  // cannot be read leaves the document as it was.
  std::string strBytes;
  std::string strReason;
  if (!bReadWholeFile(strPath, strBytes, strReason)) {
    m_pPrompter->vShowFileError("Could not open the file '" + strPath + "': " + strReason + ".");
    return false;
  }
  if (!CDocumentBase::OnOpenDocument(strPath)) return false;
  vLoadBytes(strBytes);
  return true;
}

void CLexorbisDoc::vLoadBytes(std::string_view strBytes) {
  // The engine is replaced by the first compilation below.
  vClearLines();
  m_bByteOrderMark = bSkipByteOrderMark(strBytes);
  for (std::string& strLine : vecSplitGrammarText(strBytes)) {
    m_lines.push_back({false, std::move(strLine), {}});
  }
  std::string strReport;
  CollectErrors(strReport);
  if (!strReport.empty()) m_pPrompter->vShowErrorReport(strReport);
}

bool CLexorbisDoc::OnSaveDocument(const std::string& strPath) {
  // The editor may have run ahead of the lines; the flag stays set until the
  // file is written, so that a refused or failed save loses nothing.
  if (IsModified()) UpdateAllViews(HINT_REPARSE);

  std::string strErrors;
  for (const CDocLine& line : m_lines) {
    if (line.bError) strErrors += line.strError;
  }
  if (!strErrors.empty() && !m_pPrompter->bAskSaveAnyway(kSaveQuestion + strErrors)) {
    return false;
  }

  std::vector<std::string> vecTexts;
  vecTexts.reserve(m_lines.size());
  for (const CDocLine& line : m_lines) vecTexts.push_back(line.strLine);
  std::string strReason;
  if (!bWriteFileReplacing(strPath, strJoinGrammarText(vecTexts, m_bByteOrderMark), strReason)) {
    m_pPrompter->vShowFileError("Could not save the file '" + strPath + "': " + strReason + ".");
    return false;
  }
  SetPathName(strPath);
  SetModifiedFlag(false);
  return true;
}

bool CLexorbisDoc::Compile(std::string& strErrorText, std::string& strErrorName,
                           std::int32_t* pnErrorLine) {
  CEngineFailure failure;
  if (bCompileUnmarked(failure)) return true;
  strErrorText = failure.strText;
  strErrorName = pszErrorName(failure.nCode);
  if (pnErrorLine != nullptr) *pnErrorLine = failure.nLine;
  return false;
}

bool CLexorbisDoc::bCompileUnmarked(CEngineFailure& failure) {
  // The compiled text holds the unmarked lines only; remember where each
  // came from, to map the engine's line index back to the document.
  std::string strText;
  std::vector<std::int32_t> vecSource;
  for (std::size_t i = 0; i < m_lines.size(); ++i) {
    if (m_lines[i].bError) continue;
    strText += m_lines[i].strLine;
    strText += '\n';
    vecSource.push_back(static_cast<std::int32_t>(i));
  }

  // The old engine goes first: nobody may hold it across a compilation.
  m_pCompiler.reset();
  m_vecCompiledLines.clear();
  m_strEngineText.clear();
  try {
    std::istringstream in(strText);
    m_pCompiler = std::make_unique<cxCompiler>(in);
    m_vecCompiledLines = std::move(vecSource);
    m_strEngineText = std::move(strText);
    return true;
  } catch (const ctkExceptionBase& e) {
    vResetToEmptyEngine();
    failure.nCode = e.nCode();
    failure.strText = e.pszText() != nullptr ? e.pszText() : "";
    failure.nValue = e.nValue();
    const std::int32_t nLine = e.nLine();
    const bool bKnown = nLine >= 0 && static_cast<std::size_t>(nLine) < vecSource.size();
    failure.nLine = bKnown ? vecSource[static_cast<std::size_t>(nLine)] : -1;
    return false;
  } catch (...) {
    vResetToEmptyEngine();  // the engine is never left null
    throw;
  }
}

// The line to blame for an error. The line the loaders were reading wins
// whenever it is known: the offending text alone can match an earlier line
// that is fine (a comment ending in the same expression, the first of two
// identical lines, a literal that equals another line's unescaped text).
// Without it, the first unmarked line that ends with the text; an empty
// text matches nothing.
std::int32_t CLexorbisDoc::nBlamedLine(const std::string& strText,
                                       std::int32_t nRecordedLine) const {
  if (nRecordedLine >= 0) return nRecordedLine;
  if (strText.empty()) return -1;
  for (std::size_t i = 0; i < m_lines.size(); ++i) {
    if (!m_lines[i].bError && bEndsWith(m_lines[i].strLine, strText)) {
      return static_cast<std::int32_t>(i);
    }
  }
  return -1;
}

// What compiling the unmarked lines would throw, found by the search; once it
// finds nothing, they are compiled for the engine.
bool CLexorbisDoc::bSearchNextFailure(std::unique_ptr<cxErrorSearch>& pSearch,
                                      CEngineFailure& failure) {
  if (pSearch == nullptr) {
    std::vector<const std::string*> vecLines;
    std::vector<bool> vecLeftOut;
    vecLines.reserve(m_lines.size());
    vecLeftOut.reserve(m_lines.size());
    for (const CDocLine& line : m_lines) {
      vecLines.push_back(&line.strLine);
      vecLeftOut.push_back(line.bError);
    }
    pSearch = std::make_unique<cxErrorSearch>(std::move(vecLines), std::move(vecLeftOut));
  }
  cxCompileFailure found;
  if (!pSearch->bNextFailure(found)) return !bCompileUnmarked(failure);
  failure.nCode = found.nCode;
  failure.strText = std::move(found.strText);
  failure.nValue = found.nValue;
  failure.nLine = found.nLine;
  return true;
}

bool CLexorbisDoc::CollectErrors(std::string& strReport) {
  bool bReported = false;
  m_bPassLimitReached = false;
  // A line holding a line feed is several lines of the compiled text, which
  // the search, reading line by line, would not see.
  const bool bIncremental =
      m_bIncrementalPasses && std::none_of(m_lines.begin(), m_lines.end(), [](const CDocLine& line) {
        return line.strLine.find('\n') != std::string::npos;
      });
  // The first pass compiles, as a document free of errors needs nothing
  // more; the search takes over once a line is marked.
  std::unique_ptr<cxErrorSearch> pSearch;
  for (int nPass = 0; nPass < kMaxPasses; ++nPass) {
    CEngineFailure failure;
    const bool bFailed = nPass > 0 && bIncremental ? bSearchNextFailure(pSearch, failure)
                                                   : !bCompileUnmarked(failure);
    if (!bFailed) return bReported;
    bReported = true;
    const std::string strName = pszErrorName(failure.nCode);
    failure.nLine = nBlamedLine(failure.strText, failure.nLine);
    // Composed before the line is marked: the detail reads the lines as
    // this compilation saw them.
    const CColumnRange columns = errorColumns(failure, m_lines);
    m_errors.push_back({failure.nLine, strName, strErrorDetail(failure, m_lines), columns.nStart,
                        columns.nEnd});
    if (failure.nLine < 0) {
      // Nothing to leave out: another pass would fail the same way.
      strReport += strReportBlock(strName, 0, failure.strText);
      return bReported;
    }
    CDocLine& line = m_lines[static_cast<std::size_t>(failure.nLine)];
    line.strError = strReportBlock(strName, failure.nLine + 1, line.strLine);
    line.bError = true;
    if (pSearch != nullptr) pSearch->vLeaveOut(failure.nLine);
    strReport += line.strError;
  }
  // Every pass failed, so the engine is the empty one; the blocks alone
  // would not say that nothing of the grammar is in use.
  m_bPassLimitReached = true;
  strReport += std::string(kPassLimitNote) + "\r\n";
  return bReported;
}

const CDefinitionError* CLexorbisDoc::pErrorOfLine(std::int32_t nLine) const {
  for (const CDefinitionError& error : m_errors) {
    if (error.nLine == nLine) return &error;
  }
  return nullptr;
}

void CLexorbisDoc::vClearLines() {
  m_lines.clear();
  m_errors.clear();
  m_bPassLimitReached = false;
}

void CLexorbisDoc::vReadEditorLines(const CEditorControl& editor) {
  const std::int32_t nCount = editor.nLineCount();
  vClearLines();
  m_lines.reserve(static_cast<std::size_t>(nCount > 0 ? nCount : 0));
  for (std::int32_t i = 0; i < nCount; ++i) {
    std::string strLine = strWithoutLineEnd(editor.strLine(i));
    // A text that ends with a line end has an empty last line that is no
    // line of the document.
    if (i == nCount - 1 && strLine.empty()) continue;
    m_lines.push_back({false, std::move(strLine), {}});
  }
}

void CLexorbisDoc::vUnderlineErrorLines(CEditorControl& editor) const {
  for (std::size_t i = 0; i < m_lines.size(); ++i) {
    if (!m_lines[i].bError) continue;
    const auto nLine = static_cast<std::int32_t>(i);
    const std::int32_t nBegin = editor.nLineIndex(nLine);
    if (nBegin == EDITOR_NO_LINE) continue;
    const CCharRange saved = editor.selection();
    // The next line's start is EDITOR_NO_LINE after the last line, which
    // selects to the end of the text.
    editor.vSetSelection({nBegin, editor.nLineIndex(nLine + 1)});
    editor.vFormatSelection(nRgb(255, 0, 0), true);
    editor.vSetSelection(saved);
  }
}

bool CLexorbisDoc::ReparseFromEditor(CEditorControl& editor, std::string& strReport) {
  const std::int32_t nTopLine = editor.nFirstVisibleLine();
  const CCharRange selection = editor.selection();
  {
    const CRedrawSuspension suspension(editor);
    vReadEditorLines(editor);
    CollectErrors(strReport);
    UpdateAllViews(HINT_REFRESH);
    vUnderlineErrorLines(editor);
    editor.vSetSelection(selection);
    editor.vScrollLines(-editor.nFirstVisibleLine());
    editor.vScrollLines(nTopLine);
  }
  return true;
}

std::string CLexorbisDoc::strEditorText() const {
  std::string strText;
  for (const CDocLine& line : m_lines) {
    strText += line.strLine;
    strText += "\r\n";
  }
  return strText;
}
