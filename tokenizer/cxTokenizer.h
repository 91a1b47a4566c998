#pragma once
// Turns characters from a stack of character streams into tokens with the two
// tries of a loaded token map and hands every token to its sink.
//
// Separators cut the input and tokens are looked up: at every position a match
// attempt starts at the separator trie's root; when a separator match has been
// chosen, the text in front of it (the piece) is looked up as a whole in the
// token trie, and the characters read beyond the match are pushed back.

#include <cstdint>
#include <deque>
#include <set>
#include <string>

#include "foundation/ctkAutoDelete.h"
#include "tokenizer/cxToken.h"
#include "tokenizer/cxTokenizerContext.h"

class cxCharSource;
class cxCharSourceBase;
class cxCharStream;
class cxTokenRule;
class cxTokenizerMap;
class cxTokenMapNode;

class cxTokenSink : public ctkAutoDelete {
 public:
  // Holds the first slot after the ownership query, as the sink's layout has
  // it; nothing asks it.
  virtual bool bSinkQuery() const { return true; }
  // Returns the running token count; the tokenizer ignores it.
  virtual std::int32_t nOnToken(const std::string& strText, const cxTokenRule* pRule,
                                cxCharSource* pSource) = 0;
  virtual ~cxTokenSink() = default;
};

class cxTokenizer {
 public:
  // Neither is owned, except that the sink is deleted on destruction when its
  // bAutoDelete answers true. The map must outlive the tokenizer, and is read
  // into the tokenizer's per-character tables here, once: a map changed
  // afterwards needs a new tokenizer (resetting does not read it again, since
  // every evaluation resets).
  cxTokenizer(const cxTokenizerMap& map, cxTokenSink* pSink);
  virtual ~cxTokenizer();
  // Kept for the virtual table's slot order, which the class layout fixes; nothing asks it.
  virtual bool bQueryTrue() const { return true; }
  cxTokenizer(const cxTokenizer&) = delete;
  cxTokenizer& operator=(const cxTokenizer&) = delete;

  void vPushInput(cxCharSource* pSource);
  // The top stream is popped if it is the one given; nullptr pops every stream.
  void vPopInput(cxCharSource* pSource);
  // With an empty input stack: deletes the known auto-delete streams, forgets all.
  void vReleaseInputs();
  void vReset();
  // Reads one character from the top stream and advances the match; with
  // nothing pending it may finish a few whole tokens at once instead. The
  // input stack must not be empty and the top stream not at its end.
  void vNextToken(bool bFlush);

  cxCharSource* pTopInput() const { return m_inputs.empty() ? nullptr : m_inputs.back(); }
  bool bHasInput() const { return !m_inputs.empty(); }
  const cxTokenizerContext& context() const { return m_context; }
  // Off makes every character go the long way; for tests that compare both.
  // Set before the first character is read.
  void vSetShortcuts(bool bOn) { m_bShortcuts = bOn; }
  // Where the token being handed to the sink lies; valid inside nOnToken.
  const cxTokenSpan& span() const { return m_span; }
  // The offset in the top stream where the text not yet finished as a token
  // begins, or -1 when nothing is pending: where a failing token started.
  std::int32_t nPendingStart() const {
    return m_context.strPending.empty() ? -1 : m_nPendingOrigin;
  }

 private:
  // Hands the token on with the characters from nFrom to nTo of the pending
  // text's stream as its place.
  void vDeliver(const std::string& strText, const cxTokenRule* pRule, std::int32_t nFrom,
                std::int32_t nTo) {
    vDeliverFrom(pTopInput(), strText, pRule, nFrom, nTo);
  }
  // The same, pSource being the top input, which the caller knows.
  void vDeliverFrom(cxCharSource* pSource, const std::string& strText, const cxTokenRule* pRule,
                    std::int32_t nFrom, std::int32_t nTo);
  void vLocate(const cxCharSource& source);
  const cxMatchAttempt* pBestAtEnd() const;
  // The earliest start of an attempt not closed, listed or hidden; kNoStart for none.
  std::int32_t nEarliestOpenStart() const;
  const cxMatchAttempt* pBestClosed() const;
  void vKeepOnly(const cxMatchAttempt* pChosen);
  void vRemoveDead();
  bool bSettleClosedAttempts();
  void vFinishToken();
  bool bDeliverPiece(const std::string& strPiece, std::int32_t nFrom);
  bool bSplitBeforeRule(std::int32_t nExpected);
  void vInsertAttempt(std::int32_t nStart, const cxTokenMapNode* pNode, bool bComplete,
                      std::int32_t nLength);
  // Feeds the node a root step reached and starts its attempt; true when a
  // rule's opening made it finish the text in front instead.
  bool bStartAttempt(char c, const cxTokenMapNode* pNode, bool bComplete, std::int32_t nLength);
  // The step of the attempts with the literal links (m_bLiteralMode); true
  // when the step is over, a rule's opening having finished a token.
  // What a step's pass over the attempts counted.
  struct PassTally {
    std::int32_t nSeen = 0;
    std::int32_t nDead = 0;
    std::int32_t nClosed = 0;
    bool bAnyDead = false;  // whether the pass marked an attempt dead
    // An attempt the character does not continue: closed on the match it
    // has, dead without one.
    void vEnd(cxMatchAttempt& a) {
      if (a.nAcceptEnd == -1) {
        a.bDead = true;
        bAnyDead = true;
        ++nDead;
      } else {
        a.bClosed = true;
        ++nClosed;
      }
    }
  };
  bool bLiteralPass(char c, std::int32_t nLength, PassTally& tally);
  // Whether some attempt inside a literal would go on into a rule's opening with c.
  bool bEntersRule(char c) const;
  // Lists the hidden attempts of the chain of pState, whose paths end at
  // nLength, and leaves the literal mode for the rest of the pending text.
  void vRevealHidden(const cxTokenMapNode* pState, std::int32_t nLength);
  void vDeleteKnownStreams();
  // Also finds whether any rule takes runs.
  void vFindLoneSeparators();
  void vSetTop();
  void vTakeRun();
  // With nothing pending: finishes the tokens that start in the top stream's
  // buffer with a lone separator, a rule's whole token (m_apWholeRule) or a
  // piece in front of a lone separator; false when it finished none.
  bool bTakeWholeTokens();
  // The piece of the inert characters in front of ahead's first lone
  // separator, and that separator; false when they do not lie in ahead.
  bool bTakePiece(std::string_view ahead);

  cxTokenizerContext m_context;
  const cxTokenizerMap& m_map;
  std::deque<cxCharSource*> m_inputs;  // back() is the top
  // The top input when it is a character stream, whose buffer a rule's run
  // can be taken from; nullptr otherwise.
  cxCharStream* m_pTopStream = nullptr;
  std::set<cxCharSource*> m_known;
  cxTokenSink* m_pSink;
  bool m_bShortcuts = true;
  // Per character: the rule of a separator literal that the character is on
  // its own, with no longer literal and no rule starting with it; nullptr
  // otherwise. Such a character read with nothing pending is a whole token.
  const cxTokenRule* m_apLoneSeparator[256] = {};
  // Whether any rule of the map takes runs (vTakeRun); most grammars have
  // none and pay nothing for it.
  bool m_bRunRules = false;
  // Per character: the root's plain literal child, and whether a root step
  // on it can reach a rule instead.
  // Per character: the rule whose whole token nTakeToken may give when the
  // character is read with nothing pending: the first rule entry of the
  // root that may start with it, when no root literal does and the rule
  // takes tokens; nullptr otherwise.
  const cxTokenRule* m_apWholeRule[256] = {};
  // Per character: whether it starts no separator attempt whatever the
  // attempts' state, as no root literal and no rule entry may start with it,
  // and is no line feed. A run of such characters read with nothing pending
  // is a piece that the separator behind it finishes.
  bool m_abInert[256] = {};
  const cxTokenMapNode* m_apRootPlain[256] = {};
  bool m_abRootRule[256] = {};
  // While the pending text has met no rule, the attempts inside literals
  // that have not completed a match are not listed: they are the hidden
  // ones on the chain of m_pLiteralState (cxTokenMapNode's links), stepped
  // all at once. Every other attempt is listed as usual. Without this a
  // separator thousands of characters long, read against itself, would
  // step as many attempts along the same path at every character.
  bool m_bLiteralMode = false;
  const cxTokenMapNode* m_pLiteralState = nullptr;
  // Scratch texts reused across tokens so that steady state does not allocate.
  std::string m_strPiece;
  std::string m_strToken;
  std::string m_strRest;
  std::string m_strRuleText;
  // Stream offset of the first pending character.
  std::int32_t m_nPendingOrigin = 0;
  cxTokenSpan m_span;
  // The top input when it keeps its line: tokens are placed without a search.
  const cxCharSourceBase* m_pTopBase = nullptr;
};
