#pragma once
// The whole parse tree as a picture, without widgets: what the parse tree
// window draws, at a zoom, over the tree's full size instead of the client
// area, and with no box under the mouse. The SVG is written here as text so
// that `lexo parse --svg` and the window's "Save tree as image…" give the
// same drawing; the window paints its PNG with the same geometry, colours and
// label places (CTreePicture).
//
// Written as it goes: a tree of a million tokens gives a file of some
// hundreds of megabytes, never a copy of it in memory.

#include <cstdint>
#include <iosfwd>

#include "views/CParseTreeLayout.h"

class CLabelMetrics;

// Colours of the outlines the window adds: a box that is new since the last
// evaluation (two pixels inside the box), and the box that Find found (two
// pixels around it).
inline constexpr CRgb kTreeChangedOutline{230, 110, 0};
inline constexpr CRgb kTreeFoundOutline{0, 0, 0};
inline constexpr CRgb kTreeMarkerBorder{128, 128, 128};

// The picture of a placed tree: its size, and where it puts the tree.
struct CTreePicture {
  std::int32_t nWidth = 0;
  std::int32_t nHeight = 0;
  CTreeOrigin origin;  // no centring offsets, no scrolling
};
// The tree of layout as placed, drawn whole at the zoom: the content size at
// 100 % zoomed.
CTreePicture treePicture(const CParseTreeLayout& layout, std::int32_t nZoom);

// Writes layout's boxes as an SVG document of treePicture's size: a white
// background, and per box its fill, its border, the change outline when
// bShowChanges and the box is marked, its label (one text element, where
// placeLabel puts it, unless the zoom is too small for labels or nothing
// fits) and a branch's marker. Labels are measured with metrics, which must
// stand for the zoom.
void vWriteTreeSvg(std::ostream& out, const CParseTreeLayout& layout, std::int32_t nZoom,
                   const CLabelMetrics& metrics, bool bShowChanges);
