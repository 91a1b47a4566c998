#include "views/CTreeNavigation.h"

#include <algorithm>
#include <vector>

#include "views/CDisplayTree.h"

namespace {

// A box shows unless it is an expanded branch with nothing that shows below
// it: a leaf or a collapsed branch somewhere down its expanded branches.
// Usually the first child settles it; a chain of nested branches costs its
// depth, walked without recursion.
bool bShows(const CDisplayNode& node) {
  if (node.bLeaf || !static_cast<const CDisplayBranch&>(node).bExpanded) return true;
  struct Frame {
    const CDisplayBranch* pBranch;
    std::size_t nNext;
  };
  std::vector<Frame> stack{{static_cast<const CDisplayBranch*>(&node), 0}};
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.nNext == frame.pBranch->children.size()) {
      stack.pop_back();
      continue;
    }
    const CDisplayNode& child = *frame.pBranch->children[frame.nNext++];
    if (child.bLeaf || !static_cast<const CDisplayBranch&>(child).bExpanded) return true;
    stack.push_back({static_cast<const CDisplayBranch*>(&child), 0});  // invalidates frame
  }
  return false;
}

// Where a box stands: its parent branch (the root for the top row) and its
// index there.
struct CPlace {
  CDisplayBranch* pParent = nullptr;
  std::size_t nIndex = 0;
};

// Among the boxes that show: through expanded branches only.
bool bFind(CDisplayBranch& root, const CDisplayNode* pNode, CPlace& place) {
  bool bFound = false;
  vVisitBoxes(root, [&](CDisplayNode& child, const std::vector<CBoxFrame>& path) {
    if (&child == pNode) {
      place = {path.back().pBranch, path.back().nNext - 1};
      bFound = true;
      return EBoxVisit::Stop;
    }
    const bool bOpen = !child.bLeaf && static_cast<CDisplayBranch&>(child).bExpanded;
    return bOpen ? EBoxVisit::Enter : EBoxVisit::Skip;
  });
  return bFound;
}

}  // namespace

CDisplayNode* pStepFrom(CDisplayBranch& root, const CDisplayNode* pFrom, ETreeStep eStep) {
  CPlace place;
  if (pFrom == nullptr || !bFind(root, pFrom, place)) return nullptr;
  const auto& siblings = place.pParent->children;
  switch (eStep) {
    case ETreeStep::Parent: {
      if (place.pParent == &root) return nullptr;
      return place.pParent;
    }
    case ETreeStep::FirstChild: {
      if (pFrom->bLeaf) return nullptr;
      const auto& branch = static_cast<const CDisplayBranch&>(*pFrom);
      if (!branch.bExpanded) return nullptr;
      for (const auto& pChild : branch.children) {
        if (bShows(*pChild)) return pChild.get();
      }
      return nullptr;
    }
    case ETreeStep::PreviousSibling: {
      for (std::size_t i = place.nIndex; i-- > 0;) {
        if (bShows(*siblings[i])) return siblings[i].get();
      }
      return nullptr;
    }
    case ETreeStep::NextSibling: {
      for (std::size_t i = place.nIndex + 1; i < siblings.size(); ++i) {
        if (bShows(*siblings[i])) return siblings[i].get();
      }
      return nullptr;
    }
  }
  return nullptr;
}

std::int32_t nScrollToShow(std::int32_t nLow, std::int32_t nHigh, std::int32_t nScroll,
                           std::int32_t nClient, std::int32_t nScrollMax) {
  std::int32_t nNew = nScroll;
  const bool bInView = nLow < nScroll + nClient && nHigh > nScroll;
  if (nHigh - nLow > nClient) {
    // Part of a wide box in view is enough: jumping to its start would
    // lose the place.
    if (!bInView) nNew = nLow;
  } else if (nLow < nScroll) {
    nNew = nLow;
  } else if (nHigh > nScroll + nClient) {
    nNew = nHigh - nClient;
  }
  return std::clamp(nNew, 0, std::max(nScrollMax, 0));
}
