#include "tokenizer/cxTokenRuleJson.h"

#include <cstring>

#include "tokenizer/cxTokenizerContext.h"

namespace {

inline bool bIsDigit(char c) { return c >= '0' && c <= '9'; }

// The JSON kinds refuse bad text without an exception: the rule declines the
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
  kJsBody,    // between characters of the value
  kJsEscape,  // after a backslash
  kJsHex1,    // the four digits of \uXXXX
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
      return c != 0 && std::strchr("\"\\/bfnrtu", c) != nullptr ? Take : Refuse;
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
    : cxTokenRule(nRuleId, nRuleFlags, nullptr, strSourceLine) {
  bTakesRuns = true;
  bTakesTokens = true;
}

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

// Most of a string's bytes are ordinary text, and taking them one call at a
// time is most of the tokenizer's work on JSON. The run is what the step
// functions take in the body: ASCII from the blank up but for the quote and
// the backslash, and UTF-8 characters whose every byte is in the run; it
// stops in front of anything else, which is then read the long way, refusal
// included.
namespace {
std::size_t nPlainBodyRun(std::string_view ahead) {
  std::size_t n = 0;
  while (n < ahead.size()) {
    const auto c = static_cast<unsigned char>(ahead[n]);
    if (c < 0x80) {
      if (c < 0x20 || c == '"' || c == '\\') break;
      ++n;
      continue;
    }
    const auto nFollow = static_cast<std::size_t>(nContinuationsAfter(c));
    if (nFollow == 0 || n + nFollow >= ahead.size()) break;
    bool bFits = bContinuationFits(c, static_cast<unsigned char>(ahead[n + 1]));
    for (std::size_t i = 2; bFits && i <= nFollow; ++i) {
      const auto cNext = static_cast<unsigned char>(ahead[n + i]);
      bFits = cNext >= 0x80 && cNext <= 0xBF;
    }
    if (!bFits) break;
    n += nFollow + 1;
  }
  return n;
}
}  // namespace

std::size_t cxTokenRuleJsonString::nTakeRun(cxTokenizerContext& ctx, std::string_view ahead) const {
  cxTokenRuleState* const s = ctx.pFindRuleState(this);
  if (s == nullptr || s->bFinished || s->nContinuations > 0 || s->nPhase != kJsBody) return 0;
  const std::size_t n = nPlainBodyRun(ahead);
  if (n == 0) return 0;
  s->strText.append(ahead.data(), n);
  // What taking a whole character leaves behind, as vJsonStringTake does.
  s->chLead = 0;
  return n;
}

// The whole string with the step functions of the long way, its plain runs
// at once as nTakeRun takes them. The text is built in strOut's buffer,
// lent to a state of its own, so that steady state does not allocate.
std::size_t cxTokenRuleJsonString::nTakeToken(std::string_view ahead, std::string& strOut) const {
  if (ahead.empty() || ahead[0] != '"') return 0;
  cxTokenRuleState s;
  s.strText.swap(strOut);
  s.strText.clear();
  std::size_t nLength = 0;
  std::size_t n = 1;
  while (n < ahead.size() && nLength == 0) {
    if (s.nContinuations == 0 && s.nPhase == kJsBody) {
      const std::size_t nRun = nPlainBodyRun(ahead.substr(n));
      s.strText.append(ahead.data() + n, nRun);
      s.chLead = 0;
      n += nRun;
      if (n == ahead.size()) break;
    }
    const auto c = static_cast<unsigned char>(ahead[n]);
    const JsonStringStep eStep = eJsonStringStep(s, c);
    if (eStep == JsonStringStep::Refuse) break;
    ++n;
    if (eStep == JsonStringStep::Close) {
      nLength = n;
    } else {
      vJsonStringTake(s, c);
    }
  }
  strOut.swap(s.strText);
  // The closing quote as the view's last character is left to the long way.
  return nLength < ahead.size() ? nLength : 0;
}

bool cxTokenRuleJsonString::bGetTokenText(cxTokenizerContext& ctx, std::string& strOut) const {
  const cxTokenRuleState* s = ctx.pFindRuleState(this);
  if (s == nullptr) {
    strOut.clear();
  } else {
    strOut.assign(s->strText);  // into the caller's buffer: no allocation in steady state
  }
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
  kNumZero,     // complete
  kNumInteger,  // complete
  kNumPoint,
  kNumFraction,  // complete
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
    : cxTokenRule(nRuleId, nRuleFlags, nullptr, strSourceLine) {
  bTakesTokens = true;
}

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

// The phases of the long way, each character judged with the next one: a
// number that stops where it is complete is the token; one declined, or
// given up after a character that fits but leads nowhere (the fallback to a
// shorter number), is left to the long way.
std::size_t cxTokenRuleJsonNumber::nTakeToken(std::string_view ahead, std::string& strOut) const {
  std::int32_t nPhase = kNumStart;
  for (std::size_t i = 0; i + 1 < ahead.size(); ++i) {
    const std::int32_t nNext = nJsonNumberNext(nPhase, ahead[i]);
    if (nNext < 0) return 0;
    const bool bGoesOn = nJsonNumberNext(nNext, ahead[i + 1]) >= 0;
    if (bGoesOn) {
      nPhase = nNext;
      continue;
    }
    if (!bJsonNumberComplete(nNext)) return 0;
    strOut.assign(ahead.data(), i + 1);
    return i + 1;
  }
  return 0;
}
