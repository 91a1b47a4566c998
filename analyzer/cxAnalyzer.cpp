#include "analyzer/cxAnalyzer.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <unordered_map>

#include "foundation/ctkText.h"
#include "analyzer/cxaBigStack.h"
#include "analyzer/cxAtomTable.h"
#include "analyzer/cxaRuleDef.h"
#include "foundation/ctkErrors.h"
#include "tokenizer/cxToken.h"

namespace {

// Stack reserved per nested rule recognition: one bParseRule and one bMatch
// frame, with a wide margin for unoptimised and sanitized builds.
constexpr std::size_t kStackPerLevel = 2048;
constexpr std::size_t kStackBase = 1u << 20;

std::uint32_t nMemoKey(std::int32_t nCustId, const cxToken* pStart, const cxTokenList& list,
                       std::int32_t nFirst) {
  // The end marker carries no token of its own; -1 stands in for its TOID.
  const std::int32_t nTOID = list.bIsEnd(pStart) ? -1 : pStart->nTOID;
  return static_cast<std::uint32_t>(nCustId) + static_cast<std::uint32_t>(nTOID) * (1u << 20) +
         static_cast<std::uint32_t>(nFirst) * 1024u;
}

// Thrown at the nesting limit and grown by every recognition it passes on
// its way out, so that the outermost one can tell a grammar cycle from a
// deep sample. Never leaves the parser.
struct NestingUnwind {
  struct Frame {
    std::int32_t nRule;
    std::int32_t nFirst;
    const cxToken* pFirstToken;
    const cxToken* pPos;
    bool operator==(const Frame&) const = default;
  };
  std::vector<Frame> frames;  // innermost first
};

// Appends the events, with every PEV_MEMO event replaced by the events it
// stands for, without recursing on the nesting.
template <class Out>
void vExpandInto(const cxaEventStore& in, std::size_t nFrom, std::size_t nTo, Out&& out) {
  struct Cursor {
    const cxaMemoEntry* pEntry;
    std::size_t nEvent;
  };
  std::vector<Cursor> stack;
  const auto emit = [&](const cxaParseEvent& e) {
    if (e.nKind == PEV_MEMO) {
      stack.push_back({pMemoOf(e), 0});
    } else {
      out(e);
    }
  };
  for (std::size_t i = nFrom; i < nTo; ++i) {
    emit(in[i]);
    while (!stack.empty()) {
      Cursor& top = stack.back();
      if (top.nEvent == top.pEntry->events.size()) {
        stack.pop_back();
        continue;
      }
      const cxaParseEvent& e = top.pEntry->events[top.nEvent++];
      emit(e);  // may push, which is why top is not used after this
    }
  }
}

// The result's events with the memo events expanded, in place.
void vExpandMemoEvents(cxaParseResult& result) {
  if (!result.bHasMemoEvents()) return;
  cxaEventStore& events = result.eventsForExpanding();
  cxaEventStore expanded;
  vExpandInto(events, 0, events.size(), [&](const cxaParseEvent& e) { expanded.push_back(e); });
  events = std::move(expanded);
}

// Gives the entry the events from nNoted on: its own, and one PEV_MEMO event
// for each memoised phrase recorded among them, whose span it then stands
// for itself.
void vFillMemoEntry(cxaParseResult& result, std::int32_t nNoted, cxaMemoEntry& entry) {
  std::vector<cxaMemoSpan>& spans = result.memoSpans();
  std::size_t k = spans.size();
  while (k > 0 && spans[k - 1].nFirst >= nNoted) --k;
  const cxaEventStore& events = result.events();
  auto nAt = static_cast<std::size_t>(nNoted);
  for (std::size_t j = k; j < spans.size(); ++j) {
    for (; nAt < static_cast<std::size_t>(spans[j].nFirst); ++nAt) entry.events.push_back(events[nAt]);
    entry.events.push_back(memoEvent(spans[j].pEntry));
    nAt = static_cast<std::size_t>(spans[j].nEnd);
  }
  for (; nAt < events.size(); ++nAt) entry.events.push_back(events[nAt]);
  spans.resize(k);
  result.vNoteMemoSpan(nNoted, &entry);
}

// "rule 'a' calls itself through 'b' without reading a token": going in
// from the outermost recognition, the first one that repeats an outer one
// with the same item at the same place closes a cycle; the rules between
// them form it. Found from the outside, so the text does not depend on
// where in the cycle the limit struck.
std::string strCycleText(const NestingUnwind& unwind, const cxAtomTable& atoms) {
  struct FrameHash {
    std::size_t operator()(const NestingUnwind::Frame& f) const {
      std::size_t h = std::hash<const void*>()(f.pPos);
      h = h * 1000003u ^ std::hash<const void*>()(f.pFirstToken);
      h = h * 1000003u ^ static_cast<std::size_t>(static_cast<std::uint32_t>(f.nRule));
      return h * 1000003u ^ static_cast<std::size_t>(static_cast<std::uint32_t>(f.nFirst));
    }
  };
  const auto& frames = unwind.frames;  // innermost first
  std::unordered_map<NestingUnwind::Frame, std::size_t, FrameHash> outer;
  for (std::size_t i = frames.size(); i-- > 0;) {
    const auto [it, bNew] = outer.emplace(frames[i], i);
    if (bNew) continue;
    const std::size_t j = it->second;  // the outer recognition this one repeats
    std::string strThrough;
    std::vector<std::int32_t> seen{frames[j].nRule};
    for (std::size_t k = j; k-- > i + 1;) {
      const std::int32_t nRule = frames[k].nRule;
      if (std::find(seen.begin(), seen.end(), nRule) != seen.end()) continue;
      seen.push_back(nRule);
      strThrough += (strThrough.empty() ? "" : ", ") + ("'" + atoms.strAtomName(nRule) + "'");
    }
    return "The grammar has a cycle: rule '" + atoms.strAtomName(frames[j].nRule) +
           "' calls itself" + (strThrough.empty() ? "" : " through " + strThrough) +
           " without reading a token.";
  }
  return "";
}

}  // namespace

std::size_t cxAnalyzer::FailKeyHash::operator()(const FailKey& k) const {
  std::size_t h = std::hash<const void*>()(k.pStart);
  h = h * 1000003u ^ std::hash<const void*>()(k.pFirstToken);
  h = h * 1000003u ^ static_cast<std::size_t>(static_cast<std::uint32_t>(k.nCustId));
  return h * 1000003u ^ static_cast<std::size_t>(static_cast<std::uint32_t>(k.nFirst));
}

void cxAnalyzer::vNextRound() {
  m_nSteps += m_nRound;  // the round just used up, the step that ended it included below
  if (m_nSteps + 1 > m_nBudget) {
    m_nRound = m_nRoundLeft = 0;
    vThrowBudget();
  }
  if (m_pCancel != nullptr && m_pCancel->load(std::memory_order_relaxed)) {
    m_nRound = m_nRoundLeft = 0;
    vThrowCancelled();
  }
  m_nRound = std::min<std::int64_t>(1024, m_nBudget - m_nSteps);
  m_nRoundLeft = m_nRound - 1;  // this step is the round's first
}

void cxAnalyzer::vThrowBudget() const {
  const std::string strText =
      "The parse took more than " + std::to_string(m_nBudget) +
      " steps: the grammar backtracks too much on this sample. Mark the alternatives that "
      "begin alike with C, or raise the limit with --max-steps (in the workbench: Options, "
      "Engine Limits).";
  throw cxAnalyzerException(ANERR_BUDGET_EXCEEDED, strText.c_str());
}

void cxAnalyzer::vNoteReached(const cxaRuleDef* pDef, const cxToken* pToken,
                              const cxTokenList& list) {
  cxaProfileRow& r = m_pProfile->row(pDef);
  if (r.bFurthestAtEnd) return;
  if (list.bIsEnd(pToken)) {
    r.bFurthestAtEnd = true;
    return;
  }
  if (pToken->nStart > r.nFurthest) r.nFurthest = pToken->nStart;
}

void cxAnalyzer::vThrowCancelled() {
  throw cxAnalyzerException(ERR_CANCELLED, "The evaluation was stopped.");
}

void vRecordEndOfInput(cxaParseProgress* pProgress, const cxaRuleDef& def) {
  if (pProgress == nullptr || pProgress->nFailKind == FAIL_END_IN_ALTERNATIVE) return;
  pProgress->nFailRule = def.nRuleAtom;
  pProgress->nFailCustId = def.nCustId;
  pProgress->nFailKind = FAIL_END_IN_ALTERNATIVE;
  pProgress->pFailToken = nullptr;
  pProgress->nFailTOID = -1;
  pProgress->nFailFlag = -1;
  pProgress->nMaxTOID = pProgress->nCurTOID;
}

cxAnalyzer::cxAnalyzer(cxAtomTable& atoms) : m_atoms(atoms) {}

cxAnalyzer::~cxAnalyzer() = default;

bool cxAnalyzer::bLiteralMatch(cxaParseResult* pResult, std::int32_t nElementAtom,
                               cxToken* pToken, std::int32_t& nAtom, std::int32_t& nIDValue,
                               std::int32_t& nExtra) {
  if (m_pLiteralMatcher == nullptr) return false;
  return m_pLiteralMatcher->bMatchLiteral(pResult, nElementAtom, pToken, nAtom, nIDValue, nExtra);
}

bool cxAnalyzer::bLoadGrammar(std::istream& in, std::int32_t nFirstLine) {
  // Every line is parsed before any is validated, so that an element may name
  // a rule whose first line comes later. On an error the local list goes with
  // the stack.
  std::vector<std::unique_ptr<cxaRuleDef>> vecLocal;
  std::string strLine;
  std::int32_t nIndex = nFirstLine - 1;
  bool bEnd = false;
  while (!bEnd && std::getline(in, strLine)) {
    std::unique_ptr<cxaRuleDef> pDef = cxaRuleDef::pReadLine(m_atoms, strLine, ++nIndex, bEnd);
    if (pDef) vecLocal.push_back(std::move(pDef));
  }
  for (auto& pDef : vecLocal) {
    pDef->vValidateLine();
    vAddRuleDef(std::move(pDef));
  }
  return true;
}

void cxAnalyzer::vAddRuleDef(std::unique_ptr<cxaRuleDef> pDef) {
  std::int32_t nElement = 0;
  if (pDef->bIsUnitRule(nElement)) {
    m_unitRules.emplace(nElement,
                        cxaUnitRule{pDef->nRuleAtom, pDef->nCustId,
                                    pDef->bHidden ? nullptr : pDef.get()});
  }
  auto& pList = m_alternatives[pDef->nRuleAtom];
  if (!pList) pList = std::make_unique<std::vector<const cxaRuleDef*>>();
  // Put in trial order once all are filed: inserting each in its place
  // would cost a scan per line, quadratic for a rule of many alternatives.
  m_filed[pDef->nRuleAtom].push_back(pDef.get());
  m_unsorted.push_back(pDef->nRuleAtom);
  m_definitions.push_back(std::move(pDef));
  m_bIndexStale = true;
}

// Trial order: more elements first; of equal counts, the later line first.
// The lines in filing order, reversed and sorted stably by count, give
// exactly that.
void cxAnalyzer::vSortAlternatives() const {
  if (m_unsorted.empty()) return;
  std::sort(m_unsorted.begin(), m_unsorted.end());
  m_unsorted.erase(std::unique(m_unsorted.begin(), m_unsorted.end()), m_unsorted.end());
  for (const std::int32_t nRule : m_unsorted) {
    const std::vector<const cxaRuleDef*>& filed = m_filed.at(nRule);
    std::vector<const cxaRuleDef*>& list = *m_alternatives.at(nRule);
    list.assign(filed.rbegin(), filed.rend());
    std::stable_sort(list.begin(), list.end(),
                     [](const cxaRuleDef* a, const cxaRuleDef* b) { return a->nCount > b->nCount; });
  }
  m_unsorted.clear();
}

const std::vector<const cxaRuleDef*>* cxAnalyzer::pAlternatives(std::int32_t nRuleAtom) const {
  vSortAlternatives();
  const auto it = m_alternatives.find(nRuleAtom);
  return it == m_alternatives.end() ? nullptr : it->second.get();
}

const cxaUnitRule* cxAnalyzer::pFiledUnitRule(std::int32_t nElementAtom,
                                              std::int32_t nRuleAtom) const {
  const auto range = m_unitRules.equal_range(nElementAtom);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second.nRuleAtom == nRuleAtom) return &it->second;
  }
  return nullptr;
}

void cxAnalyzer::vBuildIndex() {
  vSortAlternatives();
  std::int32_t nTop = m_atoms.nNextId();
  for (const auto& [nAtom, pList] : m_alternatives) nTop = std::max(nTop, nAtom + 1);
  for (const auto& [nAtom, entry] : m_unitRules) nTop = std::max(nTop, nAtom + 1);
  const auto nSize = static_cast<std::size_t>(nTop + 2);
  m_ruleIndex.assign(nSize, RuleIndex{});
  m_unitIndex.assign(nSize, {});
  m_bAnyCached = false;
  for (const auto& [nAtom, pList] : m_alternatives) {
    if (nAtom + 2 < 0) continue;
    bool bOneToken = false;
    for (const cxaRuleDef* pDef : *pList) {
      if (pDef->nCount == 1 && pDef->apElements[0]->nMType != ATM_MTYPE_RULE) bOneToken = true;
      if (pDef->bCache) m_bAnyCached = true;
    }
    m_ruleIndex[static_cast<std::size_t>(nAtom + 2)] =
        RuleIndex{pList.get(), m_atoms.pAtomInfo(nAtom), bOneToken};
  }
  for (const auto& [nAtom, entry] : m_unitRules) {
    if (nAtom + 2 < 0) continue;
    m_unitIndex[static_cast<std::size_t>(nAtom + 2)].push_back(entry);
  }
  m_dispatch.vClear();
  m_bIndexStale = false;
}

std::int64_t cxAnalyzer::nConsumed(const cxToken* pItemToken, const cxToken* pFrom,
                                   const cxToken* pTo) const {
  const auto& ordinals = m_pProfile->ordinals;
  const auto itFrom = ordinals.find(pItemToken != nullptr ? pItemToken : pFrom);
  const auto itTo = ordinals.find(pTo);
  if (itFrom == ordinals.end() || itTo == ordinals.end()) return 0;
  return std::max<std::int64_t>(itTo->second - itFrom->second, 0);
}

void cxAnalyzer::vClearMemo() {
  m_memo.clear();
  m_failed.clear();
}

const cxaMemoEntry* cxAnalyzer::pFindMemo(std::int32_t nCustId, std::int32_t nFirst,
                                          const cxToken* pFirstToken, const cxToken* pStart,
                                          const cxTokenList& list) const {
  const auto range = m_memo.equal_range(nMemoKey(nCustId, pStart, list, nFirst));
  for (auto it = range.first; it != range.second; ++it) {
    const cxaMemoEntry& entry = *it->second;
    if (entry.nCustId == nCustId && entry.nFirstAtom == nFirst &&
        entry.pFirstToken == pFirstToken && entry.pStart == pStart) {
      return &entry;
    }
  }
  return nullptr;
}

// The parser recurses once per nested rule, so a deep sample needs a stack
// sized for the depth limit, whatever the caller's thread has.
bool cxAnalyzer::bParseOnBigStack(std::int32_t nRuleAtom, const cxTokenList& list,
                                  cxaParseProgress* pProgress, cxToken* pStart, cxToken** ppEnd,
                                  cxaParseResult* pResult) {
  const std::size_t nStack =
      kStackBase + kStackPerLevel * static_cast<std::size_t>(std::max(m_nMaxDepth, 0));
  return bRunOnStackOf(nStack, [&] {
    return bParseRule(nRuleAtom, list, 0, nullptr, pProgress, pStart, ppEnd, pResult, 0);
  });
}

bool cxAnalyzer::bParse(std::int32_t nRuleAtom, const cxTokenList& list,
                        cxaParseProgress* pProgress, cxToken* pStart, cxToken** ppEnd,
                        cxaParseResult* pResult) {
  if (m_bIndexStale) vBuildIndex();
  vStartCounting();
  m_nSkipped = 0;
  m_nLeaves = 0;
  const bool bDefault = m_nMaxSteps <= 0 || m_nMaxSteps == kDefaultMaxSteps;
  m_nBudget = bDefault ? std::max<std::int64_t>(kDefaultMaxSteps,
                                                kDefaultStepsPerToken *
                                                    static_cast<std::int64_t>(list.nCount()))
                       : m_nMaxSteps;
  if (m_pProfile != nullptr && m_pProfile->ordinals.empty()) {
    std::int32_t n = 0;
    for (const cxToken* p = list.pFirst(); !list.bIsEnd(p); p = cxTokenList::pNext(p)) {
      m_pProfile->ordinals[p] = n++;
    }
    m_pProfile->ordinals[list.pEnd()] = n;
  }
  // Memo hits and uses are recorded as events that later steps rewrite.
  if (pResult != nullptr && (m_bAnyCached || m_bNoteUses)) pResult->vSetBuildAhead(false);
  cxToken* pEnd = nullptr;
  if (ppEnd == nullptr) ppEnd = &pEnd;
  // Shallow limits fit on any thread's stack; only deep ones need their own.
  const bool bOk =
      kStackPerLevel * static_cast<std::size_t>(std::max(m_nMaxDepth, 0)) <= (256u << 10)
          ? bParseRule(nRuleAtom, list, 0, nullptr, pProgress, pStart, ppEnd, pResult, 0)
          : bParseOnBigStack(nRuleAtom, list, pProgress, pStart, ppEnd, pResult);
  // Memo hits were recorded as references while searching; whoever reads the
  // result sees the events themselves.
  if (pResult != nullptr) vExpandMemoEvents(*pResult);
  if (m_pProfile != nullptr) m_pProfile->nSteps += nStepsTaken();
  return bOk;
}

// Recognising a rule: grows the already-recognised item cycle by cycle while
// the rule is open; a finite rule is recognised once.
bool cxAnalyzer::bParseRule(std::int32_t nTarget, const cxTokenList& list, std::int32_t nFirst,
                            cxToken* pFirstToken, cxaParseProgress* pProgress, cxToken* pPos,
                            cxToken** ppEnd, cxaParseResult* pResult, std::int32_t nDepth) {
  if (nDepth >= m_nMaxDepth) throw NestingUnwind{};
  // The handler costs nothing until the limit is reached; then each
  // recognition on the way out adds itself, and the outermost one tells a
  // grammar cycle from a deep sample.
  try {
    if (m_bIndexStale) vBuildIndex();
    cxToken* pEndMarker = const_cast<cxTokenList&>(list).pEnd();
    if (pPos == pEndMarker && nFirst == 0) {
      vRecordFailure(pProgress, FAIL_END_AT_RULE, nullptr);
      vExpect(nTarget, pEndMarker, list);
      return false;
    }
    const RuleIndex* pIndex = pRuleIndex(nTarget);
    if (pIndex == nullptr) throw cxAnalyzerException(ANERR_UNKNOWN_RULE);
    const std::vector<const cxaRuleDef*>& alternatives = *pIndex->pAlternatives;
    const bool bFinite = pIndex->pInfo != nullptr && pIndex->pInfo->nSubType == ATM_SUBT_RULE_FINITE;

    bool bOk = false;
    bool bContinue = nFirst != 0;
    std::int32_t nCurrent = nFirst;
    cxToken* pCurrentToken = pFirstToken;
    cxToken* E = pPos;
    for (;;) {
      std::int32_t s;
      cxToken* t;
      if (bContinue) {
        s = nCurrent;
        t = pCurrentToken;
      } else {
        if (E == pEndMarker) return bOk;
        s = E->nAtmType;
        t = E;
        E = cxTokenList::pNext(E);
      }

      const std::int32_t nSavedPath = pProgress != nullptr ? pProgress->nPathCount : 0;
      const cxaRuleDef* pWinner = nullptr;
      cxToken* N = nullptr;
      const cxaMemoEntry* pHit = nullptr;
      std::int32_t nNoted = 0;
      // An item of atom 0 leaves the first element to the next token, which
      // the plans do not know.
      const cxaDispatchPlan* pPlan = nullptr;
      if (m_bDispatch && m_pProfile == nullptr && s != 0) {
        pPlan = pPlanOf(*pIndex, nTarget, s);
        // Trying what the plan skips would have met the depth limit.
        if (nDepth + pPlan->nDepth >= m_nMaxDepth) pPlan = nullptr;
      }
      // The plan's steps, and a window of alternatives tried one by one: the
      // whole rule without a plan, a run the plan could not skip with one.
      const cxaDispatchStep* const pSteps = pPlan != nullptr ? pPlan->steps.data() : nullptr;
      const std::size_t nSteps = pPlan != nullptr ? pPlan->steps.size() : 0;
      std::size_t k = 0;
      std::size_t j = 0;
      std::size_t jEnd = pPlan != nullptr ? 0 : alternatives.size();
      for (;;) {
        const cxaRuleDef* M;
        std::int32_t nNext;  // what the next token must be, or kDispatchAnyNext
        if (j < jEnd) {
          M = alternatives[j++];
          nNext = nDispatchNextAtom(*M, s);
        } else if (k < nSteps) {
          const cxaDispatchStep& step = pSteps[k++];
          if (step.pDef == nullptr) {
            if (!bSkipRun(*pPlan, step, t, pProgress, nSavedPath, list)) {
              j = static_cast<std::size_t>(step.nFrom);
              jEnd = static_cast<std::size_t>(step.nTo);
            }
            continue;
          }
          M = step.pDef;
          nNext = step.nNextAtom;
        } else {
          break;
        }
        vStepIn(M);
        if (pProgress != nullptr) pProgress->nPathCount = nSavedPath;
        if (nNext != kDispatchAnyNext && (E == pEndMarker || E->nAtmType != nNext)) {
          vExpect(nNext, E, list);
          continue;
        }
        cxaProfileRow* const pRow = m_pProfile != nullptr ? &m_pProfile->row(M) : nullptr;
        if (pRow != nullptr) ++pRow->nTried;
        const bool bCached = M->bCache && pResult != nullptr;
        if (bCached) {
          pHit = pFindMemo(M->nCustId, s, t, E, list);
          if (pHit != nullptr) {
            if (pRow != nullptr) {
              ++pRow->nMemoHits;
              ++pRow->nMatched;
              pRow->nTokens += nConsumed(t, E, pHit->pEnd);
            }
            pWinner = M;
            break;
          }
          if (m_bFailureMemo && m_failed.count(FailKey{M->nCustId, s, t, E}) != 0) {
            if (pRow != nullptr) ++pRow->nMemoHits;
            continue;
          }
        }
        if (pResult != nullptr) {
          nNoted = pResult->nSize();
          pResult->vMark();
        }
        cxToken* pMatchEnd = nullptr;
        if (M->bMatch(*this, list, s, t, pProgress, E, &pMatchEnd, pResult, nDepth)) {
          // Only a success that is kept moves the out-position: a rolled-back
          // right-recursive phrase at the end marker did not recognise anything.
          if (!M->bRightRec || pMatchEnd != pEndMarker) {
            *ppEnd = pMatchEnd;
            bContinue = !M->bRightRec;
            pWinner = M;
            N = pMatchEnd;
            if (pRow != nullptr) {
              ++pRow->nMatched;
              pRow->nTokens += nConsumed(t, E, N);
            }
            break;
          }
        }
        if (pResult != nullptr) pResult->vRollback();
        if (bCached && m_bFailureMemo) m_failed.insert(FailKey{M->nCustId, s, t, E});
      }

      if (pHit != nullptr) {
        pResult->vMemoHit(pHit);
        E = pHit->pEnd;
        bContinue = pHit->bContinue;
        nCurrent = pWinner->nRuleAtom;
        pCurrentToken = nullptr;
        bOk = true;
        *ppEnd = E;
      } else if (pWinner != nullptr) {
        if (pResult != nullptr) {
          pResult->vCommit();
          if (pWinner->bCache) {
            auto pEntry = std::make_unique<cxaMemoEntry>();
            pEntry->bContinue = bContinue;
            pEntry->nCustId = pWinner->nCustId;
            pEntry->nFirstAtom = s;
            pEntry->pFirstToken = t;
            pEntry->pStart = E;
            pEntry->pEnd = N;
            vFillMemoEntry(*pResult, nNoted, *pEntry);
            pEntry->nKey = nMemoKey(pWinner->nCustId, E, list, s);
            const std::uint32_t nKey = pEntry->nKey;
            m_memo.emplace(nKey, std::move(pEntry));
          }
        }
        // An alternative that consumed nothing and gave back the item it was
        // given leaves the next cycle in the very state of this one, for ever.
        const bool bStuck = bContinue && N == E && pWinner->nRuleAtom == s;
        E = N;
        nCurrent = pWinner->nRuleAtom;
        pCurrentToken = nullptr;
        bOk = true;
        if (bStuck) return bOk;
      } else {
        const cxaUnitRule* pUnit = pUnitRule(s, nTarget);
        if (pUnit == nullptr) return bOk;
        // A unit rule of the target onto itself would give the next cycle the
        // very state of this one, for ever.
        if (s == nTarget && bContinue) return bOk;
        if (pResult != nullptr) {
          if (pUnit->pDef != nullptr) pResult->vBeginRule(nTarget, pUnit->nCustId, pUnit->pDef);
          pResult->vToken(nTarget, pUnit->nCustId, t, 0);
          if (pUnit->pDef != nullptr) pResult->vEndRule();
        }
        *ppEnd = E;
        nCurrent = nTarget;
        pCurrentToken = nullptr;
        bOk = true;
        bContinue = true;
        if (pProgress != nullptr) ++pProgress->nPathCount;
      }
      if (bFinite) return bOk;
      // Between cycles of the outermost recognition no mark is open.
      if (nDepth == 0 && pResult != nullptr) pResult->vBuildAhead();
    }
  } catch (NestingUnwind& unwind) {
    unwind.frames.push_back({nTarget, nFirst, pFirstToken, pPos});
    if (nDepth > 0) throw;
    std::string strText = strCycleText(unwind, m_atoms);
    if (!strText.empty()) throw cxAnalyzerException(ANERR_RULE_CYCLE, strText.c_str());
    strText = "The input nests deeper than the limit of " + std::to_string(m_nMaxDepth) +
              " rule recognitions.";
    throw cxAnalyzerException(ANERR_NESTING_TOO_DEEP, strText.c_str());
  }
}
