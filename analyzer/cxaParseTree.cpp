#include "analyzer/cxaParseTree.h"

#include <cassert>

#include "foundation/ctkErrors.h"
#include "tokenizer/cxToken.h"

namespace {

// Destroys a chain linked by pNext together with everything below it. Each
// branch's children are spliced in front of the rest of the chain before the
// branch goes, so every destructor that runs finds an empty child list and
// the stack depth stays constant however deep the tree is.
void vDestroyChain(cxaTreeItem* pItem) {
  while (pItem != nullptr) {
    cxaTreeItem* const pDoomed = pItem;
    pItem = pItem->pNext;
    if (pDoomed->nKind == TREE_ITEM_BRANCH) {
      auto* const pBranch = static_cast<cxaParseBranch*>(pDoomed);
      if (pBranch->pFirst != nullptr) {
        pBranch->pLast->pNext = pItem;
        pItem = pBranch->pFirst;
        pBranch->pFirst = pBranch->pLast = nullptr;
      }
    }
    delete pDoomed;
  }
}

bool bIsPlaceholderLeaf(const cxaTreeItem* pItem) {
  return pItem != nullptr && pItem->nKind != TREE_ITEM_BRANCH &&
         static_cast<const cxaParseNode*>(pItem)->pToken == nullptr;
}

// Puts pItem into the place described by parent and neighbours.
void vLinkInto(cxaTreeItem* pItem, cxaParseBranch* pParent, cxaTreeItem* pPrev,
               cxaTreeItem* pNext) {
  pItem->pParent = pParent;
  pItem->pPrev = pPrev;
  pItem->pNext = pNext;
  if (pPrev != nullptr) {
    pPrev->pNext = pItem;
  } else {
    pParent->pFirst = pItem;
  }
  if (pNext != nullptr) {
    pNext->pPrev = pItem;
  } else {
    pParent->pLast = pItem;
  }
}

}  // namespace

// ---- cxaItemRun ----

cxaItemRun::~cxaItemRun() { vDestroyChain(m_pFirst); }

cxaItemRun::cxaItemRun(cxaItemRun&& other) noexcept
    : m_pFirst(other.m_pFirst), m_pLast(other.m_pLast) {
  other.m_pFirst = other.m_pLast = nullptr;
}

cxaItemRun& cxaItemRun::operator=(cxaItemRun&& other) noexcept {
  if (this != &other) {
    vDestroyChain(m_pFirst);
    m_pFirst = other.m_pFirst;
    m_pLast = other.m_pLast;
    other.m_pFirst = other.m_pLast = nullptr;
  }
  return *this;
}

// ---- cxaParseBranch ----

cxaParseBranch::cxaParseBranch(std::int32_t nAtom, std::int32_t nId, std::int32_t nPriority,
                               bool bLeft, bool bRight)
    : cxaParseItem(TREE_ITEM_BRANCH),
      bLeftRec(bLeft),
      bRightRec(bRight),
      nAtmType(nAtom),
      nIDValue(nId),
      nPrio(nPriority) {}

cxaParseBranch::~cxaParseBranch() {
  cxaTreeItem* const pChildren = pFirst;
  pFirst = pLast = nullptr;
  vDestroyChain(pChildren);
}

bool cxaParseBranch::bFirstChildIsPlaceholder() const { return bIsPlaceholderLeaf(pFirst); }

bool cxaParseBranch::bLastChildIsPlaceholder() const { return bIsPlaceholderLeaf(pLast); }

std::int32_t cxaParseBranch::nChildCount() const {
  std::int32_t n = 0;
  for (const cxaTreeItem* p = pFirst; p != nullptr; p = p->pNext) ++n;
  return n;
}

cxaTreeItem* cxaParseBranch::pAppendChild(std::unique_ptr<cxaTreeItem> pItem) {
  assert(pItem && pItem->pParent == nullptr);
  cxaTreeItem* const p = pItem.release();
  vLinkInto(p, this, pLast, nullptr);
  return p;
}

cxaTreeItem* cxaParseBranch::pInsertFirst(std::unique_ptr<cxaTreeItem> pItem) {
  assert(pItem && pItem->pParent == nullptr);
  cxaTreeItem* const p = pItem.release();
  vLinkInto(p, this, nullptr, pFirst);
  return p;
}

cxaTreeItem* cxaParseBranch::pInsertAfter(cxaTreeItem* pAfter, std::unique_ptr<cxaTreeItem> pItem) {
  assert(pAfter != nullptr && pAfter->pParent == this);
  assert(pItem && pItem->pParent == nullptr);
  cxaTreeItem* const p = pItem.release();
  vLinkInto(p, this, pAfter, pAfter->pNext);
  return p;
}

cxaItemRun cxaParseBranch::takeRun(cxaTreeItem* pFrom, cxaTreeItem* pTo) {
  assert(pFrom != nullptr && pTo != nullptr);
  assert(pFrom->pParent == this && pTo->pParent == this);
  cxaTreeItem* const pBefore = pFrom->pPrev;
  cxaTreeItem* const pAfter = pTo->pNext;
  if (pBefore != nullptr) {
    pBefore->pNext = pAfter;
  } else {
    pFirst = pAfter;
  }
  if (pAfter != nullptr) {
    pAfter->pPrev = pBefore;
  } else {
    pLast = pBefore;
  }
  pFrom->pPrev = nullptr;
  pTo->pNext = nullptr;
  for (cxaTreeItem* p = pFrom; p != nullptr; p = p->pNext) p->pParent = nullptr;
  return cxaItemRun(pFrom, pTo);
}

std::unique_ptr<cxaTreeItem> cxaParseBranch::pTakeChild(cxaTreeItem* pChild) {
  cxaItemRun run = takeRun(pChild, pChild);
  run.m_pFirst = run.m_pLast = nullptr;
  return std::unique_ptr<cxaTreeItem>(pChild);
}

void cxaParseBranch::vAppendRun(cxaItemRun run) {
  if (run.bEmpty()) return;
  for (cxaTreeItem* p = run.m_pFirst; p != nullptr; p = p->pNext) p->pParent = this;
  run.m_pFirst->pPrev = pLast;
  if (pLast != nullptr) {
    pLast->pNext = run.m_pFirst;
  } else {
    pFirst = run.m_pFirst;
  }
  pLast = run.m_pLast;
  run.m_pFirst = run.m_pLast = nullptr;
}

void cxaParseBranch::vExchange(cxaTreeItem* pA, cxaTreeItem* pB) {
  assert(pA != nullptr && pB != nullptr);
  assert(pA->pParent != nullptr && pB->pParent != nullptr && pA->pParent != pB->pParent);
  cxaParseBranch* const pParentA = pA->pParent;
  cxaTreeItem* const pPrevA = pA->pPrev;
  cxaTreeItem* const pNextA = pA->pNext;
  vLinkInto(pA, pB->pParent, pB->pPrev, pB->pNext);
  vLinkInto(pB, pParentA, pPrevA, pNextA);
}

// ---- cxaParseNode ----

std::int32_t cxaParseNode::nGetAtmType() const { return pToken ? pToken->nAtmType : 0; }
std::int32_t cxaParseNode::nGetIDValue() const { return pToken ? pToken->nIDValue : 0; }
const char* cxaParseNode::pszGetText() const { return pToken ? pToken->pszText : nullptr; }
std::int32_t cxaParseNode::nGetExtra() const { return pToken ? pToken->nExtra : 0; }

// ---- cxaParseTree ----

cxaParseTree::cxaParseTree()
    : pRoot(std::make_unique<cxaParseBranch>(0, BRANCH_ID_ROOT, BRANCH_PRIO_NONE, false, false)),
      m_pCurrent(pRoot.get()) {}

cxaParseTree::~cxaParseTree() = default;

cxaParseBranch* cxaParseTree::pOpenBranch(std::int32_t nAtmType, std::int32_t nIDValue,
                                          std::int32_t nPrio, bool bLeftRec, bool bRightRec) {
  assert(pRoot && "the root was taken out of the holder");
  auto* const pBranch = static_cast<cxaParseBranch*>(m_pCurrent->pAppendChild(
      std::make_unique<cxaParseBranch>(nAtmType, nIDValue, nPrio, bLeftRec, bRightRec)));
  m_pCurrent = pBranch;
  return pBranch;
}

void cxaParseTree::vCloseBranch() {
  assert(pRoot && "the root was taken out of the holder");
  if (m_pCurrent->pParent == nullptr) {
    throw cxAnalyzerException(ERR_COMPILER_UNSPECIFIED, "rule end without an open rule");
  }
  m_pCurrent = m_pCurrent->pParent;
}

cxaParseNode* cxaParseTree::pAddLeaf(cxToken* pToken) {
  assert(pRoot && "the root was taken out of the holder");
  return static_cast<cxaParseNode*>(
      m_pCurrent->pAppendChild(std::make_unique<cxaParseNode>(pToken)));
}

// ---- cxaChildIterator ----

void cxaChildIterator::vBegin(const cxaParseBranch* pBranch) {
  m_pBranch = pBranch;
  m_pCurrent = pBranch ? pBranch->pFirst : nullptr;
}

const cxaTreeItem* cxaChildIterator::pCurrentChild() const {
  if (m_pCurrent != nullptr) return m_pCurrent;
  return m_pBranch ? m_pBranch->pFirst : nullptr;
}

bool cxaChildIterator::bStep(bool& bMoved) {
  bMoved = false;
  if (m_pBranch == nullptr) return false;
  for (;;) {
    if (m_pCurrent != nullptr) m_pCurrent = m_pCurrent->pNext;
    while (m_pCurrent == nullptr) {
      const cxaTreeItem* const pSibling = m_pBranch->pNext;
      if (pSibling == nullptr || pSibling->nKind != TREE_ITEM_BRANCH) return false;
      m_pBranch = static_cast<const cxaParseBranch*>(pSibling);
      m_pCurrent = m_pBranch->pFirst;
      bMoved = true;
    }
    if (!bIsPlaceholderLeaf(m_pCurrent)) return true;
  }
}

bool cxaChildIterator::bAdvance() {
  if (m_pCurrent == nullptr) return false;
  bool bMoved = false;
  if (m_pCurrent->nKind != TREE_ITEM_BRANCH) return bStep(bMoved);
  for (;;) {
    if (!bStep(bMoved)) return false;
    if (bMoved || m_pCurrent->nKind != TREE_ITEM_BRANCH) return true;
  }
}
