#include "analyzer/cxaRebalance.h"

#include <cassert>
#include <memory>
#include <utility>
#include <vector>

#include "analyzer/cxaParseTree.h"

namespace {

cxaParseBranch* pAsBranch(cxaTreeItem* pItem) {
  if (pItem == nullptr || pItem->bIsLeaf()) return nullptr;
  return static_cast<cxaParseBranch*>(pItem);
}

bool bIsRuleBranch(cxaTreeItem* pItem, std::int32_t nRuleAtom) {
  const cxaParseBranch* const pBranch = pAsBranch(pItem);
  return pBranch != nullptr && pBranch->nGetAtmType() == nRuleAtom;
}

bool bOnlyChildIsPlaceholder(const cxaParseBranch* pBranch) {
  return pBranch->pFirst != nullptr && pBranch->pFirst == pBranch->pLast() &&
         pBranch->bFirstChildIsPlaceholder();
}

void vDestroy(cxaParseBranch* pBranch) { pBranch->pParent()->pTakeChild(pBranch); }

// Takes pItem out of its list and puts it directly after pAfter.
void vMoveAfter(cxaTreeItem* pItem, cxaTreeItem* pAfter) {
  if (pAfter->pNext() == pItem) return;
  std::unique_ptr<cxaTreeItem> pTaken = pItem->pParent()->pTakeChild(pItem);
  pAfter->pParent()->pInsertAfter(pAfter, std::move(pTaken));
}

// Puts pNew where pOld stood and makes pOld its only child.
cxaParseBranch* pWrap(cxaTreeItem* pOld, std::unique_ptr<cxaParseBranch> pNew) {
  cxaParseBranch* const pParent = pOld->pParent();
  cxaTreeItem* const pBefore = pOld->pPrev();
  pNew->pAppendChild(pParent->pTakeChild(pOld));
  cxaParseBranch* const pResult = pNew.get();
  if (pBefore != nullptr) {
    pParent->pInsertAfter(pBefore, std::move(pNew));
  } else {
    pParent->pInsertFirst(std::move(pNew));
  }
  return pResult;
}

// Climbs from P while the ancestors bind more loosely than c and have not
// reached S; an ancestor of exactly priority c is the answer, otherwise the
// highest item passed is wrapped in a new branch of priority c.
cxaParseBranch* pLift(cxaParseBranch* pP, std::int32_t nPrio, const cxaParseBranch* pStop) {
  cxaParseBranch* pX = pP;
  for (;;) {
    cxaParseBranch* const pU = pX->pParent();
    assert(pU != nullptr && "the stop branch is an ancestor of P");
    if (pU == pStop || nPrio < pU->nGetPrio()) break;
    if (nPrio == pU->nGetPrio()) return pU;
    pX = pU;
  }
  return pWrap(pX, cxaParseBranch::pMakeBeside(*pP, pP->nGetAtmType(), BRANCH_ID_REBALANCED, nPrio,
                                               false, false));
}

// P's trailing placeholder takes C's first child. True when C is left empty
// but for the placeholder and has been destroyed.
bool bMergeRight(cxaParseBranch* pP, cxaParseBranch* pC) {
  if (!pP->bIsRightRec() || !(pP->nGetPrio() < pC->nGetPrio()) || !pP->bLastChildIsPlaceholder()) {
    return false;
  }
  if (pC->pFirst == nullptr) return false;
  cxaParseBranch::vExchange(pP->pLast(), pC->pFirst);
  if (!bOnlyChildIsPlaceholder(pC)) return false;
  vDestroy(pC);
  return true;
}

// C's leading placeholder takes P's last child. True when P is left empty
// but for the placeholder and has been destroyed.
bool bMergeLeft(cxaParseBranch* pP, cxaParseBranch* pC) {
  if (!pC->bIsLeftRec() || !(pP->nGetPrio() > pC->nGetPrio()) || !pC->bFirstChildIsPlaceholder()) {
    return false;
  }
  if (pP->pLast() == nullptr) return false;
  cxaParseBranch::vExchange(pP->pLast(), pC->pFirst);
  if (!bOnlyChildIsPlaceholder(pP)) return false;
  vDestroy(pP);
  return true;
}

// Equal priorities stay side by side, a tighter C nests inside P, a looser C
// takes over P's place at the level of its own priority.
void vPlace(cxaParseBranch* pP, cxaParseBranch* pC) {
  if (pP->nGetPrio() == pC->nGetPrio()) {
    vMoveAfter(pC, pP);
    return;
  }
  if (pC->nGetPrio() < pP->nGetPrio()) {
    pP->pAppendChild(pC->pParent()->pTakeChild(pC));
    return;
  }
  cxaParseBranch* const pH = pLift(pP, pC->nGetPrio(), pC->pParent());
  vMoveAfter(pC, pH);
}

// C and the siblings directly before it of its atom and priority go under a
// new branch of the rule, unless they already sit in one made here.
void vGroup(cxaParseBranch* pC, std::int32_t nRuleAtom) {
  cxaParseBranch* const pParent = pC->pParent();
  if (pParent == nullptr || pParent->nGetIDValue() == BRANCH_ID_REBALANCED) return;
  cxaTreeItem* pChainFirst = pC;
  for (cxaTreeItem* p = pC->pPrev(); p != nullptr; p = p->pPrev()) {
    const cxaParseBranch* const pSibling = pAsBranch(p);
    if (pSibling == nullptr || pSibling->nGetAtmType() != pC->nGetAtmType() ||
        pSibling->nGetPrio() != pC->nGetPrio()) {
      break;
    }
    pChainFirst = p;
  }
  if (pChainFirst == pC) return;
  cxaTreeItem* const pBefore = pChainFirst->pPrev();
  auto pGroup = cxaParseBranch::pMakeBeside(*pC, nRuleAtom, BRANCH_ID_REBALANCED, pC->nGetPrio(),
                                            false, false);
  pGroup->vAppendRun(pParent->takeRun(pChainFirst, pC));
  if (pBefore != nullptr) {
    pParent->pInsertAfter(pBefore, std::move(pGroup));
  } else {
    pParent->pInsertFirst(std::move(pGroup));
  }
}

// The run is pFirst up to, not including, pEnder. Each branch's successor is
// taken before the branch is processed, so moving it does not disturb the
// walk; unprocessed branches stay where they were.
void vMergeRun(cxaParseBranch* pFirst, const cxaTreeItem* pEnder, std::int32_t nRuleAtom) {
  cxaParseBranch* pP = nullptr;
  cxaTreeItem* pItem = pFirst;
  while (pItem != pEnder) {
    auto* const pC = static_cast<cxaParseBranch*>(pItem);
    pItem = pItem->pNext();
    if (pP == nullptr) {
      pP = pC;
      continue;
    }
    if (bMergeRight(pP, pC)) continue;
    if (bMergeLeft(pP, pC)) {
      pP = pC;
      continue;
    }
    vPlace(pP, pC);
    pP = pC;
    vGroup(pC, nRuleAtom);
  }
}

// A run is a maximal row of sibling branches of the rule.
void vMergeRuns(cxaParseBranch* pBranch, std::int32_t nRuleAtom) {
  cxaTreeItem* pItem = pBranch->pFirst;
  while (pItem != nullptr) {
    if (!bIsRuleBranch(pItem, nRuleAtom)) {
      pItem = pItem->pNext();
      continue;
    }
    cxaTreeItem* pEnder = pItem->pNext();
    while (bIsRuleBranch(pEnder, nRuleAtom)) pEnder = pEnder->pNext();
    vMergeRun(static_cast<cxaParseBranch*>(pItem), pEnder, nRuleAtom);
    pItem = pEnder;
  }
}

// A branch below the root whose only child is a branch takes over the
// grandchildren; it keeps its own atom, id value and priority.
void vCollapse(cxaParseBranch* pBranch) {
  if (pBranch->pParent() == nullptr || pBranch->pFirst == nullptr ||
      pBranch->pFirst != pBranch->pLast()) {
    return;
  }
  cxaParseBranch* const pChild = pAsBranch(pBranch->pFirst);
  if (pChild == nullptr) return;
  cxaItemRun grandchildren;
  if (pChild->pFirst != nullptr) grandchildren = pChild->takeRun(pChild->pFirst, pChild->pLast());
  pBranch->pTakeChild(pChild);
  pBranch->vAppendRun(std::move(grandchildren));
}

// Visits every branch below and including pRoot, children before their
// parent and in order, with an explicit stack. A visit may only change the
// visited branch's own children, which keeps the saved positions valid.
template <typename Visit>
void vVisitPostOrder(cxaParseBranch* pRoot, Visit&& visit) {
  struct Frame {
    cxaParseBranch* pBranch;
    cxaTreeItem* pNextChild;
  };
  std::vector<Frame> stack;
  stack.push_back({pRoot, pRoot->pFirst});
  while (!stack.empty()) {
    cxaTreeItem* pChild = stack.back().pNextChild;
    while (pChild != nullptr && pChild->bIsLeaf()) pChild = pChild->pNext();
    if (pChild != nullptr) {
      stack.back().pNextChild = pChild->pNext();
      auto* const pBranch = static_cast<cxaParseBranch*>(pChild);
      stack.push_back({pBranch, pBranch->pFirst});
      continue;
    }
    cxaParseBranch* const pDone = stack.back().pBranch;
    stack.pop_back();
    visit(pDone);
  }
}

}  // namespace

void vRebalance(cxaParseBranch* pRoot, std::int32_t nRuleAtom) {
  if (pRoot == nullptr) return;
  vVisitPostOrder(pRoot, [nRuleAtom](cxaParseBranch* pBranch) { vMergeRuns(pBranch, nRuleAtom); });
  // Collapsing the root's children and then, when it has a parent, the root
  // itself is exactly a post-order collapse of the whole tree.
  vVisitPostOrder(pRoot, vCollapse);
}
