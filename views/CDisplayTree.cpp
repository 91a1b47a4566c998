#include "views/CDisplayTree.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "analyzer/cxaParseTree.h"
#include "foundation/ctkOwnedBlocks.h"
#include "views/CAtomNames.h"

static_assert(sizeof(void*) != 8 || sizeof(CDisplayNode) == 24,
              "a box per token: keep the leaf small");
static_assert(sizeof(void*) != 8 || sizeof(CDisplayTextLeaf) == 40);
static_assert(sizeof(void*) != 8 || sizeof(CDisplayBranch) == 40);
static_assert(sizeof(void*) != 8 || sizeof(CDisplayTextBranch) == 56);

// Boxes and child lists of one tree in blocks that name the arena, so that a
// box finds its arena from its own address; labels too long to sit in their
// box fill each block from its far end, unaligned. Anything over an eighth of
// a block gets a block of its own, so that little of a block goes unused.
// Nothing is given back before the arena goes with the root.
class CBoxArena {
 public:
  using Blocks = ctkOwnedBlocks<CBoxArena, 32 * 1024>;

  CBoxArena() = default;
  ~CBoxArena() {
    for (const auto& [p, nBytes] : m_large) ::operator delete(p, nBytes);
  }
  CBoxArena(const CBoxArena&) = delete;
  CBoxArena& operator=(const CBoxArena&) = delete;

  static CBoxArena* pOf(const void* pInTree) { return Blocks::pOwnerOf(pInTree); }

  void* pAllocate(std::size_t nBytes) {
    nBytes = (nBytes + 7) & ~std::size_t{7};
    if (nBytes > kLarge) return pLarge(nBytes);
    return pTake(nBytes);
  }

  // A box labelled with pLabel, the text from pText (or a box of this tree).
  template <typename Box>
  Box* pMake(std::uint8_t nStore, const char* pLabel, std::uint32_t nLength,
             const cxaParseItem* pItem) {
    static_assert(alignof(Box) <= 8);
    void* const pWhere = pTake((sizeof(Box) + 7) & ~std::size_t{7});
    return new (pWhere) Box(pLabel, nLength, pItem, nStore);
  }

  // A leaf that reads its label from its item's token.
  CDisplayNode* pMakeTokenLeaf(std::uint32_t nLength, const cxaParseItem* pItem) {
    void* const pWhere = pTake(sizeof(CDisplayNode));
    return new (pWhere) CDisplayNode(true, nLength, pItem, BOX_STORE_ARENA, true);
  }

  // A branch that reads its label, its rule's name, from this arena; nullptr
  // for atoms that have no place in the table of names.
  CDisplayBranch* pMakeRuleBranch(const cxaParseBranch& branch, CAtomNames& names) {
    const std::int32_t nAtom = branch.nGetAtmType();
    if (nAtom < 0 || nAtom >= kMaxAtoms) return nullptr;
    const auto nSlot = static_cast<std::size_t>(nAtom);
    if (nSlot >= m_ruleNames.size()) m_ruleNames.resize(nSlot + 1);
    std::string_view& name = m_ruleNames[nSlot];
    if (name.data() == nullptr) {
      const std::string& strName = names.strName(nAtom);
      CDisplayNode::nLabelLength(strName);  // throws before anything is kept
      char* const pCopy = static_cast<char*>(pAllocate(strName.size() + 1));
      std::memcpy(pCopy, strName.c_str(), strName.size() + 1);
      name = std::string_view(pCopy, strName.size());
    }
    void* const pWhere = pTake(sizeof(CDisplayBranch));
    return new (pWhere)
        CDisplayBranch(static_cast<std::uint32_t>(nSlot), &branch, BOX_STORE_ARENA, true);
  }
  // The name pMakeRuleBranch kept for the atom.
  std::string_view strRuleName(std::uint32_t nAtom) const { return m_ruleNames[nAtom]; }

  // A box of this arena labelled with a copy of text.
  template <typename Box>
  Box* pMakeLabelled(std::uint8_t nStore, std::string_view text, const cxaParseItem* pItem) {
    const std::uint32_t nLength = CDisplayNode::nLabelLength(text);  // throws before the copy
    return pMake<Box>(nStore, pText(text), nLength, pItem);
  }

  // A copy of text, unless it is short enough to sit in its box.
  const char* pText(std::string_view text) {
    const std::size_t nBytes = text.size();
    if (nBytes <= CDisplayNode::kInlineLabel) return text.data();
    char* pCopy;
    if (nBytes > kLarge) {
      pCopy = static_cast<char*>(pLarge(nBytes));
    } else {
      if (m_blocks.nRoom() < nBytes) m_blocks.vNewBlock();
      m_blocks.pEnd -= nBytes;
      pCopy = m_blocks.pEnd;
    }
    std::memcpy(pCopy, text.data(), nBytes);
    return pCopy;
  }

  // Frees p, from ::operator new(nBytes), with the arena; on a throw the
  // caller still owns it.
  void vKeep(void* p, std::size_t nBytes) { m_large.emplace_back(p, nBytes); }

  // Set once the tree holds a heap box: from then on destroying a box must
  // run the destructors below it.
  bool bWalk = false;

 private:
  static constexpr std::size_t kLarge = Blocks::kBlock / 8;
  // Atoms from here on (never in a real grammar) label their boxes with
  // copies of their names.
  static constexpr std::int32_t kMaxAtoms = 1 << 16;

  std::vector<std::string_view> m_ruleNames;  // by atom; null where none is kept yet

  // nBytes, a multiple of 8, from the front of the present block or a new one.
  void* pTake(std::size_t nBytes) {
    if (m_blocks.nRoom() < nBytes) m_blocks.vNewBlock();
    void* const p = m_blocks.pFree;
    m_blocks.pFree += nBytes;
    return p;
  }

  void* pLarge(std::size_t nBytes) {
    m_large.emplace_back(::operator new(nBytes), nBytes);
    return m_large.back().first;
  }

  std::vector<std::pair<void*, std::size_t>> m_large;
  Blocks m_blocks{this};
};

CBoxList::value_type& CBoxList::at(std::size_t n) {
  if (n >= m_nSize) throw std::out_of_range("CBoxList::at");
  return m_pData[n];
}

const CBoxList::value_type& CBoxList::at(std::size_t n) const {
  if (n >= m_nSize) throw std::out_of_range("CBoxList::at");
  return m_pData[n];
}

std::uint32_t CDisplayNode::nLabelLength(std::string_view text) {
  if (text.size() > std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error("a box label longer than 4 GB");
  }
  return static_cast<std::uint32_t>(text.size());
}

const char* CDisplayNode::pHeapText(std::string_view text) {
  nLabelLength(text);  // before the copy, which would leak when the box is not made
  if (text.size() <= kInlineLabel) return text.data();
  auto* const pCopy = static_cast<char*>(::operator new(text.size()));
  std::memcpy(pCopy, text.data(), text.size());
  return pCopy;
}

void CBoxLabel::vSet(const char* pText, std::uint32_t nLength) {
  m_nLength = nLength;
  if (nLength > kInline) {
    m_pText = pText;
    return;
  }
  char szBytes[kInline] = {};
  if (nLength != 0) std::memcpy(szBytes, pText, nLength);
  std::memcpy(m_szText, szBytes, kInline);
}

void CBoxLabel::vFreeHeap() {
  if (m_nLength > kInline) ::operator delete(const_cast<char*>(m_pText), m_nLength);
}

template <typename Box>
Box* CDisplayNode::pNewOnHeap(std::string_view text, const cxaParseItem* pItem) {
  const std::uint32_t nLength = nLabelLength(text);
  const char* const pText = pHeapText(text);
  void* pWhere;
  try {
    pWhere = ::operator new(sizeof(Box));
  } catch (...) {
    if (nLength > kInlineLabel) ::operator delete(const_cast<char*>(pText), nLength);
    throw;
  }
  return new (pWhere) Box(pText, nLength, pItem, BOX_STORE_HEAP);
}

std::unique_ptr<CDisplayNode> CDisplayNode::pNew(std::string_view text, const cxaParseItem* pItem) {
  return std::unique_ptr<CDisplayNode>(pNewOnHeap<CDisplayTextLeaf>(text, pItem));
}

std::string_view CDisplayNode::strRuleLabel() const {
  return CBoxArena::pOf(this)->strRuleName(m_nLabel);
}

CDisplayTextLeaf::~CDisplayTextLeaf() {
  if (nStore == BOX_STORE_HEAP) m_label.vFreeHeap();
}

CDisplayTextBranch::~CDisplayTextBranch() {
  if (nStore == BOX_STORE_HEAP) m_label.vFreeHeap();
}

// Out of line: inlined, the compiler would pair the global new it sees with
// the class's delete and warn of a mismatch.
void* CDisplayNode::operator new(std::size_t nBytes) { return ::operator new(nBytes); }

void CDisplayNode::operator delete(CDisplayNode* pNode, std::destroying_delete_t) {
  const bool bLeaf = pNode->bLeaf;
  const std::uint8_t nStore = pNode->nStore;
  CBoxArena* const pArena = nStore == BOX_STORE_HEAP ? nullptr : CBoxArena::pOf(pNode);
  const bool bItemLabel = pNode->m_bItemLabel;
  if (pArena == nullptr || pArena->bWalk) {
    if (bLeaf && bItemLabel) {
      pNode->~CDisplayNode();
    } else if (bLeaf) {
      static_cast<CDisplayTextLeaf*>(pNode)->~CDisplayTextLeaf();
    } else if (bItemLabel) {
      static_cast<CDisplayBranch*>(pNode)->~CDisplayBranch();
    } else {
      static_cast<CDisplayTextBranch*>(pNode)->~CDisplayTextBranch();
    }
  }
  if (pArena == nullptr) {
    // Heap boxes that read their label from their item are leaves only.
    const std::size_t nBytes = !bLeaf       ? sizeof(CDisplayTextBranch)
                               : bItemLabel ? sizeof(CDisplayNode)
                                            : sizeof(CDisplayTextLeaf);
    ::operator delete(pNode, nBytes);
  } else if (nStore == BOX_STORE_OWNER) {
    delete pArena;
  }
}

std::unique_ptr<CDisplayBranch> CDisplayBranch::pNewRoot(std::string_view text,
                                                        const cxaParseItem* pItem, bool bArena) {
  if (!bArena) return pNew(text, pItem);
  auto pArena = std::make_unique<CBoxArena>();
  auto* const pRoot = pArena->pMakeLabelled<CDisplayTextBranch>(BOX_STORE_OWNER, text, pItem);
  pArena.release();  // the root owns it now
  return std::unique_ptr<CDisplayBranch>(pRoot);
}

std::unique_ptr<CDisplayNode> CDisplayBranch::pMakeLeaf(std::string_view text,
                                                        const cxaParseItem* pItem) {
  if (nStore == BOX_STORE_HEAP) return CDisplayNode::pNew(text, pItem);
  return std::unique_ptr<CDisplayNode>(
      CBoxArena::pOf(this)->pMakeLabelled<CDisplayTextLeaf>(BOX_STORE_ARENA, text, pItem));
}

std::unique_ptr<CDisplayNode> CDisplayBranch::pMakeTokenLeaf(const cxaParseNode& leaf) {
  const char* const pszText = leaf.pszGetText();
  const std::uint32_t nLength =
      nLabelLength(pszText != nullptr ? std::string_view(pszText) : kNoText);
  CDisplayNode* pBox;
  if (nStore == BOX_STORE_HEAP) {
    pBox = new (::operator new(sizeof(CDisplayNode)))
        CDisplayNode(true, nLength, &leaf, BOX_STORE_HEAP, true);
  } else {
    pBox = CBoxArena::pOf(this)->pMakeTokenLeaf(nLength, &leaf);
  }
  return std::unique_ptr<CDisplayNode>(pBox);
}

std::unique_ptr<CDisplayBranch> CDisplayBranch::pMakeBranch(std::string_view text,
                                                            const cxaParseItem* pItem) {
  if (nStore == BOX_STORE_HEAP) return pNew(text, pItem);
  return std::unique_ptr<CDisplayBranch>(
      CBoxArena::pOf(this)->pMakeLabelled<CDisplayTextBranch>(BOX_STORE_ARENA, text, pItem));
}

std::unique_ptr<CDisplayBranch> CDisplayBranch::pMakeBranch(const CDisplayNode& same,
                                                            const cxaParseItem* pItem) {
  if (nStore == BOX_STORE_HEAP || same.nStore == BOX_STORE_HEAP) {
    return pMakeBranch(same.strLabel(), pItem);
  }
  assert(CBoxArena::pOf(&same) == CBoxArena::pOf(this));
  const std::string_view label = same.strLabel();
  return std::unique_ptr<CDisplayBranch>(CBoxArena::pOf(this)->pMake<CDisplayTextBranch>(
      BOX_STORE_ARENA, label.data(), static_cast<std::uint32_t>(label.size()), pItem));
}

std::unique_ptr<CDisplayBranch> CDisplayBranch::pNew(std::string_view text,
                                                     const cxaParseItem* pItem) {
  return std::unique_ptr<CDisplayBranch>(pNewOnHeap<CDisplayTextBranch>(text, pItem));
}

std::unique_ptr<CDisplayBranch> CDisplayBranch::pMakeRuleBranch(const cxaParseBranch& branch,
                                                                CAtomNames& names) {
  if (nStore != BOX_STORE_HEAP) {
    if (CDisplayBranch* const pBox = CBoxArena::pOf(this)->pMakeRuleBranch(branch, names)) {
      return std::unique_ptr<CDisplayBranch>(pBox);
    }
  }
  return pMakeBranch(names.strName(branch.nGetAtmType()), &branch);
}

CDisplayBranch::~CDisplayBranch() {
  // Children of each doomed branch move onto the work list before it goes,
  // so every destructor that runs here finds no children of its own.
  std::vector<std::unique_ptr<CDisplayNode>> pending(std::make_move_iterator(children.begin()),
                                                     std::make_move_iterator(children.end()));
  std::destroy(children.begin(), children.end());
  children.m_nSize = 0;
  while (!pending.empty()) {
    std::unique_ptr<CDisplayNode> pNode = std::move(pending.back());
    pending.pop_back();
    if (pNode->bLeaf) continue;
    CBoxList& grandchildren = static_cast<CDisplayBranch&>(*pNode).children;
    for (auto& pChild : grandchildren) pending.push_back(std::move(pChild));
    std::destroy(grandchildren.begin(), grandchildren.end());
    grandchildren.m_nSize = 0;
  }
  if (nStore == BOX_STORE_HEAP && children.m_pData != nullptr) {
    ::operator delete(children.m_pData, children.m_nCapacity * sizeof(CBoxList::value_type));
  }
}

void CDisplayBranch::vReserve(std::size_t nCount) {
  if (nCount <= children.m_nCapacity) return;
  if (nCount > std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error("a box with more than 4 G children");
  }
  using Slot = CBoxList::value_type;
  const std::size_t nBytes = nCount * sizeof(Slot);
  auto* const pData = static_cast<Slot*>(nStore == BOX_STORE_HEAP
                                             ? ::operator new(nBytes)
                                             : CBoxArena::pOf(this)->pAllocate(nBytes));
  Slot* const pOld = children.m_pData;
  std::uninitialized_move(pOld, pOld + children.m_nSize, pData);
  std::destroy(pOld, pOld + children.m_nSize);
  if (nStore == BOX_STORE_HEAP && pOld != nullptr) {
    ::operator delete(pOld, children.m_nCapacity * sizeof(Slot));
  }
  children.m_pData = pData;
  children.m_nCapacity = static_cast<std::uint32_t>(nCount);
}

CDisplayNode* CDisplayBranch::pAppend(std::unique_ptr<CDisplayNode> pChild) {
  if (nStore != BOX_STORE_HEAP && pChild->nStore == BOX_STORE_HEAP) CBoxArena::pOf(this)->bWalk = true;
  if (children.m_nSize == children.m_nCapacity) {
    vReserve(std::max<std::size_t>(4, 2 * std::size_t{children.m_nCapacity}));
  }
  CDisplayNode* const pNode = pChild.get();
  new (children.m_pData + children.m_nSize) CBoxList::value_type(std::move(pChild));
  ++children.m_nSize;
  return pNode;
}

void CDisplayBranch::vAppendAll(std::unique_ptr<CDisplayNode>* pFirst, std::size_t nCount) {
  // Every box must be in this branch's store; looking at each would cost a
  // cache miss per box of a wide branch.
  assert(std::all_of(pFirst, pFirst + nCount, [this](const auto& p) {
    return (p->nStore == BOX_STORE_HEAP) == (nStore == BOX_STORE_HEAP);
  }));
  vReserve(children.m_nSize + nCount);
  std::uninitialized_move(pFirst, pFirst + nCount, children.m_pData + children.m_nSize);
  children.m_nSize += static_cast<std::uint32_t>(nCount);
}

void CDisplayBranch::vTakeList(std::unique_ptr<CDisplayNode>* pData, std::size_t nCount,
                               std::size_t nCapacity) {
  assert(children.m_pData == nullptr && nCount <= nCapacity);
  if (nCapacity > std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error("a box with more than 4 G children");
  }
  if (nStore != BOX_STORE_HEAP) {
    CBoxArena::pOf(this)->vKeep(pData, nCapacity * sizeof(CBoxList::value_type));
  }
  children.m_pData = pData;
  children.m_nSize = static_cast<std::uint32_t>(nCount);
  children.m_nCapacity = static_cast<std::uint32_t>(nCapacity);
}

void vPrintDisplayTree(std::ostream& out, const CDisplayBranch& root) {
  struct Frame {
    const CDisplayBranch* pBranch;
    std::size_t nNext;  // index of the next child to print
  };
  std::vector<Frame> stack;
  if (root.bExpanded) stack.push_back({&root, 0});
  std::string strIndent;
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.nNext == frame.pBranch->children.size()) {
      stack.pop_back();
      if (!stack.empty()) strIndent.resize(strIndent.size() - 2);
      continue;
    }
    const CDisplayNode& node = *frame.pBranch->children[frame.nNext++];
    out << strIndent;
    if (node.bLeaf) {
      out << '[' << node.strLabel() << "]\n";
      continue;
    }
    out << node.strLabel() << '\n';
    const auto& branch = static_cast<const CDisplayBranch&>(node);
    if (!branch.bExpanded || branch.children.empty()) continue;
    stack.push_back({&branch, 0});  // invalidates frame; not used again
    strIndent.append(2, ' ');
  }
}

std::string strPrintDisplayTree(const CDisplayBranch& root) {
  std::ostringstream out;
  vPrintDisplayTree(out, root);
  return out.str();
}
