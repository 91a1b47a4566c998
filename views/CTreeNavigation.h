#pragma once
// Moving through the boxes of a display tree from the keyboard: to the
// parent, the first child and the siblings among the boxes that show (every
// branch above expanded; an expanded branch without children spans no
// columns and is passed over), and scrolling a box into view. The parse
// tree window applies it.
//
// The display tree keeps no parent links, so a step first finds its box by
// a walk from the root, without recursion; one step is linear in the boxes
// before it.

#include <cstdint>

class CDisplayBranch;
class CDisplayNode;

enum class ETreeStep {
  Parent,
  FirstChild,
  PreviousSibling,
  NextSibling,
};

// The box one step from pFrom, or nullptr when there is none that way: the
// root's children have no parent box, a leaf or a collapsed branch no child,
// and pFrom may not show at all.
CDisplayNode* pStepFrom(CDisplayBranch& root, const CDisplayNode* pFrom, ETreeStep eStep);

// The scroll position that brings the stretch [nLow, nHigh) of content into
// a client of nClient pixels scrolled to nScroll, moving as little as it
// can; a stretch wider than the client stays where it is when part of it
// shows, else it shows its beginning. Within 0 to nScrollMax.
std::int32_t nScrollToShow(std::int32_t nLow, std::int32_t nHigh, std::int32_t nScroll,
                           std::int32_t nClient, std::int32_t nScrollMax);
