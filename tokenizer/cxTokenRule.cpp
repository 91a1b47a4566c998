#include "tokenizer/cxTokenRule.h"

#include <cstdio>
#include <cstdlib>

#include "foundation/ctkErrors.h"
#include "tokenizer/cxTokenizerContext.h"

namespace {
inline bool bIsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether a number goes on past c, judged by the next character: a digit,
// the x of a leading 0, or a point while none was taken before c.
inline bool bNumberGoesOn(char c, char next, bool bFirst, bool bPointTaken) {
  return bIsDigit(next) || (next == 'x' && bFirst && c == '0') || (next == '.' && !bPointTaken);
}

// A number's text from the characters it took, which strOut holds: a
// hexadecimal one becomes its decimal value, computed in 64 bits so that
// long ones keep it.
void vNumberText(std::string& strOut) {
  if (strOut.size() <= 2 || strOut[1] != 'x') return;
  const unsigned long long nValue = std::strtoull(strOut.c_str() + 2, nullptr, 16);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%llu", nValue);
  strOut = buf;
}

// The collected text into the caller's buffer. Written out rather than as
// "s ? s->strText : std::string()", which copies into a temporary and so
// allocates for every long token.
void vCopyCollected(const cxTokenRuleState* s, std::string& strOut) {
  if (s == nullptr) {
    strOut.clear();
    return;
  }
  strOut.assign(s->strText);
}
}  // namespace

cxTokenRule::cxTokenRule(std::uint32_t nRuleId, std::uint32_t nRuleFlags, const char* pszText,
                         const std::string& strSourceLine)
    : nFlags(nRuleFlags), strSource(strSourceLine), nId(nRuleId) {
  const bool bNeedsText = (nRuleFlags & (TRF_LITERAL | TRF_NAMED)) != 0;
  if (bNeedsText != (pszText != nullptr)) throw cxTokenizerException(ERR_TOKEN_RULE_INIT);
  if (pszText != nullptr) strText = pszText;
}

void cxTokenRule::vSetOptions(const std::string&) {}
bool cxTokenRule::bHasReinsertText(cxTokenizerContext&) const { return false; }
std::size_t cxTokenRule::nTakeRun(cxTokenizerContext&, std::string_view) const { return 0; }
bool cxTokenRule::bMayStartWith(char) const { return true; }
std::size_t cxTokenRule::nTakeToken(std::string_view, std::string&) const { return 0; }
void cxTokenRule::vGetReinsertText(cxTokenizerContext&, std::string&) const {}
void cxTokenRule::vAttachTokenizer(int, cxTokenizer*) const {}
std::string cxTokenRule::strGetName() const {
  return (nFlags & TRF_LITERAL) ? strText : std::string();
}

// Literal -------------------------------------------------------------------

cxTokenRuleLiteral::cxTokenRuleLiteral(std::uint32_t nRuleId, std::uint32_t nRuleFlags,
                                       const char* pszText, const std::string& strSourceLine)
    : cxTokenRule(nRuleId, nRuleFlags, pszText, strSourceLine) {}

// Asked only when a trie step lands on the literal's last character.
bool cxTokenRuleLiteral::bAcceptChar(cxTokenizerContext&, char, bool& bComplete, std::int32_t,
                                     std::int32_t) const {
  bComplete = true;
  return true;
}

cxTokenRuleNamed::cxTokenRuleNamed(std::uint32_t nRuleId, std::uint32_t nRuleFlags,
                                   const char* pszText, const std::string& strSourceLine)
    : cxTokenRule(nRuleId, nRuleFlags, pszText, strSourceLine) {}

// Number --------------------------------------------------------------------

cxTokenRuleNumber::cxTokenRuleNumber(std::uint32_t nRuleId, std::uint32_t nRuleFlags,
                                     const std::string& strSourceLine, const char* pszText)
    : cxTokenRule(nRuleId, nRuleFlags, pszText, strSourceLine) {
  bTakesRuns = true;
  bTakesTokens = true;
}

// Whether the number goes on is decided by the next character; a point counts
// only once it has been taken.
bool cxTokenRuleNumber::bAcceptChar(cxTokenizerContext& ctx, char c, bool& bComplete,
                                    std::int32_t nStart, std::int32_t nIndex) const {
  const cxTokenRuleState* s = ctx.pFindRuleState(this);
  const bool bFirst = nIndex == nStart;
  if (bFirst) {
    if (!ctx.bAllAttemptsClosed()) return false;
    if (!bIsDigit(c) || s != nullptr) return false;
  } else if (s != nullptr && s->bFinished) {
    return false;
  }
  const char next = ctx.cPeekChar();
  const bool bGoesOn = bNumberGoesOn(c, next, bFirst, s != nullptr && s->bMark);
  if (!bGoesOn || ctx.bAtEnd()) bComplete = true;
  return true;
}

void cxTokenRuleNumber::vFeedChar(cxTokenizerContext& ctx, char c, bool bComplete,
                                  std::int32_t nStart, std::int32_t nIndex) const {
  cxTokenRuleState* s;
  if (nIndex == nStart) {
    ctx.nFlags |= CTXF_RULE_ACTIVE;
    s = ctx.pObtainRuleState(this);
  } else {
    s = ctx.pFindRuleState(this);
    if (s == nullptr) return;
  }
  if (bComplete) {
    ctx.nFlags &= ~CTXF_RULE_ACTIVE;
    s->bFinished = true;
  }
  if (c == '.') s->bMark = true;
  s->strText.push_back(c);
}

// Past its first character a number takes whatever its previous character
// foresaw, and goes on while the next one is a digit, or a point before the
// first; the character after which it stops completes it and is left to the
// long way, as is the last one of the view, whose next is unknown here.
std::size_t cxTokenRuleNumber::nTakeRun(cxTokenizerContext& ctx, std::string_view ahead) const {
  cxTokenRuleState* const s = ctx.pFindRuleState(this);
  if (s == nullptr || s->bFinished) return 0;
  std::size_t n = 0;
  bool bMark = s->bMark;
  for (; n + 1 < ahead.size(); ++n) {
    const char c = ahead[n];
    const char next = ahead[n + 1];
    if (!bNumberGoesOn(c, next, false, bMark)) break;
    if (c == '.') bMark = true;
  }
  s->bMark = bMark;
  s->strText.append(ahead.data(), n);
  return n;
}

bool cxTokenRuleNumber::bGetTokenText(cxTokenizerContext& ctx, std::string& strOut) const {
  const cxTokenRuleState* s = ctx.pFindRuleState(this);
  if (s == nullptr) {
    strOut.clear();
    return true;
  }
  // Into the caller's buffer: a copy would allocate for every long number.
  strOut.assign(s->strText);
  vNumberText(strOut);
  return true;
}

// The calls of the long way, each character deciding on the next: the first
// a digit, then whatever its previous character foresaw, up to the one after
// which the number stops. A point counts once it has been taken, so a
// character is judged with the points before it.
std::size_t cxTokenRuleNumber::nTakeToken(std::string_view ahead, std::string& strOut) const {
  if (ahead.empty() || !bIsDigit(ahead[0])) return 0;
  bool bMark = false;
  for (std::size_t i = 0; i + 1 < ahead.size(); ++i) {
    const char c = ahead[i];
    const char next = ahead[i + 1];
    const bool bGoesOn = bNumberGoesOn(c, next, i == 0, bMark);
    if (c == '.') bMark = true;
    if (bGoesOn) continue;
    strOut.assign(ahead.data(), i + 1);
    vNumberText(strOut);
    return i + 1;
  }
  return 0;
}

// String --------------------------------------------------------------------

cxTokenRuleString::cxTokenRuleString(std::uint32_t nRuleId, std::uint32_t nRuleFlags,
                                     const std::string& strSourceLine, const char* pszText)
    : cxTokenRule(nRuleId, nRuleFlags, pszText, strSourceLine) {}

bool cxTokenRuleString::bAcceptChar(cxTokenizerContext& ctx, char c, bool& bComplete,
                                    std::int32_t nStart, std::int32_t nIndex) const {
  const cxTokenRuleState* s = ctx.pFindRuleState(this);
  if (nIndex == nStart) return c == '"' && s == nullptr;
  if (s != nullptr && s->bFinished) return false;
  if ((s == nullptr || !s->bMark) && c == '"') bComplete = true;
  return true;
}

void cxTokenRuleString::vFeedChar(cxTokenizerContext& ctx, char c, bool, std::int32_t nStart,
                                  std::int32_t nIndex) const {
  if (nIndex == nStart) {
    if (c == '"' && ctx.pFindRuleState(this) == nullptr) {
      ctx.nFlags |= CTXF_RULE_ACTIVE;
      ctx.pObtainRuleState(this);
    }
    return;
  }
  cxTokenRuleState* s = ctx.pFindRuleState(this);
  if (s == nullptr || s->bFinished) return;
  // Collected characters never include code 0.
  const auto collect = [s](char ch) {
    if (ch != '\0') s->strText.push_back(ch);
  };
  if (!s->bMark) {
    if (c == '\\') {
      s->bMark = true;
      s->nEscapePhase = 0;
    } else if (c == '"') {
      ctx.nFlags &= ~CTXF_RULE_ACTIVE;
      s->bFinished = true;
    } else {
      collect(c);
    }
    return;
  }
  if (s->nEscapePhase == 0) {
    switch (c) {
      case '"':
      case '\'':
      case '?':
      case '\\':
        s->bMark = false;
        collect(c);
        return;
      case 'n':
        s->bMark = false;
        collect('\n');
        return;
      case 'x':
        s->strHexDigits.clear();
        s->nEscapePhase = 2;
        return;
      default:
        s->bMark = false;
        throw cxTokenizerException(LEXERR_INVALID_ESCAPE_SEQUENCE);
    }
  }
  s->strHexDigits.push_back(c);
  if (s->strHexDigits.size() == 2) {
    const unsigned long nValue = std::strtoul(s->strHexDigits.c_str(), nullptr, 16);
    s->bMark = false;
    collect(static_cast<char>(nValue & 0xFF));
  }
}

bool cxTokenRuleString::bGetTokenText(cxTokenizerContext& ctx, std::string& strOut) const {
  const cxTokenRuleState* s = ctx.pFindRuleState(this);
  vCopyCollected(s, strOut);
  return true;
}

// Comments ------------------------------------------------------------------

cxTokenRuleMultiLineComment::cxTokenRuleMultiLineComment(std::uint32_t nRuleId,
                                                         std::uint32_t nRuleFlags,
                                                         const std::string& strSourceLine,
                                                         bool bCollecting)
    : cxTokenRule(nRuleId, nRuleFlags, nullptr, strSourceLine), bCollect(bCollecting) {}

bool cxTokenRuleMultiLineComment::bAcceptChar(cxTokenizerContext& ctx, char c, bool& bComplete,
                                              std::int32_t nStart, std::int32_t nIndex) const {
  if (nIndex < nStart + 2) return false;
  const cxTokenRuleState* s = ctx.pFindRuleState(this);
  if (nIndex == nStart + 2) return s == nullptr;
  if (s != nullptr && s->bFinished) return false;
  if (c == '/' && s != nullptr && s->bMark) {
    bComplete = true;
    return true;
  }
  // An unclosed comment is declined on the input's last character.
  return !ctx.bAtEnd();
}

void cxTokenRuleMultiLineComment::vFeedChar(cxTokenizerContext& ctx, char c, bool,
                                            std::int32_t nStart, std::int32_t nIndex) const {
  if (nIndex == nStart + 2) {
    ctx.nFlags |= CTXF_RULE_ACTIVE;
    ctx.pObtainRuleState(this);
    return;
  }
  cxTokenRuleState* s = ctx.pFindRuleState(this);
  if (s == nullptr) return;
  if (s->bMark) {
    ctx.nFlags &= ~CTXF_RULE_ACTIVE;
    s->bFinished = true;
    return;
  }
  if (c == '*' && ctx.cPeekChar() == '/') s->bMark = true;
  if (bCollect && !s->bMark) s->strText.push_back(c);
}

bool cxTokenRuleMultiLineComment::bGetTokenText(cxTokenizerContext& ctx,
                                                std::string& strOut) const {
  const cxTokenRuleState* s = ctx.pFindRuleState(this);
  vCopyCollected(s, strOut);
  return true;
}

cxTokenRuleSingleLineComment::cxTokenRuleSingleLineComment(std::uint32_t nRuleId,
                                                           std::uint32_t nRuleFlags,
                                                           const std::string& strSourceLine,
                                                           bool bCollecting)
    : cxTokenRule(nRuleId, nRuleFlags, nullptr, strSourceLine), bCollect(bCollecting) {}

bool cxTokenRuleSingleLineComment::bAcceptChar(cxTokenizerContext& ctx, char c, bool& bComplete,
                                               std::int32_t nStart, std::int32_t nIndex) const {
  if (nIndex < nStart + 2) return false;
  const cxTokenRuleState* s = ctx.pFindRuleState(this);
  if (nIndex == nStart + 2) return s == nullptr;
  if (s != nullptr && s->bFinished) return false;
  if (c == '\n' || ctx.bAtEnd()) bComplete = true;
  return true;
}

void cxTokenRuleSingleLineComment::vFeedChar(cxTokenizerContext& ctx, char c, bool,
                                             std::int32_t nStart, std::int32_t nIndex) const {
  if (nIndex == nStart + 2) {
    ctx.nFlags |= CTXF_RULE_ACTIVE;
    ctx.pObtainRuleState(this);
    return;
  }
  cxTokenRuleState* s = ctx.pFindRuleState(this);
  if (s == nullptr) return;
  if (s->bMark || c == '\n') {
    ctx.nFlags &= ~CTXF_RULE_ACTIVE;
    s->bFinished = true;
    return;
  }
  if (bCollect) s->strText.push_back(c);
}

bool cxTokenRuleSingleLineComment::bGetTokenText(cxTokenizerContext& ctx,
                                                 std::string& strOut) const {
  const cxTokenRuleState* s = ctx.pFindRuleState(this);
  vCopyCollected(s, strOut);
  return true;
}
