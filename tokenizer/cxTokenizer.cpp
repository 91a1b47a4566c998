#include "tokenizer/cxTokenizer.h"

#include <algorithm>
#include <cassert>
#include <iterator>
#include <limits>
#include <typeinfo>
#include <vector>

#include "foundation/ctkErrors.h"
#include "foundation/cxCharStream.h"
#include "tokenizer/cxTokenizerMap.h"

namespace {
// The selection starts from the largest offset the pending text can hold, so a
// piece of any length in front of a separator is still delivered.
constexpr std::int32_t kNoStart = std::numeric_limits<std::int32_t>::max();
// An attempt keeps as many earlier matches as the longest opening of a
// consuming rule has characters.
static_assert(std::size(cxMatchAttempt{}.nEarlierEnd) == kMaxRuleOpening);

// Pushes the text from nFrom on back so that it is read next in its own order.
// The stream takes zero-terminated texts, so a text holding a character with
// code 0 goes back one character at a time, last first; otherwise that
// character and all behind it would be lost.
void vPutBack(cxCharSource& source, const std::string& strText, std::size_t nFrom = 0) {
  if (nFrom >= strText.size()) return;
  if (strText.find('\0', nFrom) == std::string::npos) {
    source.bPutBackString(strText.c_str() + nFrom);
    return;
  }
  for (std::size_t i = strText.size(); i-- > nFrom;) source.bPutBack(strText[i]);
}
}  // namespace

cxTokenizer::cxTokenizer(const cxTokenizerMap& map, cxTokenSink* pSink)
    : m_map(map), m_pSink(pSink) {
  m_map.vAttachTokenizer(1, this);
  vFindLoneSeparators();
}

void cxTokenizer::vFindLoneSeparators() {
  const cxTokenMapNode& root = m_map.rootSeparators;
  // The root step tries the rule entries in their order; the first that
  // accepts a character is the one that starts.
  std::vector<const cxTokenRule*> vecEntryRules;
  for (const cxTokenMapNode::Entry& e : root.vecChildren) {
    if (e.chKey == 0) vecEntryRules.push_back(e.pChild->pRule);
  }
  const bool bRuleEntries = !vecEntryRules.empty();
  for (int c = 0; c < 256; ++c) {
    const auto ch = static_cast<char>(c);
    const cxTokenMapNode* pNode = root.pFindChild(ch);
    m_apRootPlain[c] = pNode != nullptr && pNode->bPlain ? pNode : nullptr;
    m_abRootRule[c] = pNode != nullptr ? !pNode->bPlain : bRuleEntries;
    m_apWholeRule[c] = nullptr;
    m_abInert[c] = pNode == nullptr && c != '\n';
    if (pNode != nullptr) continue;
    const auto it = std::find_if(vecEntryRules.begin(), vecEntryRules.end(),
                                 [ch](const cxTokenRule* p) { return p->bMayStartWith(ch); });
    if (it == vecEntryRules.end()) continue;
    m_abInert[c] = false;
    if ((*it)->bTakesTokens) m_apWholeRule[c] = *it;
  }
  m_bRunRules = false;
  for (const auto& pRule : m_map.vecRules) m_bRunRules = m_bRunRules || pRule->bTakesRuns;
  for (int c = 0; c < 256; ++c) {
    m_apLoneSeparator[c] = nullptr;
    const cxTokenMapNode* pNode = m_map.rootSeparators.pFindChild(static_cast<char>(c));
    if (pNode == nullptr || pNode->bRuleNode || !pNode->vecChildren.empty()) continue;
    if (pNode->pRule == nullptr || (pNode->pRule->nFlags & TRF_LITERAL) == 0) continue;
    m_apLoneSeparator[c] = pNode->pRule;
  }
}

cxTokenizer::~cxTokenizer() {
  m_map.vAttachTokenizer(0, this);
  m_inputs.clear();
  vSetTop();
  vDeleteKnownStreams();
  if (m_pSink != nullptr && m_pSink->bAutoDelete()) delete m_pSink;
  m_context.vFullReset();
}

void cxTokenizer::vPushInput(cxCharSource* pSource) {
  if (pSource == nullptr) return;
  if (std::find(m_inputs.begin(), m_inputs.end(), pSource) != m_inputs.end()) return;
  m_inputs.push_back(pSource);
  m_known.insert(pSource);
  vSetTop();
}

void cxTokenizer::vSetTop() {
  cxCharSource* const pTop = pTopInput();
  m_context.vSetInput(pTop);
  // Only the stream class itself: a class derived from it may read differently.
  m_pTopStream = pTop != nullptr && typeid(*pTop) == typeid(cxCharStream)
                     ? static_cast<cxCharStream*>(pTop)
                     : nullptr;
  m_pTopBase = dynamic_cast<const cxCharSourceBase*>(pTop);
}

void cxTokenizer::vPopInput(cxCharSource* pSource) {
  if (pSource == nullptr) {
    m_inputs.clear();
  } else if (!m_inputs.empty() && m_inputs.back() == pSource) {
    m_inputs.pop_back();
  }
  vSetTop();
}

void cxTokenizer::vDeleteKnownStreams() {
  for (cxCharSource* p : m_known) {
    if (p->bAutoDelete()) delete p;
  }
  m_known.clear();
}

void cxTokenizer::vReleaseInputs() {
  if (m_inputs.empty()) vDeleteKnownStreams();
}

void cxTokenizer::vReset() {
  m_bLiteralMode = false;
  vPopInput(nullptr);
  vReleaseInputs();
  m_map.vAttachTokenizer(0, this);
  m_context.vFullReset();
  m_context.strPending.clear();
  m_context.nFlags = 0;
  m_map.vAttachTokenizer(1, this);
}

// Mostly the token starts on the line being read, or on the one before when
// the look-ahead has just passed a line end: both without a search. A token
// of several lines (a comment, a string) is looked up in the line map.
// Inline: it runs for every token delivered, and the call cost as much as
// its common path.
inline void cxTokenizer::vLocate(const cxCharSource& source) {
  const std::int32_t nStart = m_span.nStart;
  std::int32_t nLine = -1;
  std::int32_t nLineStart = -1;
  if (m_pTopBase != nullptr) {
    nLine = m_pTopBase->nCurrentLine();
    nLineStart = m_pTopBase->nCurrentLineStart();
    if (nStart < nLineStart && nLine > 0) {
      --nLine;
      nLineStart = source.nPositionOfLine(nLine);
    }
  }
  if (nLineStart < 0 || nStart < nLineStart) {
    nLine = source.nLineOfPosition(nStart);
    nLineStart = std::max(source.nPositionOfLine(nLine), 0);
  }
  m_span.nLine = nLine + 1;
  m_span.nCol = nStart - nLineStart + 1;
}

// Inline: every token goes through it, and the call was about a twelfth of
// the tokenizer's time.
inline void cxTokenizer::vDeliverFrom(cxCharSource* pSource, const std::string& strText,
                                      const cxTokenRule* pRule, std::int32_t nFrom,
                                      std::int32_t nTo) {
  m_span.nStart = nFrom;
  m_span.nEnd = nTo;
  if (pSource != nullptr) vLocate(*pSource);
  m_pSink->nOnToken(strText, pRule, pSource);
}

void cxTokenizer::vInsertAttempt(std::int32_t nStart, const cxTokenMapNode* pNode, bool bComplete,
                                 std::int32_t nLength) {
  cxMatchAttempt& a = m_context.m_attempts.emplace_back();  // the list's front
  a.nStart = nStart;
  a.pNode = pNode;
  if (bComplete) a.vAccept(nLength, pNode);
}

void cxTokenizer::vNextToken(bool bFlush) {
  // Reading with nothing on the stack is reading past the end of the input.
  if (m_inputs.empty()) throw cxTokenizerException(ERR_READ_PAST_EOF);
  cxCharSource* const pTop = m_inputs.back();
  if (m_bShortcuts && !bFlush && pTop == m_pTopStream && bTakeWholeTokens()) return;
  const char c = pTop->cGetChar();
  const bool bFinal = pTop->bAtEnd() || bFlush;

  cxTokenizerContext& ctx = m_context;
  if (ctx.strPending.empty()) {
    m_nPendingOrigin = pTop->nGetPosition() - 1;
    m_pLiteralState = &m_map.rootSeparators;
    m_bLiteralMode = m_bShortcuts && m_map.bLiteralLinks && ctx.m_attempts.empty() &&
                     (ctx.nFlags & CTXF_RULE_ACTIVE) == 0;
  }
  // A lone separator read with nothing pending: whatever follows, the long
  // way finishes exactly this character as its token, at this position, and
  // reads on from the next one with nothing pending.
  if (m_bShortcuts && ctx.strPending.empty() && ctx.m_attempts.empty() &&
      (ctx.nFlags & CTXF_RULE_ACTIVE) == 0) {
    const cxTokenRule* const pLone = m_apLoneSeparator[static_cast<unsigned char>(c)];
    if (pLone != nullptr) {
      m_strToken.assign(1, c);
      vDeliver(m_strToken, pLone, m_nPendingOrigin, m_nPendingOrigin + 1);
      return;
    }
  }
  ctx.strPending.push_back(c);
  const auto nLength = static_cast<std::int32_t>(ctx.strPending.size());
  const bool bActive = (ctx.nFlags & CTXF_RULE_ACTIVE) != 0;
  PassTally tally;
  bool bEmit = false;

  // An attempt going on into a rule's opening is stepped in its place among
  // all the others, as the long way does.
  if (m_bLiteralMode && bEntersRule(c)) vRevealHidden(m_pLiteralState, nLength - 1);
  const bool bLiteralStep = m_bLiteralMode;
  if (bLiteralStep) {
    if (bLiteralPass(c, nLength, tally)) return;
  } else {
    // List order is back to front in the vector; attempts inserted during
    // this pass land behind the index and are not visited.
    for (std::size_t k = ctx.m_attempts.size(); k-- > 0;) {
      ++tally.nSeen;
      if (ctx.m_attempts[k].bClosed) {
        ++tally.nClosed;
        continue;
      }
      bool bComplete = false;
      const cxTokenMapNode* pNode = ctx.m_attempts[k].pNode->pStep(
          ctx, c, bComplete, ctx.m_attempts[k].nStart, nLength);
      if (pNode == nullptr) {
        tally.vEnd(ctx.m_attempts[k]);
        continue;
      }
      pNode->vFeed(ctx, c, bComplete, ctx.m_attempts[k].nStart, nLength);
      if (pNode->bRuleNode && !bActive && (ctx.nFlags & CTXF_RULE_ACTIVE)) {
        if (bSplitBeforeRule(pNode->nStartLength)) return;
        vInsertAttempt(nLength - pNode->nStartLength, pNode, bComplete, nLength);
        ++tally.nSeen;
        ctx.m_attempts[k].bDead = true;
        tally.bAnyDead = true;
      }
      cxMatchAttempt& a = ctx.m_attempts[k];
      if (bComplete) {
        if (bActive && !(ctx.nFlags & CTXF_RULE_ACTIVE)) bEmit = true;
        a.vAccept(nLength, pNode);
      }
      a.pNode = pNode;
    }

    if (!bActive && !(ctx.nFlags & CTXF_RULE_ACTIVE)) {
      bool bComplete = false;
      const cxTokenMapNode* pNode =
          m_map.rootSeparators.pStep(ctx, c, bComplete, nLength, nLength);
      if (pNode != nullptr) {
        if (bStartAttempt(c, pNode, bComplete, nLength)) return;
        ++tally.nSeen;
      }
    }
  }

  if (tally.nSeen != 0 && tally.nSeen != tally.nDead) {
    if (bFinal) {
      vKeepOnly(pBestAtEnd());
      // The hidden attempts stand in the long way's list as well.
      tally.nDead =
          (bLiteralStep ? tally.nSeen : static_cast<std::int32_t>(ctx.m_attempts.size())) - 1;
      bEmit = true;
      tally.bAnyDead = true;
    }
    if (tally.nSeen - tally.nDead == tally.nClosed) {
      if (tally.nClosed != 1) vKeepOnly(pBestClosed());
      bEmit = true;
      tally.bAnyDead = true;
    }
  }
  if (tally.bAnyDead) vRemoveDead();

  // Only a step that saw a closed attempt can have one to settle.
  if (!bEmit && !bFinal && m_bShortcuts && tally.nClosed > 0) bEmit = bSettleClosedAttempts();
  if (bEmit) {
    vFinishToken();
    return;
  }
  if (!bFinal) {
    if (m_bRunRules && m_bShortcuts && (ctx.nFlags & CTXF_RULE_ACTIVE) != 0) vTakeRun();
    return;
  }

  m_strPiece = ctx.strPending;
  ctx.vClear();
  const std::int32_t nFrom = m_nPendingOrigin;
  const bool bLiteral = bDeliverPiece(m_strPiece, nFrom);
  ctx.vClear();
  ctx.nFlags &= ~CTXF_RULE_ACTIVE;
  if (!bLiteral) {
    vDeliver(m_strPiece, nullptr, nFrom, nFrom + static_cast<std::int32_t>(m_strPiece.size()));
  }
}

bool cxTokenizer::bStartAttempt(char c, const cxTokenMapNode* pNode, bool bComplete,
                                std::int32_t nLength) {
  cxTokenizerContext& ctx = m_context;
  pNode->vFeed(ctx, c, bComplete, nLength, nLength);
  if ((ctx.nFlags & CTXF_RULE_ACTIVE) && bSplitBeforeRule(1)) return true;
  vInsertAttempt(nLength - 1, pNode, bComplete, nLength);
  return false;
}

bool cxTokenizer::bEntersRule(char c) const {
  for (const cxTokenMapNode* p = m_pLiteralState->pRuleLink; p != nullptr;
       p = p->pFail->pRuleLink) {
    const cxTokenMapNode* pChild = p->pFindChild(c);
    if (pChild != nullptr && !pChild->bPlain) return true;
  }
  return false;
}

void cxTokenizer::vRevealHidden(const cxTokenMapNode* pState, std::int32_t nLength) {
  m_bLiteralMode = false;
  auto& list = m_context.m_attempts;
  const std::size_t nListed = list.size();
  // Deepest first along the chain is earliest start first, the vector's order.
  for (const cxTokenMapNode* p = pState; p != &m_map.rootSeparators; p = p->pFail) {
    if (p->bAccepted) continue;
    cxMatchAttempt& a = list.emplace_back();
    a.nStart = nLength - p->nDepth;
    a.pNode = p;
  }
  std::inplace_merge(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(nListed), list.end(),
                     [](const cxMatchAttempt& a, const cxMatchAttempt& b) {
                       return a.nStart < b.nStart;
                     });
}

// The long way's pass and root step for a pending text that has met no rule.
// Every attempt then sits inside a literal, one per start, and its node is
// the path of the pending text from its start: the suffixes that spell a
// plain path, the chain of m_pLiteralState. The listed attempts (those that
// have completed a match) step as usual; for the hidden ones the chain sums
// give the counts: those that go on are the chain of the next state below
// its first level, and the rest die, having no match to fall back to. Only a
// hidden attempt completing its first match needs a look of its own, and it
// is listed from then on.
bool cxTokenizer::bLiteralPass(char c, std::int32_t nLength, PassTally& tally) {
  cxTokenizerContext& ctx = m_context;
  auto& list = ctx.m_attempts;
  for (std::size_t k = list.size(); k-- > 0;) {
    ++tally.nSeen;
    cxMatchAttempt& a = list[k];
    if (a.bClosed) {
      ++tally.nClosed;
      continue;
    }
    bool bComplete = false;
    const cxTokenMapNode* pNode = a.pNode->pStep(ctx, c, bComplete, a.nStart, nLength);
    if (pNode == nullptr) {
      tally.vEnd(a);
      continue;
    }
    if (bComplete) a.vAccept(nLength, pNode);
    a.pNode = pNode;
  }

  const cxTokenMapNode* const pRoot = &m_map.rootSeparators;
  const cxTokenMapNode* pTo = m_pLiteralState;
  while (true) {
    if (const cxTokenMapNode* p = pTo->pPlainChild(c)) {
      pTo = p;
      break;
    }
    if (pTo == pRoot) break;
    pTo = pTo->pFail;
  }
  const std::int32_t nHidden = m_pLiteralState->nHidden;
  tally.nSeen += nHidden;
  if (nHidden > pTo->nHiddenGoneOn) {
    tally.nDead += nHidden - pTo->nHiddenGoneOn;
    tally.bAnyDead = true;
  }
  for (const cxTokenMapNode* p = pTo->pFirstAccept; p != nullptr; p = p->pFail->pFirstAccept) {
    if (p->nDepth < 2) continue;  // the attempt the root step starts below
    cxMatchAttempt a;
    a.nStart = nLength - p->nDepth;
    a.pNode = p;
    a.vAccept(nLength, p);
    const auto it = std::upper_bound(list.begin(), list.end(), a.nStart,
                                     [](std::int32_t n, const cxMatchAttempt& b) {
                                       return n < b.nStart;
                                     });
    list.insert(it, a);
  }
  m_pLiteralState = pTo;

  const auto uc = static_cast<unsigned char>(c);
  if (const cxTokenMapNode* pChild = m_apRootPlain[uc]) {
    ++tally.nSeen;
    if (pChild->pRule != nullptr) vInsertAttempt(nLength - 1, pChild, true, nLength);
    return false;
  }
  if (!m_abRootRule[uc]) return false;
  // The rules that look at the attempts see the hidden ones too.
  ctx.nHiddenAttempts = nHidden;
  bool bComplete = false;
  const cxTokenMapNode* pNode = pRoot->pStep(ctx, c, bComplete, nLength, nLength);
  ctx.nHiddenAttempts = 0;
  if (pNode == nullptr) return false;
  vRevealHidden(pTo, nLength);
  if (bStartAttempt(c, pNode, bComplete, nLength)) return true;
  ++tally.nSeen;
  return false;
}

// A rule consuming the middle of its token, alone: each character it takes
// would come back through this function to the same single attempt, step it
// into the same rule node without completing it, and leave nothing else
// changed but the pending text and the rule's state. The rule takes such a
// run from the stream's buffer at once. The buffer's last character is left
// to the long way, so that the run never reaches the end of the input, where
// the final step chooses among the attempts.
void cxTokenizer::vTakeRun() {
  cxTokenizerContext& ctx = m_context;
  if (m_pTopStream == nullptr || ctx.m_attempts.size() != 1) return;
  const cxMatchAttempt& a = ctx.m_attempts.front();
  if (a.bClosed || a.bDead || !a.pNode->bRuleNode || a.pNode->pRule == nullptr ||
      !a.pNode->pRule->bTakesRuns) {
    return;
  }
  std::string_view ahead = m_pTopStream->viewAhead();
  if (ahead.size() < 2) return;
  ahead.remove_suffix(1);
  const std::size_t nTaken = a.pNode->pRule->nTakeRun(ctx, ahead);
  if (nTaken == 0) return;
  ctx.strPending.append(ahead.data(), nTaken);
  m_pTopStream->vSkip(nTaken);
}

// Most tokens start with nothing pending and are finished by the time the
// character after them is read, if not at once: a lone separator, or a
// rule's token (a number, a string) that ends where the rule ceases to
// consume. The long way delivers exactly that token there, whatever the
// characters behind it are: the rule's attempt is the only one starting at
// the first character, no attempt starts while the rule consumes, and every
// choice among the attempts prefers the earliest start; its match ends
// where the rule ceased, as no split before a later opening reaches back
// into it. What it reads beyond the token goes back into the input, so
// the stream stands just behind the token when it is delivered, as it does
// here. The tokens are taken from the stream's buffer while they lie in it,
// a few hundred characters per call, so that the caller's loop, which looks
// for a cancellation every few thousand calls, still comes round often; a
// sink that changes the input stack ends the batch.
bool cxTokenizer::bTakeWholeTokens() {
  const cxTokenizerContext& ctx = m_context;
  if (!ctx.strPending.empty() || !ctx.m_attempts.empty() || (ctx.nFlags & CTXF_RULE_ACTIVE) != 0) {
    return false;
  }
  constexpr std::size_t kBatch = 512;
  cxCharStream* const pStream = m_pTopStream;
  std::size_t nTaken = 0;
  while (nTaken < kBatch) {
    const std::string_view ahead = pStream->viewAhead();
    if (ahead.empty()) break;
    const auto uc = static_cast<unsigned char>(ahead[0]);
    // Known to be the stream class itself: no virtual calls.
    const std::int32_t nFrom = pStream->cxCharSourceBase::nGetPosition();
    if (const cxTokenRule* const pLone = m_apLoneSeparator[uc]) {
      // A line feed is read, to keep its line, and so is the view's last
      // character, which refills it; any other is skipped, for less.
      if (uc != '\n' && ahead.size() > 1) {
        pStream->vSkip(1);
        m_strToken.assign(1, ahead[0]);
      } else {
        m_strToken.assign(1, pStream->cxCharStream::cGetChar());
      }
      vDeliverFrom(pStream, m_strToken, pLone, nFrom, nFrom + 1);
      ++nTaken;
    } else if (const cxTokenRule* const pRule = m_apWholeRule[uc]) {
      const std::size_t n = pRule->nTakeToken(ahead, m_strToken);
      if (n == 0) break;
      pStream->vSkip(n);
      vDeliverFrom(pStream, m_strToken, pRule, nFrom, nFrom + static_cast<std::int32_t>(n));
      nTaken += n;
    } else if (m_abInert[uc]) {
      if (!bTakePiece(ahead)) break;
      // When what was read beyond went back, the view is empty: the batch ends.
      nTaken += m_strPiece.size() + 1;
    } else {
      break;
    }
    if (m_pTopStream != pStream || pStream->bAtEnd()) break;
  }
  return nTaken != 0;
}

// A piece of inert characters starts no attempt, so the lone separator
// behind it is the earliest start of all; it closes on the next character,
// and every choice the long way makes from then on picks it. It reads on
// until it chooses: to an inert character, where every attempt has closed,
// or to a rule that starts consuming, in front of which it splits; every
// lone separator on the way, and a rule's token of one character, closes on
// the character after it. It then finishes the piece as vFinishToken does:
// a piece of the token trie is delivered before the characters read beyond
// the separator go back, so the place the sink sees depends on how far it
// read, and it is reproduced here; an unknown piece after they went back.
bool cxTokenizer::bTakePiece(std::string_view ahead) {
  std::size_t n = 1;
  while (n < ahead.size() && m_abInert[static_cast<unsigned char>(ahead[n])]) ++n;
  if (n == ahead.size()) return false;
  const cxTokenRule* const pLone = m_apLoneSeparator[static_cast<unsigned char>(ahead[n])];
  if (pLone == nullptr) return false;
  std::size_t nRead = n + 1;  // how many characters the long way has read when it chooses
  // A rule's token of one character leaves its state behind until the long
  // way chooses, and the rule declines to start again: what a rule does after
  // one is not followed here.
  bool bOneCharacter = false;
  while (true) {
    if (nRead >= ahead.size()) return false;
    const auto uc = static_cast<unsigned char>(ahead[nRead]);
    if (m_abInert[uc]) {
      ++nRead;
      break;
    }
    if (m_apLoneSeparator[uc] != nullptr) {
      ++nRead;
      continue;
    }
    const cxTokenRule* const pRule = m_apWholeRule[uc];
    if (pRule == nullptr || bOneCharacter) return false;
    const std::size_t nRule = pRule->nTakeToken(ahead.substr(nRead), m_strRuleText);
    if (nRule == 0) return false;
    if (nRule >= 2) break;  // still consuming after its first character
    bOneCharacter = true;
    ++nRead;
  }
  cxCharStream* const pStream = m_pTopStream;
  const std::int32_t nFrom = pStream->cxCharSourceBase::nGetPosition();
  const auto nTo = nFrom + static_cast<std::int32_t>(n);
  m_strPiece.assign(ahead.data(), n);
  m_strToken.assign(1, ahead[n]);
  m_strRest.assign(ahead.data() + n + 1, nRead - n - 1);
  pStream->vSkip(n);
  for (std::size_t i = n; i < nRead; ++i) pStream->cxCharStream::cGetChar();
  m_nPendingOrigin = nFrom;
  const bool bKnown = bDeliverPiece(m_strPiece, nFrom);
  vPutBack(*pStream, m_strRest);
  if (!bKnown) vDeliver(m_strPiece, nullptr, nFrom, nTo);
  vDeliver(m_strToken, pLone, nTo, nTo + 1);
  m_context.vClear();
  return true;
}

// Where every character starts a separator attempt (a run of blanks or of
// parentheses), the attempts started behind a closed one pile up and nothing
// is finished before the run ends; each finished token then pushes the rest
// of the run back to be read again, so the work grows with the cube of the
// run. Two facts make that unnecessary without changing a single result:
// - A closed attempt never changes again, and every selection prefers the
//   earliest start; a split before a rule's opening cuts the attempts back
//   to where the opening begins, which for an opening of at most two
//   characters is never inside a closed match, and for a longer one only
//   when an attempt still open began inside the earliest closed match (then
//   nothing is settled). So a closed attempt behind another closed one can
//   never be chosen, and dropping it changes no count that matters (it
//   stands in both the seen and the closed count).
// - A closed literal match at the very start of the pending text, with no
//   other attempt starting there, is what the selection will pick whenever
//   it comes; its piece is empty, so nothing is delivered whose position
//   depends on how far ahead was read, and the rest goes back into the input
//   either way. Finishing it now gives the same tokens at the same positions.
// Answers whether the second case applies, with that attempt kept alone.
bool cxTokenizer::bSettleClosedAttempts() {
  auto& list = m_context.m_attempts;
  const cxMatchAttempt* pEarliest = pBestClosed();
  if (pEarliest == nullptr) return false;
  if (m_map.nLongestOpening > 2 && nEarliestOpenStart() < pEarliest->nAcceptEnd) return false;
  bool bDropped = false;
  std::int32_t nAtStart = 0;
  for (cxMatchAttempt& a : list) {
    if (a.bClosed && &a != pEarliest && a.nStart > pEarliest->nStart) {
      a.bDead = true;
      bDropped = true;
    } else if (a.nStart == 0) {
      ++nAtStart;
    }
  }
  const cxTokenRule* pRule =
      pEarliest->pAcceptNode != nullptr ? pEarliest->pAcceptNode->pRule : nullptr;
  const bool bSettled = pEarliest->nStart == 0 && nAtStart == 1 && pRule != nullptr &&
                        (pRule->nFlags & TRF_LITERAL) != 0;
  if (bSettled) {
    vKeepOnly(pEarliest);
    bDropped = true;
  }
  if (bDropped) vRemoveDead();
  return bSettled;
}

std::int32_t cxTokenizer::nEarliestOpenStart() const {
  std::int32_t nEarliest = kNoStart;
  for (const cxMatchAttempt& a : m_context.m_attempts) {
    if (!a.bClosed && !a.bDead) nEarliest = std::min(nEarliest, a.nStart);
  }
  // The deepest node of the chain is the earliest hidden or listed attempt.
  if (m_bLiteralMode && m_pLiteralState->nDepth > 0) {
    const auto nLength = static_cast<std::int32_t>(m_context.strPending.size());
    nEarliest = std::min(nEarliest, nLength - m_pLiteralState->nDepth);
  }
  return nEarliest;
}

const cxMatchAttempt* cxTokenizer::pBestAtEnd() const {
  const cxMatchAttempt* pBest = nullptr;
  std::int32_t nBestStart = kNoStart;
  std::int32_t nBestLength = 0;
  const auto& list = m_context.m_attempts;
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    if (it->bDead || it->nAcceptEnd == -1) continue;
    const std::int32_t nLen = it->nAcceptEnd - it->nStart;
    if (it->nStart < nBestStart || (it->nStart == nBestStart && nLen > nBestLength)) {
      pBest = &*it;
      nBestStart = it->nStart;
      nBestLength = nLen;
    }
  }
  return pBest;
}

const cxMatchAttempt* cxTokenizer::pBestClosed() const {
  const cxMatchAttempt* pBest = nullptr;
  std::int32_t nBestStart = kNoStart;
  const auto& list = m_context.m_attempts;
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    if (it->bDead || !it->bClosed) continue;
    if (it->nStart < nBestStart) {
      pBest = &*it;
      nBestStart = it->nStart;
    }
  }
  return pBest;
}

void cxTokenizer::vKeepOnly(const cxMatchAttempt* pChosen) {
  for (cxMatchAttempt& a : m_context.m_attempts) {
    if (&a != pChosen) a.bDead = true;
  }
}

void cxTokenizer::vRemoveDead() {
  auto& list = m_context.m_attempts;
  list.erase(std::remove_if(list.begin(), list.end(),
                            [](const cxMatchAttempt& a) { return a.bDead; }),
             list.end());
}

void cxTokenizer::vFinishToken() {
  cxTokenizerContext& ctx = m_context;
  const std::int32_t nOrigin = m_nPendingOrigin;
  if (ctx.m_attempts.empty()) {
    m_strPiece = ctx.strPending;
    if (!bDeliverPiece(m_strPiece, nOrigin)) {
      vDeliver(m_strPiece, nullptr, nOrigin,
               nOrigin + static_cast<std::int32_t>(m_strPiece.size()));
    }
    ctx.vClear();
    ctx.nFlags &= ~CTXF_RULE_ACTIVE;
    return;
  }
  if (ctx.m_attempts.size() >= 2) throw cxTokenizerException(ERR_UNEXPECTED_TOKEN);

  // The match, copied out: vClear below empties the attempt list. Only these
  // fields, as the whole attempt carries its earlier matches too.
  const struct {
    std::int32_t nStart;
    std::int32_t nAcceptEnd;
  } a = {ctx.m_attempts.front().nStart, ctx.m_attempts.front().nAcceptEnd};
  const cxTokenMapNode* const pAcceptNode = ctx.m_attempts.front().pAcceptNode;
  const cxTokenRule* pRule = pAcceptNode ? pAcceptNode->pRule : nullptr;
  if (pRule == nullptr) throw cxTokenizerException(ERR_COMPILER_UNSPECIFIED);

  const std::string& pending = ctx.strPending;
  // A rule that supplies its token's text (numbers, strings) is asked first:
  // the matched characters are then not needed.
  if (!pRule->bGetTokenText(ctx, m_strToken)) {
    m_strToken.assign(pending, static_cast<std::size_t>(a.nStart),
                      static_cast<std::size_t>(a.nAcceptEnd - a.nStart));
  }
  // Mostly both are empty: a token follows a token.
  if (a.nStart == 0) {
    m_strPiece.clear();
  } else {
    m_strPiece.assign(pending, 0, static_cast<std::size_t>(a.nStart));
  }
  if (static_cast<std::size_t>(a.nAcceptEnd) == pending.size()) {
    m_strRest.clear();
  } else {
    m_strRest.assign(pending, static_cast<std::size_t>(a.nAcceptEnd));
  }
  if (pRule->bHasReinsertText(ctx)) {
    std::string strReinsert;
    pRule->vGetReinsertText(ctx, strReinsert);
    vPutBack(*pTopInput(), strReinsert);
  }
  ctx.vClear();

  cxCharSource* const pTop = pTopInput();
  if (bDeliverPiece(m_strPiece, nOrigin)) {
    vPutBack(*pTop, m_strRest);
  } else {
    vPutBack(*pTop, m_strRest);
    vDeliver(m_strPiece, nullptr, nOrigin, nOrigin + a.nStart);
  }
  vDeliver(m_strToken, pRule, nOrigin + a.nStart, nOrigin + a.nAcceptEnd);
  // Only matching a piece leaves anything behind in the context.
  if (!m_strPiece.empty()) ctx.vClear();
  // A line comment that ends with the input completes without clearing the
  // flag itself; once its token is out no rule is consuming any more.
  ctx.nFlags &= ~CTXF_RULE_ACTIVE;
}

bool cxTokenizer::bDeliverPiece(const std::string& strPiece, std::int32_t nFrom) {
  if (strPiece.empty()) return true;
  cxTokenizerContext& ctx = m_context;
  const cxTokenMapNode* pNode = &m_map.rootTokens;
  bool bComplete = false;
  for (std::size_t i = 0; i < strPiece.size(); ++i) {
    const char c = strPiece[i];
    ctx.strPending.push_back(c);
    bComplete = false;
    const auto nIndex = static_cast<std::int32_t>(i);
    pNode = pNode->pStep(ctx, c, bComplete, 0, nIndex);
    if (pNode == nullptr) return false;
    pNode->vFeed(ctx, c, bComplete, 0, nIndex);
  }
  if (!bComplete) return false;
  const std::int32_t nTo = nFrom + static_cast<std::int32_t>(strPiece.size());
  if (pNode->pRule->bGetTokenText(ctx, m_strRuleText)) {
    vDeliver(m_strRuleText, pNode->pRule, nFrom, nTo);
  } else {
    vDeliver(strPiece, pNode->pRule, nFrom, nTo);
  }
  return true;
}

// A rule has just begun consuming at the current character. The pending text
// in front of its opening (nExpected characters) is finished as if the input
// ended there, and the opening goes back into the input to be read again, so
// that the rule starts a clean match. This covers openings of every length up
// to kMaxRuleOpening alike: nothing of the opening ends up in the piece.
//
// The attempts have already stepped into the opening, some of them on its last
// character too; each is taken back to the latest match it had completed in
// front of the opening, which is what a final step there would have chosen from.
bool cxTokenizer::bSplitBeforeRule(std::int32_t nExpected) {
  assert(nExpected >= 1 && static_cast<std::size_t>(nExpected) <= kMaxRuleOpening);
  cxTokenizerContext& ctx = m_context;
  const auto nLength = static_cast<std::int32_t>(ctx.strPending.size());
  if (nLength == nExpected) return false;

  ctx.nFlags &= ~CTXF_RULE_ACTIVE;
  const std::int32_t nCut = nLength - nExpected;
  vPutBack(*pTopInput(), ctx.strPending, static_cast<std::size_t>(nCut));
  ctx.strPending.resize(static_cast<std::size_t>(nCut));

  for (cxMatchAttempt& a : ctx.m_attempts) {
    if (a.nStart >= nCut) {
      a.bDead = true;  // started inside the opening: belongs to it
      continue;
    }
    a.vAcceptNoLaterThan(nCut);
  }
  vKeepOnly(pBestAtEnd());
  vRemoveDead();
  vFinishToken();
  return true;
}
