#pragma once
// Token rules: a fixed text (literal) or a recogniser that decides one input
// character at a time whether its kind of token goes on and when it is
// complete. Rules are immutable; what a rule remembers while consuming a token
// lives in a cxTokenRuleState kept by the tokenizer context, so one rule can
// serve any number of tokenizers.

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/ctkAutoDelete.h"

class cxTokenizer;
class cxTokenizerContext;

enum : std::uint32_t {
  TRF_LITERAL = 0x1,
  TRF_SEPARATOR = 0x2,
  TRF_SEPARATOR_TRIE = 0x4,
  TRF_NAMED = 0x8,
};

// The longest opening literal of a rule that takes over after it (the comment
// openers "/*" and "//", the openers of the line kinds). The tokenizer keeps
// that many earlier matches per attempt to finish the text in front of an
// opening, so the loader refuses longer openers.
inline constexpr std::size_t kMaxRuleOpening = 4;

// Per-rule matching state; owned by the tokenizer context. One record type
// serves every kind; nEscapePhase and strHexDigits are used by strings only,
// the fields from nPhase on by the JSON kinds only.
struct cxTokenRuleState {
  bool bReleased = false;
  bool bFinished = false;
  bool bMark = false;
  std::string strText;
  std::int32_t nEscapePhase = 0;
  std::string strHexDigits;
  // Where in its token's syntax the rule stands.
  std::int32_t nPhase = 0;
  // JSON strings: the code unit of the \u escape being read, the high
  // surrogate waiting for its low half, the UTF-8 continuation bytes still
  // due, and the lead byte while its first continuation is due (0 after it).
  std::uint32_t nCodeUnit = 0;
  std::uint32_t nHighSurrogate = 0;
  std::int32_t nContinuations = 0;
  unsigned char chLead = 0;

  void vReset() {
    bReleased = bFinished = bMark = false;
    strText.clear();
    strHexDigits.clear();
    nEscapePhase = 0;
    nPhase = 0;
    nCodeUnit = nHighSurrogate = 0;
    nContinuations = 0;
    chLead = 0;
  }
};

class cxTokenRule : public ctkAutoDelete {
 public:
  // Throws ERR_TOKEN_RULE_INIT when the text contradicts the flags: literal and
  // named rules need one, the other kinds take none.
  cxTokenRule(std::uint32_t nRuleId, std::uint32_t nRuleFlags, const char* pszText,
              const std::string& strSourceLine);
  cxTokenRule(const cxTokenRule&) = delete;
  cxTokenRule& operator=(const cxTokenRule&) = delete;

  bool bAutoDelete() const override { return true; }
  virtual ~cxTokenRule() = default;
  virtual void vSetOptions(const std::string& strOptions);
  virtual bool bHasReinsertText(cxTokenizerContext& ctx) const;
  virtual void vGetReinsertText(cxTokenizerContext& ctx, std::string& strOut) const;
  virtual void vAttachTokenizer(int nOn, cxTokenizer* pTokenizer) const;
  virtual std::string strGetName() const;
  // May set bComplete, never clears it.
  virtual bool bAcceptChar(cxTokenizerContext& ctx, char c, bool& bComplete, std::int32_t nStart,
                           std::int32_t nIndex) const = 0;
  virtual void vFeedChar(cxTokenizerContext& ctx, char c, bool bComplete, std::int32_t nStart,
                         std::int32_t nIndex) const = 0;
  // True and the token's text when the rule supplies one; false when the text
  // is the matched characters themselves.
  virtual bool bGetTokenText(cxTokenizerContext& ctx, std::string& strOut) const = 0;

  std::uint32_t nFlags;
  std::string strSource;
  // 0-based line of the loaded text that defined the rule; -1 when unknown.
  std::int32_t nLineIndex = -1;
  std::string strText;
  std::uint32_t nId;
};

class cxTokenRuleLiteral final : public cxTokenRule {
 public:
  cxTokenRuleLiteral(std::uint32_t nRuleId, std::uint32_t nRuleFlags, const char* pszText,
                     const std::string& strSourceLine);
  bool bAcceptChar(cxTokenizerContext& ctx, char c, bool& bComplete, std::int32_t nStart,
                   std::int32_t nIndex) const override;
  void vFeedChar(cxTokenizerContext&, char, bool, std::int32_t, std::int32_t) const override {}
  bool bGetTokenText(cxTokenizerContext&, std::string&) const override { return false; }
};

class cxTokenRuleNamed final : public cxTokenRule {
 public:
  cxTokenRuleNamed(std::uint32_t nRuleId, std::uint32_t nRuleFlags, const char* pszText,
                   const std::string& strSourceLine);
  std::string strGetName() const override { return strText; }
  bool bAcceptChar(cxTokenizerContext&, char, bool&, std::int32_t, std::int32_t) const override {
    return false;
  }
  void vFeedChar(cxTokenizerContext&, char, bool, std::int32_t, std::int32_t) const override {}
  bool bGetTokenText(cxTokenizerContext&, std::string&) const override { return false; }
};

class cxTokenRuleNumber final : public cxTokenRule {
 public:
  cxTokenRuleNumber(std::uint32_t nRuleId, std::uint32_t nRuleFlags,
                    const std::string& strSourceLine, const char* pszText = nullptr);
  std::string strGetName() const override { return "number"; }
  bool bAcceptChar(cxTokenizerContext& ctx, char c, bool& bComplete, std::int32_t nStart,
                   std::int32_t nIndex) const override;
  void vFeedChar(cxTokenizerContext& ctx, char c, bool bComplete, std::int32_t nStart,
                 std::int32_t nIndex) const override;
  bool bGetTokenText(cxTokenizerContext& ctx, std::string& strOut) const override;
};

class cxTokenRuleString final : public cxTokenRule {
 public:
  cxTokenRuleString(std::uint32_t nRuleId, std::uint32_t nRuleFlags,
                    const std::string& strSourceLine, const char* pszText = nullptr);
  std::string strGetName() const override { return "string"; }
  bool bAcceptChar(cxTokenizerContext& ctx, char c, bool& bComplete, std::int32_t nStart,
                   std::int32_t nIndex) const override;
  void vFeedChar(cxTokenizerContext& ctx, char c, bool bComplete, std::int32_t nStart,
                 std::int32_t nIndex) const override;
  bool bGetTokenText(cxTokenizerContext& ctx, std::string& strOut) const override;
};

// One class per comment kind, each with a collecting choice: collecting decides
// only whether the comment token's text is its body or empty.
class cxTokenRuleMultiLineComment final : public cxTokenRule {
 public:
  cxTokenRuleMultiLineComment(std::uint32_t nRuleId, std::uint32_t nRuleFlags,
                              const std::string& strSourceLine, bool bCollecting);
  std::string strGetName() const override { return "multilinecomment"; }
  bool bAcceptChar(cxTokenizerContext& ctx, char c, bool& bComplete, std::int32_t nStart,
                   std::int32_t nIndex) const override;
  void vFeedChar(cxTokenizerContext& ctx, char c, bool bComplete, std::int32_t nStart,
                 std::int32_t nIndex) const override;
  bool bGetTokenText(cxTokenizerContext& ctx, std::string& strOut) const override;
  const bool bCollect;
};

class cxTokenRuleSingleLineComment final : public cxTokenRule {
 public:
  cxTokenRuleSingleLineComment(std::uint32_t nRuleId, std::uint32_t nRuleFlags,
                               const std::string& strSourceLine, bool bCollecting);
  std::string strGetName() const override { return "singlelinecomment"; }
  bool bAcceptChar(cxTokenizerContext& ctx, char c, bool& bComplete, std::int32_t nStart,
                   std::int32_t nIndex) const override;
  void vFeedChar(cxTokenizerContext& ctx, char c, bool bComplete, std::int32_t nStart,
                 std::int32_t nIndex) const override;
  bool bGetTokenText(cxTokenizerContext& ctx, std::string& strOut) const override;
  const bool bCollect;
};

// JSON's strings as RFC 8259 gives them: the escapes \" \\ \/ \b \f \n \r
// \t and \uXXXX, surrogate pairs joined, raw bytes valid UTF-8 and none below
// 0x20. The token's text is the decoded value in UTF-8. A string that breaks
// these rules is given up at the offending character: the rule declines it
// and stops consuming, so the characters read so far end up in a word that no
// grammar element expects, and the parse fails there instead of the whole
// evaluation. (The older string rule throws LEXERR_INVALID_ESCAPE_SEQUENCE.)
class cxTokenRuleJsonString final : public cxTokenRule {
 public:
  cxTokenRuleJsonString(std::uint32_t nRuleId, std::uint32_t nRuleFlags,
                        const std::string& strSourceLine);
  std::string strGetName() const override { return "jsonstring"; }
  bool bAcceptChar(cxTokenizerContext& ctx, char c, bool& bComplete, std::int32_t nStart,
                   std::int32_t nIndex) const override;
  void vFeedChar(cxTokenizerContext& ctx, char c, bool bComplete, std::int32_t nStart,
                 std::int32_t nIndex) const override;
  bool bGetTokenText(cxTokenizerContext& ctx, std::string& strOut) const override;
};

// JSON's numbers as RFC 8259 gives them: an optional minus, 0 or digits without
// a leading zero, an optional fraction, an optional exponent. The text is kept
// as written. The rule takes the longest prefix that is a number, as JSON
// parsers read them: "01" is the number 0 followed by 1, "1." the number 1
// followed by ".", so the parse fails at the first character that does not fit.
class cxTokenRuleJsonNumber final : public cxTokenRule {
 public:
  cxTokenRuleJsonNumber(std::uint32_t nRuleId, std::uint32_t nRuleFlags,
                        const std::string& strSourceLine);
  std::string strGetName() const override { return "jsonnumber"; }
  bool bAcceptChar(cxTokenizerContext& ctx, char c, bool& bComplete, std::int32_t nStart,
                   std::int32_t nIndex) const override;
  void vFeedChar(cxTokenizerContext& ctx, char c, bool bComplete, std::int32_t nStart,
                 std::int32_t nIndex) const override;
  bool bGetTokenText(cxTokenizerContext&, std::string&) const override { return false; }
};

// The rest of the line after an opening literal that the grammar names: line
// comments ("linecomments", text only when collecting) and line values
// ("linevalues", text always kept). The token ends before the line feed, which
// is tokenized as usual, so line-oriented grammars still see their line ends;
// the carriage return of a CR LF belongs to the token but not to its text.
// Trimming drops blanks and tabs at both ends of the text.
class cxTokenRuleRestOfLine final : public cxTokenRule {
 public:
  // strName is the element name ("linecomment", "linevalue"); nOpening the
  // length of the opening literal, 1 to kMaxRuleOpening.
  cxTokenRuleRestOfLine(std::uint32_t nRuleId, std::uint32_t nRuleFlags,
                        const std::string& strSourceLine, const char* pszName,
                        std::int32_t nOpening, bool bCollecting, bool bTrimming);
  std::string strGetName() const override { return pszName; }
  bool bAcceptChar(cxTokenizerContext& ctx, char c, bool& bComplete, std::int32_t nStart,
                   std::int32_t nIndex) const override;
  void vFeedChar(cxTokenizerContext& ctx, char c, bool bComplete, std::int32_t nStart,
                 std::int32_t nIndex) const override;
  bool bGetTokenText(cxTokenizerContext& ctx, std::string& strOut) const override;

  const char* const pszName;
  const std::int32_t nOpeningLength;
  const bool bCollect;
  const bool bTrim;

 private:
  // nIndex of the opening's last character: a one-character opening is entered
  // from the trie's root, where nIndex equals nStart; a longer one through an
  // attempt that began at its first character.
  std::int32_t nEntryIndex(std::int32_t nStart) const {
    return nOpeningLength == 1 ? nStart : nStart + nOpeningLength;
  }
};
