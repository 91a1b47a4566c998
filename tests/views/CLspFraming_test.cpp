/*
 * Feeds Language Server Protocol byte streams to a CLspMessageReader and checks the bodies and
 * faults it hands out. The two table tests go through strFrames, which cuts the same bytes into
 * pieces of different sizes, so the expected text must not depend on where the cuts fall. The last
 * test drives a reader by hand, because it needs a body past kMaxLspBodyBytes fed in chunks.
 */
#include "views/CLspFraming.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// What the reader hands out for the bytes, fed in pieces of nPiece bytes:
// "body" or "FAULT: what", one per line.
std::string strFrames(const std::string& strBytes, std::size_t nPiece) {
  CLspMessageReader reader;
  std::string strOut;
  CLspFrame frame;
  // nPiece must be above zero or the loop would not advance; substr shortens the last piece to
  // what is left.
  for (std::size_t i = 0; i < strBytes.size(); i += nPiece) {
    reader.vFeed(std::string_view(strBytes).substr(i, nPiece));
    while (reader.bNext(frame)) strOut += (frame.bFault ? "FAULT: " : "") + frame.strText + "\n";
  }
  return strOut;
}

}  // namespace

TEST(CLspFraming, HandsOutWholeBodiesHoweverTheBytesArrive) {
  const struct {
    const char* pszWhat;
    std::string strBytes;
    std::string strFrames;
  } kCases[] = {
      {"two messages", strLspFrame("{\"a\":1}") + strLspFrame("[]"), "{\"a\":1}\n[]\n"},
      {"an empty body", strLspFrame(""), "\n"},
      {"a body with line ends of its own", strLspFrame("{\r\n\r\n}"), "{\r\n\r\n}\n"},
      {"other headers, any letter case, blanks",
       "Content-Type: application/vscode-jsonrpc; charset=utf-8\r\ncontent-LENGTH:  2 \r\n\r\n{}",
       "{}\n"},
      {"line feeds alone", "Content-Length: 2\n\n{}", "{}\n"},
      {"blank lines between messages", strLspFrame("1") + "\r\n" + strLspFrame("2"), "1\n2\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszWhat);
    // A piece longer than the stream delivers it at once, and single bytes cut it at every
    // possible place, even between CR and LF.
    for (const std::size_t nPiece : {c.strBytes.size() + 1, std::size_t{1}, std::size_t{5}}) {
      SCOPED_TRACE(nPiece);
      EXPECT_EQ(strFrames(c.strBytes, nPiece), c.strFrames);
    }
  }
}

// Without a usable length the reader cannot count its way past a body, yet the next message must
// still come out, even where the lost body runs straight into its header.
TEST(CLspFraming, ABadHeaderCostsOnlyItsOwnMessage) {
  const std::string kNext = strLspFrame("{\"next\":1}");
  const struct {
    const char* pszWhat;
    std::string strBytes;
    std::string strFrames;
  } kCases[] = {
      {"no Content-Length", "Content-Type: x\r\n\r\n{\"lost\":1}" + kNext,
       "FAULT: the message header has no Content-Length\n{\"next\":1}\n"},
      {"a length that is no number", "Content-Length: -3\r\n\r\n{}" + kNext,
       "FAULT: the Content-Length '-3' is not a number of bytes\n{\"next\":1}\n"},
      {"a length too large for any number",
       "Content-Length: 99999999999999999999\r\n\r\n{}" + kNext,
       "FAULT: the Content-Length '99999999999999999999' is not a number of bytes\n{\"next\":1}\n"},
      {"a body without a header", "{\"jsonrpc\":\"2.0\"}\r\n\r\n" + kNext,
       "FAULT: the message header has no Content-Length\n{\"next\":1}\n"},
      {"a line that is no header line", "[1,2]\r\n" + kNext,
       "FAULT: a message header line without a colon\n{\"next\":1}\n"},
      {"a header without an end", std::string(9000, 'x') + kNext,
       "FAULT: the message header has no end within 8192 bytes\n{\"next\":1}\n"},
      // Skipped as it arrives, never held: the reader does not wait for 64 MiB.
      {"a body too large", "Content-Length: 67108865\r\n\r\n",
       "FAULT: a message of 67108865 bytes is larger than the 64 MiB this server reads\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszWhat);
    for (const std::size_t nPiece : {c.strBytes.size() + 1, std::size_t{7}}) {
      SCOPED_TRACE(nPiece);
      EXPECT_EQ(strFrames(c.strBytes, nPiece), c.strFrames);
    }
  }
}

TEST(CLspFraming, AnOversizedBodyIsSkippedAndTheNextMessageRead) {
  CLspMessageReader reader;
  reader.vFeed("Content-Length: " + std::to_string(kMaxLspBodyBytes + 10) + "\r\n\r\n");
  const std::string strChunk(1 << 20, 'x');
  // With a limit of 64 MiB this makes 64 chunks of 1 MiB, which leaves 10 bytes of the announced
  // body; the next feed brings those together with a whole message.
  for (std::size_t n = 0; n < kMaxLspBodyBytes; n += strChunk.size()) reader.vFeed(strChunk);
  reader.vFeed(std::string(10, 'x') + strLspFrame("{}"));
  CLspFrame frame;
  ASSERT_TRUE(reader.bNext(frame));
  EXPECT_TRUE(frame.bFault);
  ASSERT_TRUE(reader.bNext(frame));
  EXPECT_FALSE(frame.bFault);
  EXPECT_EQ(frame.strText, "{}");
  EXPECT_FALSE(reader.bPartial());
}
