#include "analyzer/cxaParseTree.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <type_traits>
#include <unordered_set>
#include <utility>

#include "foundation/ctkErrors.h"
#include "foundation/ctkOwnedBlocks.h"
#include "tokenizer/cxToken.h"

// Items of one tree in blocks that name the arena, so that an item finds its
// arena from its own address. Items are never given back one by one: the
// arena goes as a whole with the root. A block is one allocator page (8 KB):
// larger alignments are carved out of larger runs, and the leftovers stay
// unused beside the tree.
class cxaItemArena {
 public:
  using Blocks = ctkOwnedBlocks<cxaItemArena, 8 * 1024>;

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
    pItem->vSetStore(nStore);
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

// The word's free low bits hold only as long as what it points at is 8-aligned,
// and kinds and stores fit one and two of them.
static_assert(!std::is_same_v<cxaItemWord, cxaPackedItemWord> ||
              (alignof(cxToken) >= 8 && alignof(cxaBranchShape) >= 8));
static_assert(TREE_ITEM_BRANCH <= 1 && TREE_ITEM_LEAF <= 1 && TREE_STORE_OWNER <= 3);
static_assert(sizeof(void*) != 8 || (sizeof(cxaParseNode) == 24 && sizeof(cxaParseBranch) == 40));

namespace {

// Every shape ever asked for, for the life of the process. unordered_set
// nodes never move, so the addresses handed out stay valid. Made once and
// never destroyed, so that trees freed during exit still find their shapes.
class cxaShapeTable {
 public:
  const cxaBranchShape* pFind(const cxaBranchShape& shape) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return &*m_shapes.insert(shape).first;
  }

  static std::size_t nHash(const cxaBranchShape& s) {
    std::uint64_t n = static_cast<std::uint32_t>(s.nAtmType);
    n = n * 0x9E3779B97F4A7C15ull + static_cast<std::uint32_t>(s.nIDValue);
    n = n * 0x9E3779B97F4A7C15ull + static_cast<std::uint32_t>(s.nPrio);
    n = n * 0x9E3779B97F4A7C15ull + (s.bLeftRec ? 1u : 0u) + (s.bRightRec ? 2u : 0u);
    return static_cast<std::size_t>(n ^ (n >> 29));
  }

 private:
  struct Hash {
    std::size_t operator()(const cxaBranchShape& s) const { return nHash(s); }
  };
  std::mutex m_mutex;
  std::unordered_set<cxaBranchShape, Hash> m_shapes;
};

// pItem is about to be linked below pParent: the arena learns of heap items
// in its tree. (A heap parent inside an arena tree has told it already.)
// Items never move between two trees.
void vAdopt(const cxaParseBranch* pParent, const cxaTreeItem* pItem) {
  if (pParent->nGetStore() == TREE_STORE_HEAP) return;
  cxaItemArena* const pArena = cxaItemArena::pOf(pParent);
  if (pItem->nGetStore() == TREE_STORE_HEAP) {
    pArena->bForeign = true;
  } else {
    assert(cxaItemArena::pOf(pItem) == pArena && "items never move between trees");
  }
}

bool bIsPlaceholderLeaf(const cxaTreeItem* pItem) {
  return pItem != nullptr && pItem->bIsLeaf() &&
         static_cast<const cxaParseNode*>(pItem)->bIsPlaceholder();
}

}  // namespace

// ---- cxaBranchShape ----

// A tree asks for a shape per branch, nearly always one of a handful: a small
// cache per thread answers without taking the table's lock.
const cxaBranchShape* cxaBranchShape::pIntern(std::int32_t nAtom, std::int32_t nId,
                                              std::int32_t nPriority, bool bLeft, bool bRight) {
  static cxaShapeTable* const pTable = new cxaShapeTable;
  constexpr std::size_t kCacheSlots = 64;
  thread_local const cxaBranchShape* apCache[kCacheSlots] = {};
  const cxaBranchShape shape{nAtom, nId, nPriority, bLeft, bRight};
  const cxaBranchShape*& pSlot = apCache[cxaShapeTable::nHash(shape) % kCacheSlots];
  if (pSlot == nullptr || !(*pSlot == shape)) pSlot = pTable->pFind(shape);
  return pSlot;
}

// ---- cxaTreeItem ----

// Out of line: inlined, the compiler would pair the global new it sees with
// the class's delete and warn of a mismatch.
void* cxaTreeItem::operator new(std::size_t nBytes) { return ::operator new(nBytes); }

void cxaTreeItem::operator delete(cxaTreeItem* pItem, std::destroying_delete_t) {
  const bool bBranch = pItem->bIsBranch();
  const std::uint8_t nStore = pItem->nGetStore();
  if (nStore == TREE_STORE_HEAP) {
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
  if (nStore == TREE_STORE_OWNER) delete pArena;
}

// ---- cxaItemRun ----

// Each branch's children are spliced in front of the rest of the chain before
// the branch goes, so every destructor that runs finds an empty child list
// and the stack depth stays constant however deep the tree is.
void cxaItemRun::vDestroyChain(cxaTreeItem* pItem) {
  while (pItem != nullptr) {
    cxaTreeItem* const pDoomed = pItem;
    pItem = pItem->pNext();
    if (pDoomed->bIsBranch()) {
      auto* const pBranch = static_cast<cxaParseBranch*>(pDoomed);
      if (pBranch->pFirst != nullptr) {
        pBranch->pLast()->vSetNext(pItem);
        pItem = pBranch->pFirst;
        pBranch->pFirst = nullptr;
      }
    }
    delete pDoomed;
  }
}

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

std::unique_ptr<cxaParseBranch> cxaParseBranch::pMakeBeside(const cxaTreeItem& sameTree,
                                                            std::int32_t nAtom, std::int32_t nId,
                                                            std::int32_t nPriority, bool bLeft,
                                                            bool bRight) {
  const cxaBranchShape* const pShape =
      cxaBranchShape::pIntern(nAtom, nId, nPriority, bLeft, bRight);
  if (sameTree.nGetStore() == TREE_STORE_HEAP) return std::make_unique<cxaParseBranch>(pShape);
  return std::unique_ptr<cxaParseBranch>(
      cxaItemArena::pOf(&sameTree)->pMake<cxaParseBranch>(TREE_STORE_ARENA, pShape));
}

cxaParseBranch::~cxaParseBranch() {
  cxaTreeItem* const pChildren = pFirst;
  pFirst = nullptr;
  cxaItemRun::vDestroyChain(pChildren);
}

void cxaParseBranch::vLink(cxaTreeItem* pItem, cxaTreeItem* pBefore, cxaTreeItem* pAfter) {
  if (pItem->bIsBranch()) static_cast<cxaParseBranch*>(pItem)->m_pUp = this;
  if (pAfter != nullptr) {
    pItem->vSetNext(pAfter);
  } else {
    pItem->vSetLastOf(this);
  }
  if (pBefore != nullptr) {
    pBefore->vSetNext(pItem);
    pItem->m_pBack = pBefore;
  } else {
    // The new first child takes over the back link to the last one.
    pItem->m_pBack = pFirst != nullptr ? pFirst->m_pBack : pItem;
    pFirst = pItem;
  }
  if (pAfter != nullptr) {
    pAfter->m_pBack = pItem;
  } else {
    pFirst->m_pBack = pItem;
  }
}

bool cxaParseBranch::bFirstChildIsPlaceholder() const { return bIsPlaceholderLeaf(pFirst); }

bool cxaParseBranch::bLastChildIsPlaceholder() const { return bIsPlaceholderLeaf(pLast()); }

std::int32_t cxaParseBranch::nChildCount() const {
  std::int32_t n = 0;
  for (const cxaTreeItem* p = pFirst; p != nullptr; p = p->pNext()) ++n;
  return n;
}

cxaTreeItem* cxaParseBranch::pAppendChild(std::unique_ptr<cxaTreeItem> pItem) {
  assert(pItem && pItem->pParent() == nullptr);
  vAdopt(this, pItem.get());
  cxaTreeItem* const p = pItem.release();
  vLink(p, pLast(), nullptr);
  return p;
}

cxaTreeItem* cxaParseBranch::pInsertFirst(std::unique_ptr<cxaTreeItem> pItem) {
  assert(pItem && pItem->pParent() == nullptr);
  vAdopt(this, pItem.get());
  cxaTreeItem* const p = pItem.release();
  vLink(p, nullptr, pFirst);
  return p;
}

cxaTreeItem* cxaParseBranch::pInsertAfter(cxaTreeItem* pAfter, std::unique_ptr<cxaTreeItem> pItem) {
  assert(pAfter != nullptr && pAfter->pParent() == this);
  assert(pItem && pItem->pParent() == nullptr);
  vAdopt(this, pItem.get());
  cxaTreeItem* const p = pItem.release();
  vLink(p, pAfter, pAfter->pNext());
  return p;
}

cxaItemRun cxaParseBranch::takeRun(cxaTreeItem* pFrom, cxaTreeItem* pTo) {
  assert(pFrom != nullptr && pTo != nullptr);
  assert(pFrom->pParent() == this && pTo->pParent() == this);
  vUnlink(pFrom, pTo);
  for (cxaTreeItem* p = pFrom; p != nullptr; p = p->pNext()) {
    if (p->bIsBranch()) static_cast<cxaParseBranch*>(p)->m_pUp = nullptr;
  }
  return cxaItemRun(pFrom, pTo);
}

void cxaParseBranch::vUnlink(cxaTreeItem* pFrom, cxaTreeItem* pTo) {
  cxaTreeItem* const pBefore = pFrom->pPrev();
  cxaTreeItem* const pAfter = pTo->pNext();
  cxaTreeItem* const pOldLast = pLast();
  if (pBefore == nullptr) {
    pFirst = pAfter;
  } else if (pAfter != nullptr) {
    pBefore->vSetNext(pAfter);
  } else {
    pBefore->vSetLastOf(this);
  }
  if (pAfter != nullptr) {
    pAfter->m_pBack = pBefore != nullptr ? pBefore : pOldLast;
  } else if (pFirst != nullptr) {
    pFirst->m_pBack = pBefore;
  }
  pFrom->m_pBack = nullptr;
  pTo->vSetNext(nullptr);
}

std::unique_ptr<cxaTreeItem> cxaParseBranch::pTakeChild(cxaTreeItem* pChild) {
  cxaItemRun run = takeRun(pChild, pChild);
  run.m_pFirst = run.m_pLast = nullptr;
  return std::unique_ptr<cxaTreeItem>(pChild);
}

void cxaParseBranch::vAppendRun(cxaItemRun run) {
  if (run.bEmpty()) return;
  for (cxaTreeItem* p = run.m_pFirst; p != nullptr; p = p->pNext()) {
    vAdopt(this, p);
    if (p->bIsBranch()) static_cast<cxaParseBranch*>(p)->m_pUp = this;
  }
  run.m_pLast->vSetLastOf(this);
  if (pFirst != nullptr) {
    cxaTreeItem* const pOldLast = pFirst->m_pBack;
    pOldLast->vSetNext(run.m_pFirst);
    run.m_pFirst->m_pBack = pOldLast;
  } else {
    pFirst = run.m_pFirst;
  }
  pFirst->m_pBack = run.m_pLast;
  run.m_pFirst = run.m_pLast = nullptr;
}

void cxaParseBranch::vExchange(cxaTreeItem* pA, cxaTreeItem* pB) {
  assert(pA != nullptr && pB != nullptr);
  // Each takes the other's place: both places are read before either changes.
  cxaParseBranch* const pParentA = pA->pParent();
  cxaParseBranch* const pParentB = pB->pParent();
  assert(pParentA != nullptr && pParentB != nullptr && pParentA != pParentB);
  vAdopt(pParentA, pB);
  vAdopt(pParentB, pA);
  cxaTreeItem* const pPrevA = pA->pPrev();
  cxaTreeItem* const pNextA = pA->pNext();
  cxaTreeItem* const pPrevB = pB->pPrev();
  cxaTreeItem* const pNextB = pB->pNext();
  pParentA->vUnlink(pA, pA);
  pParentB->vUnlink(pB, pB);
  pParentB->vLink(pA, pPrevB, pNextB);
  pParentA->vLink(pB, pPrevA, pNextA);
}

// ---- cxaParseItem ----

bool cxaParseItem::bIsPlaceholder() const {
  return bIsLeaf() && static_cast<const cxaParseNode*>(this)->bIsPlaceholder();
}
std::int32_t cxaParseItem::nGetAtmType() const {
  return bIsBranch() ? static_cast<const cxaParseBranch*>(this)->nGetAtmType()
                     : static_cast<const cxaParseNode*>(this)->nGetAtmType();
}
std::int32_t cxaParseItem::nGetIDValue() const {
  return bIsBranch() ? static_cast<const cxaParseBranch*>(this)->nGetIDValue()
                     : static_cast<const cxaParseNode*>(this)->nGetIDValue();
}
const char* cxaParseItem::pszGetText() const {
  return bIsBranch() ? nullptr : static_cast<const cxaParseNode*>(this)->pszGetText();
}
std::int32_t cxaParseItem::nGetExtra() const {
  return bIsBranch() ? 0 : static_cast<const cxaParseNode*>(this)->nGetExtra();
}

// ---- cxaParseNode ----

std::int32_t cxaParseNode::nGetAtmType() const {
  const cxToken* const pToken = pGetToken();
  return pToken ? pToken->nAtmType : 0;
}
std::int32_t cxaParseNode::nGetIDValue() const {
  const cxToken* const pToken = pGetToken();
  return pToken ? pToken->nIDValue : 0;
}
const char* cxaParseNode::pszGetText() const {
  const cxToken* const pToken = pGetToken();
  return pToken ? pToken->pszText : nullptr;
}
std::int32_t cxaParseNode::nGetExtra() const {
  const cxToken* const pToken = pGetToken();
  return pToken ? pToken->nExtra : 0;
}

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

cxaParseBranch* cxaParseTree::pNewBranch(const cxaBranchShape* pShape) {
  assert(pRoot && "the root was taken out of the holder");
  if (m_pArena == nullptr) return new cxaParseBranch(pShape);
  // A second turn always gets a whole block.
  do m_pArena->vTakeRoom(m_pFree, m_pEnd);
  while (!bRoomFor(sizeof(cxaParseBranch)));
  return pPlaced(new (m_pFree) cxaParseBranch(pShape));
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
    if (m_pCurrent != nullptr) m_pCurrent = m_pCurrent->pNext();
    while (m_pCurrent == nullptr) {
      const cxaTreeItem* const pSibling = m_pBranch->pNext();
      if (pSibling == nullptr || pSibling->bIsLeaf()) return false;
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
  if (m_pCurrent->bIsLeaf()) return bStep(bMoved);
  for (;;) {
    if (!bStep(bMoved)) return false;
    if (bMoved || m_pCurrent->bIsLeaf()) return true;
  }
}
