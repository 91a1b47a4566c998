/*
 * Feeds characters one at a time from a stream buffer, with put-back of any length, while tracking
 * position, line and column. cGetChar serves put-back characters first, then a one-character
 * look-ahead that vRefill renews from a block. Each line feed read records where the next line
 * starts; un-reading one looks that start up again. Line texts for messages are fetched by seeking
 * in the same buffer, which must then return to where block reading stopped.
 */
#include "foundation/cxCharStream.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <sstream>
#include <streambuf>

#include "foundation/ctkErrors.h"

namespace {
constexpr std::int32_t kMaxLineRead = 512;
}

bool cxCharSource::bReadLineAt(std::int32_t, std::int32_t, std::string&, char) { return false; }
std::string cxCharSource::strName() const { return std::string(); }
void cxCharSource::vStartLineMap() {}
bool cxCharSource::bQuery(std::int32_t) const { return false; }

// Reads from the start of the line, so characters already consumed are included, up to
// kMaxLineRead of them.
bool cxCharSourceBase::bGetCurrentLineText(std::string& strOut) {
  return bReadLineAt(m_nLineStart, kMaxLineRead, strOut, '\n');
}
// Defaults for a source that keeps no line map: no text, and -1 for unknown.
bool cxCharSourceBase::bGetLineTextAt(std::int32_t, std::string&) { return false; }
std::int32_t cxCharSourceBase::nLineOfPosition(std::int32_t) const { return -1; }
std::int32_t cxCharSourceBase::nPositionOfLine(std::int32_t) const { return -1; }
void cxCharSourceBase::vRecordLineStart(std::int32_t, std::int32_t) {}

void cxLineMappedCharSource::vStartLineMap() { vRecordLineStart(0, 0); }

bool cxLineMappedCharSource::bGetLineTextAt(std::int32_t nPosition, std::string& strOut) {
  const std::int32_t nStart = nPositionOfLine(nLineOfPosition(nPosition));
  // An unknown line start (-1) falls back to the beginning of the text.
  return bReadLineAt(nStart < 0 ? 0 : nStart, kMaxLineRead, strOut, '\n');
}

std::int32_t cxLineMappedCharSource::nLineOfPosition(std::int32_t nPosition) const {
  if (!m_bUseMaps) {
    const auto it = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), nPosition);
    if (it == m_lineStarts.begin()) return 0;
    return static_cast<std::int32_t>(it - m_lineStarts.begin()) - 1;
  }
  auto it = m_startToLine.upper_bound(nPosition);
  if (it == m_startToLine.begin()) return 0;
  return std::prev(it)->second;
}

std::int32_t cxLineMappedCharSource::nPositionOfLine(std::int32_t nLine) const {
  if (nLine == 0) return 0;
  if (!m_bUseMaps) {
    if (nLine < 0 || static_cast<std::size_t>(nLine) >= m_lineStarts.size()) return -1;
    return m_lineStarts[static_cast<std::size_t>(nLine)];
  }
  const auto it = m_lineToStart.find(nLine);
  return it == m_lineToStart.end() ? -1 : it->second;
}

// While lines arrive in order with rising positions, the vector suffices: the index is the line
// number and binary search works. Any other record switches to the two maps for good, where the
// first entry for a line or a position wins.
void cxLineMappedCharSource::vRecordLineStart(std::int32_t nLine, std::int32_t nPosition) {
  if (!m_bUseMaps) {
    // Line 0 starts at 0 whether or not the map was started.
    if (m_lineStarts.empty() && nLine > 0 && nPosition > 0) m_lineStarts.push_back(0);
    const std::size_t nCount = m_lineStarts.size();
    if (nLine >= 0 && static_cast<std::size_t>(nLine) == nCount &&
        (nCount == 0 || nPosition > m_lineStarts.back())) {
      m_lineStarts.push_back(nPosition);
      return;
    }
    // The same line again (a line feed read once more after a put-back).
    if (nLine >= 0 && static_cast<std::size_t>(nLine) < nCount &&
        m_lineStarts[static_cast<std::size_t>(nLine)] == nPosition) {
      return;
    }
    vUseMaps();
  }
  m_lineToStart.emplace(nLine, nPosition);
  m_startToLine.emplace(nPosition, nLine);
}

void cxLineMappedCharSource::vUseMaps() {
  for (std::size_t i = 0; i < m_lineStarts.size(); ++i) {
    const auto nLine = static_cast<std::int32_t>(i);
    m_lineToStart.emplace(nLine, m_lineStarts[i]);
    m_startToLine.emplace(m_lineStarts[i], nLine);
  }
  m_lineStarts.clear();
  m_bUseMaps = true;
}

cxCharStream::cxCharStream(std::unique_ptr<std::istream> source, std::string strStreamName,
                           bool bAutoDeleteFlag)
    : m_pSource(std::move(source)),
      m_pBuf(m_pSource ? m_pSource->rdbuf() : nullptr),
      m_strName(std::move(strStreamName)),
      m_bAutoDelete(bAutoDeleteFlag) {
  // Fetches the first character now, so an empty source is known to be exhausted before any read.
  vRefill();
}

cxCharStream::~cxCharStream() = default;

// Renews the look-ahead, reading a new block when the current one is used up. At the end it sets
// m_bExhausted and leaves the look-ahead stale, so callers must test the flag first.
void cxCharStream::vRefill() {
  if (m_nBlockPos == m_nBlockEnd) {
    if (m_pBuf == nullptr) {
      m_bExhausted = true;
      return;
    }
    if (!m_pBlock) m_pBlock = std::make_unique_for_overwrite<char[]>(kBlock);
    const std::streamsize nRead = m_pBuf->sgetn(m_pBlock.get(), static_cast<std::streamsize>(kBlock));
    if (nRead <= 0) {
      m_bExhausted = true;
      // sgetn bypasses the istream, which would otherwise not learn of the end.
      m_pSource->setstate(std::ios::eofbit);
      return;
    }
    m_nBlockPos = 0;
    m_nBlockEnd = static_cast<std::size_t>(nRead);
  }
  m_cLookAhead = m_pBlock[m_nBlockPos++];
}

char cxCharStream::cGetChar() {
  char c;
  // Last in, first out. Put-back characters stay readable even after the source is exhausted.
  if (!m_strPutBack.empty()) {
    c = m_strPutBack.back();
    m_strPutBack.pop_back();
  } else {
    if (m_bExhausted) throw cxTokenizerException(ERR_READ_PAST_EOF);
    // Taken before vRefill overwrites the look-ahead.
    c = m_cLookAhead;
    if (m_nBlockPos < m_nBlockEnd) {
      m_cLookAhead = m_pBlock[m_nBlockPos++];
    } else {
      vRefill();
    }
  }
  if (c == '\n') {
    vRecordLineStart(m_nLine + 1, m_nPosition + 1);
    ++m_nLine;
    m_nColumn = 0;
    m_nLineStart = m_nPosition + 1;
  } else if (m_nColumn != -1) {
    ++m_nColumn;
  }
  ++m_nPosition;
  return c;
}

void cxCharStream::vUnreadNewline() {
  --m_nLine;
  // The length of the line returned to is not known here, so the column becomes -1 and stays so
  // until a line feed is read.
  m_nColumn = -1;
  m_nLineStart = nPositionOfLine(m_nLine);
}

bool cxCharStream::bPutBack(char c) {
  m_strPutBack.push_back(c);
  --m_nPosition;
  if (c == '\n') vUnreadNewline();
  return true;
}

bool cxCharStream::bPutBackString(const char* psz) {
  if (psz == nullptr) return true;
  const std::string_view text(psz);
  // Stored reversed because reading pops from the back: "ab" is kept as "ba" and comes out as 'a',
  // then 'b'.
  m_strPutBack.append(text.rbegin(), text.rend());
  for (const char c : text) {
    --m_nPosition;
    if (c == '\n') vUnreadNewline();
  }
  return true;
}

// Reads the underlying buffer, so put-back characters do not show. Without a buffer the result is
// true and an empty text.
bool cxCharStream::bReadLineAt(std::int32_t nStart, std::int32_t nMaxLength, std::string& strOut,
                               char cDelimiter) {
  strOut.clear();
  if (m_pBuf == nullptr) return true;
  m_pSource->clear();
  // This is where the next block starts, usually well ahead of m_nPosition. Unless it is restored
  // below, vRefill would go on from the wrong place.
  const auto saved = m_pBuf->pubseekoff(0, std::ios::cur, std::ios::in);
  m_pBuf->pubseekpos(nStart, std::ios::in);
  for (std::int32_t n = 0; n < nMaxLength; ++n) {
    const int ch = m_pBuf->sbumpc();
    // sbumpc returns bytes as non-negative values, so a 0xFF byte is not mistaken for the end. The
    // delimiter is not stored, but a CR before it is.
    if (ch == std::char_traits<char>::eof() || static_cast<char>(ch) == cDelimiter) break;
    strOut.push_back(static_cast<char>(ch));
  }
  m_pBuf->pubseekpos(saved, std::ios::in);
  return true;
}

std::unique_ptr<cxCharStream> pMakeStringStream(const std::string& strText,
                                                std::string strStreamName,
                                                bool bAutoDeleteFlag) {
  // The istringstream holds its own copy, so strText may go away afterwards.
  return std::make_unique<cxCharStream>(std::make_unique<std::istringstream>(strText),
                                        std::move(strStreamName), bAutoDeleteFlag);
}

namespace {

// Reads a view in place; seeks, for bReadLineAt, within it.
class cxViewBuf final : public std::streambuf {
 public:
  // The whole view is the get area, and underflow is not overridden, so its end is the end of
  // input.
  explicit cxViewBuf(std::string_view text) {
    char* const p = const_cast<char*>(text.data());  // never written: no put area
    setg(p, p, p + text.size());
  }

 protected:
  pos_type seekoff(off_type nOff, std::ios_base::seekdir dir,
                   std::ios_base::openmode mode) override {
    if ((mode & std::ios_base::in) == 0) return pos_type(off_type(-1));
    off_type nBase = 0;
    if (dir == std::ios_base::cur) nBase = gptr() - eback();
    if (dir == std::ios_base::end) nBase = egptr() - eback();
    const off_type nTo = nBase + nOff;
    // The end itself is a valid target: once the view is read to its end, bReadLineAt has to
    // return there. A refused seek moves nothing.
    if (nTo < 0 || nTo > egptr() - eback()) return pos_type(off_type(-1));
    setg(eback(), eback() + nTo, egptr());
    return pos_type(nTo);
  }
  pos_type seekpos(pos_type pos, std::ios_base::openmode mode) override {
    return seekoff(off_type(pos), std::ios_base::beg, mode);
  }
};

class cxViewIStream final : public std::istream {
 public:
  // The base is built before m_buf exists, so it starts with a null buffer; rdbuf then attaches
  // the real one and clears the error state the null buffer caused.
  explicit cxViewIStream(std::string_view text) : std::istream(nullptr), m_buf(text) {
    rdbuf(&m_buf);
  }

 private:
  cxViewBuf m_buf;
};

}  // namespace

// Nothing is copied: the viewed text must outlive the stream.
std::unique_ptr<cxCharStream> pMakeViewStream(std::string_view text, std::string strStreamName,
                                              bool bAutoDeleteFlag) {
  return std::make_unique<cxCharStream>(std::make_unique<cxViewIStream>(text),
                                        std::move(strStreamName), bAutoDeleteFlag);
}
