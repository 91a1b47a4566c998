#pragma once
// The zoom of the parse tree window, in percent: the steps that Ctrl+wheel
// and Ctrl+plus / minus take, the zoom that fits a tree to the window, and
// the mapping between the tree's own pixels (its geometry at 100 %) and
// zoomed pixels that both drawing and hit testing use.
//
// A zoomed coordinate is the tree coordinate times the zoom, rounded down.
// Boxes are zoomed at their edges, not at their sizes, so that neighbours
// stay in step however long the row: the left edge of column 100,000 is
// where 100,000 columns put it, not 100,000 rounded widths.

#include <cstdint>

inline constexpr std::int32_t kTreeZoomMin = 25;
inline constexpr std::int32_t kTreeZoomMax = 400;
inline constexpr std::int32_t kTreeZoomNone = 100;
// Below this zoom a label is at most 4.5 points high: boxes are drawn
// without text.
inline constexpr std::int32_t kTreeZoomLabels = 50;

// nPixels times the zoom, rounded down (toward minus infinity), saturated to
// the 32-bit range.
std::int32_t nZoomed(std::int64_t nPixels, std::int32_t nZoom);
// The tree coordinate whose zoomed pixel holds nZoomedPixel: the largest u
// with nZoomed(u) <= nZoomedPixel. A point lies in a zoomed span exactly
// when this lies in the span at 100 %.
std::int32_t nUnzoomed(std::int32_t nZoomedPixel, std::int32_t nZoom);
// A length inside a box (the marker, its corner), rounded to the nearest
// pixel.
std::int32_t nZoomedLength(std::int32_t nPixels, std::int32_t nZoom);

// The zoom within kTreeZoomMin and nMax (at most kTreeZoomMax).
std::int32_t nClampZoom(std::int32_t nZoom, std::int32_t nMax = kTreeZoomMax);
// The next step up or down from nZoom (a zoom between steps goes to the
// neighbouring step), within the limits.
std::int32_t nZoomStepIn(std::int32_t nZoom);
std::int32_t nZoomStepOut(std::int32_t nZoom);
// The largest zoom at which content of nContentWidth tree pixels fits
// nClientWidth, within the limits.
std::int32_t nFitZoom(std::int32_t nContentWidth, std::int32_t nClientWidth);
// The largest zoom at which the content's zoomed size and scroll positions
// stay well inside 32 bits; never below kTreeZoomMin, never above kTreeZoomMax.
std::int32_t nMaxZoomFor(std::int32_t nContentWidth, std::int32_t nContentHeight);
bool bZoomShowsLabels(std::int32_t nZoom);

// The scroll position that keeps the tree point under nAnchor (a client
// coordinate) under it when the zoom changes from nOldZoom to nNewZoom, the
// centring offset from nOldOffset to nNewOffset. Not clamped to the scroll range.
std::int32_t nScrollKeeping(std::int32_t nAnchor, std::int32_t nOldScroll,
                            std::int32_t nOldOffset, std::int32_t nOldZoom,
                            std::int32_t nNewOffset, std::int32_t nNewZoom);
// The scroll position that brings [nLow, nHigh) of zoomed content into a
// client of nClient pixels scrolled to nScroll, moving as little as it can; a
// stretch wider than the client shows its beginning. Within 0 to nScrollMax.
std::int32_t nScrollToReveal(std::int32_t nLow, std::int32_t nHigh, std::int32_t nScroll,
                             std::int32_t nClient, std::int32_t nScrollMax);
