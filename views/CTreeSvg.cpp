#include "views/CTreeSvg.h"

#include <charconv>
#include <ostream>
#include <string>
#include <string_view>

#include "views/CTreeLabel.h"

namespace {

std::string strColour(CRgb cr) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string s = "#";
  for (const std::uint8_t n : {cr.nRed, cr.nGreen, cr.nBlue}) {
    s += kHex[n >> 4];
    s += kHex[n & 15];
  }
  return s;
}

// The shortest text that reads back as the same number: 25, 25.5, 47.25.
std::string strNumber(double d) {
  char buffer[32];
  const auto [pEnd, error] = std::to_chars(buffer, buffer + sizeof buffer, d);
  return std::string(buffer, error == std::errc() ? pEnd : buffer);
}

void vWriteEscaped(std::ostream& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '&':
        out << "&amp;";
        break;
      case '<':
        out << "&lt;";
        break;
      case '>':
        out << "&gt;";
        break;
      default:
        out << c;
    }
  }
}

// A one-pixel frame on the pixels just inside rc, shrunk by nInset: the
// stroke runs along the middle of those pixels.
void vWriteFrame(std::ostream& out, const CBoxRect& rc, std::int32_t nInset, const std::string& strFill,
                 CRgb crStroke) {
  out << "<rect x=\"" << strNumber(rc.nLeft + nInset + 0.5) << "\" y=\""
      << strNumber(rc.nTop + nInset + 0.5) << "\" width=\"" << (rc.nWidth() - 2 * nInset - 1)
      << "\" height=\"" << (rc.nHeight() - 2 * nInset - 1) << "\" fill=\"" << strFill
      << "\" stroke=\"" << strColour(crStroke) << "\"/>\n";
}

// The marker as the window's 9x9 pixmap draws it, once per kind.
void vWriteMarkerSymbols(std::ostream& out) {
  const std::string strBorder = strColour(kTreeMarkerBorder);
  for (const bool bExpanded : {true, false}) {
    out << "<symbol id=\"" << (bExpanded ? "expanded" : "collapsed")
        << "\" viewBox=\"0 0 9 9\"><rect x=\"0.5\" y=\"0.5\" width=\"8\" height=\"8\" "
           "fill=\"#ffffff\" stroke=\""
        << strBorder << "\"/><rect x=\"2\" y=\"4\" width=\"5\" height=\"1\" fill=\"#000000\"/>";
    if (!bExpanded) out << "<rect x=\"4\" y=\"2\" width=\"1\" height=\"5\" fill=\"#000000\"/>";
    out << "</symbol>\n";
  }
}

}  // namespace

CTreePicture treePicture(const CParseTreeLayout& layout, std::int32_t nZoom) {
  CTreePicture picture;
  picture.origin.nZoom = nZoom;
  picture.nWidth = nZoomed(nContentWidth(layout.nColumns()), nZoom);
  picture.nHeight = nZoomed(nContentHeight(layout.nLevels()), nZoom);
  return picture;
}

void vWriteTreeSvg(std::ostream& out, const CParseTreeLayout& layout, std::int32_t nZoom,
                   const CLabelMetrics& metrics, bool bShowChanges) {
  const CTreePicture picture = treePicture(layout, nZoom);
  const std::string strWidth = std::to_string(picture.nWidth);
  const std::string strHeight = std::to_string(picture.nHeight);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
      << "width=\"" << strWidth << "\" height=\"" << strHeight << "\" viewBox=\"0 0 " << strWidth
      << ' ' << strHeight << "\" shape-rendering=\"crispEdges\">\n<defs>\n";
  vWriteMarkerSymbols(out);
  out << "</defs>\n<rect width=\"" << strWidth << "\" height=\"" << strHeight
      << "\" fill=\"#ffffff\"/>\n<g font-family=\"";
  vWriteEscaped(out, metrics.strFontFamily());
  out << "\" font-size=\"" << strNumber(metrics.dPixelSize())
      << "\" text-anchor=\"middle\" fill=\"#000000\">\n";

  const bool bLabels = bZoomShowsLabels(nZoom);
  const std::int32_t nTextHeight = metrics.nAscent() + metrics.nDescent();
  for (const CPlacedBox& box : layout.boxes()) {
    const CDisplayNode& node = *box.pNode;
    const CBoxRect rc = rcBox(picture.origin, box.nColumn, box.nLevel, box.nSpan);
    vWriteFrame(out, rc, 0, strColour(node.crFill), node.crFrame);
    if (bShowChanges && node.bChanged) {
      vWriteFrame(out, rc, 0, "none", kTreeChangedOutline);
      vWriteFrame(out, rc, 1, "none", kTreeChangedOutline);
    }
    if (bLabels) {
      const CLabelPlace label =
          placeLabel(rc, 0, picture.nWidth, strLabelText(node.strLabel()), metrics);
      if (!label.strText.empty()) {
        // Centred as the window centres it: the line's box in the middle.
        const double dBaseline =
            label.rc.nTop + (label.rc.nHeight() - nTextHeight) / 2.0 + metrics.nAscent();
        out << "<text x=\"" << strNumber(label.rc.nLeft + label.rc.nWidth() / 2.0) << "\" y=\""
            << strNumber(dBaseline) << "\">";
        vWriteEscaped(out, label.strText);
        out << "</text>\n";
      }
    }
    if (node.bLeaf) continue;
    const CBoxRect rcMark = rcMarker(rc, nZoom);
    out << "<use xlink:href=\""
        << (static_cast<const CDisplayBranch&>(node).bExpanded ? "#expanded" : "#collapsed")
        << "\" x=\"" << rcMark.nLeft << "\" y=\"" << rcMark.nTop << "\" width=\""
        << rcMark.nWidth() << "\" height=\"" << rcMark.nHeight() << "\"/>\n";
  }
  out << "</g>\n</svg>\n";
}
