#pragma once
// Dispatch on the already-recognised item: for a rule and the atom of the
// item its next cycle starts with, which alternatives can match at all. Most
// alternatives fail at their first element, and whether they do is known
// from the item's atom alone; trying them one by one was most of the
// parser's work. A plan lists the alternatives still to be tried, in trial
// order, and between them the runs of those known to fail, with what each
// run leaves behind (its failure record and the atoms it notes as expected),
// so that the parse observes exactly what trying them would have shown.
//
// Plans are made on first use and kept until the grammar changes; owned by
// the analyzer, which hands out pointers that stay valid until vClear.

#include <cstdint>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

#include "analyzer/cxAtomTable.h"
#include "analyzer/cxaRuleDef.h"

class cxAnalyzer;

// What a step's alternative needs of the token after the item, when it
// continues the item's rule on the left with a token: its atom. Others
// need nothing of it.
inline constexpr std::int32_t kDispatchAnyNext = std::numeric_limits<std::int32_t>::min();

// The filter the recognition loop applies to each alternative it tries for
// an item of atom nItem: one that continues the item's own rule with a token
// can only match when that token comes next. A plan works it out once for
// each of its steps (cxaDispatchStep::nNextAtom).
inline std::int32_t nDispatchNextAtom(const cxaRuleDef& def, std::int32_t nItem) {
  if (nItem == def.nRuleAtom && def.nCount >= 2 && def.apElements[1]->nMType == ATM_MTYPE_TOKEN) {
    return def.apElements[1]->nAtmType;
  }
  return kDispatchAnyNext;
}

struct cxaDispatchStep {
  const cxaRuleDef* pDef;  // the alternative to try; nullptr for a run that fails
  // For an alternative: the atom the next token must have for it to match at
  // all (kDispatchAnyNext for none), known with the plan since the item is;
  // the step then answers without looking into the alternative.
  std::int32_t nNextAtom;
  // For a run: the failure kind (a cxaFailKind) its last alternative records,
  // the atoms it notes at the item's token (in the plan's notes), the steps
  // trying it would have counted, and the alternatives it stands for (from
  // nFrom up to nTo in the rule's trial order), to be tried after all where
  // the steps would not fit in the budget's present round.
  std::int32_t nKind;
  std::int32_t nFirstNote;
  std::int32_t nNotes;
  std::int32_t nSteps;
  std::int32_t nFrom;
  std::int32_t nTo;
};

struct cxaDispatchPlan {
  std::vector<cxaDispatchStep> steps;
  std::vector<std::int32_t> notes;
  // The deepest nesting of rule recognitions a run stands for: the plan
  // holds only where trying its runs could not have met the depth limit.
  std::int32_t nDepth = 0;
  // Where the plan decides a finite rule's only cycle: runs that fail, then
  // an alternative of one token element, the item's atom, which matches
  // for certain. The analyzer then records it without the recognition's
  // calls (cxAnalyzer::bTakeLeaf). nullptr where that does not hold.
  const cxaRuleDef* pLeaf = nullptr;
  std::int32_t nLeafStep = 0;   // its step; all before it are runs
  std::int32_t nLeafSteps = 0;  // the budget's steps up to and including it
};

class cxaDispatchTable {
 public:
  // Forgets every plan; pointers handed out before are dangling afterwards.
  void vClear();
  // The plan for the item atom nItem (not 0) in a cycle of rule nRule, which
  // must have alternatives; made on first use from the analyzer's filing.
  const cxaDispatchPlan* pPlan(std::int32_t nRule, std::int32_t nItem, const cxAnalyzer& analyzer) {
    const std::uint64_t nKey = nKeyOf(nRule, nItem);
    if (!m_slots.empty()) {
      for (std::size_t i = nSlotOf(nKey);; i = (i + 1) & (m_slots.size() - 1)) {
        const Slot& slot = m_slots[i];
        if (slot.pPlan == nullptr) break;
        if (slot.nKey == nKey) return slot.pPlan;
      }
    }
    return pBuild(nRule, nItem, analyzer);
  }

 private:
  // How one alternative fares with the item, known without trying it or not.
  struct Fate {
    bool bFails = false;
    std::int32_t nKind = 0;
    std::int32_t nDepth = 0;
    std::int32_t nSteps = 0;
    std::vector<std::int32_t> notes;
  };
  // What recognising a rule from the item alone comes to, when each of its
  // alternatives is known to fail: the atoms they note, in trial order.
  struct Closure {
    bool bDone = false;  // false while it is being worked out
    bool bFails = false;
    std::int32_t nDepth = 0;
    std::int32_t nSteps = 0;
    std::vector<std::int32_t> notes;
  };
  struct Slot {
    std::uint64_t nKey = 0;
    const cxaDispatchPlan* pPlan = nullptr;
  };

  static std::uint64_t nKeyOf(std::int32_t nRule, std::int32_t nItem) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(nRule)) << 32 |
           static_cast<std::uint32_t>(nItem);
  }
  std::size_t nSlotOf(std::uint64_t nKey) const {
    return static_cast<std::size_t>((nKey * 0x9E3779B97F4A7C15ull) >> 32) & (m_slots.size() - 1);
  }
  const cxaDispatchPlan* pBuild(std::int32_t nRule, std::int32_t nItem, const cxAnalyzer& analyzer);
  static void vFindLeaf(cxaDispatchPlan& plan, std::int32_t nRule, std::int32_t nItem,
                        const cxAnalyzer& analyzer);
  void vInsert(std::uint64_t nKey, const cxaDispatchPlan* pPlan);
  Fate fateOf(const cxaRuleDef& def, std::int32_t nItem, const cxAnalyzer& analyzer,
              std::int32_t nLevel);
  const Closure& closureOf(std::int32_t nRule, std::int32_t nItem, const cxAnalyzer& analyzer,
                           std::int32_t nLevel);

  std::vector<std::unique_ptr<cxaDispatchPlan>> m_plans;
  std::vector<Slot> m_slots;  // open addressing, a power of two in size
  std::size_t m_nUsed = 0;
  std::unordered_map<std::uint64_t, Closure> m_closures;
};
