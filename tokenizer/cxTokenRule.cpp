#include "tokenizer/cxTokenRule.h"

#include <cstdio>
#include <cstdlib>

#include "foundation/ctkErrors.h"
#include "tokenizer/cxTokenizerContext.h"

namespace {
inline bool bIsDigit(char c) { return c >= '0' && c <= '9'; }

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
    : cxTokenRule(nRuleId, nRuleFlags, pszText, strSourceLine) {}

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
  const bool bGoesOn = bIsDigit(next) || (next == 'x' && bFirst && c == '0') ||
                       (next == '.' && (s == nullptr || !s->bMark));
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

bool cxTokenRuleNumber::bGetTokenText(cxTokenizerContext& ctx, std::string& strOut) const {
  const cxTokenRuleState* s = ctx.pFindRuleState(this);
  if (s == nullptr) {
    strOut.clear();
    return true;
  }
  // Read in place: a copy would allocate for every long number.
  const std::string& strDigits = s->strText;
  if (strDigits.size() > 2 && strDigits[1] == 'x') {
    // Computed in 64 bits so that long hexadecimal numbers keep their value.
    const unsigned long long nValue = std::strtoull(strDigits.c_str() + 2, nullptr, 16);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%llu", nValue);
    strOut = buf;
  } else {
    strOut = strDigits;
  }
  return true;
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

// Giving up a token part-way --------------------------------------------------

namespace {

// The new kinds refuse bad text without an exception: the rule declines the
// character and stops consuming, so that the tokenizer reads on normally and
// the characters taken so far reach the grammar as a word. Done on the
// declining call, as no feeding call follows a decline.
void vGiveUp(cxTokenizerContext& ctx, cxTokenRuleState& s) {
  s.bReleased = true;
  ctx.nFlags &= ~CTXF_RULE_ACTIVE;
}

}  // namespace

// JSON string -----------------------------------------------------------------

namespace {

// Where a JSON string stands (cxTokenRuleState::nPhase).
enum : std::int32_t {
  kJsBody,          // between characters of the value
  kJsEscape,        // after a backslash
  kJsHex1,          // the four digits of \uXXXX
  kJsHex2,
  kJsHex3,
  kJsHex4,
  kJsLowBackslash,  // after a high surrogate: the backslash of its low half,
  kJsLowU,          // its "u",
  kJsLowHex1,       // and its four digits
  kJsLowHex2,
  kJsLowHex3,
  kJsLowHex4,
};

int nHexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool bIsHighSurrogate(std::uint32_t n) { return n >= 0xD800 && n <= 0xDBFF; }
bool bIsLowSurrogate(std::uint32_t n) { return n >= 0xDC00 && n <= 0xDFFF; }

// Continuation bytes that follow a UTF-8 lead byte; 0 for a byte that cannot
// lead (ASCII, a continuation byte, C0 and C1, F5 to FF).
std::int32_t nContinuationsAfter(unsigned char c) {
  if (c >= 0xC2 && c <= 0xDF) return 1;
  if (c >= 0xE0 && c <= 0xEF) return 2;
  if (c >= 0xF0 && c <= 0xF4) return 3;
  return 0;
}

// Whether c may follow: the first continuation after chLead is narrowed so that
// overlong forms, UTF-16 surrogates and code points beyond U+10FFFF are
// refused; every later one (chLead 0) is 80 to BF.
bool bContinuationFits(unsigned char chLead, unsigned char c) {
  unsigned char chLow = 0x80;
  unsigned char chHigh = 0xBF;
  if (chLead == 0xE0) chLow = 0xA0;
  if (chLead == 0xED) chHigh = 0x9F;
  if (chLead == 0xF0) chLow = 0x90;
  if (chLead == 0xF4) chHigh = 0x8F;
  return c >= chLow && c <= chHigh;
}

void vAppendUtf8(std::string& strOut, std::uint32_t n) {
  if (n < 0x80) {
    strOut.push_back(static_cast<char>(n));
  } else if (n < 0x800) {
    strOut.push_back(static_cast<char>(0xC0 | (n >> 6)));
    strOut.push_back(static_cast<char>(0x80 | (n & 0x3F)));
  } else if (n < 0x10000) {
    strOut.push_back(static_cast<char>(0xE0 | (n >> 12)));
    strOut.push_back(static_cast<char>(0x80 | ((n >> 6) & 0x3F)));
    strOut.push_back(static_cast<char>(0x80 | (n & 0x3F)));
  } else {
    strOut.push_back(static_cast<char>(0xF0 | (n >> 18)));
    strOut.push_back(static_cast<char>(0x80 | ((n >> 12) & 0x3F)));
    strOut.push_back(static_cast<char>(0x80 | ((n >> 6) & 0x3F)));
    strOut.push_back(static_cast<char>(0x80 | (n & 0x3F)));
  }
}

enum class JsonStringStep { Take, Close, Refuse };

// What c does to a string in state s, which stays as it is.
JsonStringStep eJsonStringStep(const cxTokenRuleState& s, unsigned char c) {
  using enum JsonStringStep;
  if (s.nContinuations > 0) {
    if (s.chLead != 0) return bContinuationFits(s.chLead, c) ? Take : Refuse;
    return c >= 0x80 && c <= 0xBF ? Take : Refuse;
  }
  switch (s.nPhase) {
    case kJsBody:
      if (c == '"') return Close;
      if (c < 0x20) return Refuse;
      return c < 0x80 || nContinuationsAfter(c) > 0 ? Take : Refuse;
    case kJsEscape:
      switch (c) {
        case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't': case 'u':
          return Take;
        default:
          return Refuse;
      }
    case kJsHex4: {
      // A low surrogate without its high half.
      const int nDigit = nHexValue(c);
      if (nDigit < 0) return Refuse;
      return bIsLowSurrogate(s.nCodeUnit * 16 + static_cast<std::uint32_t>(nDigit)) ? Refuse
                                                                                      : Take;
    }
    case kJsLowBackslash:
      return c == '\\' ? Take : Refuse;
    case kJsLowU:
      return c == 'u' ? Take : Refuse;
    case kJsLowHex4: {
      const int nDigit = nHexValue(c);
      if (nDigit < 0) return Refuse;
      return bIsLowSurrogate(s.nCodeUnit * 16 + static_cast<std::uint32_t>(nDigit)) ? Take
                                                                                     : Refuse;
    }
    default:  // the other hexadecimal digits
      return nHexValue(c) >= 0 ? Take : Refuse;
  }
}

char cEscaped(unsigned char c) {
  switch (c) {
    case 'b':
      return '\b';
    case 'f':
      return '\f';
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    default:  // '"', '\\', '/'
      return static_cast<char>(c);
  }
}

// Takes a character that eJsonStringStep answered Take for.
void vJsonStringTake(cxTokenRuleState& s, unsigned char c) {
  if (s.nContinuations > 0) {
    s.strText.push_back(static_cast<char>(c));
    s.chLead = 0;
    --s.nContinuations;
    return;
  }
  switch (s.nPhase) {
    case kJsBody:
      if (c == '\\') {
        s.nPhase = kJsEscape;
        return;
      }
      s.strText.push_back(static_cast<char>(c));
      s.nContinuations = nContinuationsAfter(c);
      s.chLead = s.nContinuations > 0 ? c : 0;
      return;
    case kJsEscape:
      if (c == 'u') {
        s.nPhase = kJsHex1;
        s.nCodeUnit = 0;
        return;
      }
      s.strText.push_back(cEscaped(c));
      s.nPhase = kJsBody;
      return;
    case kJsLowBackslash:
      s.nPhase = kJsLowU;
      return;
    case kJsLowU:
      s.nPhase = kJsLowHex1;
      s.nCodeUnit = 0;
      return;
    default:
      break;
  }
  s.nCodeUnit = s.nCodeUnit * 16 + static_cast<std::uint32_t>(nHexValue(c));
  if (s.nPhase == kJsHex4 && bIsHighSurrogate(s.nCodeUnit)) {
    s.nHighSurrogate = s.nCodeUnit;
    s.nPhase = kJsLowBackslash;
  } else if (s.nPhase == kJsHex4) {
    vAppendUtf8(s.strText, s.nCodeUnit);
    s.nPhase = kJsBody;
  } else if (s.nPhase == kJsLowHex4) {
    vAppendUtf8(s.strText,
                0x10000 + ((s.nHighSurrogate - 0xD800) << 10) + (s.nCodeUnit - 0xDC00));
    s.nPhase = kJsBody;
  } else {
    ++s.nPhase;
  }
}

}  // namespace

cxTokenRuleJsonString::cxTokenRuleJsonString(std::uint32_t nRuleId, std::uint32_t nRuleFlags,
                                             const std::string& strSourceLine)
    : cxTokenRule(nRuleId, nRuleFlags, nullptr, strSourceLine) {}

bool cxTokenRuleJsonString::bAcceptChar(cxTokenizerContext& ctx, char c, bool& bComplete,
                                        std::int32_t nStart, std::int32_t nIndex) const {
  cxTokenRuleState* s = ctx.pFindRuleState(this);
  if (nIndex == nStart) return c == '"' && s == nullptr;
  if (s == nullptr || s->bFinished) return false;
  switch (eJsonStringStep(*s, static_cast<unsigned char>(c))) {
    case JsonStringStep::Close:
      bComplete = true;
      return true;
    case JsonStringStep::Take:
      return true;
    case JsonStringStep::Refuse:
      break;
  }
  vGiveUp(ctx, *s);
  return false;
}

void cxTokenRuleJsonString::vFeedChar(cxTokenizerContext& ctx, char c, bool bComplete,
                                      std::int32_t nStart, std::int32_t nIndex) const {
  if (nIndex == nStart) {
    ctx.nFlags |= CTXF_RULE_ACTIVE;
    ctx.pObtainRuleState(this);
    return;
  }
  cxTokenRuleState* s = ctx.pFindRuleState(this);
  if (s == nullptr || s->bFinished) return;
  if (bComplete) {  // the closing quote
    ctx.nFlags &= ~CTXF_RULE_ACTIVE;
    s->bFinished = true;
    return;
  }
  vJsonStringTake(*s, static_cast<unsigned char>(c));
}

bool cxTokenRuleJsonString::bGetTokenText(cxTokenizerContext& ctx, std::string& strOut) const {
  vCopyCollected(ctx.pFindRuleState(this), strOut);
  return true;
}

// JSON number -----------------------------------------------------------------

namespace {

// Where a JSON number stands (cxTokenRuleState::nPhase):
//   number -> ["-"] ("0" | digit1-9 {digit}) ["." digit {digit}]
//             [("e" | "E") ["+" | "-"] digit {digit}]
enum : std::int32_t {
  kNumStart,
  kNumMinus,
  kNumZero,       // complete
  kNumInteger,    // complete
  kNumPoint,
  kNumFraction,   // complete
  kNumExponent,
  kNumExponentSign,
  kNumExponentDigits,  // complete
};

// The phase after c, or -1 when c cannot follow.
std::int32_t nJsonNumberNext(std::int32_t nPhase, char c) {
  const bool bDigit = bIsDigit(c);
  const bool bExponent = c == 'e' || c == 'E';
  switch (nPhase) {
    case kNumStart:
      if (c == '-') return kNumMinus;
      [[fallthrough]];
    case kNumMinus:
      if (c == '0') return kNumZero;
      return bDigit ? kNumInteger : -1;
    case kNumInteger:
      if (bDigit) return kNumInteger;
      [[fallthrough]];
    case kNumZero:
      if (c == '.') return kNumPoint;
      return bExponent ? kNumExponent : -1;
    case kNumPoint:
      return bDigit ? kNumFraction : -1;
    case kNumFraction:
      if (bDigit) return kNumFraction;
      return bExponent ? kNumExponent : -1;
    case kNumExponent:
      if (c == '+' || c == '-') return kNumExponentSign;
      [[fallthrough]];
    case kNumExponentSign:
    case kNumExponentDigits:
      return bDigit ? kNumExponentDigits : -1;
    default:
      return -1;
  }
}

bool bJsonNumberComplete(std::int32_t nPhase) {
  return nPhase == kNumZero || nPhase == kNumInteger || nPhase == kNumFraction ||
         nPhase == kNumExponentDigits;
}

bool bJsonNumberGoesOn(const cxTokenizerContext& ctx, std::int32_t nPhase) {
  return !ctx.bAtEnd() && nJsonNumberNext(nPhase, ctx.cPeekChar()) >= 0;
}

}  // namespace

cxTokenRuleJsonNumber::cxTokenRuleJsonNumber(std::uint32_t nRuleId, std::uint32_t nRuleFlags,
                                             const std::string& strSourceLine)
    : cxTokenRule(nRuleId, nRuleFlags, nullptr, strSourceLine) {}

// Every prefix that is a number completes the match, and the rule goes on
// while the next character fits; a character that fits but leads nowhere
// ("." before a non-digit) is declined, so the attempt falls back to the
// longest number it has seen and the rest is read again.
bool cxTokenRuleJsonNumber::bAcceptChar(cxTokenizerContext& ctx, char c, bool& bComplete,
                                        std::int32_t nStart, std::int32_t nIndex) const {
  cxTokenRuleState* s = ctx.pFindRuleState(this);
  const bool bFirst = nIndex == nStart;
  std::int32_t nPhase = kNumStart;
  if (bFirst) {
    if (!ctx.bAllAttemptsClosed() || s != nullptr) return false;
  } else {
    if (s == nullptr || s->bFinished) return false;
    nPhase = s->nPhase;
  }
  const std::int32_t nNext = nJsonNumberNext(nPhase, c);
  const bool bNumber = nNext >= 0 && bJsonNumberComplete(nNext);
  if (nNext < 0 || (!bNumber && !bJsonNumberGoesOn(ctx, nNext))) {
    if (!bFirst) vGiveUp(ctx, *s);
    return false;
  }
  if (bNumber) bComplete = true;
  return true;
}

void cxTokenRuleJsonNumber::vFeedChar(cxTokenizerContext& ctx, char c, bool,
                                      std::int32_t nStart, std::int32_t nIndex) const {
  cxTokenRuleState* s;
  if (nIndex == nStart) {
    ctx.nFlags |= CTXF_RULE_ACTIVE;
    s = ctx.pObtainRuleState(this);
    s->nPhase = kNumStart;
  } else {
    s = ctx.pFindRuleState(this);
    if (s == nullptr) return;
  }
  s->nPhase = nJsonNumberNext(s->nPhase, c);
  if (!bJsonNumberGoesOn(ctx, s->nPhase)) {
    ctx.nFlags &= ~CTXF_RULE_ACTIVE;
    s->bFinished = true;
  }
}

// Rest of the line ------------------------------------------------------------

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
