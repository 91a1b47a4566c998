#include "views/CTreeSampleLink.h"

#include <vector>

#include "analyzer/cxaParseTree.h"
#include "tokenizer/cxToken.h"
#include "views/CDisplayTree.h"

namespace {

const cxToken* pTokenOf(const CDisplayNode& leaf) {
  const cxaParseItem* const pItem = leaf.pParseNode;
  if (pItem == nullptr || !pItem->bIsLeaf()) return nullptr;
  return static_cast<const cxaParseNode*>(pItem)->pToken;
}

// The first (or last) token below a box, depth first through every branch,
// collapsed or not.
const cxToken* pEdgeToken(const CDisplayNode& box, bool bFirst) {
  std::vector<const CDisplayNode*> stack{&box};
  while (!stack.empty()) {
    const CDisplayNode* const pNode = stack.back();
    stack.pop_back();
    if (pNode->bLeaf) {
      if (const cxToken* const pToken = pTokenOf(*pNode)) return pToken;
      continue;
    }
    const auto& children = static_cast<const CDisplayBranch*>(pNode)->children;
    // Pushed so that the child to look at first comes off the stack first.
    if (bFirst) {
      for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(it->get());
    } else {
      for (const auto& pChild : children) stack.push_back(pChild.get());
    }
  }
  return nullptr;
}

struct CWalk {
  CDisplayNode* pBox = nullptr;  // the deepest box that shows and covers the byte
  bool bOnToken = false;         // some token holds the byte, shown or not
  bool bTokenEnds = false;       // some token ends right before it
  bool bTokenBegins = false;     // some token begins at it
};

// One walk in depth-first order: a branch's span is known once its last
// child is done. The boxes that cover a byte lie on one path, so the
// deepest of them is the first to close.
CWalk walkTo(CDisplayBranch& root, std::int32_t nOffset) {
  struct Frame {
    CDisplayBranch* pBranch;
    std::size_t nNext;
    bool bShows;
    std::int32_t nStart;  // of its first token; -1 before one is seen
    std::int32_t nEnd;
  };
  CWalk walk;
  CDisplayNode* pLeaf = nullptr;
  CDisplayNode* pBranch = nullptr;
  std::vector<Frame> stack{{&root, 0, true, -1, 0}};
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.nNext == frame.pBranch->children.size()) {
      const Frame done = frame;
      stack.pop_back();
      if (stack.empty() || done.nStart < 0) continue;
      if (pBranch == nullptr && done.bShows && done.nStart <= nOffset && nOffset < done.nEnd) {
        pBranch = done.pBranch;
      }
      Frame& parent = stack.back();
      if (parent.nStart < 0) parent.nStart = done.nStart;
      parent.nEnd = done.nEnd;
      continue;
    }
    CDisplayNode* const pChild = frame.pBranch->children[frame.nNext++].get();
    const bool bChildShows = frame.bShows && frame.pBranch->bExpanded;
    if (!pChild->bLeaf) {
      // invalidates frame; not used again
      stack.push_back({static_cast<CDisplayBranch*>(pChild), 0, bChildShows, -1, 0});
      continue;
    }
    const cxToken* const pToken = pTokenOf(*pChild);
    if (pToken == nullptr) continue;
    const cxTokenSpan& span = pToken->span;
    if (frame.nStart < 0) frame.nStart = span.nStart;
    frame.nEnd = span.nEnd;
    const bool bOn = span.nStart <= nOffset && nOffset < span.nEnd;
    walk.bOnToken |= bOn;
    walk.bTokenEnds |= span.nEnd == nOffset;
    walk.bTokenBegins |= span.nStart == nOffset;
    if (bOn && bChildShows) pLeaf = pChild;
  }
  walk.pBox = pLeaf != nullptr ? pLeaf : pBranch;
  return walk;
}

}  // namespace

bool bSpanOfBox(const CDisplayNode& box, CSampleSpan& span) {
  const cxToken* const pFirst = pEdgeToken(box, true);
  if (pFirst == nullptr) return false;
  const cxToken* const pLast = pEdgeToken(box, false);
  span = {pFirst->span.nStart, pLast->span.nEnd};
  return true;
}

CDisplayNode* pBoxAtOffset(CDisplayBranch& root, std::int32_t nOffset) {
  const CWalk walk = walkTo(root, nOffset);
  // A click on the right half of a token's last character puts the caret
  // behind it; that still means the token.
  if (!walk.bOnToken && walk.bTokenEnds && !walk.bTokenBegins && nOffset > 0) {
    return walkTo(root, nOffset - 1).pBox;
  }
  return walk.pBox;
}
