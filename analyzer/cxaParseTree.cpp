#include "analyzer/cxaParseTree.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "foundation/ctkErrors.h"
#include "foundation/ctkOwnedBlocks.h"
#include "tokenizer/cxToken.h"

// Items of one tree in blocks that name the arena, so that an item finds its
// arena from its own address. Items are never given back one by one: the
// arena goes as a whole with the root.
class cxaItemArena {
 public:
  using Blocks = ctkOwnedBlocks<cxaItemArena, 16 * 1024>;

  cxaItemArena() = default;
  cxaItemArena(const cxaItemArena&) = delete;
  cxaItemArena& operator=(const cxaItemArena&) = delete;

  static cxaItemArena* pOf(const cxaTreeItem* pItem) { return Blocks::pOwnerOf(pItem); }

  template <typename Item, typename... Args>
  Item* pMake(std::uint8_t nStore, Args&&... args) {
    static_assert(sizeof(Item) % 8 == 0 && alignof(Item) <= 8);
    if (m_blocks.nRoom() < sizeof(Item)) m_blocks.vNewBlock();
    Item* const pItem = new (m_blocks.pFree) Item(std::forward<Args>(args)...);
    m_blocks.pFree += sizeof(Item);
    pItem->nStore = nStore;
    return pItem;
  }

  // Set once a heap item joins the tree: from then on destroying an item
  // must walk its subtree to find the heap items below it.
  bool bForeign = false;

  // Hands the free room of the present block, or of a new one where that is
  // used up, to a caller that fills it itself (the tree holder); the arena's
  // own next item goes into a block of its own.
  void vTakeRoom(char*& pFree, char*& pEnd) {
    if (m_blocks.nRoom() == 0) m_blocks.vNewBlock();
    pFree = m_blocks.pFree;
    pEnd = m_blocks.pEnd;
    m_blocks.pFree = m_blocks.pEnd = nullptr;
  }

 private:
  Blocks m_blocks{this};
};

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

// pItem is about to be linked below pParent: the arena learns of heap items
// in its tree. (A heap parent inside an arena tree has told it already.)
// Items never move between two trees.
void vAdopt(const cxaParseBranch* pParent, const cxaTreeItem* pItem) {
  if (pParent->nStore == TREE_STORE_HEAP) return;
  cxaItemArena* const pArena = cxaItemArena::pOf(pParent);
  if (pItem->nStore == TREE_STORE_HEAP) {
    pArena->bForeign = true;
  } else {
    assert(cxaItemArena::pOf(pItem) == pArena && "items never move between trees");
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

// ---- cxaTreeItem ----

// Out of line: inlined, the compiler would pair the global new it sees with
// the class's delete and warn of a mismatch.
void* cxaTreeItem::operator new(std::size_t nBytes) { return ::operator new(nBytes); }

void cxaTreeItem::operator delete(cxaTreeItem* pItem, std::destroying_delete_t) {
  const bool bBranch = pItem->nKind == TREE_ITEM_BRANCH;
  if (pItem->nStore == TREE_STORE_HEAP) {
    if (bBranch) {
      auto* const pBranch = static_cast<cxaParseBranch*>(pItem);
      pBranch->~cxaParseBranch();
      ::operator delete(pBranch, sizeof(cxaParseBranch));
    } else {
      auto* const pLeaf = static_cast<cxaParseNode*>(pItem);
      pLeaf->~cxaParseNode();
      ::operator delete(pLeaf, sizeof(cxaParseNode));
    }
    return;
  }
  // Arena items hold nothing but links: only heap items below need a walk.
  cxaItemArena* const pArena = cxaItemArena::pOf(pItem);
  if (bBranch && pArena->bForeign) static_cast<cxaParseBranch*>(pItem)->~cxaParseBranch();
  if (pItem->nStore == TREE_STORE_OWNER) delete pArena;
}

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

std::unique_ptr<cxaParseBranch> cxaParseBranch::pMakeBeside(const cxaTreeItem& sameTree,
                                                            std::int32_t nAtom, std::int32_t nId,
                                                            std::int32_t nPriority, bool bLeft,
                                                            bool bRight) {
  if (sameTree.nStore == TREE_STORE_HEAP) {
    return std::make_unique<cxaParseBranch>(nAtom, nId, nPriority, bLeft, bRight);
  }
  return std::unique_ptr<cxaParseBranch>(cxaItemArena::pOf(&sameTree)->pMake<cxaParseBranch>(
      TREE_STORE_ARENA, nAtom, nId, nPriority, bLeft, bRight));
}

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
  vAdopt(this, pItem.get());
  cxaTreeItem* const p = pItem.release();
  vLinkInto(p, this, pLast, nullptr);
  return p;
}

cxaTreeItem* cxaParseBranch::pInsertFirst(std::unique_ptr<cxaTreeItem> pItem) {
  assert(pItem && pItem->pParent == nullptr);
  vAdopt(this, pItem.get());
  cxaTreeItem* const p = pItem.release();
  vLinkInto(p, this, nullptr, pFirst);
  return p;
}

cxaTreeItem* cxaParseBranch::pInsertAfter(cxaTreeItem* pAfter, std::unique_ptr<cxaTreeItem> pItem) {
  assert(pAfter != nullptr && pAfter->pParent == this);
  assert(pItem && pItem->pParent == nullptr);
  vAdopt(this, pItem.get());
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
  for (cxaTreeItem* p = run.m_pFirst; p != nullptr; p = p->pNext) {
    vAdopt(this, p);
    p->pParent = this;
  }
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
  vAdopt(pA->pParent, pB);
  vAdopt(pB->pParent, pA);
  cxaParseBranch* const pParentA = pA->pParent;
  cxaTreeItem* const pPrevA = pA->pPrev;
  cxaTreeItem* const pNextA = pA->pNext;
  vLinkInto(pA, pB->pParent, pB->pPrev, pB->pNext);
  vLinkInto(pB, pParentA, pPrevA, pNextA);
}

// ---- cxaParseItem ----

bool cxaParseItem::bIsPlaceholder() const {
  return nKind != TREE_ITEM_BRANCH && static_cast<const cxaParseNode*>(this)->bIsPlaceholder();
}
std::int32_t cxaParseItem::nGetAtmType() const {
  return nKind == TREE_ITEM_BRANCH ? static_cast<const cxaParseBranch*>(this)->nAtmType
                                   : static_cast<const cxaParseNode*>(this)->nGetAtmType();
}
std::int32_t cxaParseItem::nGetIDValue() const {
  return nKind == TREE_ITEM_BRANCH ? static_cast<const cxaParseBranch*>(this)->nIDValue
                                   : static_cast<const cxaParseNode*>(this)->nGetIDValue();
}
const char* cxaParseItem::pszGetText() const {
  return nKind == TREE_ITEM_BRANCH ? nullptr : static_cast<const cxaParseNode*>(this)->pszGetText();
}
std::int32_t cxaParseItem::nGetExtra() const {
  return nKind == TREE_ITEM_BRANCH ? 0 : static_cast<const cxaParseNode*>(this)->nGetExtra();
}

// ---- cxaParseNode ----

std::int32_t cxaParseNode::nGetAtmType() const { return pToken ? pToken->nAtmType : 0; }
std::int32_t cxaParseNode::nGetIDValue() const { return pToken ? pToken->nIDValue : 0; }
const char* cxaParseNode::pszGetText() const { return pToken ? pToken->pszText : nullptr; }
std::int32_t cxaParseNode::nGetExtra() const { return pToken ? pToken->nExtra : 0; }

// ---- cxaParseTree ----

cxaParseTree::cxaParseTree(bool bArena) {
  if (bArena) {
    m_pArena = new cxaItemArena;
    pRoot.reset(m_pArena->pMake<cxaParseBranch>(TREE_STORE_OWNER, 0, BRANCH_ID_ROOT,
                                                BRANCH_PRIO_NONE, false, false));
  } else {
    pRoot = std::make_unique<cxaParseBranch>(0, BRANCH_ID_ROOT, BRANCH_PRIO_NONE, false, false);
  }
  m_pCurrent = pRoot.get();
}

cxaParseTree::~cxaParseTree() = default;

cxaParseBranch* cxaParseTree::pNewBranch(std::int32_t nAtmType, std::int32_t nIDValue,
                                         std::int32_t nPrio, bool bLeftRec, bool bRightRec) {
  assert(pRoot && "the root was taken out of the holder");
  if (m_pArena == nullptr) return new cxaParseBranch(nAtmType, nIDValue, nPrio, bLeftRec, bRightRec);
  // A second turn always gets a whole block.
  do m_pArena->vTakeRoom(m_pFree, m_pEnd);
  while (!bRoomFor(sizeof(cxaParseBranch)));
  return pPlaced(new (m_pFree) cxaParseBranch(nAtmType, nIDValue, nPrio, bLeftRec, bRightRec));
}

cxaParseNode* cxaParseTree::pNewLeaf(cxToken* pToken) {
  assert(pRoot && "the root was taken out of the holder");
  if (m_pArena == nullptr) return new cxaParseNode(pToken);
  do m_pArena->vTakeRoom(m_pFree, m_pEnd);
  while (!bRoomFor(sizeof(cxaParseNode)));
  return pPlaced(new (m_pFree) cxaParseNode(pToken));
}

void cxaParseTree::vThrowNoOpenBranch() {
  throw cxAnalyzerException(ERR_COMPILER_UNSPECIFIED, "rule end without an open rule");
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
