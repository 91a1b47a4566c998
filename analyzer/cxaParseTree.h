#pragma once
// The parse tree: branches for recognised rule alternatives, leaves for
// tokens, and placeholder leaves (no token) where a recursive element was not
// expanded in place. A branch owns its children through an intrusive list;
// sibling links are raw, and the last child's link names the parent. Leaves
// refer to tokens of the token list, which must outlive the tree.
//
// Trees can be as deep as the input is long (a chain of nested rules per
// token), so nothing here recurses on depth: destruction splices
// grandchildren onto a work list instead.
//
// The tree holder places its items in an arena that belongs to the root, so
// that a tree of millions of items is made without a heap call per item and
// given back in one step. Items made on the heap (std::make_unique) may be
// linked into such a tree; the tree then frees them one by one. An item taken
// out of an arena tree lives in the arena's memory: it must not be put into
// another tree nor outlive the root.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

struct cxToken;
class cxaParseBranch;

// Kinds fit one bit and stores two of the item word (cxaPackedItemWord).
enum : std::uint8_t {
  TREE_ITEM_BRANCH = 0,
  TREE_ITEM_LEAF = 1,
};

// Where an item's memory comes from.
enum : std::uint8_t {
  TREE_STORE_HEAP = 0,   // its own heap block
  TREE_STORE_ARENA = 1,  // the arena of its tree
  TREE_STORE_OWNER = 2,  // the arena, which this item (the root) owns
};

enum : std::int32_t {
  BRANCH_PRIO_NONE = 0x7FFF,   // priority of a branch without a rule definition
  BRANCH_ID_ROOT = -1,         // id value of the root made by the tree holder
  BRANCH_ID_REBALANCED = -2,   // id value of branches made by rebalancing
};

// An item's kind, its store and its one pointer of its own (a leaf's token, a
// branch's shape) in one word. Both pointees are 8-byte aligned, so the three
// low bits of the pointer are free for the kind (bit 0) and the store (bits 1
// and 2); this needs no assumption about how many address bits are in use.
// Where pointers are narrower than 8 bytes, cxaPlainItemWord gives kind and
// store bytes of their own instead.
class cxaPackedItemWord {
 public:
  cxaPackedItemWord(std::uint8_t nKind, const void* pTarget) noexcept
      : m_nBits(reinterpret_cast<std::uintptr_t>(pTarget) | nKind) {
    assert((reinterpret_cast<std::uintptr_t>(pTarget) & kTagMask) == 0 && "target not 8-aligned");
  }

  std::uint8_t nKind() const { return static_cast<std::uint8_t>(m_nBits & 1); }
  std::uint8_t nStore() const { return static_cast<std::uint8_t>((m_nBits >> 1) & 3); }
  void vSetStore(std::uint8_t nStore) {
    m_nBits = (m_nBits & ~std::uintptr_t{6}) | (std::uintptr_t{nStore} << 1);
  }
  void* pTarget() const { return reinterpret_cast<void*>(m_nBits & ~kTagMask); }

 private:
  static constexpr std::uintptr_t kTagMask = 7;
  std::uintptr_t m_nBits;
};

class cxaPlainItemWord {
 public:
  cxaPlainItemWord(std::uint8_t nKind, const void* pTarget) noexcept
      : m_pTarget(const_cast<void*>(pTarget)), m_nKind(nKind) {}

  std::uint8_t nKind() const { return m_nKind; }
  std::uint8_t nStore() const { return m_nStore; }
  void vSetStore(std::uint8_t nStore) { m_nStore = nStore; }
  void* pTarget() const { return m_pTarget; }

 private:
  void* m_pTarget;
  std::uint8_t m_nKind;
  std::uint8_t m_nStore = TREE_STORE_HEAP;
};

using cxaItemWord = std::conditional_t<sizeof(void*) == 8, cxaPackedItemWord, cxaPlainItemWord>;

// Base of every item: the kind and the links that place it in a child list.
// Items have no virtual functions: the kind tells them apart, and a pointer
// less per item is 16 bytes less per token.
class cxaTreeItem {
 public:
  cxaTreeItem(std::uint8_t nItemKind, const void* pTarget) noexcept : m_word(nItemKind, pTarget) {}
  // Does not unlink: take an item out of its list before destroying it.
  ~cxaTreeItem() = default;
  cxaTreeItem(const cxaTreeItem&) = delete;
  cxaTreeItem& operator=(const cxaTreeItem&) = delete;

  // delete runs the destructor of the item's kind, whatever the pointer's
  // type, and gives heap memory back; an arena item's memory goes with the
  // arena, and deleting the root that owns the arena frees the whole tree.
  static void operator delete(cxaTreeItem* pItem, std::destroying_delete_t);
  // Beside that delete so that new and delete come in pairs: heap ones take
  // the global heap, placement puts one into an arena block.
  static void* operator new(std::size_t nBytes);
  static void* operator new(std::size_t, void* pWhere) noexcept { return pWhere; }

  bool bIsBranch() const { return m_word.nKind() == TREE_ITEM_BRANCH; }
  bool bIsLeaf() const { return m_word.nKind() != TREE_ITEM_BRANCH; }
  // One of TREE_STORE_*.
  std::uint8_t nGetStore() const { return m_word.nStore(); }

  // None for a root, a free item and an item of a run. A branch keeps its
  // own; a leaf finds it past the leaves that follow it in its list.
  cxaParseBranch* pParent() const;
  // The sibling after this one; nullptr for a last child and the end of a run.
  cxaTreeItem* pNext() const {
    return (m_nLink & kParentTag) != 0 ? nullptr : reinterpret_cast<cxaTreeItem*>(m_nLink);
  }
  // The sibling before this one; nullptr for a first child and for the first
  // item of a run.
  cxaTreeItem* pPrev() const {
    return m_pBack != nullptr && m_pBack->m_nLink == reinterpret_cast<std::uintptr_t>(this)
               ? m_pBack
               : nullptr;
  }

 protected:
  void* pTarget() const { return m_word.pTarget(); }

 private:
  // Only the places that put items into an arena say so, and only the list
  // editing touches the links.
  friend class cxaItemArena;
  friend class cxaItemRun;
  friend class cxaParseTree;
  friend class cxaParseBranch;
  void vSetStore(std::uint8_t nStore) { m_word.vSetStore(nStore); }
  void vSetNext(cxaTreeItem* pNextItem) { m_nLink = reinterpret_cast<std::uintptr_t>(pNextItem); }
  // This item becomes the last child of pParentBranch.
  void vSetLastOf(const cxaParseBranch* pParentBranch) {
    m_nLink = reinterpret_cast<std::uintptr_t>(pParentBranch) | kParentTag;
  }

  // Items are at least 2-aligned, so bit 0 of a link to one is free.
  static constexpr std::uintptr_t kParentTag = 1;

  cxaItemWord m_word;
  // The next sibling; a last child's names its parent instead, tagged in
  // bit 0, so that a leaf (about 1.4 per token) needs no parent pointer of
  // its own. 0 for an item without parent and for the end of a run.
  std::uintptr_t m_nLink = 0;
  // The previous sibling; a first child's points at the last one, so that a
  // branch needs no pointer of its own to its last child (a branch stands
  // for about every second token). Free items and a run's first item: none.
  cxaTreeItem* m_pBack = nullptr;
};

// What the views and the properties dialogs ask of any item.
class cxaParseItem : public cxaTreeItem {
 public:
  using cxaTreeItem::cxaTreeItem;

  // A leaf without a token.
  bool bIsPlaceholder() const;
  std::int32_t nGetAtmType() const;
  std::int32_t nGetIDValue() const;
  // nullptr for branches and placeholders.
  const char* pszGetText() const;
  std::int32_t nGetExtra() const;
};

// Consecutive items taken out of a child list, still linked to each other by
// pPrev/pNext and without parent. Owns them until they are appended to a
// branch; destroys whatever it still holds.
class cxaItemRun {
 public:
  cxaItemRun() = default;
  ~cxaItemRun();
  cxaItemRun(cxaItemRun&& other) noexcept;
  cxaItemRun& operator=(cxaItemRun&& other) noexcept;
  cxaItemRun(const cxaItemRun&) = delete;
  cxaItemRun& operator=(const cxaItemRun&) = delete;

  cxaTreeItem* pFirst() const { return m_pFirst; }
  cxaTreeItem* pLast() const { return m_pLast; }
  bool bEmpty() const { return m_pFirst == nullptr; }

 private:
  friend class cxaParseBranch;
  cxaItemRun(cxaTreeItem* pFirst, cxaTreeItem* pLast) : m_pFirst(pFirst), m_pLast(pLast) {}
  // Destroys a chain linked by pNext together with everything below it.
  static void vDestroyChain(cxaTreeItem* pItem);

  cxaTreeItem* m_pFirst = nullptr;
  cxaTreeItem* m_pLast = nullptr;
};

// What a branch takes from the rule alternative it was made for. Every
// branch of one alternative has the same, so branches share one interned
// copy instead of holding 14 bytes each; a shape, once made, lives as long as
// the process, so trees may outlive whoever made them.
struct alignas(8) cxaBranchShape {
  std::int32_t nAtmType;
  std::int32_t nIDValue;  // custom id of the alternative; BRANCH_ID_ROOT, BRANCH_ID_REBALANCED
  std::int32_t nPrio;     // "Prec.Prio"; BRANCH_PRIO_NONE without a rule definition
  bool bLeftRec;
  bool bRightRec;

  bool operator==(const cxaBranchShape&) const = default;

  // The one copy of these values; safe from any thread.
  static const cxaBranchShape* pIntern(std::int32_t nAtom, std::int32_t nId, std::int32_t nPriority,
                                       bool bLeft, bool bRight);
};

class cxaParseBranch final : public cxaParseItem {
 public:
  cxaParseBranch(std::int32_t nAtom, std::int32_t nId, std::int32_t nPriority, bool bLeft,
                 bool bRight)
      : cxaParseBranch(cxaBranchShape::pIntern(nAtom, nId, nPriority, bLeft, bRight)) {}
  // Does not take ownership: shapes are interned.
  explicit cxaParseBranch(const cxaBranchShape* pShape) noexcept
      : cxaParseItem(TREE_ITEM_BRANCH, pShape) {}
  // Destroys every child, first to last, without recursing into the depth.
  ~cxaParseBranch();
  // A new free branch in the same store as pSameTree's tree: in its arena,
  // or on the heap when pSameTree is a heap item.
  static std::unique_ptr<cxaParseBranch> pMakeBeside(const cxaTreeItem& sameTree,
                                                     std::int32_t nAtom, std::int32_t nId,
                                                     std::int32_t nPriority, bool bLeft,
                                                     bool bRight);

  const cxaBranchShape& shape() const { return *static_cast<const cxaBranchShape*>(pTarget()); }
  bool bIsPlaceholder() const { return false; }
  std::int32_t nGetAtmType() const { return shape().nAtmType; }
  std::int32_t nGetIDValue() const { return shape().nIDValue; }
  std::int32_t nGetPrio() const { return shape().nPrio; }
  bool bIsLeftRec() const { return shape().bLeftRec; }
  bool bIsRightRec() const { return shape().bRightRec; }
  const char* pszGetText() const { return nullptr; }
  std::int32_t nGetExtra() const { return 0; }

  // Both answer false for a branch without children.
  bool bFirstChildIsPlaceholder() const;
  bool bLastChildIsPlaceholder() const;
  std::int32_t nChildCount() const;

  // List editing. Items handed in must be free (no parent, no siblings); the
  // branch takes ownership. Items handed out are owned by the caller.
  cxaTreeItem* pAppendChild(std::unique_ptr<cxaTreeItem> pItem);
  cxaTreeItem* pInsertFirst(std::unique_ptr<cxaTreeItem> pItem);
  // pAfter must be a child of this branch.
  cxaTreeItem* pInsertAfter(cxaTreeItem* pAfter, std::unique_ptr<cxaTreeItem> pItem);
  // pFrom up to pTo inclusive, both children of this branch, pFrom not after pTo.
  cxaItemRun takeRun(cxaTreeItem* pFrom, cxaTreeItem* pTo);
  std::unique_ptr<cxaTreeItem> pTakeChild(cxaTreeItem* pChild);
  // Moves every child of the run, in order, to the end of this branch's children.
  void vAppendRun(cxaItemRun run);
  // The two items sit in two different child lists; each takes the other's
  // parent and neighbours.
  static void vExchange(cxaTreeItem* pA, cxaTreeItem* pB);

  // A branch takes 40 bytes; one stands for about every second token.
  cxaTreeItem* pFirst = nullptr;
  // nullptr without children.
  cxaTreeItem* pLast() const { return pFirst != nullptr ? pFirst->m_pBack : nullptr; }
  // What cxaTreeItem::pParent answers for a branch, without asking the kind.
  cxaParseBranch* pParent() const { return m_pUp; }

 private:
  friend class cxaTreeItem;
  friend class cxaParseTree;
  // Rebalancing asks the parents of branches in rows as long as the input
  // (the links of a left-recursive chain are siblings), so a branch keeps
  // its own rather than finding it at the row's end.
  cxaParseBranch* m_pUp = nullptr;

  // Puts the free pItem between pBefore and pAfter, neighbours in this
  // branch's list (nullptr: the list's start or end).
  void vLink(cxaTreeItem* pItem, cxaTreeItem* pBefore, cxaTreeItem* pAfter);
  // Takes pFrom up to pTo out of the list, leaving their parent and the
  // links between them.
  void vUnlink(cxaTreeItem* pFrom, cxaTreeItem* pTo);
};

inline cxaParseBranch* cxaTreeItem::pParent() const {
  const cxaTreeItem* pItem = this;
  while (pItem->bIsLeaf()) {
    if ((pItem->m_nLink & kParentTag) != 0) {
      return reinterpret_cast<cxaParseBranch*>(pItem->m_nLink & ~kParentTag);
    }
    if (pItem->m_nLink == 0) return nullptr;
    pItem = reinterpret_cast<const cxaTreeItem*>(pItem->m_nLink);
  }
  return static_cast<const cxaParseBranch*>(pItem)->m_pUp;
}

class cxaParseNode final : public cxaParseItem {
 public:
  // Does not take ownership of the token; nullptr makes a placeholder.
  explicit cxaParseNode(cxToken* pTok) noexcept : cxaParseItem(TREE_ITEM_LEAF, pTok) {}

  // The token sits in the item's word: a leaf takes 24 bytes.
  cxToken* pGetToken() const { return static_cast<cxToken*>(pTarget()); }
  bool bIsPlaceholder() const { return pTarget() == nullptr; }
  std::int32_t nGetAtmType() const;
  std::int32_t nGetIDValue() const;
  const char* pszGetText() const;
  std::int32_t nGetExtra() const;
};

// Builds a tree top-down, as the parse result walks its events. The caller
// takes the finished tree out of pRoot (std::move or release) and then owns
// it; after that the holder may only be destroyed.
class cxaItemArena;

class cxaParseTree {
 public:
  // The root: atom 0, BRANCH_ID_ROOT, BRANCH_PRIO_NONE, no recursion flags.
  // bArena false makes every item on the heap, as the arena's reference.
  explicit cxaParseTree(bool bArena = true);
  virtual ~cxaParseTree();
  cxaParseTree(const cxaParseTree&) = delete;
  cxaParseTree& operator=(const cxaParseTree&) = delete;

  // These three are inline up to the end of an arena block: building a tree
  // calls one of them for every event.
  // Appends a branch to the current one and makes it current.
  cxaParseBranch* pOpenBranch(std::int32_t nAtmType, std::int32_t nIDValue, std::int32_t nPrio,
                              bool bLeftRec, bool bRightRec) {
    const cxaBranchShape* const pShape = pShapeOf(nAtmType, nIDValue, nPrio, bLeftRec, bRightRec);
    cxaParseBranch* const pBranch = bRoomFor(sizeof(cxaParseBranch))
                                        ? pPlaced(new (m_pFree) cxaParseBranch(pShape))
                                        : pNewBranch(pShape);
    vAppendToCurrent(pBranch);
    pBranch->m_pUp = m_pCurrent;
    m_pCurrent = pBranch;
    return pBranch;
  }
  // The current branch's parent becomes current. Throws cxAnalyzerException
  // (ERR_COMPILER_UNSPECIFIED) at the root: more ends than begins.
  void vCloseBranch() {
    if (m_pCurrent->m_pUp == nullptr) vThrowNoOpenBranch();
    m_pCurrent = m_pCurrent->m_pUp;
  }
  // Does not take ownership of the token; nullptr adds a placeholder.
  cxaParseNode* pAddLeaf(cxToken* pToken) {
    cxaParseNode* const pLeaf = bRoomFor(sizeof(cxaParseNode))
                                    ? pPlaced(new (m_pFree) cxaParseNode(pToken))
                                    : pNewLeaf(pToken);
    vAppendToCurrent(pLeaf);
    return pLeaf;
  }
  cxaParseBranch* pCurrentBranch() const { return m_pCurrent; }

  std::unique_ptr<cxaParseBranch> pRoot;

 private:
  // Room for an item in the holder's block of the arena; never on the heap.
  bool bRoomFor(std::size_t nBytes) const {
    return static_cast<std::size_t>(m_pEnd - m_pFree) >= nBytes;
  }
  // An item just made at m_pFree: an arena item, and the room behind it is taken.
  template <typename Item>
  Item* pPlaced(Item* pItem) {
    static_assert(sizeof(Item) % 8 == 0);
    pItem->vSetStore(TREE_STORE_ARENA);
    m_pFree += sizeof(Item);
    return pItem;
  }
  void vAppendToCurrent(cxaTreeItem* pItem) {
    cxaParseBranch* const pParent = m_pCurrent;
    pItem->vSetLastOf(pParent);
    cxaTreeItem* const pFirst = pParent->pFirst;
    if (pFirst != nullptr) {
      cxaTreeItem* const pLast = pFirst->m_pBack;
      pLast->vSetNext(pItem);
      pItem->m_pBack = pLast;
      pFirst->m_pBack = pItem;
    } else {
      pParent->pFirst = pItem;
      pItem->m_pBack = pItem;
    }
  }
  // A tree has a handful of alternatives: the shapes met last, by atom and
  // id, spare the out-of-line interning for nearly every branch.
  const cxaBranchShape* pShapeOf(std::int32_t nAtmType, std::int32_t nIDValue, std::int32_t nPrio,
                                 bool bLeftRec, bool bRightRec) {
    const std::uint32_t nKey =
        static_cast<std::uint32_t>(nAtmType) * 8 + static_cast<std::uint32_t>(nIDValue);
    const cxaBranchShape*& pSlot = m_apShapes[nKey % kShapeSlots];
    const cxaBranchShape shape{nAtmType, nIDValue, nPrio, bLeftRec, bRightRec};
    if (pSlot == nullptr || !(*pSlot == shape)) {
      pSlot = cxaBranchShape::pIntern(nAtmType, nIDValue, nPrio, bLeftRec, bRightRec);
    }
    return pSlot;
  }
  // Out of line: the item in a fresh block of the arena, or on the heap.
  cxaParseBranch* pNewBranch(const cxaBranchShape* pShape);
  cxaParseNode* pNewLeaf(cxToken* pToken);
  [[noreturn]] static void vThrowNoOpenBranch();

  cxaParseBranch* m_pCurrent;
  cxaItemArena* m_pArena = nullptr;  // owned by the root; nullptr for heap items
  // The rest of the arena block the holder fills; both nullptr for heap items.
  char* m_pFree = nullptr;
  char* m_pEnd = nullptr;
  static constexpr std::size_t kShapeSlots = 16;
  const cxaBranchShape* m_apShapes[kShapeSlots] = {};
};

// Walks the children of a branch as rebalancing reads them: placeholders are
// passed over, and when the children run out the walk goes on into the
// children of the branch's next sibling, as long as that sibling is a
// branch. (The display tree walks each branch's own children instead.)
class cxaChildIterator {
 public:
  // Current child := the branch's first child.
  void vBegin(const cxaParseBranch* pBranch);
  // The current child, or the walked branch's first child when there is none.
  const cxaTreeItem* pCurrentChild() const;
  // To the next child that is a branch or a leaf with a token; bMoved tells
  // whether the walk went on into a following sibling branch.
  bool bStep(bool& bMoved);
  // Like bStep from a leaf; from a branch child, also passes over the sibling
  // branches that follow it, up to a leaf or the move into the next branch.
  bool bAdvance();
  // Same position: both current children none, or both the same item.
  bool operator==(const cxaChildIterator& other) const { return m_pCurrent == other.m_pCurrent; }

  const cxaParseBranch* pWalkedBranch() const { return m_pBranch; }

 private:
  const cxaParseBranch* m_pBranch = nullptr;
  const cxaTreeItem* m_pCurrent = nullptr;
};
