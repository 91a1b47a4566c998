#include "views/CDisplayTreeBuilder.h"

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

#include "analyzer/cxAtomTable.h"
#include "analyzer/cxaParseTree.h"
#include "views/CAtomNames.h"
#include "views/CDisplayTree.h"

namespace {

// A growing array of boxes in memory a branch can take as its list
// (CDisplayBranch::vTakeList); what it still holds goes with it.
class RootBoxes {
 public:
  RootBoxes() = default;
  RootBoxes(const RootBoxes&) = delete;
  RootBoxes& operator=(const RootBoxes&) = delete;
  ~RootBoxes() { vFree(); }

  CDisplayNode* pPush(std::unique_ptr<CDisplayNode> pBox) {
    if (m_nSize == m_nCapacity) vGrow();
    new (m_pData + m_nSize) Slot(std::move(pBox));
    return m_pData[m_nSize++].get();
  }

  void vHandTo(CDisplayBranch& branch) {
    if (m_pData == nullptr) return;
    branch.vTakeList(m_pData, m_nSize, m_nCapacity);
    m_pData = nullptr;
    m_nSize = m_nCapacity = 0;
  }

 private:
  using Slot = std::unique_ptr<CDisplayNode>;

  void vGrow() {
    const std::size_t nCapacity = m_nCapacity == 0 ? 64 : 2 * m_nCapacity;
    auto* const pData = static_cast<Slot*>(::operator new(nCapacity * sizeof(Slot)));
    std::uninitialized_move(m_pData, m_pData + m_nSize, pData);
    const std::size_t nSize = m_nSize;
    vFree();
    m_pData = pData;
    m_nSize = nSize;
    m_nCapacity = nCapacity;
  }

  void vFree() {
    if (m_pData == nullptr) return;
    std::destroy(m_pData, m_pData + m_nSize);
    ::operator delete(m_pData, m_nCapacity * sizeof(Slot));
    m_pData = nullptr;
  }

  Slot* m_pData = nullptr;
  std::size_t m_nSize = 0;
  std::size_t m_nCapacity = 0;
};

}  // namespace

std::unique_ptr<CDisplayBranch> pBuildDisplayTree(const cxaParseBranch* pRoot,
                                                  const cxAtomTable& atoms,
                                                  bool bParseTreeViewActive, bool bArena) {
  if (!bParseTreeViewActive || pRoot == nullptr) return nullptr;
  CAtomNames names(atoms);
  auto pDisplayRoot = CDisplayBranch::pNewRoot(names.strName(pRoot->nGetAtmType()), pRoot, bArena);

  // One frame per branch being filled; a child branch is filled before the
  // walk of its parent goes on, as a recursive build would do it. The boxes
  // of the open branches collect on one shared stack and move into their
  // branch when it is done, so that every child list is allocated once, at
  // its final size. The root's boxes, usually by far the most (the links of
  // the top rule's chain), collect in an array of their own that becomes
  // the root's list: on the stack and then in a copy they would take twice
  // the room at the build's peak.
  struct Frame {
    CDisplayBranch* pBox;
    const cxaTreeItem* pNext;   // the next child of the branch to look at
    std::size_t nFirstPending;  // this branch's first box on the pending stack
  };
  std::vector<Frame> stack;
  std::vector<std::unique_ptr<CDisplayNode>> pending;
  RootBoxes rootBoxes;
  stack.push_back({pDisplayRoot.get(), pRoot->pFirst, 0});

  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.pNext == nullptr) {
      if (stack.size() == 1) {
        rootBoxes.vHandTo(*pDisplayRoot);
      } else {
        frame.pBox->vAppendAll(pending.data() + frame.nFirstPending,
                               pending.size() - frame.nFirstPending);
        pending.resize(frame.nFirstPending);
      }
      stack.pop_back();
      continue;
    }
    const cxaTreeItem* const pChild = frame.pNext;
    frame.pNext = pChild->pNext();
    const bool bUnderRoot = stack.size() == 1;
    if (pChild->bIsLeaf()) {
      const auto& leaf = static_cast<const cxaParseNode&>(*pChild);
      if (leaf.pGetToken() == nullptr) continue;
      if (bUnderRoot) {
        rootBoxes.pPush(pDisplayRoot->pMakeTokenLeaf(leaf));
      } else {
        pending.push_back(pDisplayRoot->pMakeTokenLeaf(leaf));
      }
      continue;
    }
    const auto& branch = static_cast<const cxaParseBranch&>(*pChild);
    CDisplayNode* const pBox =
        bUnderRoot ? rootBoxes.pPush(pDisplayRoot->pMakeRuleBranch(branch, names))
                   : pending.emplace_back(pDisplayRoot->pMakeRuleBranch(branch, names)).get();
    // Invalidates frame; not used again.
    stack.push_back({static_cast<CDisplayBranch*>(pBox), branch.pFirst, pending.size()});
  }
  return pDisplayRoot;
}
