#pragma once
// The token rules for JSON's own strings and numbers ("jsonstrings",
// "jsonnumbers"). Made and owned by the token map like every rule kind.

#include <cstdint>
#include <string>

#include "tokenizer/cxTokenRule.h"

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
  // Plain text and whole UTF-8 characters between escapes.
  std::size_t nTakeRun(cxTokenizerContext& ctx, std::string_view ahead) const override;
  bool bMayStartWith(char c) const override { return c == '"'; }
  std::size_t nTakeToken(std::string_view ahead, std::string& strOut) const override;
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
  bool bMayStartWith(char c) const override { return c == '-' || (c >= '0' && c <= '9'); }
  std::size_t nTakeToken(std::string_view ahead, std::string& strOut) const override;
};
