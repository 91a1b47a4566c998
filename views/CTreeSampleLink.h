#pragma once
// What links the boxes of a display tree to the sample: the bytes a box
// covers, and the box that covers a place of the sample. A leaf covers its
// token; a branch covers everything from its first leaf's token to its last
// leaf's, the blanks between them included.
//
// The boxes' parse items and their tokens must still be alive: ask only
// while the engine keeps the token list the tree was made from. Display
// trees can be as deep as the sample is long, so nothing here recurses.

#include <cstdint>

class CDisplayBranch;
class CDisplayNode;

// Offsets into the sample as the engine read it; nEnd is exclusive.
struct CSampleSpan {
  std::int32_t nStart = 0;
  std::int32_t nEnd = 0;
  friend constexpr bool operator==(const CSampleSpan&, const CSampleSpan&) = default;
};

// The span of a box; false for a box without a token below it (a branch
// without leaves, a box built without a parse tree).
bool bSpanOfBox(const CDisplayNode& box, CSampleSpan& span);

// The deepest box that shows (every branch above it expanded) and covers
// the byte at nOffset; a caret right behind a token counts as on it when no
// other token begins there. nullptr when no box covers it. Linear in the
// boxes of the tree.
const CDisplayNode* pBoxAtOffset(const CDisplayBranch& root, std::int32_t nOffset);
