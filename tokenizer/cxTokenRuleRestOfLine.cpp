#include "tokenizer/cxTokenRuleRestOfLine.h"

#include "tokenizer/cxTokenizerContext.h"

cxTokenRuleRestOfLine::cxTokenRuleRestOfLine(std::uint32_t nRuleId, std::uint32_t nRuleFlags,
                                             const std::string& strSourceLine,
                                             const char* pszRuleName, std::int32_t nOpening,
                                             bool bCollecting, bool bTrimming)
    : cxTokenRule(nRuleId, nRuleFlags, nullptr, strSourceLine),
      pszName(pszRuleName),
      nOpeningLength(nOpening),
      bCollect(bCollecting),
      bTrim(bTrimming) {}

// Completes on the character in front of the line feed, or on the input's
// last character.
bool cxTokenRuleRestOfLine::bAcceptChar(cxTokenizerContext& ctx, char, bool& bComplete,
                                        std::int32_t nStart, std::int32_t nIndex) const {
  const std::int32_t nEntry = nEntryIndex(nStart);
  if (nIndex < nEntry) return false;
  const cxTokenRuleState* s = ctx.pFindRuleState(this);
  if (nIndex == nEntry) {
    if (s != nullptr) return false;
  } else if (s == nullptr || s->bFinished) {
    return false;
  }
  if (ctx.bAtEnd() || ctx.cPeekChar() == '\n') bComplete = true;
  return true;
}

void cxTokenRuleRestOfLine::vFeedChar(cxTokenizerContext& ctx, char c, bool bComplete,
                                      std::int32_t nStart, std::int32_t nIndex) const {
  if (nIndex == nEntryIndex(nStart)) {
    ctx.nFlags |= CTXF_RULE_ACTIVE;
    cxTokenRuleState* s = ctx.pObtainRuleState(this);
    // An empty rest ends on its opening. The flag stays set all the same, so
    // that the tokenizer finishes the text in front of the opening first and
    // starts nothing else before this token is out; it clears the flag then.
    if (bComplete) s->bFinished = true;
    return;
  }
  cxTokenRuleState* s = ctx.pFindRuleState(this);
  if (s == nullptr || s->bFinished) return;
  const bool bCarriageReturnOfLineEnd = bComplete && c == '\r' && !ctx.bAtEnd();
  if (bCollect && !bCarriageReturnOfLineEnd) s->strText.push_back(c);
  if (bComplete) {
    ctx.nFlags &= ~CTXF_RULE_ACTIVE;
    s->bFinished = true;
  }
}

bool cxTokenRuleRestOfLine::bGetTokenText(cxTokenizerContext& ctx, std::string& strOut) const {
  const cxTokenRuleState* s = ctx.pFindRuleState(this);
  if (s == nullptr) {
    strOut.clear();
    return true;
  }
  const std::string& strText = s->strText;
  std::size_t nBegin = 0;
  std::size_t nEnd = strText.size();
  if (bTrim) {
    const auto bBlank = [](char ch) { return ch == ' ' || ch == '\t'; };
    while (nBegin < nEnd && bBlank(strText[nBegin])) ++nBegin;
    while (nEnd > nBegin && bBlank(strText[nEnd - 1])) --nEnd;
  }
  strOut.assign(strText, nBegin, nEnd - nBegin);
  return true;
}
