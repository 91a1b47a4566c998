/*
 * Converts between tree pixels and zoomed pixels, picks zoom levels and computes scroll positions,
 * all in integers and without shared state. Products with the zoom are formed in 64 bits, divided
 * with rounding toward minus infinity and saturated on the way back to 32. Scroll results feed on
 * zoomed coordinates, so callers pass offsets and scroll positions that belong to the same zoom.
 */
#include "views/CTreeZoom.h"

#include <algorithm>
#include <array>
#include <limits>

namespace {

// The steps of a browser's zoom, which users know.
constexpr std::array<std::int32_t, 15> kSteps = {25,  33,  50,  67,  75,  90,  100, 110,
                                                 125, 150, 175, 200, 250, 300, 400};

std::int64_t nFloorDiv(std::int64_t n, std::int64_t d) {
  const std::int64_t q = n / d;
  // C++ division truncates toward zero, so an inexact negative quotient is one too high: -7 / 100
  // gives 0 and becomes -1.
  return (n % d != 0 && (n < 0) != (d < 0)) ? q - 1 : q;
}

std::int32_t nSaturate(std::int64_t n) {
  constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::clamp(n, kMin, kMax));
}

}  // namespace

std::int32_t nZoomed(std::int64_t nPixels, std::int32_t nZoom) {
  return nSaturate(nFloorDiv(nPixels * nZoom, 100));
}

// The -1 turns the strict bound into the largest u that meets it: pixel 10 at 150 % gives 1099 /
// 150 = 7, and 7 zooms back to 10 while 8 gives 12.
std::int32_t nUnzoomed(std::int32_t nZoomedPixel, std::int32_t nZoom) {
  // floor(u * z / 100) <= p  <=>  u * z < 100 * (p + 1)
  return nSaturate(nFloorDiv(100 * (static_cast<std::int64_t>(nZoomedPixel) + 1) - 1, nZoom));
}

std::int32_t nZoomedLength(std::int32_t nPixels, std::int32_t nZoom) {
  // Adding half the divisor before flooring rounds to nearest: 9 at 150 % is 1400 / 100 = 14.
  return nSaturate(nFloorDiv(static_cast<std::int64_t>(nPixels) * nZoom + 50, 100));
}

std::int32_t nClampZoom(std::int32_t nZoom, std::int32_t nMax) {
  // The inner clamp keeps the upper bound from falling below the lower one, which std::clamp does
  // not allow.
  return std::clamp(nZoom, kTreeZoomMin, std::clamp(nMax, kTreeZoomMin, kTreeZoomMax));
}

std::int32_t nZoomStepIn(std::int32_t nZoom) {
  // Strictly greater, so 100 moves on to 110, as 105 does.
  const auto it = std::upper_bound(kSteps.begin(), kSteps.end(), nZoom);
  return it == kSteps.end() ? kTreeZoomMax : *it;
}

std::int32_t nZoomStepOut(std::int32_t nZoom) {
  const auto it = std::lower_bound(kSteps.begin(), kSteps.end(), nZoom);
  // The entry before the first one not below nZoom is strictly smaller: 105 gives 100, 100 gives
  // 90.
  return it == kSteps.begin() ? kTreeZoomMin : *(it - 1);
}

std::int32_t nFitZoom(std::int32_t nContentWidth, std::int32_t nClientWidth) {
  if (nContentWidth <= 0) return kTreeZoomNone;
  // nZoomed(width, z) <= client holds for z = client * 100 / width, rounded down.
  const std::int64_t nZoom = static_cast<std::int64_t>(std::max(nClientWidth, 0)) * 100 / nContentWidth;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(nZoom, kTreeZoomMin, kTreeZoomMax));
}

std::int32_t nMaxZoomFor(std::int32_t nContentWidth, std::int32_t nContentHeight) {
  // Half the 32-bit range leaves room for offsets, scroll positions and the
  // client size added to them.
  constexpr std::int64_t kRoom = std::numeric_limits<std::int32_t>::max() / 2;
  // The 1 prevents division by zero for empty content.
  const std::int64_t nLargest = std::max<std::int64_t>({nContentWidth, nContentHeight, 1});
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(kRoom * 100 / nLargest, kTreeZoomMin, kTreeZoomMax));
}

bool bZoomShowsLabels(std::int32_t nZoom) { return nZoom >= kTreeZoomLabels; }

std::int32_t nScrollKeeping(std::int32_t nAnchor, std::int32_t nOldScroll,
                            std::int32_t nOldOffset, std::int32_t nOldZoom,
                            std::int32_t nNewOffset, std::int32_t nNewZoom) {
  // Distance from the tree's left or top edge in old zoomed pixels; anchor 100, scroll 50 and no
  // offsets make 150, which from 100 % to 150 % becomes 225, so the scroll becomes 125.
  const std::int64_t nOldPixel = static_cast<std::int64_t>(nAnchor) + nOldScroll - nOldOffset;
  // Rounded to the nearest pixel, so that zooming in and out again returns.
  const std::int64_t nNewPixel = nFloorDiv(2 * nOldPixel * nNewZoom + nOldZoom, 2 * nOldZoom);
  return nSaturate(nNewPixel + nNewOffset - nAnchor);
}

std::int32_t nScrollToReveal(std::int32_t nLow, std::int32_t nHigh, std::int32_t nScroll,
                             std::int32_t nClient, std::int32_t nScrollMax) {
  std::int32_t nNew = nScroll;
  // Too wide a stretch goes to its start even when part of it already shows.
  if (nHigh - nLow > nClient || nLow < nScroll) {
    nNew = nLow;
  } else if (nHigh > nScroll + nClient) {
    nNew = nHigh - nClient;
  }
  return std::clamp(nNew, 0, std::max(nScrollMax, 0));
}
