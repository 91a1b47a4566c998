#include "document/CIdRenumber.h"

#include <limits>
#include <string>

#include "document/CEditorControl.h"
#include "document/CRedrawSuspension.h"

namespace {

// The editor pane reads a line into 255 characters to decide whether it is
// an id line, so a colon beyond that never makes one.
constexpr std::size_t kQualifyWindow = 255;

// Far beyond any id the engine can hold, and far enough below the largest
// value that the counter can still grow by every line of a text.
constexpr std::int64_t kMaxMagnitude = std::numeric_limits<std::int64_t>::max() / 2;

bool bIsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool bIsIdLine(std::string_view strLine) {
  const std::string_view strWindow = strLine.substr(0, kQualifyWindow);
  const std::size_t nColon = strWindow.find(':');
  if (nColon == std::string_view::npos) return false;
  int nMinus = 0;
  for (std::size_t i = 0; i < nColon; ++i) {
    const char c = strWindow[i];
    if (c == '-') {
      if (++nMinus > 1) return false;
      continue;
    }
    if (!bIsDigit(c)) return false;
  }
  return strWindow.size() - nColon - 1 >= 2;
}

std::int64_t nReadLineId(std::string_view strLine) {
  std::size_t i = 0;
  const bool bNegative = i < strLine.size() && strLine[i] == '-';
  if (bNegative) ++i;
  std::int64_t nMagnitude = 0;
  for (; i < strLine.size() && bIsDigit(strLine[i]); ++i) {
    nMagnitude = nMagnitude * 10 + (strLine[i] - '0');
    if (nMagnitude >= kMaxMagnitude / 10) nMagnitude = kMaxMagnitude / 10;
  }
  return bNegative ? -nMagnitude : nMagnitude;
}

void vRenumberIds(CEditorControl& editor, bool bStrict,
                  const std::function<void(std::int32_t)>& fnFormatLine) {
  const CRedrawSuspension suspension(editor);
  const CCharRange selection = editor.selection();
  std::int64_t nCounter = 0;
  const std::int32_t nCount = editor.nLineCount();
  for (std::int32_t i = 0; i < nCount; ++i) {
    // The whole line, however long: the replacement must not shorten it.
    const std::string strLine = editor.strLine(i);
    if (!bIsIdLine(strLine)) continue;
    const std::int64_t nValue = nReadLineId(strLine);
    if (nValue == 0) continue;

    const std::int64_t nMagnitude = nValue < 0 ? -nValue : nValue;
    ++nCounter;
    if (!bStrict && nMagnitude > nCounter) nCounter = nMagnitude;
    // The colon, the definition and the line end stay as they are; the line
    // count does not change, so later line indices stay valid.
    std::string strNew = nValue < 0 ? "-" : "";
    strNew += std::to_string(nCounter);
    strNew.append(strLine, strLine.find(':'));

    editor.vSetSelection({editor.nLineIndex(i), editor.nLineIndex(i + 1)});
    editor.vReplaceSelection(strNew);
    if (fnFormatLine) fnFormatLine(i);
  }
  editor.vSetSelection(selection);
}
