#include "views/CDisplayTreeBuilder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "analyzer/cxAtomTable.h"
#include "analyzer/cxaParseTree.h"
#include "views/CAtomNames.h"
#include "views/CDisplayTree.h"

namespace {

// The branch labels of one tree: the first box of each rule has its own copy
// of the rule's name, every later one shares it. Saves a name lookup and a
// copy per branch.
class CBranchLabels {
 public:
  explicit CBranchLabels(const cxAtomTable& atoms) : m_names(atoms) {
    const std::int32_t nAtoms = atoms.nNextId();
    m_first.assign(static_cast<std::size_t>(std::clamp(nAtoms, 0, kMaxAtoms)), nullptr);
  }

  const std::string& strName(std::int32_t nAtom) { return m_names.strName(nAtom); }

  // Remembers box as the first one of its atom.
  void vFirst(std::int32_t nAtom, const CDisplayNode& box) {
    if (bListed(nAtom)) m_first[static_cast<std::size_t>(nAtom)] = &box;
  }

  std::unique_ptr<CDisplayBranch> pBranchBox(CDisplayBranch& root, const cxaParseBranch& branch) {
    const std::int32_t nAtom = branch.nGetAtmType();
    if (bListed(nAtom) && m_first[static_cast<std::size_t>(nAtom)] != nullptr) {
      return root.pMakeBranch(*m_first[static_cast<std::size_t>(nAtom)], &branch);
    }
    auto pBox = root.pMakeBranch(m_names.strName(nAtom), &branch);
    vFirst(nAtom, *pBox);
    return pBox;
  }

 private:
  // Atoms from here on (never in a real grammar) are looked up by name for
  // every box.
  static constexpr std::int32_t kMaxAtoms = 1 << 16;

  bool bListed(std::int32_t nAtom) const {
    return nAtom >= 0 && static_cast<std::size_t>(nAtom) < m_first.size();
  }

  CAtomNames m_names;
  std::vector<const CDisplayNode*> m_first;  // by atom
};

}  // namespace

std::unique_ptr<CDisplayBranch> pBuildDisplayTree(const cxaParseBranch* pRoot,
                                                  const cxAtomTable& atoms,
                                                  bool bParseTreeViewActive, bool bArena) {
  if (!bParseTreeViewActive || pRoot == nullptr) return nullptr;
  CBranchLabels labels(atoms);
  auto pDisplayRoot = CDisplayBranch::pNewRoot(labels.strName(pRoot->nGetAtmType()), pRoot, bArena);
  labels.vFirst(pRoot->nGetAtmType(), *pDisplayRoot);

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
    frame.pNext = pChild->pNext;
    if (pChild->bIsLeaf()) {
      const auto& leaf = static_cast<const cxaParseNode&>(*pChild);
      if (leaf.pGetToken() != nullptr) pending.push_back(pDisplayRoot->pMakeTokenLeaf(leaf));
      continue;
    }
    const auto& branch = static_cast<const cxaParseBranch&>(*pChild);
    pending.push_back(labels.pBranchBox(*pDisplayRoot, branch));
    auto* const pBox = static_cast<CDisplayBranch*>(pending.back().get());
    stack.push_back({pBox, branch.pFirst, pending.size()});  // invalidates frame; not used again
  }
  return pDisplayRoot;
}
