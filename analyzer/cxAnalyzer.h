#pragma once
// The grammar half of a compiled document: every rule line as a cxaRuleDef,
// filed for the parser, and the backtracking parser itself. Filled once by
// bLoadGrammar and then only read, apart from the memo table of cached results.

#include <atomic>
#include <cstdint>
#include <climits>
#include <istream>
#include <list>
#include <map>
#include <memory>
#include <unordered_set>
#include <vector>

#include "analyzer/cxaDispatch.h"
#include "analyzer/cxaParseResult.h"
#include "analyzer/cxaProfile.h"
#include "tokenizer/cxToken.h"

class cxAtomTable;
struct cxAtomInfo;
class cxaRuleDef;
class cxTokenList;
struct cxToken;

// What stopped the parse where it got farthest. The values are those the
// progress record has always held (0 to 4); tests and callers compare them.
enum cxaFailKind : std::int32_t {
  FAIL_NONE = 0,
  FAIL_END_IN_ALTERNATIVE = 1,  // the input ended inside an alternative
  FAIL_TOKEN_MISMATCH = 2,      // a token element met another token
  FAIL_RULE_ELEMENT = 3,        // a rule element found no phrase
  FAIL_END_AT_RULE = 4,         // the input ended where a rule starts
};

// Where a failed parse got farthest; the caller zero-initialises it.
struct cxaParseProgress {
  std::int32_t nMaxCount;
  std::int32_t nPathCount;
  std::int32_t nMaxTOID;
  std::int32_t nCurTOID;
  std::int32_t nFailRule;
  std::int32_t nFailCustId;
  std::int32_t nFailKind;  // a cxaFailKind
  const cxToken* pFailToken;
  std::int32_t nFailTOID;
  std::int32_t nFailFlag;
};

// The farthest place in the token list at which an element failed to match,
// and every element tried there, in the order they were first tried: token
// atoms, and rule atoms where the input ended before a rule could start.
// Kept beside the progress record for messages that say what was expected;
// it depends on positions only, never on how often a phrase was retried.
struct cxaExpectation {
  static constexpr std::int32_t kAtEnd = INT32_MAX;

  const cxToken* pAt = nullptr;  // the token there, or the list's end marker
  std::int32_t nAt = -1;         // its start offset; kAtEnd at the end marker
  std::vector<std::int32_t> vecAtoms;

  bool bAny() const { return pAt != nullptr; }
  void vNote(std::int32_t nAtom, const cxToken* pToken, std::int32_t nPlace) {
    if (nPlace < nAt) return;
    if (nPlace > nAt) {
      nAt = nPlace;
      pAt = pToken;
      vecAtoms.clear();
    }
    for (const std::int32_t n : vecAtoms) {
      if (n == nAtom) return;
    }
    vecAtoms.push_back(nAtom);
  }
};

// Decides whether a token no token rule produced stands for an element.
class cxaLiteralMatcher {
 public:
  virtual ~cxaLiteralMatcher() = default;
  virtual bool bMatchLiteral(cxaParseResult* pResult, std::int32_t nElementAtom, cxToken* pToken,
                             std::int32_t& nAtom, std::int32_t& nIDValue,
                             std::int32_t& nExtra) = 0;
};

class cxaMemoEntry {
 public:
  virtual ~cxaMemoEntry() = default;

  bool bContinue = false;
  std::int32_t nCustId = 0;
  std::int32_t nFirstAtom = 0;
  const cxToken* pFirstToken = nullptr;
  const cxToken* pStart = nullptr;
  cxToken* pEnd = nullptr;
  // The phrase's events, where a PEV_MEMO event stands for all events of a
  // cached phrase nested in it (an entry of the same memo table). Each event
  // is stored once, so deeply nested cached phrases cost memory in
  // proportion to the sample rather than to its square.
  std::vector<cxaParseEvent> events;
  std::uint32_t nKey = 0;
};

struct cxaUnitRule {
  std::int32_t nRuleAtom;
  std::int32_t nCustId;
  const cxaRuleDef* pDef;  // none for a hidden line
};

class cxAnalyzer {
 public:
  // Default bound on nested rule recognitions during one parse.
  static constexpr std::int32_t kDefaultMaxDepth = 10000;
  // Default bound on the steps of one parse (alternatives tried and elements
  // matched): some seconds of work, far beyond any grammar that does not
  // backtrack without end; or kDefaultStepsPerToken for each token, should
  // that be more, so that a long sample parsed in linear time never meets it.
  static constexpr std::int64_t kDefaultMaxSteps = 200000000;
  static constexpr std::int64_t kDefaultStepsPerToken = 100;

  // Does not take ownership; the atom table must outlive the analyzer.
  explicit cxAnalyzer(cxAtomTable& atoms);
  virtual ~cxAnalyzer();
  cxAnalyzer(const cxAnalyzer&) = delete;
  cxAnalyzer& operator=(const cxAnalyzer&) = delete;

  // Forwards to the installed literal matcher; false when there is none.
  virtual bool bLiteralMatch(cxaParseResult* pResult, std::int32_t nElementAtom, cxToken* pToken,
                             std::int32_t& nAtom, std::int32_t& nIDValue, std::int32_t& nExtra);

  // Reads rule lines up to "[end]"; nFirstLine is the 0-based line index of
  // the stream's next line within the compiled text, for error reports.
  bool bLoadGrammar(std::istream& in, std::int32_t nFirstLine = 0);
  // Files a validated definition; the analyzer takes ownership.
  void vAddRuleDef(std::unique_ptr<cxaRuleDef> pDef);

  // Whether the token list, read from pStart, begins with a phrase of the
  // rule. Progress, out-position and result may each be null.
  bool bParse(std::int32_t nRuleAtom, const cxTokenList& list, cxaParseProgress* pProgress,
              cxToken* pStart, cxToken** ppEnd, cxaParseResult* pResult);
  bool bParseRule(std::int32_t nTarget, const cxTokenList& list, std::int32_t nFirst,
                  cxToken* pFirstToken, cxaParseProgress* pProgress, cxToken* pPos,
                  cxToken** ppEnd, cxaParseResult* pResult, std::int32_t nDepth);
  void vClearMemo();

  // The first unit-rule entry from nElementAtom to nRuleAtom, or nullptr.
  // Inline: the parser asks at the end of every cycle.
  const cxaUnitRule* pUnitRule(std::int32_t nElementAtom, std::int32_t nRuleAtom) const {
    if (m_bIndexStale) return pFiledUnitRule(nElementAtom, nRuleAtom);
    const auto nSlot = static_cast<std::size_t>(nElementAtom + 2);
    if (nElementAtom + 2 < 0 || nSlot >= m_unitIndex.size()) return nullptr;
    for (const cxaUnitRule& entry : m_unitIndex[nSlot]) {
      if (entry.nRuleAtom == nRuleAtom) return &entry;
    }
    return nullptr;
  }
  // The alternatives of a rule in trial order, or nullptr.
  const std::vector<const cxaRuleDef*>* pAlternatives(std::int32_t nRuleAtom) const;

  void vSetLiteralMatcher(cxaLiteralMatcher* pMatcher) { m_pLiteralMatcher = pMatcher; }
  // Where parses note what they expected; nullptr (the default) notes nothing.
  // Not owned; it must outlive the parses it is set for.
  void vSetExpectation(cxaExpectation* pExpect) { m_pExpect = pExpect; }
  // Notes that an element of atom nAtom was tried at pToken (a token of the
  // list or its end marker) and failed.
  void vExpect(std::int32_t nAtom, const cxToken* pToken, const cxTokenList& list) const;
  void vSetMaxDepth(std::int32_t nMaxDepth) { m_nMaxDepth = nMaxDepth; }
  std::int32_t nMaxDepth() const { return m_nMaxDepth; }
  // 0, or kDefaultMaxSteps itself, is the default bound; any other value is
  // the bound exactly.
  void vSetMaxSteps(std::int64_t nMaxSteps) { m_nMaxSteps = nMaxSteps; }
  std::int64_t nMaxSteps() const { return m_nMaxSteps; }
  // A flag another thread may set to stop the parse (ERR_CANCELLED); not
  // owned, nullptr for none. Looked at every 1,024 steps.
  void vSetCancelFlag(const std::atomic<bool>* pCancel) { m_pCancel = pCancel; }
  // The steps the last parse took, alternatives skipped by dispatch included.
  std::int64_t nStepsTaken() const { return m_nSteps + (m_nRound - m_nRoundLeft); }
  // The alternatives the last parse skipped by dispatch rather than tried.
  std::int64_t nAlternativesSkipped() const { return m_nSkipped; }
  // The recognitions the last parse took by bTakeLeaf.
  std::int64_t nLeavesTaken() const { return m_nLeaves; }
  // Counts one step of the parse: throws ANERR_BUDGET_EXCEEDED past the
  // budget and ERR_CANCELLED once the cancel flag is set.
  void vStep() {
    // Counted down in rounds of at most 1,024, so that a step costs one
    // decrement and the budget and the cancel flag are looked at once a round.
    if (--m_nRoundLeft < 0) vNextRound();
  }
  // Whether the failure memo is used (on by default); off for the tests that
  // compare both ways.
  void vSetFailureMemo(bool bOn) { m_bFailureMemo = bOn; }
  // Whether a cycle tries only the alternatives its item can start (on by
  // default; see cxaDispatchTable); off for the tests that compare both ways.
  // A profiled parse tries every alternative, so that its counts keep their
  // meaning.
  void vSetDispatch(bool bOn) { m_bDispatch = bOn; }
  // Whether a finite rule that its item alone decides for an alternative of
  // one token is recorded without recursing (on by default; see
  // cxaDispatchPlan::pLeaf); off for the tests that compare both ways.
  void vSetLeafRules(bool bOn) { m_bLeafRules = bOn; }
  // Recognises rule nRule from the item (nItem, pToken) as bParseRule
  // would, with all it leaves behind, where the item's plan has a leaf and
  // the budget's present round holds its steps. False, with nothing done,
  // otherwise.
  bool bTakeLeaf(std::int32_t nRule, std::int32_t nItem, cxToken* pToken,
                 cxaParseProgress* pProgress, cxaParseResult* pResult, std::int32_t nDepth,
                 const cxTokenList& list);
  // Where the next parses count their work per alternative; not owned,
  // nullptr (the default) for none.
  void vSetProfile(cxaProfile* pProfile) { m_pProfile = pProfile; }
  // A step spent in an alternative.
  void vStepIn(const cxaRuleDef* pDef) {
    vStep();
    if (m_pProfile != nullptr) ++m_pProfile->row(pDef).nSteps;
  }
  // A failed attempt of an alternative got as far as pToken. Tested here,
  // inline: failing attempts are the parser's commonest path.
  void vProfileReached(const cxaRuleDef* pDef, const cxToken* pToken, const cxTokenList& list) {
    if (m_pProfile != nullptr) vNoteReached(pDef, pToken, list);
  }
  // Whether alternatives that make no branch note in the result that they
  // matched (PEV_USED), for coverage; off by default.
  void vSetNoteUses(bool bOn) { m_bNoteUses = bOn; }
  bool bNotesUses() const { return m_bNoteUses; }

  cxAtomTable& atoms() const { return m_atoms; }
  const std::multimap<std::int32_t, cxaUnitRule>& unitRules() const { return m_unitRules; }
  const std::map<std::int32_t, std::unique_ptr<std::vector<const cxaRuleDef*>>>& alternatives()
      const {
    vSortAlternatives();
    return m_alternatives;
  }
  // Every filed definition in line order.
  const std::vector<std::unique_ptr<cxaRuleDef>>& definitions() const { return m_definitions; }
  std::size_t nMemoSize() const { return m_memo.size(); }
  std::size_t nFailureMemoSize() const { return m_failed.size(); }

 private:
  struct RuleIndex {
    const std::vector<const cxaRuleDef*>* pAlternatives = nullptr;
    const cxAtomInfo* pInfo = nullptr;
    // A line of one token element: a plan of the rule may have a leaf.
    bool bOneTokenLine = false;
    // The rule's last plans: a rule's cycles mostly go round a few items
    // (the tokens that can start it and the rule itself), and the table's
    // hashing was a good part of a cycle. Item 0 never has a plan, so it
    // marks a free slot. Emptied with the table, when the index is rebuilt.
    static constexpr std::size_t kPlanSlots = 4;
    mutable std::int32_t anItem[kPlanSlots] = {};
    mutable const cxaDispatchPlan* apPlan[kPlanSlots] = {};
    mutable std::uint8_t nNextSlot = 0;
  };
  // The dispatch plan of rule nRule, whose index entry is index, for the
  // item nItem (not 0).
  const cxaDispatchPlan* pPlanOf(const RuleIndex& index, std::int32_t nRule, std::int32_t nItem) {
    for (std::size_t i = 0; i < RuleIndex::kPlanSlots; ++i) {
      if (index.anItem[i] == nItem) return index.apPlan[i];
    }
    const cxaDispatchPlan* const pPlan = m_dispatch.pPlan(nRule, nItem, *this);
    index.anItem[index.nNextSlot] = nItem;
    index.apPlan[index.nNextSlot] = pPlan;
    index.nNextSlot = static_cast<std::uint8_t>((index.nNextSlot + 1) % RuleIndex::kPlanSlots);
    return pPlan;
  }
  // pUnitRule before the index is built.
  const cxaUnitRule* pFiledUnitRule(std::int32_t nElementAtom, std::int32_t nRuleAtom) const;
  const RuleIndex* pRuleIndex(std::int32_t nAtom) const {
    const auto nSlot = static_cast<std::size_t>(nAtom + 2);
    if (nAtom + 2 < 0 || nSlot >= m_ruleIndex.size()) return nullptr;
    const RuleIndex& index = m_ruleIndex[nSlot];
    return index.pAlternatives == nullptr ? nullptr : &index;
  }
  // Tokens from the item's token (or pFrom without one) up to pTo, for the profile.
  std::int64_t nConsumed(const cxToken* pItemToken, const cxToken* pFrom, const cxToken* pTo) const;
  void vBuildIndex();
  void vSortAlternatives() const;
  bool bParseOnBigStack(std::int32_t nRuleAtom, const cxTokenList& list,
                        cxaParseProgress* pProgress, cxToken* pStart, cxToken** ppEnd,
                        cxaParseResult* pResult);
  const cxaMemoEntry* pFindMemo(std::int32_t nCustId, std::int32_t nFirst,
                                const cxToken* pFirstToken, const cxToken* pStart,
                                const cxTokenList& list) const;
  [[noreturn]] void vThrowBudget() const;
  // Ends a round of steps: books it, throws past the budget or once
  // cancelled, and starts the next round.
  void vNextRound();
  void vNoteReached(const cxaRuleDef* pDef, const cxToken* pToken, const cxTokenList& list);
  void vStartCounting() {
    m_nSteps = 0;
    m_nRound = m_nRoundLeft = 0;
  }
  [[noreturn]] static void vThrowCancelled();
  // Leaves behind what trying a run of alternatives known to fail against
  // the item (s, t) would have: its steps, the failure record and the notes.
  // False, with nothing done, where the run is to be tried after all.
  bool bSkipRun(const cxaDispatchPlan& plan, const cxaDispatchStep& step, const cxToken* t,
                cxaParseProgress* pProgress, std::int32_t nSavedPath, const cxTokenList& list);
  // A cached alternative that failed at a place, with the same
  // already-recognised item, fails there again.
  struct FailKey {
    std::int32_t nCustId;
    std::int32_t nFirst;
    const cxToken* pFirstToken;
    const cxToken* pStart;
    bool operator==(const FailKey&) const = default;
  };
  struct FailKeyHash {
    std::size_t operator()(const FailKey& k) const;
  };

  cxAtomTable& m_atoms;
  std::multimap<std::int32_t, cxaUnitRule> m_unitRules;
  mutable std::map<std::int32_t, std::unique_ptr<std::vector<const cxaRuleDef*>>> m_alternatives;
  std::vector<std::unique_ptr<cxaRuleDef>> m_definitions;
  // Each rule's lines in filing order, and the rules with lines filed since
  // their alternatives were last put in trial order.
  std::map<std::int32_t, std::vector<const cxaRuleDef*>> m_filed;
  mutable std::vector<std::int32_t> m_unsorted;
  cxaLiteralMatcher* m_pLiteralMatcher = nullptr;  // not owned
  cxaExpectation* m_pExpect = nullptr;              // not owned
  std::multimap<std::uint32_t, std::unique_ptr<cxaMemoEntry>> m_memo;
  std::unordered_set<FailKey, FailKeyHash> m_failed;
  bool m_bFailureMemo = true;
  bool m_bDispatch = true;
  bool m_bLeafRules = true;
  cxaDispatchTable m_dispatch;  // emptied whenever the index is rebuilt
  std::int64_t m_nSkipped = 0;  // by the parse in progress or the last one
  std::int64_t m_nLeaves = 0;   // likewise
  bool m_bNoteUses = false;
  std::int64_t m_nMaxSteps = kDefaultMaxSteps;
  std::int64_t m_nBudget = kDefaultMaxSteps;  // the bound of the parse in progress
  std::int64_t m_nSteps = 0;      // in the rounds already ended
  std::int64_t m_nRound = 0;      // steps the present round holds
  std::int64_t m_nRoundLeft = 0;  // of them, not yet taken
  const std::atomic<bool>* m_pCancel = nullptr;  // not owned
  cxaProfile* m_pProfile = nullptr;              // not owned

  std::int32_t m_nMaxDepth = kDefaultMaxDepth;
  // Flat lookups for the parser, rebuilt when definitions are filed: indexed
  // by atom id + 2, so that the fixed atoms -1 and -2 fit.
  std::vector<RuleIndex> m_ruleIndex;
  std::vector<std::vector<cxaUnitRule>> m_unitIndex;
  bool m_bIndexStale = true;
  bool m_bAnyCached = false;  // a line of the index is cached (memo)
};

inline void cxAnalyzer::vExpect(std::int32_t nAtom, const cxToken* pToken,
                                const cxTokenList& list) const {
  if (m_pExpect == nullptr) return;
  m_pExpect->vNote(nAtom, pToken,
                   list.bIsEnd(pToken) ? cxaExpectation::kAtEnd : pToken->nStart);
}

// Records a failure of kind FAIL_TOKEN_MISMATCH, FAIL_RULE_ELEMENT or
// FAIL_END_AT_RULE, unless the input already ended inside an alternative.
// Inline, as bSkipRun: the parser calls both for most items.
inline void vRecordFailure(cxaParseProgress* pProgress, cxaFailKind nKind, const cxToken* pToken) {
  if (pProgress == nullptr || pProgress->nFailKind == FAIL_END_IN_ALTERNATIVE) return;
  if (pProgress->nPathCount < pProgress->nMaxCount) return;
  pProgress->nFailKind = nKind;
  pProgress->nMaxCount = pProgress->nPathCount;
  pProgress->pFailToken = pToken;
  pProgress->nFailTOID = pToken == nullptr ? -1 : pToken->nTOID;
  pProgress->nFailFlag = 0;
  if (pProgress->nCurTOID > pProgress->nMaxTOID) pProgress->nMaxTOID = pProgress->nCurTOID;
}

inline bool cxAnalyzer::bSkipRun(const cxaDispatchPlan& plan, const cxaDispatchStep& step,
                                 const cxToken* t, cxaParseProgress* pProgress,
                                 std::int32_t nSavedPath, const cxTokenList& list) {
  // The run's steps are counted as trying it would have: taken from the
  // present round when they fit, so that the budget, the cancel flag and the
  // step count stay exactly those of the plain loop; otherwise the run is
  // tried after all, and meets the end of the round where the loop would.
  if (m_nRoundLeft < step.nSteps) return false;
  m_nRoundLeft -= step.nSteps;
  m_nSkipped += step.nTo - step.nFrom;
  if (pProgress != nullptr) {
    pProgress->nPathCount = nSavedPath;
    if (t != nullptr) pProgress->nCurTOID = t->nTOID;
    // Each alternative of the run recorded its failure with the same path
    // count and token: the last one's kind is what stays.
    vRecordFailure(pProgress, static_cast<cxaFailKind>(step.nKind), t);
  }
  // Against a recognised rule nothing was expected of the input.
  if (t == nullptr || m_pExpect == nullptr) return true;
  const std::int32_t nPlace = list.bIsEnd(t) ? cxaExpectation::kAtEnd : t->nStart;
  if (nPlace < m_pExpect->nAt) return true;  // notes behind the farthest place are dropped anyway
  const std::int32_t* const pNotes = plan.notes.data() + step.nFirstNote;
  for (std::int32_t i = 0; i < step.nNotes; ++i) m_pExpect->vNote(pNotes[i], t, nPlace);
  return true;
}

// Records that the input ended inside the alternative.
void vRecordEndOfInput(cxaParseProgress* pProgress, const cxaRuleDef& def);
