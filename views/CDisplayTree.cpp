#include "views/CDisplayTree.h"

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <sstream>

#include "foundation/ctkOwnedBlocks.h"

// Boxes of one tree in blocks that name the arena, so that a box finds its
// arena from its own address; child lists too long for a block get blocks of
// their own. Nothing is given back before the arena goes with the root.
class CBoxArena {
 public:
  using Blocks = ctkOwnedBlocks<CBoxArena, 32 * 1024>;

  CBoxArena() = default;
  ~CBoxArena() {
    for (const auto& [p, nBytes] : m_large) ::operator delete(p, nBytes);
  }
  CBoxArena(const CBoxArena&) = delete;
  CBoxArena& operator=(const CBoxArena&) = delete;

  static CBoxArena* pOf(const CDisplayNode* pNode) { return Blocks::pOwnerOf(pNode); }

  void* pAllocate(std::size_t nBytes) {
    nBytes = (nBytes + 7) & ~std::size_t{7};
    if (nBytes > Blocks::kBlock / 8) {
      m_large.emplace_back(::operator new(nBytes), nBytes);
      return m_large.back().first;
    }
    return pTake(nBytes);
  }

  template <typename Box>
  Box* pMake(std::uint8_t nStore, std::string_view text, const cxaParseItem* pItem) {
    static_assert(alignof(Box) <= 8);
    void* const pWhere = pTake((sizeof(Box) + 7) & ~std::size_t{7});
    Box* pBox;
    if constexpr (std::is_same_v<Box, CDisplayBranch>) {
      pBox = new (pWhere) CDisplayBranch(text, pItem, this);
    } else {
      pBox = new (pWhere) CDisplayNode(text, pItem);
    }
    pBox->nStore = nStore;
    // A label too long to sit in its box lives on the heap.
    const char* const pLabel = pBox->strLabel.data();
    const char* const pSelf = reinterpret_cast<const char*>(pBox);
    if (pLabel < pSelf || pLabel >= pSelf + sizeof(Box)) bWalk = true;
    return pBox;
  }

  // Set once the tree holds anything on the heap (a heap box, a long label):
  // from then on destroying a box must run the destructors below it.
  bool bWalk = false;

 private:
  // nBytes, a multiple of 8, from the present block or a new one.
  void* pTake(std::size_t nBytes) {
    if (m_blocks.nRoom() < nBytes) m_blocks.vNewBlock();
    void* const p = m_blocks.pFree;
    m_blocks.pFree += nBytes;
    return p;
  }

  std::vector<std::pair<void*, std::size_t>> m_large;
  Blocks m_blocks{this};
};

void* pBoxListAllocate(CBoxArena* pArena, std::size_t nBytes) {
  return pArena != nullptr ? pArena->pAllocate(nBytes) : ::operator new(nBytes);
}

void vBoxListFree(CBoxArena* pArena, void* p, std::size_t nBytes) {
  if (pArena == nullptr) ::operator delete(p, nBytes);
}

// Out of line: inlined, the compiler would pair the global new it sees with
// the class's delete and warn of a mismatch.
void* CDisplayNode::operator new(std::size_t nBytes) { return ::operator new(nBytes); }

void CDisplayNode::operator delete(CDisplayNode* pNode, std::destroying_delete_t) {
  const bool bLeaf = pNode->bLeaf;
  const std::uint8_t nStore = pNode->nStore;
  CBoxArena* const pArena = nStore == BOX_STORE_HEAP ? nullptr : CBoxArena::pOf(pNode);
  if (pArena == nullptr || pArena->bWalk) {
    if (bLeaf) {
      pNode->~CDisplayNode();
    } else {
      static_cast<CDisplayBranch*>(pNode)->~CDisplayBranch();
    }
  }
  if (pArena == nullptr) {
    ::operator delete(pNode, bLeaf ? sizeof(CDisplayNode) : sizeof(CDisplayBranch));
  } else if (nStore == BOX_STORE_OWNER) {
    delete pArena;
  }
}

std::unique_ptr<CDisplayBranch> CDisplayBranch::pNewRoot(std::string_view text,
                                                        const cxaParseItem* pItem, bool bArena) {
  if (!bArena) return std::make_unique<CDisplayBranch>(text, pItem);
  auto* const pArena = new CBoxArena;
  return std::unique_ptr<CDisplayBranch>(
      pArena->pMake<CDisplayBranch>(BOX_STORE_OWNER, text, pItem));
}

std::unique_ptr<CDisplayNode> CDisplayBranch::pMakeLeaf(std::string_view text,
                                                        const cxaParseItem* pItem) {
  if (nStore == BOX_STORE_HEAP) return std::make_unique<CDisplayNode>(text, pItem);
  return std::unique_ptr<CDisplayNode>(
      CBoxArena::pOf(this)->pMake<CDisplayNode>(BOX_STORE_ARENA, text, pItem));
}

std::unique_ptr<CDisplayBranch> CDisplayBranch::pMakeBranch(std::string_view text,
                                                            const cxaParseItem* pItem) {
  if (nStore == BOX_STORE_HEAP) return std::make_unique<CDisplayBranch>(text, pItem);
  return std::unique_ptr<CDisplayBranch>(
      CBoxArena::pOf(this)->pMake<CDisplayBranch>(BOX_STORE_ARENA, text, pItem));
}

CDisplayBranch::~CDisplayBranch() {
  // Children of each doomed branch move onto the work list before it goes,
  // so every destructor that runs here finds no children of its own.
  std::vector<std::unique_ptr<CDisplayNode>> pending(std::make_move_iterator(children.begin()),
                                                     std::make_move_iterator(children.end()));
  children.clear();
  while (!pending.empty()) {
    std::unique_ptr<CDisplayNode> pNode = std::move(pending.back());
    pending.pop_back();
    if (pNode->bLeaf) continue;
    auto& grandchildren = static_cast<CDisplayBranch&>(*pNode).children;
    for (auto& pChild : grandchildren) pending.push_back(std::move(pChild));
    grandchildren.clear();
  }
}

CDisplayNode* CDisplayBranch::pAppend(std::unique_ptr<CDisplayNode> pChild) {
  if (nStore != BOX_STORE_HEAP && pChild->nStore == BOX_STORE_HEAP) CBoxArena::pOf(this)->bWalk = true;
  children.push_back(std::move(pChild));
  return children.back().get();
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
      out << '[' << node.strLabel << "]\n";
      continue;
    }
    out << node.strLabel << '\n';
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
