#pragma once
// The matching state of one tokenizer: pending text, match attempts and the
// per-rule states that token rules keep while they consume a token.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/ctkAutoDelete.h"
#include "foundation/cxCharStream.h"
#include "tokenizer/cxTokenRule.h"

class cxCharSource;
class cxTokenMapNode;
class cxTokenizer;

enum : std::uint32_t { CTXF_RULE_ACTIVE = 0x1 };

// One attempt to match at the separator trie.
struct cxMatchAttempt {
  // Records a completed match; the one it replaces moves to the earlier ones.
  void vAccept(std::int32_t nEnd, const cxTokenMapNode* pNode) {
    for (std::size_t i = kMaxRuleOpening - 1; i > 0; --i) {
      nEarlierEnd[i] = nEarlierEnd[i - 1];
      pEarlierNode[i] = pEarlierNode[i - 1];
    }
    nEarlierEnd[0] = nAcceptEnd;
    pEarlierNode[0] = pAcceptNode;
    nAcceptEnd = nEnd;
    pAcceptNode = pNode;
  }
  // Falls back to the latest match that ends at or before nEnd; -1 when none.
  void vAcceptNoLaterThan(std::int32_t nEnd);

  bool bClosed = false;
  bool bDead = false;
  std::int32_t nStart = 0;
  std::int32_t nAcceptEnd = -1;
  const cxTokenMapNode* pNode = nullptr;
  const cxTokenMapNode* pAcceptNode = nullptr;
  // The matches before the latest one, newest first. A consuming rule's
  // opening (at most kMaxRuleOpening characters) can begin inside this
  // attempt's latest match, and each of its characters can have completed one
  // more; the text in front of the opening is then finished with an earlier
  // match.
  static_assert(kMaxRuleOpening == 4, "one -1 below for each earlier match");
  std::int32_t nEarlierEnd[kMaxRuleOpening] = {-1, -1, -1, -1};
  const cxTokenMapNode* pEarlierNode[kMaxRuleOpening] = {};
};

class cxTokenizerContext : public ctkAutoDelete {
 public:
  cxTokenizerContext() = default;
  bool bAutoDelete() const override { return true; }
  virtual ~cxTokenizerContext() = default;
  cxTokenizerContext(const cxTokenizerContext&) = delete;
  cxTokenizerContext& operator=(const cxTokenizerContext&) = delete;

  // The rule's state, or nullptr when there is none or it is released.
  cxTokenRuleState* pFindRuleState(const cxTokenRule* pRule) const {
    for (const auto& [rule, state] : m_states) {
      if (rule == pRule) return state->bReleased ? nullptr : state.get();
    }
    return nullptr;
  }
  // The rule's state, reset; created on first use.
  cxTokenRuleState* pObtainRuleState(const cxTokenRule* pRule);

  // The tokenizer's top input stream, for look-ahead by the rules. Asked for
  // at almost every character, so the owner keeps the pointer up to date.
  char cPeekChar() const { return m_pInput != nullptr ? m_pInput->cPeekChar() : '\0'; }
  bool bAtEnd() const { return m_pInput == nullptr || m_pInput->bAtEnd(); }
  // Set by the owning tokenizer whenever its input stack changes; set by hand
  // for stand-alone use (rules tested without a tokenizer).
  void vSetInput(cxCharSource* pSource) { m_pInput = pSource; }

  // Attempts in list order (front first). Stored reversed so that inserting at
  // the front is a push_back and attempt objects are reused without allocation.
  std::size_t nAttempts() const { return m_attempts.size(); }
  const cxMatchAttempt& attempt(std::size_t nListIndex) const {
    return m_attempts[m_attempts.size() - 1 - nListIndex];
  }
  bool bAllAttemptsClosed() const;

  // Every live state released, every attempt deleted, the pending text emptied.
  void vClear();
  // Every state and attempt deleted.
  void vFullReset();

  std::uint32_t nFlags = 0;
  // Attempts the tokenizer follows without listing them (they have not
  // completed a match): none of them is closed.
  std::int32_t nHiddenAttempts = 0;
  std::string strPending;
  // Reversed list order: back() is the front of the list.
  std::vector<cxMatchAttempt> m_attempts;

 private:
  cxCharSource* m_pInput = nullptr;
  // Few rules keep states (strings, numbers, comments): a flat array searched
  // linearly beats an ordered map here.
  std::vector<std::pair<const cxTokenRule*, std::unique_ptr<cxTokenRuleState>>> m_states;
};
