/*
 * Keeps an edited text as a list of lines, split at line feeds, with one format per character, and
 * serves it by 32-bit positions and line indices. Line starts are cached and computed only as far
 * as a call needs; an edit keeps the starts up to its first line and drops the later ones. Callers
 * set the selection first, then replace or format it. There is at least one line even for an empty
 * text, which the line lookup and the scroll limits rely on.
 */
#include "document/CMemoryEditor.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace {

constexpr std::size_t kMaxLength =
    static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());

void vCheckLength(std::size_t nLength) {
  // Positions cross the interface as 32-bit indices.
  if (nLength > kMaxLength) throw std::length_error("CMemoryEditor: text too long");
}

}  // namespace

CMemoryEditor::CMemoryEditor() : CMemoryEditor(std::string_view()) {}

CMemoryEditor::CMemoryEditor(std::string_view strText) { vSetText(strText); }

void CMemoryEditor::vSetText(std::string_view strText) {
  // Checked before anything is assigned, so a text that is too long throws and leaves the old one
  // in place.
  vCheckLength(strText.size());
  // One format more than there are characters: every line owns a slot for its line end, the last
  // line included.
  m_vecLines = vecSplit(strText, std::vector<CFormat>(strText.size() + 1));
  m_nLength = strText.size();
  m_vecStarts.assign(m_vecLines.size(), 0);
  // The first line starts at 0 whatever the text, so one start is known from the beginning.
  m_nValidStarts = 1;
  m_sel = {};
  m_nFirstVisible = 0;
}

// Cuts at line feeds only; a CR stays in its line as an ordinary character. vecFormat must hold
// one entry more than strText: "a\nb" with 4 formats gives "a" with the first two and "b" with the
// last two. "a\n" gives "a" and an empty line.
std::vector<CMemoryEditor::CLine> CMemoryEditor::vecSplit(std::string_view strText,
                                                          std::vector<CFormat> vecFormat) {
  std::vector<CLine> vecLines;
  std::size_t nBegin = 0;
  while (true) {
    const std::size_t nEnd = strText.find('\n', nBegin);
    const std::size_t nStop = nEnd == std::string_view::npos ? strText.size() : nEnd;
    CLine line;
    line.strText.assign(strText.substr(nBegin, nStop - nBegin));
    line.vecFormat.assign(vecFormat.begin() + static_cast<std::ptrdiff_t>(nBegin),
                          vecFormat.begin() + static_cast<std::ptrdiff_t>(nStop + 1));
    vecLines.push_back(std::move(line));
    if (nEnd == std::string_view::npos) return vecLines;
    nBegin = nEnd + 1;
  }
}

std::string CMemoryEditor::strText() const {
  std::string strAll;
  strAll.reserve(m_nLength);
  for (std::size_t i = 0; i < m_vecLines.size(); ++i) {
    if (i > 0) strAll += '\n';
    strAll += m_vecLines[i].strText;
  }
  return strAll;
}

std::int32_t CMemoryEditor::nLength() const { return static_cast<std::int32_t>(m_nLength); }

// Fills the cache from the last known start up to nLine, which must be an existing line. The 1
// added is the line feed: "ab\nc" has the starts 0 and 3.
std::size_t CMemoryEditor::nStartOf(std::size_t nLine) const {
  while (m_nValidStarts <= nLine) {
    const std::size_t nPrev = m_nValidStarts - 1;
    m_vecStarts[m_nValidStarts] = m_vecStarts[nPrev] + m_vecLines[nPrev].strText.size() + 1;
    ++m_nValidStarts;
  }
  return m_vecStarts[nLine];
}

std::size_t CMemoryEditor::nLineOfPos(std::size_t nPos) const {
  // Extend the valid starts only as far as the position needs.
  while (m_nValidStarts < m_vecLines.size() && m_vecStarts[m_nValidStarts - 1] <= nPos) {
    // Called for its effect on the cache: it makes one more start valid.
    nStartOf(m_nValidStarts);
  }
  const auto itEnd = m_vecStarts.begin() + static_cast<std::ptrdiff_t>(m_nValidStarts);
  const auto it = std::upper_bound(m_vecStarts.begin(), itEnd, nPos);
  return static_cast<std::size_t>(it - m_vecStarts.begin()) - 1;
}

std::size_t CMemoryEditor::nClampPos(std::int32_t nPos) const {
  // A negative position means the end of the text, so a range of 5 to -1 selects from 5 onwards.
  if (nPos < 0) return m_nLength;
  return std::min(static_cast<std::size_t>(nPos), m_nLength);
}

CMemoryEditor::CFormat CMemoryEditor::formatAt(std::int32_t nPos) const {
  if (nPos < 0 || static_cast<std::size_t>(nPos) >= m_nLength) return {};
  const std::size_t nLine = nLineOfPos(static_cast<std::size_t>(nPos));
  return m_vecLines[nLine].vecFormat[static_cast<std::size_t>(nPos) - nStartOf(nLine)];
}

std::int32_t CMemoryEditor::nLineCount() const {
  return static_cast<std::int32_t>(m_vecLines.size());
}

std::string CMemoryEditor::strLine(std::int32_t nLine) const {
  if (nLine < 0 || static_cast<std::size_t>(nLine) >= m_vecLines.size()) return {};
  std::string strResult = m_vecLines[static_cast<std::size_t>(nLine)].strText;
  // The last line comes without a line feed, as none is stored after it.
  if (static_cast<std::size_t>(nLine) + 1 < m_vecLines.size()) strResult += '\n';
  return strResult;
}

std::int32_t CMemoryEditor::nLineIndex(std::int32_t nLine) const {
  if (nLine < 0 || static_cast<std::size_t>(nLine) >= m_vecLines.size()) return EDITOR_NO_LINE;
  return static_cast<std::int32_t>(nStartOf(static_cast<std::size_t>(nLine)));
}

void CMemoryEditor::vSetSelection(const CCharRange& range) {
  std::size_t nMin = nClampPos(range.nMin);
  std::size_t nMax = nClampPos(range.nMax);
  // Swapped only after clamping, since a negative bound may turn out to be the larger one.
  if (nMin > nMax) std::swap(nMin, nMax);
  m_sel = {static_cast<std::int32_t>(nMin), static_cast<std::int32_t>(nMax)};
}

void CMemoryEditor::vReplaceSelection(const std::string& strText) {
  const std::size_t nFrom = static_cast<std::size_t>(m_sel.nMin);
  vReplaceRange(nFrom, static_cast<std::size_t>(m_sel.nMax), strText);
  const auto nCaret = static_cast<std::int32_t>(nFrom + strText.size());
  m_sel = {nCaret, nCaret};
}

// Needs nFrom <= nTo <= m_nLength. Replacing 1 to 4 of "ab\ncd" with "X" joins "a", "X" and "d"
// into "aXd", so two lines become one.
void CMemoryEditor::vReplaceRange(std::size_t nFrom, std::size_t nTo, std::string_view strText) {
  vCheckLength(m_nLength - (nTo - nFrom) + strText.size());
  const std::size_t nFirst = nLineOfPos(nFrom);
  const std::size_t nLast = nLineOfPos(nTo);
  const std::size_t nFromCol = nFrom - nStartOf(nFirst);
  const std::size_t nToCol = nTo - nStartOf(nLast);
  const CLine& first = m_vecLines[nFirst];
  const CLine& last = m_vecLines[nLast];

  // Join what stays of the first and the last line around the new text, then
  // cut the result into lines again. New characters get the plain format.
  std::string strJoined = first.strText.substr(0, nFromCol);
  strJoined.append(strText);
  strJoined.append(last.strText, nToCol);
  std::vector<CFormat> vecFormat(first.vecFormat.begin(),
                                 first.vecFormat.begin() + static_cast<std::ptrdiff_t>(nFromCol));
  vecFormat.resize(vecFormat.size() + strText.size());
  // Copies through the last line's end slot, which gives the joined text the extra format that
  // vecSplit expects.
  vecFormat.insert(vecFormat.end(), last.vecFormat.begin() + static_cast<std::ptrdiff_t>(nToCol),
                   last.vecFormat.end());
  std::vector<CLine> vecNew = vecSplit(strJoined, std::move(vecFormat));

  const auto itFirst = m_vecLines.begin() + static_cast<std::ptrdiff_t>(nFirst);
  const std::size_t nOld = nLast - nFirst + 1;
  // With an equal line count the lines after the edit need not be shifted. Rewriting an id from
  // its line's start to the next line's start takes this path: two lines are replaced by two.
  if (vecNew.size() == nOld) {
    std::move(vecNew.begin(), vecNew.end(), itFirst);
  } else {
    m_vecLines.erase(itFirst, itFirst + static_cast<std::ptrdiff_t>(nOld));
    m_vecLines.insert(m_vecLines.begin() + static_cast<std::ptrdiff_t>(nFirst),
                      std::make_move_iterator(vecNew.begin()),
                      std::make_move_iterator(vecNew.end()));
    m_vecStarts.resize(m_vecLines.size());
  }
  m_nLength = m_nLength - (nTo - nFrom) + strText.size();
  // Text before the edit is unchanged, so the start of nFirst still holds; later ones may have
  // moved.
  m_nValidStarts = std::min(m_nValidStarts, nFirst + 1);
  m_nFirstVisible = std::min(m_nFirstVisible, nLineCount() - 1);
}

void CMemoryEditor::vFormatSelection(std::uint32_t nColour, bool bUnderline) {
  const std::size_t nFrom = static_cast<std::size_t>(m_sel.nMin);
  const std::size_t nTo = static_cast<std::size_t>(m_sel.nMax);
  if (nFrom >= nTo) return;
  std::size_t nLine = nLineOfPos(nFrom);
  std::size_t nPos = nFrom;
  while (nPos < nTo) {
    CLine& line = m_vecLines[nLine];
    const std::size_t nStart = nStartOf(nLine);
    // Up to and including the line end, which belongs to the line.
    const std::size_t nStop = std::min(nTo, nStart + line.strText.size() + 1);
    // Formatting leaves the text alone, so the cached starts stay valid.
    for (; nPos < nStop; ++nPos) line.vecFormat[nPos - nStart] = {nColour, bUnderline};
    ++nLine;
  }
}

void CMemoryEditor::vScrollLines(std::int32_t nLines) {
  // Summed in 64 bits so that a large scroll amount cannot overflow before it is clamped.
  const std::int64_t nTop = std::int64_t{m_nFirstVisible} + nLines;
  m_nFirstVisible = static_cast<std::int32_t>(std::clamp<std::int64_t>(nTop, 0, nLineCount() - 1));
}

void CMemoryEditor::vSetRedraw(bool bRedraw) {
  // Counts only the change from on to off; switching off again while already off adds nothing.
  if (!bRedraw && m_bRedraw) ++m_nSuspensions;
  m_bRedraw = bRedraw;
}
