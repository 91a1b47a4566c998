#include "views/CLspFraming.h"

#include <algorithm>
#include <cctype>

namespace {

// Real headers are a few dozen bytes; a header part longer than this is not
// one, and waiting for its end could take the whole input.
constexpr std::size_t kMaxHeaderBytes = 8192;
constexpr std::string_view kLengthName = "content-length";

bool bEqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view strTrimmed(std::string_view str) {
  while (!str.empty() && (str.front() == ' ' || str.front() == '\t')) str.remove_prefix(1);
  while (!str.empty() && (str.back() == ' ' || str.back() == '\t' || str.back() == '\r')) {
    str.remove_suffix(1);
  }
  return str;
}

// The end of the header part (after its blank line) from nFrom, or npos.
// Lines end with CR LF; a bare LF is taken as well.
std::size_t nHeaderEnd(std::string_view str, std::size_t nFrom) {
  for (std::size_t i = str.find('\n', nFrom); i != std::string_view::npos;
       i = str.find('\n', i + 1)) {
    if (i + 1 < str.size() && str[i + 1] == '\n') return i + 2;
    if (i + 2 < str.size() && str[i + 1] == '\r' && str[i + 2] == '\n') return i + 3;
  }
  return std::string_view::npos;
}

}  // namespace

void CLspMessageReader::vFeed(std::string_view strBytes) {
  // Compact only now and then: erasing at the front on every message would
  // cost the buffer's length each time.
  if (m_nPos > 0 && m_nPos >= m_strBuffer.size() / 2) {
    m_strBuffer.erase(0, m_nPos);
    m_nPos = 0;
  }
  m_strBuffer.append(strBytes);
  while (bStep()) {
  }
}

bool CLspMessageReader::bNext(CLspFrame& frame) {
  if (m_frames.empty()) return false;
  frame = std::move(m_frames.front());
  m_frames.pop_front();
  return true;
}

void CLspMessageReader::vFault(std::string strWhat) {
  m_frames.push_back({true, std::move(strWhat)});
}

// One step of the state machine; false when it needs more bytes.
bool CLspMessageReader::bStep() {
  const std::size_t nAvailable = m_strBuffer.size() - m_nPos;
  switch (m_eState) {
    case EState::Header:
      return bReadHeader();
    case EState::Body:
      if (nAvailable < m_nRemaining) return false;
      m_frames.push_back({false, m_strBuffer.substr(m_nPos, m_nRemaining)});
      m_nPos += m_nRemaining;
      m_eState = EState::Header;
      return true;
    case EState::Skip: {
      const std::size_t n = std::min(nAvailable, m_nRemaining);
      m_nPos += n;
      m_nRemaining -= n;
      if (m_nRemaining > 0) return false;
      m_eState = EState::Header;
      return true;
    }
    case EState::Resync:
      return bResync();
  }
  return false;
}

/* header -> { name ":" value CRLF } CRLF, with a Content-Length among them */
bool CLspMessageReader::bReadHeader() {
  // Blank lines between messages are no header.
  while (m_nPos < m_strBuffer.size() &&
         (m_strBuffer[m_nPos] == '\r' || m_strBuffer[m_nPos] == '\n')) {
    ++m_nPos;
  }
  if (m_nPos == m_strBuffer.size()) return false;
  const std::size_t nEnd = nHeaderEnd(m_strBuffer, m_nPos);
  // Judged alike whether the end has arrived yet or not.
  const bool bTooLong =
      (nEnd == std::string::npos ? m_strBuffer.size() : nEnd) - m_nPos > kMaxHeaderBytes;
  if (nEnd == std::string::npos || bTooLong) {
    if (!bTooLong) return false;
    vFault("the message header has no end within " + std::to_string(kMaxHeaderBytes) + " bytes");
    ++m_nPos;
    m_eState = EState::Resync;
    return true;
  }
  const std::size_t nHeaderStart = m_nPos;
  const std::string_view strHeader = std::string_view(m_strBuffer).substr(m_nPos, nEnd - m_nPos);
  m_nPos = nEnd;

  std::string strLength;
  bool bHasLength = false;
  std::size_t nLine = 0;
  while (nLine < strHeader.size()) {
    std::size_t nLineEnd = strHeader.find('\n', nLine);
    if (nLineEnd == std::string_view::npos) nLineEnd = strHeader.size();
    const std::string_view strLine = strTrimmed(strHeader.substr(nLine, nLineEnd - nLine));
    nLine = nLineEnd + 1;
    if (strLine.empty()) continue;
    const std::size_t nColon = strLine.find(':');
    if (nColon == std::string_view::npos) {
      vFault("a message header line without a colon");
      // The next line may well be the header of the next message.
      m_nPos = nHeaderStart + nLine;
      m_eState = EState::Resync;
      return true;
    }
    if (bEqualsNoCase(strTrimmed(strLine.substr(0, nColon)), kLengthName) && !bHasLength) {
      bHasLength = true;
      strLength = std::string(strTrimmed(strLine.substr(nColon + 1)));
    }
  }
  if (!bHasLength) {
    vFault("the message header has no Content-Length");
    m_eState = EState::Resync;
    return true;
  }
  const bool bDigits =
      !strLength.empty() && strLength.size() <= 18 &&
      std::all_of(strLength.begin(), strLength.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!bDigits) {
    vFault("the Content-Length '" + strLength.substr(0, 40) + "' is not a number of bytes");
    m_eState = EState::Resync;
    return true;
  }
  m_nRemaining = std::stoull(strLength);
  if (m_nRemaining > kMaxLspBodyBytes) {
    vFault("a message of " + strLength + " bytes is larger than the " +
           std::to_string(kMaxLspBodyBytes >> 20) + " MiB this server reads");
    m_eState = EState::Skip;
    return true;
  }
  m_eState = EState::Body;
  return true;
}

// After a header that could not be read, where its body ends is unknown:
// the next message begins at the next Content-Length header.
bool CLspMessageReader::bResync() {
  const std::string_view strRest = std::string_view(m_strBuffer).substr(m_nPos);
  for (std::size_t i = 0; i + kLengthName.size() <= strRest.size(); ++i) {
    if (bEqualsNoCase(strRest.substr(i, kLengthName.size()), kLengthName)) {
      m_nPos += i;
      m_eState = EState::Header;
      return true;
    }
  }
  // Keep what could be the beginning of the name.
  if (strRest.size() >= kLengthName.size()) m_nPos += strRest.size() - (kLengthName.size() - 1);
  return false;
}

std::string strLspFrame(std::string_view strBody) {
  std::string str = "Content-Length: " + std::to_string(strBody.size()) + "\r\n\r\n";
  str.append(strBody);
  return str;
}
