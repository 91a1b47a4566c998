#include "tokenizer/cxTokenizer.h"

#include <algorithm>
#include <cassert>
#include <iterator>
#include <limits>
#include <typeinfo>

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
  vFindLoneSeparators();
  vPopInput(nullptr);
  vReleaseInputs();
  m_map.vAttachTokenizer(0, this);
  m_context.vFullReset();
  m_context.strPending.clear();
  m_context.nFlags = 0;
  m_map.vAttachTokenizer(1, this);
}

void cxTokenizer::vDeliver(const std::string& strText, const cxTokenRule* pRule,
                           std::int32_t nFrom, std::int32_t nTo) {
  cxCharSource* const pSource = pTopInput();
  m_span.nStart = nFrom;
  m_span.nEnd = nTo;
  if (pSource != nullptr) vLocate(*pSource);
  m_pSink->nOnToken(strText, pRule, pSource);
}

// Mostly the token starts on the line being read, or on the one before when
// the look-ahead has just passed a line end: both without a search. A token
// of several lines (a comment, a string) is looked up in the line map.
void cxTokenizer::vLocate(const cxCharSource& source) {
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
  const char c = pTop->cGetChar();
  const bool bFinal = pTop->bAtEnd() || bFlush;

  cxTokenizerContext& ctx = m_context;
  if (ctx.strPending.empty()) m_nPendingOrigin = pTop->nGetPosition() - 1;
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
  std::int32_t nSeen = 0;
  std::int32_t nDead = 0;
  std::int32_t nClosed = 0;
  bool bEmit = false;
  bool bAnyDead = false;  // whether the pass below marked an attempt dead

  // List order is back to front in the vector; attempts inserted during this
  // pass land behind the index and are not visited.
  for (std::size_t k = ctx.m_attempts.size(); k-- > 0;) {
    ++nSeen;
    if (ctx.m_attempts[k].bClosed) {
      ++nClosed;
      continue;
    }
    bool bComplete = false;
    const cxTokenMapNode* pNode = ctx.m_attempts[k].pNode->pStep(
        ctx, c, bComplete, ctx.m_attempts[k].nStart, nLength);
    if (pNode == nullptr) {
      cxMatchAttempt& a = ctx.m_attempts[k];
      if (a.nAcceptEnd == -1) {
        a.bDead = true;
        bAnyDead = true;
        ++nDead;
      } else {
        a.bClosed = true;
        ++nClosed;
      }
      continue;
    }
    pNode->vFeed(ctx, c, bComplete, ctx.m_attempts[k].nStart, nLength);
    if (pNode->bRuleNode && !bActive && (ctx.nFlags & CTXF_RULE_ACTIVE)) {
      if (bSplitBeforeRule(pNode->nStartLength)) return;
      vInsertAttempt(nLength - pNode->nStartLength, pNode, bComplete, nLength);
      ++nSeen;
      ctx.m_attempts[k].bDead = true;
      bAnyDead = true;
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
      pNode->vFeed(ctx, c, bComplete, nLength, nLength);
      if ((ctx.nFlags & CTXF_RULE_ACTIVE) && bSplitBeforeRule(1)) return;
      vInsertAttempt(nLength - 1, pNode, bComplete, nLength);
      ++nSeen;
    }
  }

  if (nSeen != 0 && nSeen != nDead) {
    if (bFinal) {
      vKeepOnly(pBestAtEnd());
      nDead = static_cast<std::int32_t>(ctx.m_attempts.size()) - 1;
      bEmit = true;
      bAnyDead = true;
    }
    if (nSeen - nDead == nClosed) {
      if (nClosed != 1) vKeepOnly(pBestClosed());
      bEmit = true;
      bAnyDead = true;
    }
  }
  if (bAnyDead) vRemoveDead();

  // Only a step that saw a closed attempt can have one to settle.
  if (!bEmit && !bFinal && m_bShortcuts && nClosed > 0) bEmit = bSettleClosedAttempts();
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

// Where every character starts a separator attempt (a run of blanks or of
// parentheses), the attempts started behind a closed one pile up and nothing
// is finished before the run ends; each finished token then pushes the rest
// of the run back to be read again, so the work grows with the cube of the
// run. Two facts make that unnecessary without changing a single result:
// - A closed attempt never changes again, and every selection prefers the
//   earliest start; a split before a rule's opening reaches back at most two
//   characters, never into a closed match. So a closed attempt behind another
//   closed one can never be chosen, and dropping it changes no count that
//   matters (it stands in both the seen and the closed count).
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
