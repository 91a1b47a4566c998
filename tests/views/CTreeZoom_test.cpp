#include "views/CTreeZoom.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/views/DisplayTreeText.h"
#include "views/CDisplayTree.h"
#include "views/CParseTreeLayout.h"

TEST(CTreeZoom, ZoomedPixelsRoundDownAndUnzoomingFindsTheirTreePixel) {
  struct Case {
    std::int64_t nPixels;
    std::int32_t nZoom;
    std::int32_t nZoomed;
  };
  const Case cases[] = {
      {25, 100, 25}, {25, 50, 12},  {70, 50, 35},   {45, 50, 22},   {25, 25, 6},
      {25, 200, 50}, {-1, 50, -1},  {-3, 33, -1},   {7, 400, 28},
      // Far out on a wide tree, beyond 32 bits before the zoom: saturated.
      {5'000'000'000, 400, 2147483647},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.nPixels) + " at " + std::to_string(c.nZoom));
    EXPECT_EQ(nZoomed(c.nPixels, c.nZoom), c.nZoomed);
  }
  // The tree pixel of a zoomed pixel is the last one that zooms into it.
  for (const std::int32_t nZoom : {25, 33, 50, 67, 90, 100, 110, 175, 400}) {
    for (std::int32_t u = -60; u < 300; ++u) {
      const std::int32_t p = nZoomed(u, nZoom);
      SCOPED_TRACE(std::to_string(u) + " at " + std::to_string(nZoom));
      EXPECT_GE(nUnzoomed(p, nZoom), u);
      EXPECT_EQ(nZoomed(nUnzoomed(p, nZoom), nZoom), p);
      EXPECT_GT(nZoomed(nUnzoomed(p, nZoom) + 1, nZoom), p);
    }
  }
  EXPECT_EQ(nZoomedLength(3, 25), 1);
  EXPECT_EQ(nZoomedLength(9, 50), 5);
  EXPECT_EQ(nZoomedLength(6, 100), 6);
}

TEST(CTreeZoom, StepsFitsAndLimits) {
  // Steps from a step, from between steps, and at the ends.
  EXPECT_EQ(nZoomStepIn(100), 110);
  EXPECT_EQ(nZoomStepOut(100), 90);
  EXPECT_EQ(nZoomStepIn(48), 50);
  EXPECT_EQ(nZoomStepOut(48), 33);
  EXPECT_EQ(nZoomStepIn(400), 400);
  EXPECT_EQ(nZoomStepOut(25), 25);
  EXPECT_EQ(nClampZoom(10), 25);
  EXPECT_EQ(nClampZoom(1000), 400);
  EXPECT_EQ(nClampZoom(300, 200), 200);

  struct Case {
    std::int32_t nContent, nClient, nZoom;
  };
  const Case fits[] = {
      {2050, 1000, 48},  // rounded down, so that the whole width shows
      {1000, 1000, 100},
      {100, 1000, 400},     // a small tree is not blown up without end
      {100050, 500, 25},    // nor a wide one shrunk below the least zoom
      {0, 500, 100},
  };
  for (const Case& c : fits) {
    SCOPED_TRACE(std::to_string(c.nContent) + " in " + std::to_string(c.nClient));
    EXPECT_EQ(nFitZoom(c.nContent, c.nClient), c.nZoom);
  }
  EXPECT_LE(nZoomed(2050, 48), 1000);
  EXPECT_GT(nZoomed(2050, 49), 1000);
  // Content of 10^8 pixels may take every zoom; 10^9 only up to 107 %.
  EXPECT_EQ(nMaxZoomFor(100'000'000, 200), 400);
  EXPECT_EQ(nMaxZoomFor(1'000'000'000, 200), 107);
  EXPECT_EQ(nMaxZoomFor(2'100'000'000, 200), 51);
  EXPECT_FALSE(bZoomShowsLabels(33));
  EXPECT_TRUE(bZoomShowsLabels(50));
}

TEST(CTreeZoom, ScrollingKeepsTheAnchorAndRevealsAStretch) {
  // At 100 % tree pixel 300 lies under client x 100; at 200 % it is zoomed
  // pixel 600, so the scroll must be 500 to keep it there.
  EXPECT_EQ(nScrollKeeping(100, 200, 0, 100, 0, 200), 500);
  // With centring offsets before and after.
  EXPECT_EQ(nScrollKeeping(100, 0, 40, 100, 20, 50), -50);
  // In and out again comes back.
  const std::int32_t nIn = nScrollKeeping(123, 4567, 0, 100, 0, 175);
  EXPECT_EQ(nScrollKeeping(123, nIn, 0, 175, 0, 100), 4567);

  struct Case {
    const char* pszName;
    std::int32_t nLow, nHigh, nScroll, nScrollMax, nExpected;
  };
  // A client of 300 pixels.
  const Case cases[] = {
      {"already shown", 100, 200, 50, 1000, 50},
      {"left of the client", 10, 60, 50, 1000, 10},
      {"right of it", 400, 450, 50, 1000, 150},
      {"wider than the client: its beginning", 400, 900, 50, 1000, 400},
      {"within the range", 1400, 1450, 50, 1000, 1000},
      {"no range", 400, 450, 50, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    EXPECT_EQ(nScrollToReveal(c.nLow, c.nHigh, c.nScroll, 300, c.nScrollMax), c.nExpected);
  }
}

TEST(CTreeZoom, BoxesMarkersAndFitsFollowTheZoom) {
  struct Case {
    std::int32_t nZoom;
    CBoxRect rc;       // column 0, level 0, one column
    CBoxRect rcWide;   // column 2, level 1, three columns
  };
  const Case cases[] = {
      {100, {25, 25, 70, 45}, {125, 50, 270, 70}},
      {200, {50, 50, 140, 90}, {250, 100, 540, 140}},
      {50, {12, 12, 35, 22}, {62, 25, 135, 35}},
      {25, {6, 6, 17, 11}, {31, 12, 67, 17}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nZoom);
    CTreeOrigin origin;
    origin.nZoom = c.nZoom;
    EXPECT_EQ(rcBox(origin, 0, 0, 1), c.rc);
    EXPECT_EQ(rcBox(origin, 2, 1, 3), c.rcWide);
  }
  // Offsets and scrolling are zoomed pixels, added after the zoom.
  EXPECT_EQ(rcBox({40, 12, 100, 30, 200}, 2, 1, 1), (CBoxRect{190, 82, 280, 122}));
  EXPECT_EQ(rcMarker(CBoxRect{50, 50, 140, 90}, 200), (CBoxRect{44, 78, 62, 96}));

  // "E( 1 + 2 ) x": four columns, two levels, 250 x 100 at 100 %.
  const auto pRoot = pTree("E( 1 + 2 ) x");
  CParseTreeLayout layout;
  layout.vLayout(pRoot.get(), 400, 300, 200);
  EXPECT_EQ(layout.horizontal(), (CAxisFit{0, 100}));
  EXPECT_EQ(layout.vertical(), (CAxisFit{50, 0}));
  EXPECT_EQ(layout.nFittedZoom(), 200);
  EXPECT_EQ(layout.nFittedWidth(), 250);  // at 100 %
  // A zoom step fits again without placing again.
  layout.vFit(400, 300, 50);
  EXPECT_EQ(layout.horizontal(), (CAxisFit{137, 0}));
  EXPECT_EQ(layout.vertical(), (CAxisFit{125, 0}));
}

// Every pixel of the client, at every zoom: the hit test answers exactly the
// box whose drawn rectangle holds the pixel.
TEST(CTreeZoom, HitTestsFindExactlyTheDrawnBoxAtEveryZoom) {
  const auto pRoot = pTree("E( T( 1 * 22 ) + 3 ) F( 4 G( 5 6 ) ) 7 8 9 10 11 12");
  CParseTreeLayout layout;
  layout.vPlace(pRoot.get());
  constexpr std::int32_t kWidth = 260;
  constexpr std::int32_t kHeight = 90;
  std::vector<CVisibleBox> visible;
  CBoxGrid grid;
  for (const std::int32_t nZoom : {25, 33, 50, 67, 90, 100, 110, 150, 200, 400}) {
    for (const CTreeOrigin origin : {CTreeOrigin{0, 0, 0, 0, nZoom}, CTreeOrigin{7, 3, 0, 0, nZoom},
                                     CTreeOrigin{0, 0, 61, 17, nZoom}}) {
      SCOPED_TRACE(std::to_string(nZoom) + "% scrolled " + std::to_string(origin.nScrollX));
      layout.vCollectVisible(origin, kWidth, kHeight, nullptr, visible);
      vRecordPaint(visible, origin, kWidth, kHeight, grid);
      std::int32_t nWrong = 0;
      for (std::int32_t y = 0; y < kHeight; ++y) {
        for (std::int32_t x = 0; x < kWidth; ++x) {
          const CDisplayNode* pDrawn = nullptr;
          for (const CVisibleBox& box : visible) {
            if (box.rc.bContains(x, y)) pDrawn = box.place.pNode;
          }
          const CDisplayNode* const pHit = pHitTest(grid, origin, x, y);
          // The gap after a wide box's last column counts as the box
          // (its cell is the box's); anything else must agree.
          const bool bInGapOfCell = pDrawn == nullptr && pHit != nullptr;
          if (pHit != pDrawn && !bInGapOfCell) ++nWrong;
          if (bInGapOfCell) {
            const CTreeCell cell = cellAt(origin, x, y);
            EXPECT_TRUE(rcBox(origin, cell.nColumn, cell.nLevel, pHit->nSpan).bContains(x, y));
          }
        }
      }
      EXPECT_EQ(nWrong, 0);
    }
  }
}
