#pragma once
// Where the label of a box goes and what of it shows. A branch box can be
// thousands of columns wide while the window shows a few of them, so its
// label is centred on the part of the box that shows, and slides along the
// box (never out of it) as the box scrolls away; a label wider than its box
// is shortened with "…". The window, its image export and `lexo parse --svg`
// all place labels here, each measuring text with its own font metrics.

#include <cstdint>
#include <string>
#include <string_view>

#include "views/CParseTreeLayout.h"

// Text widths and the font's vertical metrics, in the pixels of one zoom.
class CLabelMetrics {
 public:
  virtual ~CLabelMetrics() = default;
  // The advance of text (UTF-8, one line).
  virtual std::int32_t nTextWidth(std::string_view text) const = 0;
  virtual std::int32_t nAscent() const = 0;
  virtual std::int32_t nDescent() const = 0;
  // The font for an SVG: its size in pixels and a CSS family list.
  virtual double dPixelSize() const = 0;
  virtual std::string strFontFamily() const = 0;
};

// Metrics without a font: the advances of Verdana at 9 points on a 96-dpi
// screen (12 pixels), zoomed, from a table, with one width for every
// character beyond ASCII. For `lexo`, which has no fonts to ask.
class CFixedLabelMetrics final : public CLabelMetrics {
 public:
  explicit CFixedLabelMetrics(std::int32_t nZoom = kTreeZoomNone);
  std::int32_t nTextWidth(std::string_view text) const override;
  std::int32_t nAscent() const override;
  std::int32_t nDescent() const override;
  double dPixelSize() const override { return m_dPixelSize; }
  std::string strFontFamily() const override { return "Verdana, sans-serif"; }

 private:
  double m_dPixelSize;
};

inline constexpr std::string_view kLabelEllipsis = "\xE2\x80\xA6";  // U+2026

// A label's bytes as one line of valid UTF-8: taken as UTF-8 when they are
// valid UTF-8, else as Latin-1 (as the window shows every text); a CR LF and
// every blank or line-break control become one blank, other control
// characters U+FFFD, since a single line shows no breaks and XML holds no
// controls.
std::string strLabelText(std::string_view bytes);

// Where a label is drawn: its text centred in rc (which lies inside the
// box), or no text at all.
struct CLabelPlace {
  std::string strText;   // empty: nothing is drawn
  CBoxRect rc;
  bool bShortened = false;  // the text is not the whole label
};

// The label text (as strLabelText gives it) of a box with rectangle rcOfBox,
// when the client shows the columns from nVisibleLeft up to nVisibleRight.
// A label that fits the visible part of the box is centred on that part (on
// a box that shows whole, on the box itself); one that fits only the box
// lies as near that centre as the box allows; a wider one is shortened to
// the box's inside with "…", and is not drawn when not even "…" fits.
CLabelPlace placeLabel(const CBoxRect& rcOfBox, std::int32_t nVisibleLeft,
                       std::int32_t nVisibleRight, std::string_view text,
                       const CLabelMetrics& metrics);

// The longest beginning of text (whole characters, blanks at its end
// dropped) that fits nWidth with "…" behind it, with the "…"; empty when not
// even "…" fits.
std::string strShortened(std::string_view text, std::int32_t nWidth, const CLabelMetrics& metrics);
