#pragma once
// The display tree of the parse tree window: one box per parse item that the
// window draws, with its label, colours and expanded state. The evaluation
// dialog builds it from a parse tree (CDisplayTreeBuilder.h) and hands it to
// the window, which owns it from then on; `lexo parse` prints it.
//
// Boxes refer to items of the parse tree without owning them: the parse tree
// must outlive its display tree (replace the display tree whenever the parse
// tree is replaced or rebalanced).
//
// Display trees are as deep as their parse trees, which rebalancing can make
// as deep as the input is long, so destruction and printing walk an explicit
// stack.
//
// The builder places the boxes and their child lists in an arena that the
// root owns, so that a box per token costs no heap call and the tree goes in
// one step. Boxes made on the heap (std::make_unique) may join such a tree;
// a box of an arena tree must stay in it and not outlive the root.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

class cxaParseItem;
class CBoxArena;
class CDisplayNode;

// Where a box's memory comes from.
enum : std::uint8_t {
  BOX_STORE_HEAP = 0,   // its own heap block
  BOX_STORE_ARENA = 1,  // the arena of its tree
  BOX_STORE_OWNER = 2,  // the arena, which this box (the root) owns
};

// Memory for the child lists: from a tree's arena, where it is given back
// with the arena, or from the heap without one.
void* pBoxListAllocate(CBoxArena* pArena, std::size_t nBytes);
void vBoxListFree(CBoxArena* pArena, void* p, std::size_t nBytes);

template <typename T>
struct CBoxAllocator {
  using value_type = T;
  using propagate_on_container_move_assignment = std::true_type;
  using propagate_on_container_swap = std::true_type;

  CBoxAllocator() = default;
  explicit CBoxAllocator(CBoxArena* pOwner) : pArena(pOwner) {}
  template <typename U>
  CBoxAllocator(const CBoxAllocator<U>& other) : pArena(other.pArena) {}

  T* allocate(std::size_t n) { return static_cast<T*>(pBoxListAllocate(pArena, n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) { vBoxListFree(pArena, p, n * sizeof(T)); }
  template <typename U>
  bool operator==(const CBoxAllocator<U>& other) const { return pArena == other.pArena; }

  CBoxArena* pArena = nullptr;
};

using CBoxList = std::vector<std::unique_ptr<CDisplayNode>, CBoxAllocator<std::unique_ptr<CDisplayNode>>>;

// A colour as three 8-bit channels.
struct CRgb {
  std::uint8_t nRed = 0;
  std::uint8_t nGreen = 0;
  std::uint8_t nBlue = 0;

  friend constexpr bool operator==(const CRgb&, const CRgb&) = default;
};

inline constexpr CRgb kDisplayFillDefault{204, 204, 204};
inline constexpr CRgb kDisplayFrameDefault{170, 170, 170};

// One box; a leaf box stands for a token. No virtual functions: bLeaf tells
// the two kinds apart, and a box per token makes every pointer count.
class CDisplayNode {
 public:
  // pItem is not owned and may be null.
  CDisplayNode(std::string_view text, const cxaParseItem* pItem)
      : CDisplayNode(true, text, pItem) {}
  ~CDisplayNode() = default;
  CDisplayNode(const CDisplayNode&) = delete;
  CDisplayNode& operator=(const CDisplayNode&) = delete;

  // delete runs the destructor of the box's kind, whatever the pointer's
  // type; the memory of an arena box goes with the arena, which deleting the
  // root gives back whole.
  static void operator delete(CDisplayNode* pNode, std::destroying_delete_t);
  // Beside that delete so that new and delete come in pairs: heap ones take
  // the global heap, placement puts one into an arena block.
  static void* operator new(std::size_t nBytes);
  static void* operator new(std::size_t, void* pWhere) noexcept { return pWhere; }

  std::string strLabel;
  const cxaParseItem* pParseNode;
  // Where the window drew the box at its last paint; 0 until drawn.
  std::int32_t nColumn = 0;
  std::int32_t nLevel = 0;
  std::int32_t nSpan = 0;
  // The small fields last, so that a branch's flag fills the padding behind.
  bool bLeaf;
  // New or covering other text since the last evaluation (CTreeChanges.h).
  bool bChanged = false;
  CRgb crFill = kDisplayFillDefault;
  CRgb crFrame = kDisplayFrameDefault;
  std::uint8_t nStore = BOX_STORE_HEAP;

 protected:
  // The label is copied once, straight into place: a tree has a box per token.
  CDisplayNode(bool bIsLeaf, std::string_view text, const cxaParseItem* pItem)
      : strLabel(text), pParseNode(pItem), bLeaf(bIsLeaf) {}
};

// A box with the boxes below it, in parse order.
class CDisplayBranch final : public CDisplayNode {
 public:
  CDisplayBranch(std::string_view text, const cxaParseItem* pItem)
      : CDisplayNode(false, text, pItem) {}
  // Destroys the whole subtree without recursing into its depth.
  ~CDisplayBranch();

  // The root of a tree whose boxes live in an arena the root owns; bArena
  // false makes it on the heap like any box, the arena's reference.
  static std::unique_ptr<CDisplayBranch> pNewRoot(std::string_view text, const cxaParseItem* pItem,
                                                  bool bArena = true);
  // New free boxes in the store of this branch's tree.
  std::unique_ptr<CDisplayNode> pMakeLeaf(std::string_view text, const cxaParseItem* pItem);
  std::unique_ptr<CDisplayBranch> pMakeBranch(std::string_view text, const cxaParseItem* pItem);

  CDisplayNode* pAppend(std::unique_ptr<CDisplayNode> pChild);

  bool bExpanded = true;
  CBoxList children;

 private:
  friend class CBoxArena;
  CDisplayBranch(std::string_view text, const cxaParseItem* pItem, CBoxArena* pArena)
      : CDisplayNode(false, text, pItem), children(CBoxAllocator<std::unique_ptr<CDisplayNode>>(pArena)) {}
};

// What a visit says of the box it was given.
enum class EBoxVisit {
  Enter,  // go on, into the box's children when it is a branch
  Skip,   // go on, past its children
  Stop,   // end the walk
};

// A branch on the path of a walk, and the index of its next child (the box
// being visited is at nNext - 1 in the innermost one).
struct CBoxFrame {
  CDisplayBranch* pBranch;
  std::size_t nNext;
};

// Every box below the root, depth first, a branch before its children, the
// root left out; fn(box, path) with path the branches from the root down to
// the box's parent. Without recursion: display trees are as deep as their
// parse trees.
template <typename Fn>
void vVisitBoxes(CDisplayBranch& root, Fn&& fn) {
  std::vector<CBoxFrame> path{{&root, 0}};
  while (!path.empty()) {
    CBoxFrame& frame = path.back();
    if (frame.nNext == frame.pBranch->children.size()) {
      path.pop_back();
      continue;
    }
    CDisplayNode* const pNode = frame.pBranch->children[frame.nNext++].get();
    const EBoxVisit eVisit = fn(*pNode, static_cast<const std::vector<CBoxFrame>&>(path));
    if (eVisit == EBoxVisit::Stop) return;
    if (eVisit == EBoxVisit::Enter && !pNode->bLeaf) {
      path.push_back({static_cast<CDisplayBranch*>(pNode), 0});  // invalidates frame
    }
  }
}

// The text `lexo parse` prints: one line per box the window would draw, depth
// first; the root itself is not drawn, so its children stand at indentation 0
// and each level adds two blanks. A branch prints its label, a leaf its label
// in square brackets. The children of a collapsed branch are not drawn and
// not printed. Labels are written byte for byte.
void vPrintDisplayTree(std::ostream& out, const CDisplayBranch& root);
std::string strPrintDisplayTree(const CDisplayBranch& root);
