#pragma once
// The character input stream the tokenizer reads: one character at a time with
// look-ahead, put-back of characters and texts, position and line bookkeeping.
//
// cxCharSource      the abstract interface
// cxCharSourceBase  line, column, position and line start
// cxLineMappedCharSource  the two line maps
// cxCharStream      a text input stream with look-ahead and put-back buffer

#include <cassert>
#include <cstdint>
#include <cstring>
#include <istream>
#include <map>
#include <vector>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/ctkAutoDelete.h"

class cxCharSource : public ctkAutoDelete {
 public:
  virtual ~cxCharSource() = default;
  // Reads up to nMaxLength characters from nStart up to the delimiter.
  virtual bool bReadLineAt(std::int32_t nStart, std::int32_t nMaxLength, std::string& strOut,
                           char cDelimiter);
  virtual std::string strName() const;
  virtual char cGetChar() = 0;
  virtual char cPeekChar() const = 0;
  virtual bool bPutBack(char c) = 0;
  virtual bool bPutBackString(const char* psz) = 0;
  virtual bool bAtEnd() const = 0;
  virtual void vStartLineMap();
  // A query no class of the family answers with true; it keeps its slot in
  // the family's virtual table, which the later slots' order depends on.
  virtual bool bQuery(std::int32_t nArg) const;
  virtual std::int32_t nGetLine() const = 0;
  virtual std::int32_t nGetPosition() const = 0;
  virtual std::int32_t nGetColumn() const = 0;
  virtual bool bGetCurrentLineText(std::string& strOut) = 0;
  virtual bool bGetLineTextAt(std::int32_t nPosition, std::string& strOut) = 0;
  virtual std::int32_t nLineOfPosition(std::int32_t nPosition) const = 0;
  virtual std::int32_t nPositionOfLine(std::int32_t nLine) const = 0;
  virtual void vRecordLineStart(std::int32_t nLine, std::int32_t nPosition) = 0;
};

class cxCharSourceBase : public cxCharSource {
 public:
  std::int32_t nGetLine() const override { return m_nLine; }
  std::int32_t nGetPosition() const override { return m_nPosition; }
  std::int32_t nGetColumn() const override { return m_nColumn; }
  bool bGetCurrentLineText(std::string& strOut) override;
  bool bGetLineTextAt(std::int32_t nPosition, std::string& strOut) override;
  std::int32_t nLineOfPosition(std::int32_t nPosition) const override;
  std::int32_t nPositionOfLine(std::int32_t nLine) const override;
  void vRecordLineStart(std::int32_t nLine, std::int32_t nPosition) override;
  // The line being read and where it starts, without a virtual call: the
  // tokenizer asks for every token.
  std::int32_t nCurrentLine() const { return m_nLine; }
  std::int32_t nCurrentLineStart() const { return m_nLineStart; }

 protected:
  std::int32_t m_nLine = 0;
  std::int32_t m_nColumn = 0;
  std::int32_t m_nPosition = 0;
  std::int32_t m_nLineStart = 0;
};

class cxLineMappedCharSource : public cxCharSourceBase {
 public:
  void vStartLineMap() override;
  bool bGetLineTextAt(std::int32_t nPosition, std::string& strOut) override;
  std::int32_t nLineOfPosition(std::int32_t nPosition) const override;
  std::int32_t nPositionOfLine(std::int32_t nLine) const override;
  void vRecordLineStart(std::int32_t nLine, std::int32_t nPosition) override;

 protected:
  // Lines are recorded one after the other as the text is read, so a flat
  // list of starts serves both directions; a recording out of that order
  // moves everything into the two ordered maps, which keep the first entry
  // of each key.
  void vUseMaps();
  std::vector<std::int32_t> m_lineStarts;  // start of line i, ascending
  bool m_bUseMaps = false;
  std::map<std::int32_t, std::int32_t> m_lineToStart;
  std::map<std::int32_t, std::int32_t> m_startToLine;
};

class cxCharStream : public cxLineMappedCharSource {
 public:
  // Takes ownership of the source. A holder deletes the stream on release only
  // when bAutoDeleteFlag is true.
  cxCharStream(std::unique_ptr<std::istream> source, std::string strStreamName,
               bool bAutoDeleteFlag);
  ~cxCharStream() override;
  cxCharStream(const cxCharStream&) = delete;
  cxCharStream& operator=(const cxCharStream&) = delete;

  bool bAutoDelete() const override { return m_bAutoDelete; }
  bool bReadLineAt(std::int32_t nStart, std::int32_t nMaxLength, std::string& strOut,
                   char cDelimiter) override;
  std::string strName() const override { return m_strName; }
  char cGetChar() override;
  char cPeekChar() const override {
    if (!m_strPutBack.empty()) return m_strPutBack.back();
    return m_bExhausted ? '\0' : m_cLookAhead;
  }
  bool bPutBack(char c) override;
  bool bPutBackString(const char* psz) override;
  bool bAtEnd() const override { return m_strPutBack.empty() && m_bExhausted; }

  // For shortcuts that take a run of characters at once: the characters the
  // next calls of cGetChar return, as far as the buffer holds them in one
  // piece; empty while put-back characters are pending.
  std::string_view viewAhead() const {
    if (!m_strPutBack.empty() || m_bExhausted) return {};
    return {m_pBlock.get() + m_nBlockPos - 1, m_nBlockEnd - m_nBlockPos + 1};
  }
  // What nCount calls of cGetChar do, for fewer characters than viewAhead()
  // holds and none of them a line feed. Inline: the tokenizer skips every
  // token it takes whole.
  void vSkip(std::size_t nCount) {
    assert(nCount < viewAhead().size());
    assert(std::memchr(viewAhead().data(), '\n', nCount) == nullptr);
    // The look-ahead character is the one before m_nBlockPos, as cGetChar
    // leaves it; the run ends before the block does.
    m_nBlockPos += nCount;
    m_cLookAhead = m_pBlock[m_nBlockPos - 1];
    m_nPosition += static_cast<std::int32_t>(nCount);
    if (m_nColumn != -1) m_nColumn += static_cast<std::int32_t>(nCount);
  }

 private:
  void vRefill();
  void vUnreadNewline();

  std::unique_ptr<std::istream> m_pSource;
  std::streambuf* m_pBuf;  // read through the buffer: this sits under the tokenizer's loop
  // Characters are taken from the buffer a block at a time.
  static constexpr std::size_t kBlock = 1u << 16;
  std::unique_ptr<char[]> m_pBlock;
  std::size_t m_nBlockPos = 0;
  std::size_t m_nBlockEnd = 0;
  char m_cLookAhead = 0;
  bool m_bExhausted = false;
  std::string m_strName;
  // Characters put back and not yet read again, stored last-to-be-read first so
  // that reading and putting back are both O(1) at the string's end.
  std::string m_strPutBack;
  bool m_bAutoDelete;
};

// Convenience: a stream over a copy of a text.
std::unique_ptr<cxCharStream> pMakeStringStream(const std::string& strText,
                                                std::string strStreamName = "<unnamed>",
                                                bool bAutoDeleteFlag = false);
// A stream over text that is not copied: the caller keeps it alive and
// unchanged for as long as the stream lives. For a sample of many megabytes
// the copy would be as big as the tokens it makes.
std::unique_ptr<cxCharStream> pMakeViewStream(std::string_view text, std::string strStreamName,
                                              bool bAutoDeleteFlag);
