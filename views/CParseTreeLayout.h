#pragma once
// The geometry of the parse tree window, without widgets: where each box of a
// display tree stands, how the whole tree fits the client area (centring
// offsets and scroll ranges), which boxes a paint must draw and in which
// tint, the cell grid the last paint leaves behind, and the hit tests that
// read it. CParseTreeWnd applies all of this; nothing here paints.
//
// Boxes sit in a grid of 50-pixel leaf columns and 25-pixel levels inside
// 25-pixel margins; a box is 20 pixels high and 50 * span - 5 wide, so that
// neighbours keep 5 pixels apart. A branch spans the columns of the boxes
// below it; a leaf or a collapsed branch spans one column; an expanded
// branch without children spans none and is not shown.
//
// Display trees are as deep as their parse trees, which rebalancing can make
// as deep as the input is long, and a sample can have hundreds of thousands
// of tokens: placing walks an explicit work list, and a paint looks only at
// the levels and columns that reach into the client area.
//
// All of it can be zoomed (CTreeZoom.h): the origin carries the zoom, and
// rectangles, cells and fits follow it; at 100 % nothing changes.

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "views/CDisplayTree.h"
#include "views/CTreeZoom.h"

inline constexpr std::int32_t kTreeCellWidth = 50;   // one leaf column
inline constexpr std::int32_t kTreeCellHeight = 25;  // one level
inline constexpr std::int32_t kTreeMarginX = 25;
inline constexpr std::int32_t kTreeMarginY = 25;
inline constexpr std::int32_t kTreeBoxGap = 5;      // between neighbours, both ways
inline constexpr std::int32_t kTreeMarkerSize = 9;  // the expand/collapse marker, square
inline constexpr std::int32_t kTreeScrollLine = 5;  // pixels per scroll line

// How a box is filled: as made, below the box under the mouse, or that box.
enum : int {
  TINT_NORMAL = 0,
  TINT_BELOW_HOT = 1,
  TINT_HOT = 2,
};

// A rectangle in client pixels; right and bottom are exclusive.
struct CBoxRect {
  std::int32_t nLeft = 0;
  std::int32_t nTop = 0;
  std::int32_t nRight = 0;
  std::int32_t nBottom = 0;

  std::int32_t nWidth() const { return nRight - nLeft; }
  std::int32_t nHeight() const { return nBottom - nTop; }
  bool bContains(std::int32_t x, std::int32_t y) const {
    return x >= nLeft && x < nRight && y >= nTop && y < nBottom;
  }
  friend constexpr bool operator==(const CBoxRect&, const CBoxRect&) = default;
};

// What places the grid in the client area: the centring offsets of the last
// layout and the scroll bars' positions, in zoomed pixels, and the zoom in
// percent.
struct CTreeOrigin {
  std::int32_t nOffsetX = 0;
  std::int32_t nOffsetY = 0;
  std::int32_t nScrollX = 0;
  std::int32_t nScrollY = 0;
  std::int32_t nZoom = kTreeZoomNone;
};

struct CTreeCell {
  std::int32_t nColumn = 0;
  std::int32_t nLevel = 0;
  friend constexpr bool operator==(const CTreeCell&, const CTreeCell&) = default;
};

// The box of nSpan columns whose first column is nColumn, at nLevel.
CBoxRect rcBox(const CTreeOrigin& origin, std::int32_t nColumn, std::int32_t nLevel,
               std::int32_t nSpan);
// The marker of a branch's box: its top-left corner 3 pixels left of the box
// and 6 above its bottom, so that it straddles the box's lower left corner;
// 9 pixels square. All three lengths are zoomed.
CBoxRect rcMarker(const CBoxRect& rcOfBox, std::int32_t nZoom = kTreeZoomNone);
// The cell under a client point. Divisions truncate toward zero, so the
// margins left of and above the grid fall into column 0 and level 0. A point
// lies in a box's zoomed rectangle exactly when the cell's tree point lies
// in its rectangle at 100 %.
CTreeCell cellAt(const CTreeOrigin& origin, std::int32_t x, std::int32_t y);

std::int32_t nContentWidth(std::int32_t nColumns);
std::int32_t nContentHeight(std::int32_t nLevels);

// How content fits the client along one axis: content smaller than the
// client is centred and cannot scroll; larger content starts at the edge and
// scrolls by its excess.
struct CAxisFit {
  std::int32_t nOffset = 0;
  std::int32_t nScrollMax = 0;  // the scroll range is 0 to this
  friend constexpr bool operator==(const CAxisFit&, const CAxisFit&) = default;
};
CAxisFit fitAxis(std::int32_t nContent, std::int32_t nClient);

// A page of scrolling: three quarters of the client extent, truncated.
std::int32_t nScrollPage(std::int32_t nClient);

// The fill of a box of colour crFill in the given tint. With the default fill
// RGB(204, 204, 204) the two tints are RGB(188, 188, 214) and RGB(153, 153, 238).
CRgb crTint(CRgb crFill, int nTint);

// The enabled states of the context menu for the box it was opened on (none
// when it was opened between boxes or without a tree).
struct CContextMenuState {
  bool bExpand = false;
  bool bCollapse = false;
  bool bProperties = false;
  bool bTokenStream = true;
  friend constexpr bool operator==(const CContextMenuState&, const CContextMenuState&) = default;
};
CContextMenuState contextMenuState(const CDisplayNode* pContext);

// Which box the last paint drew in which cell: column, then level. Only cells
// inside the client area are entered, so that a box spanning a hundred
// thousand columns costs a paint no more than the columns that show; every
// lookup starts from a client point and so never asks for any other cell.
using CBoxGrid = std::map<std::int32_t, std::map<std::int32_t, CDisplayNode*>>;

// The box recorded in a cell, or nullptr.
CDisplayNode* pGridBox(const CBoxGrid& grid, CTreeCell cell);
// The box under a client point: the box recorded in the point's cell, when
// the point lies inside the rectangle of that box's span started at the cell.
CDisplayNode* pHitTest(const CBoxGrid& grid, const CTreeOrigin& origin, std::int32_t x,
                       std::int32_t y);
// Whether a click at the point, taken to be in a cell of the branch's box,
// falls on the marker's corner: left of the box's left edge + 6 and no higher
// than 6 pixels above its bottom (zoomed). Uses the place recorded at the
// last paint.
bool bOnMarkerCorner(const CDisplayNode& box, const CTreeOrigin& origin, std::int32_t x,
                     std::int32_t y);

// A box of the tree as it stands: first column, level, columns spanned.
struct CPlacedBox {
  CDisplayNode* pNode = nullptr;
  std::int32_t nColumn = 0;
  std::int32_t nLevel = 0;
  std::int32_t nSpan = 0;
};

// A box that shows in the client area, with its rectangle and tint.
struct CVisibleBox {
  CPlacedBox place;
  CBoxRect rc;
  int nTint = TINT_NORMAL;
};

// The boxes of one display tree by level and column, and the fit of the tree
// to the client area at the last layout. Does not own the tree; the tree must
// outlive the layout's use and must be placed again whenever a branch is
// expanded or collapsed or the tree is replaced.
class CParseTreeLayout {
 public:
  // Places every box reachable through expanded branches of pRoot (the root
  // itself is not a box: its children form level 0). Keeps the fit as it was,
  // as expanding from the context menu does. Linear in the boxes placed.
  void vPlace(CDisplayBranch* pRoot);
  // Places the tree and fits it to the client area at the zoom. Without a
  // tree the fit is empty: no offsets, no scrolling.
  void vLayout(CDisplayBranch* pRoot, std::int32_t nClientWidth, std::int32_t nClientHeight,
               std::int32_t nZoom = kTreeZoomNone);
  // Fits the boxes as placed to the client area at the zoom, without placing
  // them again: what a zoom step needs.
  void vFit(std::int32_t nClientWidth, std::int32_t nClientHeight, std::int32_t nZoom);
  void vClear();

  // The tree as placed.
  std::int32_t nColumns() const { return m_nColumns; }
  std::int32_t nLevels() const { return m_nLevels; }
  // Boxes that take columns, level by level, left to right.
  const std::vector<CPlacedBox>& boxes() const { return m_boxes; }
  // The place of a node, or nullptr when no expanded path leads to it or it
  // spans no columns. Tries the place the node recorded at the last paint
  // first; only a node placed elsewhere since costs a scan.
  const CPlacedBox* pFind(const CDisplayNode* pNode) const;

  // The tree as fitted at the last layout: its size at 100 %, and the zoom
  // the offsets and scroll ranges are for.
  std::int32_t nFittedWidth() const { return m_nFittedWidth; }
  std::int32_t nFittedHeight() const { return m_nFittedHeight; }
  std::int32_t nFittedZoom() const { return m_nFittedZoom; }
  const CAxisFit& horizontal() const { return m_horizontal; }
  const CAxisFit& vertical() const { return m_vertical; }

  // The boxes whose rectangles reach into the client area, level by level,
  // left to right, each in the tint it is drawn in: the box under the mouse
  // (pHot, as pFind placed it; nullptr for none) in TINT_HOT, the boxes below
  // it TINT_BELOW_HOT. Replaces out.
  void vCollectVisible(const CTreeOrigin& origin, std::int32_t nClientWidth,
                       std::int32_t nClientHeight, const CPlacedBox* pHot,
                       std::vector<CVisibleBox>& out) const;

 private:
  // The range of m_boxes on one level.
  std::size_t nLevelBegin(std::int32_t nLevel) const {
    return m_levelStart[static_cast<std::size_t>(nLevel)];
  }
  std::size_t nLevelEnd(std::int32_t nLevel) const {
    return m_levelStart[static_cast<std::size_t>(nLevel) + 1];
  }

  std::vector<CPlacedBox> m_boxes;
  std::vector<std::size_t> m_levelStart;  // nLevels + 1 entries once placed
  std::int32_t m_nColumns = 0;
  std::int32_t m_nLevels = 0;
  std::int32_t m_nFittedWidth = 0;
  std::int32_t m_nFittedHeight = 0;
  std::int32_t m_nFittedZoom = kTreeZoomNone;
  CAxisFit m_horizontal;
  CAxisFit m_vertical;
};

// What a paint leaves behind: enters the visible boxes into the grid (only
// their cells inside the client area) and stores each box's place in its
// node. The grid is emptied first.
void vRecordPaint(const std::vector<CVisibleBox>& visible, const CTreeOrigin& origin,
                  std::int32_t nClientWidth, std::int32_t nClientHeight, CBoxGrid& grid);
