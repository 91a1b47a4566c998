#pragma once
// The token rule for the rest of a line after an opening ("linecomments",
// "linevalues"). Made and owned by the token map like every rule kind; the map
// enters the opening into the separator trie.

#include <cstdint>
#include <string>

#include "tokenizer/cxTokenRule.h"

// The rest of the line after an opening literal that the grammar names: line
// comments ("linecomments", text only when collecting) and line values
// ("linevalues", text always kept). The token ends before the line feed, which
// is tokenized as usual, so line-oriented grammars still see their line ends;
// the carriage return of a CR LF belongs to the token but not to its text.
// Trimming drops blanks and tabs at both ends of the text.
class cxTokenRuleRestOfLine final : public cxTokenRule {
 public:
  // pszName is the element name ("linecomment", "linevalue"), a literal that
  // outlives the rule; nOpening the length of the opening, 1 to kMaxRuleOpening.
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
