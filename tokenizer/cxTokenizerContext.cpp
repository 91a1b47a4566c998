/*
 * Keeps matching state for reuse between tokens: rule states are released rather than freed, and
 * an attempt can retreat to an earlier match.
 */
#include "tokenizer/cxTokenizerContext.h"

#include <iterator>

#include "foundation/cxCharStream.h"
#include "tokenizer/cxTokenizer.h"

void cxMatchAttempt::vAcceptNoLaterThan(std::int32_t nEnd) {
  if (nAcceptEnd <= nEnd) return;
  for (std::size_t i = 0; i < std::size(nEarlierEnd); ++i) {
    // Ends run newest first, so the first that fits is the latest; an unused slot holds -1,
    // meaning no match.
    if (nEarlierEnd[i] <= nEnd) {
      nAcceptEnd = nEarlierEnd[i];
      pAcceptNode = pEarlierNode[i];
      return;
    }
  }
  nAcceptEnd = -1;
  pAcceptNode = nullptr;
}

cxTokenRuleState* cxTokenizerContext::pObtainRuleState(const cxTokenRule* pRule) {
  for (auto& [rule, state] : m_states) {
    if (rule == pRule) {
      state->vReset();
      return state.get();
    }
  }
  m_states.emplace_back(pRule, std::make_unique<cxTokenRuleState>());
  return m_states.back().second.get();
}

bool cxTokenizerContext::bAllAttemptsClosed() const {
  if (nHiddenAttempts > 0) return false;
  for (const cxMatchAttempt& a : m_attempts) {
    if (!a.bClosed) return false;
  }
  return true;
}

void cxTokenizerContext::vClear() {
  // The objects stay in m_states, so pObtainRuleState can reset and hand out the same one again.
  for (auto& entry : m_states) entry.second->bReleased = true;
  m_attempts.clear();
  strPending.clear();
}

void cxTokenizerContext::vFullReset() {
  m_states.clear();
  m_attempts.clear();
}
