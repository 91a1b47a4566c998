#include "analyzer/cxaDispatch.h"

#include <algorithm>

#include "analyzer/cxAnalyzer.h"
#include "analyzer/cxAtomTable.h"
#include "analyzer/cxaRuleDef.h"

namespace {

// Rules nested deeper than this at the first element are tried rather than
// worked out: the walk stays on a bounded stack whatever the grammar.
constexpr std::int32_t kMaxClosureLevel = 256;
// Step counts are capped here: a run of more steps than a round of the
// budget holds is tried anyway, so larger counts need not be exact.
constexpr std::int32_t kMaxRunSteps = 1 << 20;

std::int32_t nAddSteps(std::int32_t a, std::int32_t b) { return std::min(a + b, kMaxRunSteps); }

// Appends the atoms not yet in the run: all of a run's notes fall on one
// place, where a repeated atom changes nothing.
void vAppendNew(std::vector<std::int32_t>& run, const std::vector<std::int32_t>& atoms) {
  for (const std::int32_t n : atoms) {
    if (std::find(run.begin(), run.end(), n) == run.end()) run.push_back(n);
  }
}

}  // namespace

void cxaDispatchTable::vClear() {
  m_plans.clear();
  m_slots.clear();
  m_nUsed = 0;
  m_closures.clear();
}

void cxaDispatchTable::vInsert(std::uint64_t nKey, const cxaDispatchPlan* pPlan) {
  if (2 * (m_nUsed + 1) > m_slots.size()) {
    std::vector<Slot> old = std::move(m_slots);
    m_slots.assign(std::max<std::size_t>(64, old.size() * 2), Slot{});
    m_nUsed = 0;
    for (const Slot& slot : old) {
      if (slot.pPlan != nullptr) vInsert(slot.nKey, slot.pPlan);
    }
  }
  std::size_t i = nSlotOf(nKey);
  while (m_slots[i].pPlan != nullptr) i = (i + 1) & (m_slots.size() - 1);
  m_slots[i] = Slot{nKey, pPlan};
  ++m_nUsed;
}

// The decision bMatch takes before recording anything, and the one
// bParseRule's quick skip takes, made here ahead of time. An alternative is
// known to fail when its first element fails against the item without
// asking anyone: a token element of another atom (unless the literal matcher
// would be asked), its own rule with neither that item nor a unit rule from
// it, or a rule that is known to fail from the item in turn. Cached
// alternatives are always tried: their failure memo entries must come and go
// as they always have.
cxaDispatchTable::Fate cxaDispatchTable::fateOf(const cxaRuleDef& def, std::int32_t nItem,
                                                const cxAnalyzer& analyzer, std::int32_t nLevel) {
  Fate fate;
  if (def.bCache) return fate;
  // The quick skip looks at the next token, which no plan knows.
  if (nItem == def.nRuleAtom && def.nCount >= 2 &&
      def.apElements[1]->nMType == ATM_MTYPE_TOKEN) {
    return fate;
  }
  const cxAtomInfo& x = *def.apElements[0];
  if (x.nMType != ATM_MTYPE_RULE) {
    if (x.nAtmType == nItem || (nItem == ATM_LITERAL && x.nMType == ATM_MTYPE_COMP_TOKEN)) {
      return fate;
    }
    fate.bFails = true;
    fate.nKind = FAIL_TOKEN_MISMATCH;
    fate.nSteps = 1;
    fate.notes.push_back(x.nAtmType);
    return fate;
  }
  if (x.nAtmType == def.nRuleAtom) {
    if (nItem == x.nAtmType || analyzer.pUnitRule(nItem, x.nAtmType) != nullptr) return fate;
    fate.bFails = true;
    fate.nKind = FAIL_TOKEN_MISMATCH;
    fate.nSteps = 1;
    fate.notes.push_back(x.nAtmType);
    return fate;
  }
  const Closure& closure = closureOf(x.nAtmType, nItem, analyzer, nLevel + 1);
  if (!closure.bFails) return fate;
  // The nested failures all fall on the item's token with the same path
  // count, so the rule element's failure, recorded last, is what stays.
  // Steps: the alternative's, its first element's, and the nested ones.
  fate.bFails = true;
  fate.nKind = FAIL_RULE_ELEMENT;
  fate.nDepth = closure.nDepth;
  fate.nSteps = nAddSteps(2, closure.nSteps);
  fate.notes = closure.notes;
  return fate;
}

// Recognising nRule from the item nItem fails in its first cycle when every
// alternative is known to fail and no unit rule leads from the item to the
// rule. A rule met again while it is worked out (a cycle of rules that
// begin with rules) is not known to fail: trying it meets the depth limit.
const cxaDispatchTable::Closure& cxaDispatchTable::closureOf(std::int32_t nRule,
                                                             std::int32_t nItem,
                                                             const cxAnalyzer& analyzer,
                                                             std::int32_t nLevel) {
  static const Closure kUnknown{true, false, 0, 0, {}};
  if (nLevel > kMaxClosureLevel) return kUnknown;
  const auto [it, bNew] = m_closures.try_emplace(nKeyOf(nRule, nItem));
  Closure& closure = it->second;  // stays in place while others are added
  if (!bNew) return closure.bDone ? closure : kUnknown;
  const std::vector<const cxaRuleDef*>* const pAlternatives = analyzer.pAlternatives(nRule);
  // A rule without lines throws when reached; one started from its own atom
  // meets the quick skip; a unit rule from the item succeeds.
  if (pAlternatives == nullptr || pAlternatives->empty() || nItem == nRule ||
      analyzer.pUnitRule(nItem, nRule) != nullptr) {
    closure.bDone = true;
    return closure;
  }
  std::vector<std::int32_t> notes;
  std::int32_t nDepth = 0;
  std::int32_t nSteps = 0;
  for (const cxaRuleDef* pDef : *pAlternatives) {
    const Fate fate = fateOf(*pDef, nItem, analyzer, nLevel);
    if (!fate.bFails) {
      closure.bDone = true;
      return closure;
    }
    vAppendNew(notes, fate.notes);
    nDepth = std::max(nDepth, fate.nDepth);
    nSteps = nAddSteps(nSteps, fate.nSteps);
  }
  closure.bDone = true;
  closure.bFails = true;
  closure.nDepth = nDepth + 1;
  closure.nSteps = nSteps;
  closure.notes = std::move(notes);
  return closure;
}

const cxaDispatchPlan* cxaDispatchTable::pBuild(std::int32_t nRule, std::int32_t nItem,
                                                const cxAnalyzer& analyzer) {
  auto pPlan = std::make_unique<cxaDispatchPlan>();
  bool bInRun = false;
  std::vector<std::int32_t> run;
  const auto vEndRun = [&] {
    if (!bInRun) return;
    cxaDispatchStep& step = pPlan->steps.back();
    step.nFirstNote = static_cast<std::int32_t>(pPlan->notes.size());
    step.nNotes = static_cast<std::int32_t>(run.size());
    pPlan->notes.insert(pPlan->notes.end(), run.begin(), run.end());
    run.clear();
    bInRun = false;
  };
  const std::vector<const cxaRuleDef*>& alternatives = *analyzer.pAlternatives(nRule);
  for (std::size_t k = 0; k < alternatives.size(); ++k) {
    const cxaRuleDef* const pDef = alternatives[k];
    const Fate fate = fateOf(*pDef, nItem, analyzer, 0);
    const auto nAt = static_cast<std::int32_t>(k);
    if (!fate.bFails) {
      vEndRun();
      pPlan->steps.push_back({pDef, nDispatchNextAtom(*pDef, nItem), 0, 0, 0, 0, nAt, nAt + 1});
      continue;
    }
    if (!bInRun) {
      pPlan->steps.push_back({nullptr, kDispatchAnyNext, 0, 0, 0, 0, nAt, nAt});
      bInRun = true;
    }
    cxaDispatchStep& step = pPlan->steps.back();
    step.nKind = fate.nKind;
    step.nSteps = nAddSteps(step.nSteps, fate.nSteps);
    step.nTo = nAt + 1;
    vAppendNew(run, fate.notes);
    pPlan->nDepth = std::max(pPlan->nDepth, fate.nDepth);
  }
  vEndRun();
  vFindLeaf(*pPlan, nRule, nItem, analyzer);
  const cxaDispatchPlan* const pMade = pPlan.get();
  m_plans.push_back(std::move(pPlan));
  vInsert(nKeyOf(nRule, nItem), pMade);
  return pMade;
}

// The first alternative a plan tries, after runs only, matches for certain
// when it is one token element of the item's very atom: bMatch decides that
// element before asking anyone. A finite rule ends with that cycle; the
// item is no rule, so neither the quick skip nor a stuck cycle comes in.
// Cached and right-recursive alternatives keep their own handling.
void cxaDispatchTable::vFindLeaf(cxaDispatchPlan& plan, std::int32_t nRule, std::int32_t nItem,
                                 const cxAnalyzer& analyzer) {
  const cxAtomInfo* const pInfo = analyzer.atoms().pAtomInfo(nRule);
  if (pInfo == nullptr || pInfo->nSubType != ATM_SUBT_RULE_FINITE || nItem == nRule) return;
  std::int32_t nSteps = 0;
  for (std::size_t k = 0; k < plan.steps.size(); ++k) {
    const cxaDispatchStep& step = plan.steps[k];
    if (step.pDef == nullptr) {
      nSteps = nAddSteps(nSteps, step.nSteps);
      continue;
    }
    const cxaRuleDef& def = *step.pDef;
    const cxAtomInfo& x = *def.apElements[0];
    if (def.nCount != 1 || def.bCache || def.bRightRec || x.nMType == ATM_MTYPE_RULE ||
        x.nAtmType != nItem) {
      return;
    }
    plan.pLeaf = &def;
    plan.nLeafStep = static_cast<std::int32_t>(k);
    plan.nLeafSteps = nSteps + 2;  // the alternative's step and its element's
    return;
  }
}
