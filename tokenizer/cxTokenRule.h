#pragma once
// Token rules: a fixed text (literal) or a recogniser that decides one input
// character at a time whether its kind of token goes on and when it is
// complete. Rules are immutable; what a rule remembers while consuming a token
// lives in a cxTokenRuleState kept by the tokenizer context, so one rule can
// serve any number of tokenizers.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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
  // For a rule consuming a token, asked only when bTakesRuns is set: how
  // many of the characters in ahead, from the first on, it takes exactly as
  // a call of bAcceptChar and one of vFeedChar each would, each of them
  // accepted without completing the match and never a line feed; their
  // effect is applied. 0 when it cannot say: the tokenizer then reads one
  // character at a time.
  virtual std::size_t nTakeRun(cxTokenizerContext& ctx, std::string_view ahead) const;
  // False when the rule, with no state of its own and every attempt closed,
  // is certain to decline c as its token's first character.
  virtual bool bMayStartWith(char c) const;
  // For a rule entry of the separator trie, asked only when bTakesTokens is
  // set, with nothing pending and no attempt: how many characters of ahead,
  // from the first on, make the token that calls of bAcceptChar and
  // vFeedChar, one each per character with the next one to peek at, would
  // accept and complete on the last of them, the rule ceasing to consume
  // there; none of them a line feed and the last not ahead's last. The
  // token's text (bGetTokenText's, or the characters) goes to strOut. 0 when
  // it cannot say, or the match would be declined or fall back to an
  // earlier end: the tokenizer then reads one character at a time.
  virtual std::size_t nTakeToken(std::string_view ahead, std::string& strOut) const;

  std::uint32_t nFlags;
  // Whether nTakeRun can answer more than 0; read at every character a rule
  // consumes, so a field rather than a call.
  bool bTakesRuns = false;
  // Whether nTakeToken can answer more than 0.
  bool bTakesTokens = false;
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
  // The digits after the first that a later one follows.
  std::size_t nTakeRun(cxTokenizerContext& ctx, std::string_view ahead) const override;
  bool bMayStartWith(char c) const override { return c >= '0' && c <= '9'; }
  std::size_t nTakeToken(std::string_view ahead, std::string& strOut) const override;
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
