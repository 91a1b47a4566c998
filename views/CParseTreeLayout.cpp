#include "views/CParseTreeLayout.h"

#include <algorithm>

CBoxRect rcBox(const CTreeOrigin& origin, std::int32_t nColumn, std::int32_t nLevel,
               std::int32_t nSpan) {
  // Edges at 100 % in 64 bits, zoomed, then placed: a column far out on a
  // wide tree must not overflow before the zoom brings it back.
  const std::int64_t nLeft = std::int64_t{nColumn} * kTreeCellWidth + kTreeMarginX;
  const std::int64_t nRight = std::int64_t{nColumn + std::int64_t{nSpan}} * kTreeCellWidth +
                              kTreeMarginX - kTreeBoxGap;
  const std::int64_t nTop = std::int64_t{nLevel} * kTreeCellHeight + kTreeMarginY;
  const std::int64_t nBottom =
      (std::int64_t{nLevel} + 1) * kTreeCellHeight + kTreeMarginY - kTreeBoxGap;
  const std::int32_t nShiftX = origin.nOffsetX - origin.nScrollX;
  const std::int32_t nShiftY = origin.nOffsetY - origin.nScrollY;
  CBoxRect rc;
  rc.nLeft = nZoomed(nLeft, origin.nZoom) + nShiftX;
  rc.nRight = nZoomed(nRight, origin.nZoom) + nShiftX;
  rc.nTop = nZoomed(nTop, origin.nZoom) + nShiftY;
  rc.nBottom = nZoomed(nBottom, origin.nZoom) + nShiftY;
  return rc;
}

CBoxRect rcMarker(const CBoxRect& rcOfBox, std::int32_t nZoom) {
  const std::int32_t nLeft = rcOfBox.nLeft - nZoomedLength(3, nZoom);
  const std::int32_t nTop = rcOfBox.nBottom - nZoomedLength(6, nZoom);
  const std::int32_t nSize = nZoomedLength(kTreeMarkerSize, nZoom);
  return {nLeft, nTop, nLeft + nSize, nTop + nSize};
}

CTreeCell cellAt(const CTreeOrigin& origin, std::int32_t x, std::int32_t y) {
  const std::int32_t u = nUnzoomed(x + origin.nScrollX - origin.nOffsetX, origin.nZoom);
  const std::int32_t v = nUnzoomed(y + origin.nScrollY - origin.nOffsetY, origin.nZoom);
  return {(u - kTreeMarginX) / kTreeCellWidth, (v - kTreeMarginY) / kTreeCellHeight};
}

std::int32_t nContentWidth(std::int32_t nColumns) {
  return nColumns * kTreeCellWidth + 2 * kTreeMarginX;
}

std::int32_t nContentHeight(std::int32_t nLevels) {
  return nLevels * kTreeCellHeight + 2 * kTreeMarginY;
}

CAxisFit fitAxis(std::int32_t nContent, std::int32_t nClient) {
  const std::int32_t nExcess = nContent - nClient;
  if (nExcess < 0) return {-(nExcess / 2), 0};
  return {0, nExcess};
}

std::int32_t nScrollPage(std::int32_t nClient) { return (3 * nClient) / 4; }

CRgb crTint(CRgb crFill, int nTint) {
  const auto channel = [](int nValue) { return static_cast<std::uint8_t>(nValue); };
  const int r = crFill.nRed;
  const int g = crFill.nGreen;
  const int b = crFill.nBlue;
  switch (nTint) {
    case TINT_BELOW_HOT:
      return {channel((4 * r + 128) / 5), channel((4 * g + 128) / 5), channel((4 * b + 255) / 5)};
    case TINT_HOT:
      return {channel((r + 256) / 3), channel((g + 256) / 3), channel((b + 510) / 3)};
    default:
      return crFill;
  }
}

CContextMenuState contextMenuState(const CDisplayNode* pContext) {
  CContextMenuState state;
  state.bTokenStream = true;
  if (pContext == nullptr) return state;
  state.bProperties = true;
  if (pContext->bLeaf) return state;
  const bool bExpanded = static_cast<const CDisplayBranch*>(pContext)->bExpanded;
  state.bExpand = !bExpanded;
  state.bCollapse = bExpanded;
  return state;
}

CDisplayNode* pGridBox(const CBoxGrid& grid, CTreeCell cell) {
  const auto column = grid.find(cell.nColumn);
  if (column == grid.end()) return nullptr;
  const auto level = column->second.find(cell.nLevel);
  return level == column->second.end() ? nullptr : level->second;
}

CDisplayNode* pHitTest(const CBoxGrid& grid, const CTreeOrigin& origin, std::int32_t x,
                       std::int32_t y) {
  const CTreeCell cell = cellAt(origin, x, y);
  CDisplayNode* const pBox = pGridBox(grid, cell);
  if (pBox == nullptr) return nullptr;
  // The rectangle starts at the cell, not at the box's first column: a point
  // in the gap after the last column of a wide box still counts as inside.
  const CBoxRect rc = rcBox(origin, cell.nColumn, cell.nLevel, pBox->nSpan);
  return rc.bContains(x, y) ? pBox : nullptr;
}

bool bOnMarkerCorner(const CDisplayNode& box, const CTreeOrigin& origin, std::int32_t x,
                     std::int32_t y) {
  if (box.bLeaf) return false;
  const CBoxRect rc = rcBox(origin, box.nColumn, box.nLevel, box.nSpan);
  const std::int32_t nCorner = nZoomedLength(6, origin.nZoom);
  return x < rc.nLeft + nCorner && y >= rc.nBottom - nCorner;
}

void CParseTreeLayout::vClear() {
  m_boxes.clear();
  m_levelStart.assign(1, 0);
  m_nColumns = 0;
  m_nLevels = 0;
  m_nFittedWidth = 0;
  m_nFittedHeight = 0;
  m_nFittedZoom = kTreeZoomNone;
  m_horizontal = {};
  m_vertical = {};
}

namespace {

bool bExpandedBranch(const CDisplayNode& node) {
  return !node.bLeaf && static_cast<const CDisplayBranch&>(node).bExpanded;
}

// A box in depth-first order with the index of its parent box (-1 under the root).
struct CPreorderBox {
  CDisplayNode* pNode;
  std::int32_t nParent;
  std::int32_t nLevel;
  std::int32_t nSpan;
  std::int32_t nColumn;
};

// Every box reachable through expanded branches, parents before their
// children, siblings in order.
std::vector<CPreorderBox> vecPreorder(CDisplayBranch& root) {
  std::vector<CPreorderBox> order;
  struct Frame {
    CDisplayBranch* pBranch;
    std::int32_t nIndex;  // of the branch in order; -1 for the root
    std::size_t nNext;    // the next child to visit
  };
  std::vector<Frame> stack;
  stack.push_back({&root, -1, 0});
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.nNext == frame.pBranch->children.size()) {
      stack.pop_back();
      continue;
    }
    CDisplayNode* const pChild = frame.pBranch->children[frame.nNext++].get();
    const std::int32_t nLevel =
        frame.nIndex < 0 ? 0 : order[static_cast<std::size_t>(frame.nIndex)].nLevel + 1;
    const std::int32_t nParent = frame.nIndex;
    order.push_back({pChild, nParent, nLevel, bExpandedBranch(*pChild) ? 0 : 1, 0});
    if (bExpandedBranch(*pChild)) {
      auto* const pBranch = static_cast<CDisplayBranch*>(pChild);
      // invalidates frame; not used again
      stack.push_back({pBranch, static_cast<std::int32_t>(order.size() - 1), 0});
    }
  }
  return order;
}

}  // namespace

void CParseTreeLayout::vPlace(CDisplayBranch* pRoot) {
  m_boxes.clear();
  m_levelStart.assign(1, 0);
  m_nColumns = 0;
  m_nLevels = 0;
  if (pRoot == nullptr) return;

  std::vector<CPreorderBox> order = vecPreorder(*pRoot);

  // Spans bottom-up: children follow their parent in depth-first order, so a
  // backward pass completes every span before adding it to its parent's.
  for (std::size_t i = order.size(); i-- > 0;) {
    const CPreorderBox& box = order[i];
    std::int32_t& nParentSpan =
        box.nParent >= 0 ? order[static_cast<std::size_t>(box.nParent)].nSpan : m_nColumns;
    nParentSpan += box.nSpan;
    m_nLevels = std::max(m_nLevels, box.nLevel + 1);
  }

  // Columns top-down: each branch hands out its columns to its children in
  // order. nColumn of a branch serves as its cursor until its children are done.
  std::vector<std::int32_t> cursor(order.size());
  std::int32_t nRootCursor = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    CPreorderBox& box = order[i];
    std::int32_t& nCursor =
        box.nParent >= 0 ? cursor[static_cast<std::size_t>(box.nParent)] : nRootCursor;
    box.nColumn = nCursor;
    nCursor += box.nSpan;
    cursor[i] = box.nColumn;
  }

  // Group by level; a stable counting sort keeps depth-first order inside a
  // level, which is left to right. Boxes without columns are never shown.
  m_levelStart.assign(static_cast<std::size_t>(m_nLevels) + 1, 0);
  for (const CPreorderBox& box : order) {
    if (box.nSpan > 0) ++m_levelStart[static_cast<std::size_t>(box.nLevel) + 1];
  }
  for (std::size_t v = 1; v < m_levelStart.size(); ++v) m_levelStart[v] += m_levelStart[v - 1];
  m_boxes.resize(m_levelStart.back());
  std::vector<std::size_t> fill(m_levelStart.begin(), m_levelStart.end() - 1);
  for (const CPreorderBox& box : order) {
    if (box.nSpan == 0) continue;
    m_boxes[fill[static_cast<std::size_t>(box.nLevel)]++] = {box.pNode, box.nColumn, box.nLevel,
                                                             box.nSpan};
  }
}

void CParseTreeLayout::vLayout(CDisplayBranch* pRoot, std::int32_t nClientWidth,
                               std::int32_t nClientHeight, std::int32_t nZoom) {
  if (pRoot == nullptr) {
    vClear();
    return;
  }
  vPlace(pRoot);
  vFit(nClientWidth, nClientHeight, nZoom);
}

void CParseTreeLayout::vFit(std::int32_t nClientWidth, std::int32_t nClientHeight,
                            std::int32_t nZoom) {
  m_nFittedWidth = nContentWidth(m_nColumns);
  m_nFittedHeight = nContentHeight(m_nLevels);
  m_nFittedZoom = nZoom;
  m_horizontal = fitAxis(nZoomed(m_nFittedWidth, nZoom), nClientWidth);
  m_vertical = fitAxis(nZoomed(m_nFittedHeight, nZoom), nClientHeight);
}

const CPlacedBox* CParseTreeLayout::pFind(const CDisplayNode* pNode) const {
  if (pNode == nullptr) return nullptr;
  const std::int32_t nLevel = pNode->nLevel;
  if (nLevel >= 0 && nLevel < m_nLevels) {
    const auto first = m_boxes.begin() + static_cast<std::ptrdiff_t>(nLevelBegin(nLevel));
    const auto last = m_boxes.begin() + static_cast<std::ptrdiff_t>(nLevelEnd(nLevel));
    const auto it = std::lower_bound(
        first, last, pNode->nColumn,
        [](const CPlacedBox& box, std::int32_t nColumn) { return box.nColumn < nColumn; });
    if (it != last && it->pNode == pNode) return &*it;
  }
  for (const CPlacedBox& box : m_boxes) {
    if (box.pNode == pNode) return &box;
  }
  return nullptr;
}

void CParseTreeLayout::vCollectVisible(const CTreeOrigin& origin, std::int32_t nClientWidth,
                                       std::int32_t nClientHeight, const CPlacedBox* pHot,
                                       std::vector<CVisibleBox>& out) const {
  out.clear();
  if (m_boxes.empty() || nClientWidth <= 0 || nClientHeight <= 0) return;

  // The cells under the client's corners bound every box that can show; the
  // rectangle test below then drops boxes that only reach in with their gaps.
  const CTreeCell topLeft = cellAt(origin, 0, 0);
  const CTreeCell bottomRight = cellAt(origin, nClientWidth - 1, nClientHeight - 1);
  const std::int32_t nFirstLevel = std::max(topLeft.nLevel, 0);
  const std::int32_t nLastLevel = std::min(bottomRight.nLevel, m_nLevels - 1);
  const std::int32_t nFirstColumn = std::max(topLeft.nColumn, 0);
  const std::int32_t nLastColumn = bottomRight.nColumn;

  for (std::int32_t nLevel = nFirstLevel; nLevel <= nLastLevel; ++nLevel) {
    const auto first = m_boxes.begin() + static_cast<std::ptrdiff_t>(nLevelBegin(nLevel));
    const auto last = m_boxes.begin() + static_cast<std::ptrdiff_t>(nLevelEnd(nLevel));
    // Boxes of a level are disjoint and in column order, so their ends are too.
    auto it = std::lower_bound(first, last, nFirstColumn,
                               [](const CPlacedBox& box, std::int32_t nColumn) {
                                 return box.nColumn + box.nSpan <= nColumn;
                               });
    for (; it != last && it->nColumn <= nLastColumn; ++it) {
      const CBoxRect rc = rcBox(origin, it->nColumn, it->nLevel, it->nSpan);
      if (rc.nBottom <= 0 || rc.nTop >= nClientHeight) break;  // the whole level misses
      if (rc.nRight <= 0 || rc.nLeft >= nClientWidth) continue;
      // The boxes below the hot box are exactly the deeper boxes inside its columns.
      int nTint = TINT_NORMAL;
      if (pHot != nullptr && it->pNode == pHot->pNode) {
        nTint = TINT_HOT;
      } else if (pHot != nullptr && it->nLevel > pHot->nLevel && it->nColumn >= pHot->nColumn &&
                 it->nColumn < pHot->nColumn + pHot->nSpan) {
        nTint = TINT_BELOW_HOT;
      }
      out.push_back({*it, rc, nTint});
    }
  }
}

void vRecordPaint(const std::vector<CVisibleBox>& visible, const CTreeOrigin& origin,
                  std::int32_t nClientWidth, std::int32_t nClientHeight, CBoxGrid& grid) {
  grid.clear();
  if (nClientWidth <= 0 || nClientHeight <= 0) return;
  const std::int32_t nFirstColumn = cellAt(origin, 0, 0).nColumn;
  const std::int32_t nLastColumn = cellAt(origin, nClientWidth - 1, nClientHeight - 1).nColumn;
  for (const CVisibleBox& box : visible) {
    CDisplayNode& node = *box.place.pNode;
    node.nColumn = box.place.nColumn;
    node.nLevel = box.place.nLevel;
    node.nSpan = box.place.nSpan;
    const std::int32_t nFrom = std::max(box.place.nColumn, nFirstColumn);
    const std::int32_t nTo = std::min(box.place.nColumn + box.place.nSpan - 1, nLastColumn);
    for (std::int32_t nColumn = nFrom; nColumn <= nTo; ++nColumn) {
      grid[nColumn][box.place.nLevel] = &node;
    }
  }
}
