#include "views/CTreeSampleLink.h"

#include <vector>

#include "analyzer/cxaParseTree.h"
#include "tokenizer/cxToken.h"
#include "views/CDisplayTree.h"

namespace {

const cxToken* pTokenOf(const CDisplayNode& leaf) {
  const cxaParseItem* const pItem = leaf.pParseNode;
  if (pItem == nullptr || !pItem->bIsLeaf()) return nullptr;
  return static_cast<const cxaParseNode*>(pItem)->pGetToken();
}

// The first (or last) token below a box, depth first through every branch,
// collapsed or not. A branch's children are taken from that end one by one:
// a box with a million children costs no more than the ones passed over.
const cxToken* pEdgeToken(const CDisplayNode& box, bool bFirst) {
  if (box.bLeaf) return pTokenOf(box);
  struct Frame {
    const CDisplayBranch* pBranch;
    std::size_t nTaken;
  };
  std::vector<Frame> stack{{static_cast<const CDisplayBranch*>(&box), 0}};
  while (!stack.empty()) {
    Frame& frame = stack.back();
    const auto& children = frame.pBranch->children;
    if (frame.nTaken == children.size()) {
      stack.pop_back();
      continue;
    }
    const std::size_t nIndex = bFirst ? frame.nTaken : children.size() - 1 - frame.nTaken;
    ++frame.nTaken;
    const CDisplayNode& child = *children[nIndex];
    if (!child.bLeaf) {
      stack.push_back({static_cast<const CDisplayBranch*>(&child), 0});  // invalidates frame
      continue;
    }
    if (const cxToken* const pToken = pTokenOf(child)) return pToken;
  }
  return nullptr;
}

struct CWalk {
  const CDisplayNode* pBox = nullptr;  // the deepest box that shows and covers the byte
  bool bOnToken = false;         // some token holds the byte, shown or not
  bool bTokenEnds = false;       // some token ends right before it
  bool bTokenBegins = false;     // some token begins at it
};

// One walk in depth-first order: a branch's span is known once its last
// child is done. The boxes that cover a byte lie on one path, so the
// deepest of them is the first to close.
CWalk walkTo(const CDisplayBranch& root, std::int32_t nOffset) {
  struct Frame {
    const CDisplayBranch* pBranch;
    std::size_t nNext;
    bool bShows;
    std::int32_t nStart;  // of its first token; -1 before one is seen
    std::int32_t nEnd;
  };
  CWalk walk;
  const CDisplayNode* pLeaf = nullptr;
  const CDisplayNode* pBranch = nullptr;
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
    const CDisplayNode* const pChild = frame.pBranch->children[frame.nNext++].get();
    const bool bChildShows = frame.bShows && frame.pBranch->bExpanded;
    if (!pChild->bLeaf) {
      // invalidates frame; not used again
      stack.push_back({static_cast<const CDisplayBranch*>(pChild), 0, bChildShows, -1, 0});
      continue;
    }
    const cxToken* const pToken = pTokenOf(*pChild);
    if (pToken == nullptr) continue;
    if (frame.nStart < 0) frame.nStart = pToken->nStart;
    frame.nEnd = pToken->nEnd;
    const bool bOn = pToken->nStart <= nOffset && nOffset < pToken->nEnd;
    walk.bOnToken |= bOn;
    walk.bTokenEnds |= pToken->nEnd == nOffset;
    walk.bTokenBegins |= pToken->nStart == nOffset;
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
  span = {pFirst->nStart, pLast->nEnd};
  return true;
}

const CDisplayNode* pBoxAtOffset(const CDisplayBranch& root, std::int32_t nOffset) {
  const CWalk walk = walkTo(root, nOffset);
  // A click on the right half of a token's last character puts the caret
  // behind it; that still means the token.
  if (!walk.bOnToken && walk.bTokenEnds && !walk.bTokenBegins && nOffset > 0) {
    return walkTo(root, nOffset - 1).pBox;
  }
  return walk.pBox;
}
