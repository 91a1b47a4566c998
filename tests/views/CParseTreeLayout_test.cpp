#include "views/CParseTreeLayout.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/views/DisplayTreeText.h"
#include "views/CDisplayTree.h"

namespace {

// The placed boxes as "label:column/level/span", level by level.
std::string strPlaced(const CParseTreeLayout& layout) {
  std::string strOut;
  for (const CPlacedBox& box : layout.boxes()) {
    if (!strOut.empty()) strOut += ' ';
    strOut += std::string(box.pNode->strLabel()) + ':' + std::to_string(box.nColumn) + '/' +
              std::to_string(box.nLevel) + '/' + std::to_string(box.nSpan);
  }
  return strOut;
}

// The visible boxes as "label" or "label*tint" when tinted.
std::string strVisible(const std::vector<CVisibleBox>& visible) {
  std::string strOut;
  for (const CVisibleBox& box : visible) {
    if (!strOut.empty()) strOut += ' ';
    strOut += box.place.pNode->strLabel();
    if (box.nTint != TINT_NORMAL) strOut += '*' + std::to_string(box.nTint);
  }
  return strOut;
}

CDisplayNode* pChild(CDisplayBranch& branch, std::size_t n) { return branch.children.at(n).get(); }

CDisplayBranch& branchAt(CDisplayBranch& branch, std::size_t n) {
  return static_cast<CDisplayBranch&>(*pChild(branch, n));
}

// A chain of nDepth nested branches with one leaf at the bottom.
std::unique_ptr<CDisplayBranch> pChain(std::int32_t nDepth) {
  auto pRoot = CDisplayBranch::pNew("", nullptr);
  CDisplayBranch* pBottom = pRoot.get();
  for (std::int32_t n = 0; n < nDepth; ++n) {
    pBottom = static_cast<CDisplayBranch*>(
        pBottom->pAppend(CDisplayBranch::pNew("B" + std::to_string(n), nullptr)));
  }
  pBottom->pAppend(CDisplayNode::pNew("x", nullptr));
  return pRoot;
}

}  // namespace

TEST(CParseTreeLayout, BoxesAndCellsFollowTheGrid) {
  const CTreeOrigin none;
  // Columns of 50 and levels of 25 inside margins of 25; 5-pixel gaps.
  EXPECT_EQ(rcBox(none, 0, 0, 1), (CBoxRect{25, 25, 70, 45}));
  EXPECT_EQ(rcBox(none, 2, 1, 3), (CBoxRect{125, 50, 270, 70}));
  EXPECT_EQ(rcBox(none, 1, 0, 0).nWidth(), -5);  // a box without columns has no area
  // Offsets move right and down, scrolling left and up.
  const CTreeOrigin moved{40, 12, 100, 30};
  EXPECT_EQ(rcBox(moved, 2, 1, 1), (CBoxRect{65, 32, 110, 52}));

  // The marker's 9x9 square straddles the lower left corner.
  EXPECT_EQ(rcMarker(CBoxRect{25, 25, 70, 45}), (CBoxRect{22, 39, 31, 48}));

  struct Case {
    std::int32_t x, y;
    CTreeCell cell;
  };
  const Case cases[] = {
      {25, 25, {0, 0}},
      {74, 49, {0, 0}},  // the gaps belong to the cell before them
      {75, 50, {1, 1}},
      // The margins truncate toward zero into the first cell, and further out below it.
      {1, 1, {0, 0}},
      {0, 0, {0, -1}},
      {-26, -1, {-1, -1}},
      {-25, -25, {-1, -2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_EQ(cellAt(none, c.x, c.y), c.cell);
  }
  // Cells are looked up with the same offsets and scroll positions as boxes.
  EXPECT_EQ(cellAt(moved, 65, 32), (CTreeCell{2, 1}));
}

TEST(CParseTreeLayout, AxisFitCentresSmallContentAndScrollsLargeContent) {
  struct Case {
    std::int32_t nContent, nClient;
    CAxisFit fit;
  };
  const Case cases[] = {
      {200, 300, {50, 0}}, {200, 301, {50, 0}},  // half the excess, truncated
      {200, 200, {0, 0}},  {600, 450, {0, 150}}, {50, 0, {0, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.nContent) + " in " + std::to_string(c.nClient));
    EXPECT_EQ(fitAxis(c.nContent, c.nClient), c.fit);
  }
  EXPECT_EQ(nScrollPage(301), 225);
  EXPECT_EQ(nContentWidth(3), 200);
  EXPECT_EQ(nContentHeight(1), 75);
}

TEST(CParseTreeLayout, TintsMixTheFillTowardBlue) {
  struct Case {
    CRgb crFill;
    int nTint;
    CRgb crExpected;
  };
  const Case cases[] = {
      {kDisplayFillDefault, TINT_NORMAL, {204, 204, 204}},
      {kDisplayFillDefault, TINT_BELOW_HOT, {188, 188, 214}},
      {kDisplayFillDefault, TINT_HOT, {153, 153, 238}},
      // The extremes stay inside a channel's range.
      {{255, 255, 255}, TINT_BELOW_HOT, {229, 229, 255}},
      {{255, 255, 255}, TINT_HOT, {170, 170, 255}},
      {{0, 0, 0}, TINT_BELOW_HOT, {25, 25, 51}},
      {{0, 0, 0}, TINT_HOT, {85, 85, 170}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nTint);
    EXPECT_EQ(crTint(c.crFill, c.nTint), c.crExpected);
  }
}

TEST(CParseTreeLayout, ContextMenuStatesFollowTheBox) {
  const auto pRoot = pTree("x E( 1 ) F[ 2 ]");
  struct Case {
    const char* pszName;
    const CDisplayNode* pContext;
    CContextMenuState state;
  };
  const Case cases[] = {
      {"no box", nullptr, {false, false, false, true}},
      {"leaf", pChild(*pRoot, 0), {false, false, true, true}},
      {"expanded branch", pChild(*pRoot, 1), {false, true, true, true}},
      {"collapsed branch", pChild(*pRoot, 2), {true, false, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    EXPECT_EQ(contextMenuState(c.pContext), c.state);
  }
}

TEST(CParseTreeLayout, PlacesBoxesUnderTheColumnsOfTheirLeaves) {
  struct Case {
    const char* pszTree;
    std::int32_t nColumns, nLevels;
    const char* pszPlaced;
  };
  const Case cases[] = {
      {"", 0, 0, ""},
      {"1 + 2", 3, 1, "1:0/0/1 +:1/0/1 2:2/0/1"},
      {"E( T( 2 * 3 ) - 4 )", 5, 3, "E:0/0/5 T:0/1/3 -:3/1/1 4:4/1/1 2:0/2/1 *:1/2/1 3:2/2/1"},
      // A collapsed branch takes one column and hides what is below it.
      {"E[ 1 + 2 ] x", 2, 1, "E:0/0/1 x:1/0/1"},
      {"E( 1 T[ 2 3 ] )", 2, 2, "E:0/0/2 1:0/1/1 T:1/1/1"},
      // An expanded branch without children takes no column and is not
      // shown, but its level counts; collapsed, it is one box again.
      {"E( ) 1", 1, 1, "1:0/0/1"},
      {"A( B( ) )", 0, 2, ""},
      {"E[ ] 1", 2, 1, "E:0/0/1 1:1/0/1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszTree);
    const auto pRoot = pTree(c.pszTree);
    CParseTreeLayout layout;
    layout.vPlace(pRoot.get());
    EXPECT_EQ(layout.nColumns(), c.nColumns);
    EXPECT_EQ(layout.nLevels(), c.nLevels);
    EXPECT_EQ(strPlaced(layout), c.pszPlaced);
  }
}

TEST(CParseTreeLayout, LayoutFitsTheTreeAndPlacingAgainKeepsTheFit) {
  const auto pRoot = pTree("E( 1 + 2 ) x");
  CParseTreeLayout layout;
  // Four columns and two levels: 250 x 100 in a client of 400 x 60.
  layout.vLayout(pRoot.get(), 400, 60);
  EXPECT_EQ(layout.nFittedWidth(), 250);
  EXPECT_EQ(layout.nFittedHeight(), 100);
  EXPECT_EQ(layout.horizontal(), (CAxisFit{75, 0}));
  EXPECT_EQ(layout.vertical(), (CAxisFit{0, 40}));

  // Collapsing and placing again changes the boxes, not the fit.
  branchAt(*pRoot, 0).bExpanded = false;
  layout.vPlace(pRoot.get());
  EXPECT_EQ(strPlaced(layout), "E:0/0/1 x:1/0/1");
  EXPECT_EQ(layout.nFittedWidth(), 250);
  EXPECT_EQ(layout.horizontal(), (CAxisFit{75, 0}));

  // A new layout fits the new shape.
  layout.vLayout(pRoot.get(), 400, 60);
  EXPECT_EQ(layout.horizontal(), (CAxisFit{125, 0}));
  EXPECT_EQ(layout.vertical(), (CAxisFit{0, 15}));

  // Without a tree nothing is placed, offset or scrollable.
  layout.vLayout(nullptr, 400, 60);
  EXPECT_TRUE(layout.boxes().empty());
  EXPECT_EQ(layout.horizontal(), CAxisFit{});
  EXPECT_EQ(layout.vertical(), CAxisFit{});
}

TEST(CParseTreeLayout, CollectsOnlyBoxesThatReachIntoTheClient) {
  // Columns 0..6; levels 0..2.
  const auto pRoot = pTree("E( T( 1 * 2 ) + 3 ) F( 4 5 )");
  CParseTreeLayout layout;
  layout.vPlace(pRoot.get());
  std::vector<CVisibleBox> visible;

  struct Case {
    const char* pszName;
    CTreeOrigin origin;
    std::int32_t nWidth, nHeight;
    const char* pszVisible;
  };
  const Case cases[] = {
      {"everything", {}, 350, 125, "E F T + 3 4 5 1 * 2"},
      // The view starts in the gap after column 1: boxes ending there are out,
      // the wide boxes over it are in.
      {"scrolled past two columns", {0, 0, 121, 0}, 100, 125, "E T + 2"},
      {"one box", {0, 0, 25, 50}, 45, 20, "T"},
      // Only gaps reach into this client.
      {"a gap", {0, 0, 70, 45}, 5, 5, ""},
      {"above the tree", {0, 200, 0, 0}, 350, 100, ""},
      {"no client", {}, 0, 125, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    layout.vCollectVisible(c.origin, c.nWidth, c.nHeight, nullptr, visible);
    EXPECT_EQ(strVisible(visible), c.pszVisible);
  }

  // Rectangles are those of the grid.
  layout.vCollectVisible({0, 0, 25, 50}, 45, 20, nullptr, visible);
  ASSERT_EQ(visible.size(), 1u);
  EXPECT_EQ(visible[0].rc, (CBoxRect{0, 0, 145, 20}));
}

TEST(CParseTreeLayout, TheHotBoxAndEverythingBelowItAreTinted) {
  const auto pRoot = pTree("E( T( 1 * 2 ) + 3 ) F( 4 5 )");
  CDisplayBranch& e = branchAt(*pRoot, 0);
  CParseTreeLayout layout;
  layout.vPlace(pRoot.get());
  std::vector<CVisibleBox> visible;

  layout.vCollectVisible({}, 350, 125, layout.pFind(&e), visible);
  EXPECT_EQ(strVisible(visible), "E*2 F T*1 +*1 3*1 4 5 1*1 **1 2*1");
  layout.vCollectVisible({}, 350, 125, layout.pFind(&branchAt(e, 0)), visible);
  EXPECT_EQ(strVisible(visible), "E F T*2 + 3 4 5 1*1 **1 2*1");
  layout.vCollectVisible({}, 350, 125, layout.pFind(pChild(e, 1)), visible);
  EXPECT_EQ(strVisible(visible), "E F T +*2 3 4 5 1 * 2");

  // The hot box out of view still tints what shows below it.
  layout.vCollectVisible({0, 0, 0, 75}, 350, 25, layout.pFind(&e), visible);
  EXPECT_EQ(strVisible(visible), "1*1 **1 2*1");

  // A box that collapsing has hidden is not placed, wherever it was recorded.
  CDisplayNode& one = *pChild(branchAt(e, 0), 0);
  one.nLevel = 2;
  branchAt(e, 0).bExpanded = false;
  layout.vPlace(pRoot.get());
  EXPECT_EQ(layout.pFind(&one), nullptr);
}

TEST(CParseTreeLayout, FindsABoxPlacedElsewhereSinceItWasRecorded) {
  const auto pRoot = pTree("A( 1 2 ) B( 3 )");
  CParseTreeLayout layout;
  layout.vPlace(pRoot.get());
  CDisplayNode& three = *pChild(branchAt(*pRoot, 1), 0);
  ASSERT_NE(layout.pFind(&three), nullptr);
  EXPECT_EQ(layout.pFind(&three)->nColumn, 2);  // recorded nothing yet: found by scan

  three.nColumn = 2;
  three.nLevel = 1;
  branchAt(*pRoot, 0).bExpanded = false;
  layout.vPlace(pRoot.get());
  ASSERT_NE(layout.pFind(&three), nullptr);
  EXPECT_EQ(layout.pFind(&three)->nColumn, 1);
  EXPECT_EQ(layout.pFind(nullptr), nullptr);
}

TEST(CParseTreeLayout, PaintRecordsTheGridThatHitTestsRead) {
  const auto pRoot = pTree("E( 1 + 2 ) x");
  CDisplayBranch& e = branchAt(*pRoot, 0);
  CParseTreeLayout layout;
  layout.vLayout(pRoot.get(), 300, 100);  // offsets 25 and 0
  const CTreeOrigin origin{layout.horizontal().nOffset, layout.vertical().nOffset, 0, 0};
  ASSERT_EQ(origin.nOffsetX, 25);
  std::vector<CVisibleBox> visible;
  layout.vCollectVisible(origin, 300, 100, nullptr, visible);
  CBoxGrid grid;
  grid[7][7] = nullptr;  // emptied first
  vRecordPaint(visible, origin, 300, 100, grid);

  // E spans columns 0 to 2 on level 0; its leaves below; x in column 3.
  ASSERT_EQ(grid.size(), 4u);
  EXPECT_EQ(grid[0].size(), 2u);
  for (std::int32_t nColumn = 0; nColumn < 3; ++nColumn) EXPECT_EQ(grid[nColumn][0], &e);
  EXPECT_EQ(grid[1][1], pChild(e, 1));
  EXPECT_EQ(grid[3][0], pChild(*pRoot, 1));
  EXPECT_EQ(grid[3].size(), 1u);
  EXPECT_EQ(e.nColumn, 0);
  EXPECT_EQ(e.nLevel, 0);
  EXPECT_EQ(e.nSpan, 3);
  EXPECT_EQ(pChild(e, 2)->nColumn, 2);

  struct Case {
    const char* pszName;
    std::int32_t x, y;
    const CDisplayNode* pHit;
  };
  // E's rectangle: 50..195 x 25..45; + at 100..145 x 50..70.
  const Case cases[] = {
      {"inside E", 50, 25, &e},
      {"E's last pixel", 194, 44, &e},
      {"below E, in the gap", 100, 45, nullptr},
      {"a leaf", 120, 60, pChild(e, 1)},
      {"between leaves", 146, 60, nullptr},
      {"the margin", 10, 10, nullptr},
      {"right of everything", 290, 30, nullptr},
      // The rectangle runs from the cell, so the gap after the last column of
      // a wide box counts as the box.
      {"gap after E", 197, 30, &e},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    EXPECT_EQ(pHitTest(grid, origin, c.x, c.y), c.pHit);
  }

  // The marker's corner of E: left of 56, from 39 down.
  EXPECT_TRUE(bOnMarkerCorner(e, origin, 50, 39));
  EXPECT_TRUE(bOnMarkerCorner(e, origin, 55, 49));
  EXPECT_FALSE(bOnMarkerCorner(e, origin, 56, 40));
  EXPECT_FALSE(bOnMarkerCorner(e, origin, 50, 38));
  EXPECT_FALSE(bOnMarkerCorner(*pChild(e, 0), origin, 50, 64));  // leaves have none
}

TEST(CParseTreeLayout, AWideBoxEntersOnlyItsVisibleColumns) {
  auto pRoot = CDisplayBranch::pNew("", nullptr);
  auto* const pWide =
      static_cast<CDisplayBranch*>(pRoot->pAppend(CDisplayBranch::pNew("W", nullptr)));
  constexpr std::int32_t kLeaves = 100000;
  for (std::int32_t n = 0; n < kLeaves; ++n) {
    pWide->pAppend(CDisplayNode::pNew(std::to_string(n), nullptr));
  }
  CParseTreeLayout layout;
  layout.vLayout(pRoot.get(), 500, 300);
  EXPECT_EQ(layout.nColumns(), kLeaves);
  EXPECT_EQ(layout.horizontal().nScrollMax, kLeaves * 50 + 50 - 500);

  // Scrolled to the middle: ten leaf columns show, from 50000 on.
  const CTreeOrigin origin{0, 0, 50000 * 50 + 25, 0};
  std::vector<CVisibleBox> visible;
  layout.vCollectVisible(origin, 500, 300, nullptr, visible);
  ASSERT_EQ(visible.size(), 11u);
  EXPECT_EQ(visible[0].place.pNode, pWide);
  EXPECT_EQ(visible[1].place.pNode->strLabel(), "50000");
  EXPECT_EQ(visible[10].place.pNode->strLabel(), "50009");
  CBoxGrid grid;
  vRecordPaint(visible, origin, 500, 300, grid);
  EXPECT_EQ(grid.size(), 10u);
  EXPECT_EQ(grid.begin()->first, 50000);
  EXPECT_EQ(pWide->nSpan, kLeaves);
}

TEST(CParseTreeLayout, ADeepChainIsPlacedWithoutRecursion) {
  constexpr std::int32_t kDepth = 200000;
  const auto pRoot = pChain(kDepth);
  CParseTreeLayout layout;
  layout.vLayout(pRoot.get(), 400, 100);
  EXPECT_EQ(layout.nColumns(), 1);
  EXPECT_EQ(layout.nLevels(), kDepth + 1);
  EXPECT_EQ(layout.vertical().nScrollMax, (kDepth + 1) * 25 + 50 - 100);

  // Scrolled deep down, with the top branch hot: the four levels that show
  // are found directly and tinted as lying below it.
  const CTreeOrigin origin{layout.horizontal().nOffset, 0, 0, 150000 * 25 + 25};
  std::vector<CVisibleBox> visible;
  layout.vCollectVisible(origin, 400, 100, layout.pFind(pChild(*pRoot, 0)), visible);
  EXPECT_EQ(strVisible(visible), "B150000*1 B150001*1 B150002*1 B150003*1");

  // The bottom of the chain.
  const CTreeOrigin bottom{origin.nOffsetX, 0, 0, layout.vertical().nScrollMax};
  layout.vCollectVisible(bottom, 400, 100, nullptr, visible);
  EXPECT_EQ(strVisible(visible), "B199998 B199999 x");
}
