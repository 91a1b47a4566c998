#pragma once
// The framing of language server messages: header lines ("Content-Length:
// N"), a blank line, then a body of exactly N bytes. The reader takes bytes
// in whatever pieces they arrive and hands out whole bodies; a header it
// cannot read becomes a fault, after which it skips to the next
// "Content-Length" header, so that one bad message costs only itself.

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

// The largest body read; a larger one is skipped as it arrives, never held.
inline constexpr std::size_t kMaxLspBodyBytes = 64u << 20;

struct CLspFrame {
  bool bFault = false;
  std::string strText;  // the body, or what is wrong with the header
};

class CLspMessageReader {
 public:
  void vFeed(std::string_view strBytes);
  // The next body or fault, in the order they arrived; false when none is complete.
  bool bNext(CLspFrame& frame);
  // Bytes held that do not yet make a whole message.
  bool bPartial() const { return m_nPos < m_strBuffer.size() || m_eState != EState::Header; }

 private:
  enum class EState { Header, Body, Skip, Resync };
  bool bStep();
  bool bReadHeader();
  bool bResync();
  void vFault(std::string strWhat);

  std::string m_strBuffer;
  std::size_t m_nPos = 0;  // what is before it has been read
  EState m_eState = EState::Header;
  std::size_t m_nRemaining = 0;  // of the body being read or skipped
  std::deque<CLspFrame> m_frames;
};

// The body with its header, as the reader takes it.
std::string strLspFrame(std::string_view strBody);
