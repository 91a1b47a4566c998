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
// The builder places the boxes, their long labels and their child lists in
// an arena that the root owns, so that a box per token costs no heap call and
// the tree goes in one step; a child list the builder fills is exactly as
// long as the branch's children (the root's is the array its boxes gathered
// in, up to twice as long), and boxes read their labels from their
// parse items (a leaf its token's text, a branch its rule's name, kept once
// per rule) instead of keeping a copy. Boxes made on the heap
// (CDisplayNode::pNew, CDisplayBranch::pNew) keep their label and child list
// on the heap and may join such a tree; a box of an arena tree must stay in
// it and not outlive the root.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "analyzer/cxaParseTree.h"
#include "tokenizer/cxToken.h"

class CAtomNames;
class CBoxArena;
class CDisplayNode;

// Where a box's memory comes from.
enum : std::uint8_t {
  BOX_STORE_HEAP = 0,   // its own heap block
  BOX_STORE_ARENA = 1,  // the arena of its tree
  BOX_STORE_OWNER = 2,  // the arena, which this box (the root) owns
};

// The boxes below a branch, in order: a pointer and a count rather than a
// std::vector, whose growth slack and allocator would cost more than a box.
// Its memory comes from the store of the branch that holds it, which alone
// changes it (CDisplayBranch::pAppend and vAppendAll).
class CBoxList {
 public:
  using value_type = std::unique_ptr<CDisplayNode>;
  using iterator = value_type*;
  using const_iterator = const value_type*;

  CBoxList() = default;
  CBoxList(const CBoxList&) = delete;
  CBoxList& operator=(const CBoxList&) = delete;

  std::size_t size() const { return m_nSize; }
  bool empty() const { return m_nSize == 0; }
  value_type& operator[](std::size_t n) { return m_pData[n]; }
  const value_type& operator[](std::size_t n) const { return m_pData[n]; }
  // As operator[], but throws std::out_of_range past the end.
  value_type& at(std::size_t n);
  const value_type& at(std::size_t n) const;
  value_type& front() { return m_pData[0]; }
  const value_type& front() const { return m_pData[0]; }
  value_type& back() { return m_pData[m_nSize - 1]; }
  const value_type& back() const { return m_pData[m_nSize - 1]; }
  iterator begin() { return m_pData; }
  iterator end() { return m_pData + m_nSize; }
  const_iterator begin() const { return m_pData; }
  const_iterator end() const { return m_pData + m_nSize; }

 private:
  friend class CDisplayBranch;

  value_type* m_pData = nullptr;
  std::uint32_t m_nSize = 0;
  std::uint32_t m_nCapacity = 0;
};

// A colour as three 8-bit channels.
struct CRgb {
  std::uint8_t nRed = 0;
  std::uint8_t nGreen = 0;
  std::uint8_t nBlue = 0;

  friend constexpr bool operator==(const CRgb&, const CRgb&) = default;
};

inline constexpr CRgb kDisplayFillDefault{204, 204, 204};
inline constexpr CRgb kDisplayFrameDefault{170, 170, 170};

// The text of a box that keeps its own label, with its length: up to
// kInline bytes in place, longer ones in the box's store.
class CBoxLabel {
 public:
  static constexpr std::uint32_t kInline = 8;

  // pText is the text in the box's store, or for a short label any text to
  // copy in.
  void vSet(const char* pText, std::uint32_t nLength);
  std::string_view text() const {
    return {m_nLength <= kInline ? m_szText : m_pText, m_nLength};
  }
  // Gives a heap copy back; for heap boxes only.
  void vFreeHeap();

 private:
  union {
    const char* m_pText;
    char m_szText[kInline];
  };
  std::uint32_t m_nLength = 0;
};

// One box; a leaf box stands for a token. No virtual functions: bLeaf tells
// the two kinds apart, and a box per token makes every byte count: a leaf
// made from a parse leaf is 24 bytes and reads its label from that leaf's
// token, a leaf with a label of its own 40 (CDisplayTextLeaf); a branch made
// from a parse branch 40, one with a label of its own 56.
class CDisplayNode {
 public:
  // A leaf on the heap with its own copy of text; pItem is not owned and may
  // be null.
  static std::unique_ptr<CDisplayNode> pNew(std::string_view text, const cxaParseItem* pItem);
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

  // What the box says, byte for byte; it lives as long as the box (and, for
  // a leaf made from a parse leaf, as long as that leaf's token).
  std::string_view strLabel() const;
  // Its length; for most boxes without looking at the text.
  std::size_t nLabelSize() const;

  // Labels up to this long sit in the box itself: most tokens are short.
  static constexpr std::uint32_t kInlineLabel = CBoxLabel::kInline;

  // A box made from a parse item (pMakeTokenLeaf, pMakeRuleBranch) takes
  // its label from this item: it must stay as made.
  const cxaParseItem* pParseNode;
  // Where the window drew the box at its last paint; 0 until drawn.
  std::int32_t nColumn = 0;
  std::int32_t nLevel = 0;
  std::int32_t nSpan = 0;

  // Every box is drawn in these colours: they are the class's, not kept in
  // each box (6 bytes a box).
  static constexpr CRgb crFill = kDisplayFillDefault;
  static constexpr CRgb crFrame = kDisplayFrameDefault;

 private:
  // A leaf reading its token's text whose length does not fit m_nLabel
  // counts it instead.
  static constexpr std::uint32_t kLongLabel = (1u << 24) - 1;
  // The label's length for a leaf that reads its token's text (kLongLabel
  // from there on); for a branch that reads its rule's name, the slot of the
  // name in its tree. Boxes with a label of their own keep its length beside
  // it. The flags share the word.
  std::uint32_t m_nLabel : 24;

 public:
  bool bLeaf : 1;
  // New or covering other text since the last evaluation (CTreeChanges.h).
  bool bChanged : 1 = false;
  std::uint8_t nStore : 2;

 private:
  // The label is pParseNode's: a leaf's token text, a branch's rule name.
  bool m_bItemLabel : 1;

 protected:
  // A branch's (CDisplayBranch::bExpanded), in the flags' word.
  bool bExpanded : 1 = true;

  friend class CBoxArena;
  friend class CDisplayBranch;
  // bItemLabel: the label is pItem's, and nLength its length (for a branch,
  // the slot of its rule's name in the tree).
  CDisplayNode(bool bIsLeaf, std::uint32_t nLength, const cxaParseItem* pItem,
               std::uint8_t nBoxStore, bool bItemLabel = false)
      : pParseNode(pItem),
        m_nLabel(bItemLabel ? std::min(nLength, kLongLabel) : 0),
        bLeaf(bIsLeaf),
        nStore(nBoxStore),
        m_bItemLabel(bItemLabel) {}
  // The length of a label; throws std::length_error past 32 bits.
  static std::uint32_t nLabelLength(std::string_view text);
  // A heap copy of text for a heap box, unless it is short.
  static const char* pHeapText(std::string_view text);
  // A box of a kind with a label of its own, on the heap with a copy of text.
  template <typename Box>
  static Box* pNewOnHeap(std::string_view text, const cxaParseItem* pItem);
  // What a leaf for a token without text says.
  static constexpr std::string_view kNoText = "<NULL>";
  // The label of a box that keeps its own (not m_bItemLabel).
  const CBoxLabel& ownLabel() const;
  // The label of a branch that reads its rule's name from its tree.
  std::string_view strRuleLabel() const;
};

// A leaf with a label of its own rather than its token's: made on the heap
// (CDisplayNode::pNew) or by CDisplayBranch::pMakeLeaf.
class CDisplayTextLeaf final : public CDisplayNode {
 public:
  ~CDisplayTextLeaf();

 private:
  friend class CBoxArena;
  friend class CDisplayNode;
  CDisplayTextLeaf(const char* pLabel, std::uint32_t nLength, const cxaParseItem* pItem,
                   std::uint8_t nBoxStore)
      : CDisplayNode(true, nLength, pItem, nBoxStore) {
    m_label.vSet(pLabel, nLength);
  }

  CBoxLabel m_label;
};

// A box with the boxes below it, in parse order. A branch made for a rule's
// parse branch (pMakeRuleBranch) reads its label, the rule's name, from its
// tree; one with a label of its own is a CDisplayTextBranch.
class CDisplayBranch : public CDisplayNode {
 public:
  // A branch on the heap with its own copy of text, its children on the heap.
  static std::unique_ptr<CDisplayBranch> pNew(std::string_view text, const cxaParseItem* pItem);
  // Destroys the whole subtree without recursing into its depth.
  ~CDisplayBranch();

  // The root of a tree whose boxes live in an arena the root owns; bArena
  // false makes it on the heap like any box, the arena's reference.
  static std::unique_ptr<CDisplayBranch> pNewRoot(std::string_view text, const cxaParseItem* pItem,
                                                  bool bArena = true);
  // New free boxes in the store of this branch's tree, with a copy of text.
  std::unique_ptr<CDisplayNode> pMakeLeaf(std::string_view text, const cxaParseItem* pItem);
  // A leaf for a parse leaf with a token, labelled with the token's text
  // ("<NULL>" without one) without a copy: the token must outlive the box.
  std::unique_ptr<CDisplayNode> pMakeTokenLeaf(const cxaParseNode& leaf);
  std::unique_ptr<CDisplayBranch> pMakeBranch(std::string_view text, const cxaParseItem* pItem);
  // Labelled as `same`, a box of this tree: an arena tree shares the label's
  // text, a heap one copies it.
  std::unique_ptr<CDisplayBranch> pMakeBranch(const CDisplayNode& same, const cxaParseItem* pItem);
  // A branch for a parse branch, labelled with its rule's name (names looks
  // it up): an arena tree keeps each rule's name once, for all its boxes.
  std::unique_ptr<CDisplayBranch> pMakeRuleBranch(const cxaParseBranch& branch, CAtomNames& names);

  CDisplayNode* pAppend(std::unique_ptr<CDisplayNode> pChild);
  // Moves pFirst[0, nCount) behind the children, leaving them null; a list
  // without room grows to exactly the new count. The boxes must come from
  // this branch's store (pMakeLeaf, pMakeBranch).
  void vAppendAll(std::unique_ptr<CDisplayNode>* pFirst, std::size_t nCount);
  // Makes pData[0, nCount) the children of this childless branch, the array
  // and all: pData comes from ::operator new(nCapacity * sizeof *pData), and
  // the boxes from this branch's store. The tree frees the array.
  void vTakeList(std::unique_ptr<CDisplayNode>* pData, std::size_t nCount, std::size_t nCapacity);

  // 1 when made; kept in the flags' word of the box.
  using CDisplayNode::bExpanded;
  CBoxList children;

 protected:
  CDisplayBranch(std::uint32_t nLength, const cxaParseItem* pItem, std::uint8_t nBoxStore,
                 bool bItemLabel = false)
      : CDisplayNode(false, nLength, pItem, nBoxStore, bItemLabel) {}

 private:
  friend class CBoxArena;
  // Room for at least nCount children, from this branch's store.
  void vReserve(std::size_t nCount);
};

// A branch with a label of its own: made on the heap (CDisplayBranch::pNew),
// as a root, or by CDisplayBranch::pMakeBranch.
class CDisplayTextBranch final : public CDisplayBranch {
 public:
  ~CDisplayTextBranch();

 private:
  friend class CBoxArena;
  friend class CDisplayNode;
  friend class CDisplayBranch;
  CDisplayTextBranch(const char* pLabel, std::uint32_t nLength, const cxaParseItem* pItem,
                     std::uint8_t nBoxStore)
      : CDisplayBranch(nLength, pItem, nBoxStore) {
    m_label.vSet(pLabel, nLength);
  }

  CBoxLabel m_label;
};

// Inline: a find or a paint reads the labels of many boxes.
inline const CBoxLabel& CDisplayNode::ownLabel() const {
  return bLeaf ? static_cast<const CDisplayTextLeaf*>(this)->m_label
               : static_cast<const CDisplayTextBranch*>(this)->m_label;
}

inline std::string_view CDisplayNode::strLabel() const {
  if (!m_bItemLabel) return ownLabel().text();
  if (!bLeaf) return strRuleLabel();
  const char* const pszText = static_cast<const cxaParseNode*>(pParseNode)->pGetToken()->pszText;
  if (pszText == nullptr) return kNoText;
  return m_nLabel != kLongLabel ? std::string_view(pszText, m_nLabel) : std::string_view(pszText);
}

inline std::size_t CDisplayNode::nLabelSize() const {
  if (m_bItemLabel && bLeaf && m_nLabel != kLongLabel) return m_nLabel;
  return strLabel().size();
}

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
