#include "views/CDisplayTreeBuilder.h"

#include <cstddef>
#include <vector>

#include "analyzer/cxAtomTable.h"
#include "analyzer/cxaParseTree.h"
#include "views/CAtomNames.h"
#include "views/CDisplayTree.h"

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
  // its final size.
  struct Frame {
    CDisplayBranch* pBox;
    const cxaTreeItem* pNext;   // the next child of the branch to look at
    std::size_t nFirstPending;  // this branch's first box on the pending stack
  };
  std::vector<Frame> stack;
  std::vector<std::unique_ptr<CDisplayNode>> pending;
  stack.push_back({pDisplayRoot.get(), pRoot->pFirst, 0});

  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.pNext == nullptr) {
      frame.pBox->vAppendAll(pending.data() + frame.nFirstPending,
                             pending.size() - frame.nFirstPending);
      pending.resize(frame.nFirstPending);
      stack.pop_back();
      continue;
    }
    const cxaTreeItem* const pChild = frame.pNext;
    frame.pNext = pChild->pNext();
    if (pChild->bIsLeaf()) {
      const auto& leaf = static_cast<const cxaParseNode&>(*pChild);
      if (leaf.pGetToken() != nullptr) pending.push_back(pDisplayRoot->pMakeTokenLeaf(leaf));
      continue;
    }
    const auto& branch = static_cast<const cxaParseBranch&>(*pChild);
    pending.push_back(pDisplayRoot->pMakeRuleBranch(branch, names));
    auto* const pBox = static_cast<CDisplayBranch*>(pending.back().get());
    stack.push_back({pBox, branch.pFirst, pending.size()});  // invalidates frame; not used again
  }
  return pDisplayRoot;
}
