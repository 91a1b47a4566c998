#include "ui/model/CDisplayTreeBuilder.h"

#include <vector>

#include "analyzer/cxaParseTree.h"
#include "ui/model/CAtomNames.h"
#include "ui/model/CDisplayTree.h"

namespace {

std::unique_ptr<CDisplayBranch> pBranchBox(const cxaParseBranch& branch, CAtomNames& names) {
  return std::make_unique<CDisplayBranch>(names.strName(branch.nAtmType), &branch);
}

std::unique_ptr<CDisplayNode> pLeafBox(const cxaParseNode& leaf) {
  const char* const pszText = leaf.pszGetText();
  return std::make_unique<CDisplayNode>(pszText ? pszText : "<NULL>", &leaf);
}

}  // namespace

std::unique_ptr<CDisplayBranch> pBuildDisplayTree(const cxaParseBranch* pRoot,
                                                  const cxAtomTable& atoms,
                                                  bool bParseTreeViewActive) {
  if (!bParseTreeViewActive || pRoot == nullptr) return nullptr;
  CAtomNames names(atoms);
  auto pDisplayRoot = pBranchBox(*pRoot, names);

  // One frame per branch being filled; a child branch is filled before the
  // walk of its parent goes on, as a recursive build would do it.
  struct Frame {
    CDisplayBranch* pBox;
    cxaChildIterator walk;
    bool bLast = false;  // the walk's advance answered false: the current child was its last
  };
  std::vector<Frame> stack;
  stack.push_back({pDisplayRoot.get(), {}});
  stack.back().walk.vBegin(pRoot);

  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.bLast) {
      stack.pop_back();
      continue;
    }
    const cxaTreeItem* const pChild = frame.walk.pCurrentChild();
    // The advance happens before the child is looked at, so a child branch
    // opens its own walk with the parent's already moved on.
    frame.bLast = !frame.walk.bAdvance();
    if (pChild == nullptr) continue;  // a branch without children
    if (pChild->bIsLeaf()) {
      const auto& leaf = static_cast<const cxaParseNode&>(*pChild);
      if (!leaf.bIsPlaceholder()) frame.pBox->pAppend(pLeafBox(leaf));
      continue;
    }
    const auto& branch = static_cast<const cxaParseBranch&>(*pChild);
    auto* const pBox = static_cast<CDisplayBranch*>(frame.pBox->pAppend(pBranchBox(branch, names)));
    stack.push_back({pBox, {}});  // invalidates frame; not used again
    stack.back().walk.vBegin(&branch);
  }
  return pDisplayRoot;
}
