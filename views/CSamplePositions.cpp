#include "views/CSamplePositions.h"

#include <algorithm>

CSamplePositions::CSamplePositions(std::string_view sample) : m_sample(sample) {
  m_marks.push_back({0, 0});
  std::int32_t nPosition = 0;
  std::int32_t nNextMark = kStep;
  const auto nSize = static_cast<std::int32_t>(m_sample.size());
  for (std::int32_t i = 0; i < nSize; ++i) {
    const std::int32_t nUnits = nUnitsAt(i);
    // A mark stands on a byte that begins a character (or a line break).
    if (i >= nNextMark && (nUnits > 0 || m_sample[static_cast<std::size_t>(i)] == '\r')) {
      m_marks.push_back({i, nPosition});
      nNextMark = i + kStep;
    }
    nPosition += nUnits;
  }
}

std::int32_t CSamplePositions::nUnitsAt(std::int32_t nOffset) const {
  const auto i = static_cast<std::size_t>(nOffset);
  const auto c = static_cast<unsigned char>(m_sample[i]);
  if ((c & 0xC0) == 0x80) return 0;
  if (c == '\r' && i + 1 < m_sample.size() && m_sample[i + 1] == '\n') return 0;
  return c >= 0xF0 ? 2 : 1;
}

const CSamplePositions::CMark& CSamplePositions::markAtOffset(std::int32_t nOffset) const {
  const auto it = std::upper_bound(
      m_marks.begin(), m_marks.end(), nOffset,
      [](std::int32_t n, const CMark& mark) { return n < mark.nOffset; });
  return *(it - 1);
}

const CSamplePositions::CMark& CSamplePositions::markBeforePosition(std::int32_t nPosition) const {
  // Marks before the position, not at it: a mark's byte may begin no unit
  // (the CR of a line break) while an earlier byte still ends at it.
  const auto it = std::lower_bound(
      m_marks.begin() + 1, m_marks.end(), nPosition,
      [](const CMark& mark, std::int32_t n) { return mark.nPosition < n; });
  return *(it - 1);
}

std::int32_t CSamplePositions::nEditorPosition(std::int32_t nOffset) const {
  if (m_marks.empty()) return 0;
  nOffset = std::clamp(nOffset, 0, nSampleSize());
  // Inside a character: the character begins at its first byte.
  while (nOffset > 0 && nOffset < nSampleSize() &&
         (static_cast<unsigned char>(m_sample[static_cast<std::size_t>(nOffset)]) & 0xC0) == 0x80) {
    --nOffset;
  }
  const CMark& mark = markAtOffset(nOffset);
  std::int32_t nPosition = mark.nPosition;
  for (std::int32_t i = mark.nOffset; i < nOffset; ++i) nPosition += nUnitsAt(i);
  return nPosition;
}

std::int32_t CSamplePositions::nSampleOffset(std::int32_t nPosition) const {
  if (m_marks.empty()) return 0;
  nPosition = std::max(nPosition, 0);
  const CMark& mark = markBeforePosition(nPosition);
  std::int32_t nAt = mark.nPosition;
  const std::int32_t nSize = nSampleSize();
  for (std::int32_t i = mark.nOffset; i < nSize; ++i) {
    const std::int32_t nUnits = nUnitsAt(i);
    if (nUnits == 0) continue;
    // The character that covers the position begins here: a surrogate
    // pair's second unit belongs to the pair's character.
    if (nAt + nUnits > nPosition) {
      // The CR in front of an LF begins the line break.
      if (m_sample[static_cast<std::size_t>(i)] == '\n' && i > 0 &&
          m_sample[static_cast<std::size_t>(i) - 1] == '\r') {
        return i - 1;
      }
      return i;
    }
    nAt += nUnits;
  }
  return nSize;
}
