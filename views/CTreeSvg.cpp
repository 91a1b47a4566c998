#include "views/CTreeSvg.h"

#include <charconv>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "views/CTreeLabel.h"

namespace {

// The picture of a large tree runs to hundreds of megabytes: it is put
// together in a buffer of its own and handed to the stream in large pieces,
// which costs far less than a stream insertion per attribute.
class CSvgBuffer {
 public:
  // What is left in the buffer goes out with vFlush only: a writer that
  // failed half way has nothing more to say.
  explicit CSvgBuffer(std::ostream& out) : m_out(out) { m_str.reserve(kFlushAt + 4096); }
  CSvgBuffer(const CSvgBuffer&) = delete;
  CSvgBuffer& operator=(const CSvgBuffer&) = delete;

  CSvgBuffer& operator<<(std::string_view text) {
    m_str += text;
    return *this;
  }
  CSvgBuffer& operator<<(char c) {
    m_str += c;
    return *this;
  }
  CSvgBuffer& operator<<(std::int32_t n) {
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, n);
    m_str.append(buffer, result.ptr);
    return *this;
  }
  // The shortest text that reads back as the same number: 25, 25.5, 47.25.
  void vNumber(double d) {
    char buffer[32];
    const auto [pEnd, error] = std::to_chars(buffer, buffer + sizeof buffer, d);
    m_str.append(buffer, error == std::errc() ? pEnd : buffer);
  }
  void vColour(CRgb cr) {
    static constexpr char kHex[] = "0123456789abcdef";
    m_str += '#';
    for (const std::uint8_t n : {cr.nRed, cr.nGreen, cr.nBlue}) {
      m_str += kHex[n >> 4];
      m_str += kHex[n & 15];
    }
  }
  void vEscaped(std::string_view text) {
    for (const char c : text) {
      switch (c) {
        case '&':
          m_str += "&amp;";
          break;
        case '<':
          m_str += "&lt;";
          break;
        case '>':
          m_str += "&gt;";
          break;
        default:
          m_str += c;
      }
    }
  }
  // Between boxes: the buffer goes out once it is full.
  void vFlushWhenFull() {
    if (m_str.size() >= kFlushAt) vFlush();
  }
  void vFlush() {
    m_out.write(m_str.data(), static_cast<std::streamsize>(m_str.size()));
    m_str.clear();
  }

 private:
  static constexpr std::size_t kFlushAt = 64 * 1024;
  std::ostream& m_out;
  std::string m_str;
};

// A one-pixel frame on the pixels just inside rc, shrunk by nInset: the
// stroke runs along the middle of those pixels. pFill nullptr: no fill.
void vWriteFrame(CSvgBuffer& out, const CBoxRect& rc, std::int32_t nInset, const CRgb* pFill,
                 CRgb crStroke) {
  out << "<rect x=\"";
  out.vNumber(rc.nLeft + nInset + 0.5);
  out << "\" y=\"";
  out.vNumber(rc.nTop + nInset + 0.5);
  out << "\" width=\"" << (rc.nWidth() - 2 * nInset - 1) << "\" height=\""
      << (rc.nHeight() - 2 * nInset - 1) << "\" fill=\"";
  if (pFill != nullptr) {
    out.vColour(*pFill);
  } else {
    out << "none";
  }
  out << "\" stroke=\"";
  out.vColour(crStroke);
  out << "\"/>\n";
}

// The marker as the window's 9x9 pixmap draws it, once per kind.
void vWriteMarkerSymbols(CSvgBuffer& out) {
  for (const bool bExpanded : {true, false}) {
    out << "<symbol id=\"" << (bExpanded ? "expanded" : "collapsed")
        << "\" viewBox=\"0 0 9 9\"><rect x=\"0.5\" y=\"0.5\" width=\"8\" height=\"8\" "
           "fill=\"#ffffff\" stroke=\"";
    out.vColour(kTreeMarkerBorder);
    out << "\"/><rect x=\"2\" y=\"4\" width=\"5\" height=\"1\" fill=\"#000000\"/>";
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

void vWriteTreeSvg(std::ostream& stream, const CParseTreeLayout& layout, std::int32_t nZoom,
                   const CLabelMetrics& metrics, bool bShowChanges) {
  const CTreePicture picture = treePicture(layout, nZoom);
  const std::string strWidth = std::to_string(picture.nWidth);
  const std::string strHeight = std::to_string(picture.nHeight);
  CSvgBuffer out(stream);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
      << "width=\"" << strWidth << "\" height=\"" << strHeight << "\" viewBox=\"0 0 " << strWidth
      << ' ' << strHeight << "\" shape-rendering=\"crispEdges\">\n<defs>\n";
  vWriteMarkerSymbols(out);
  out << "</defs>\n<rect width=\"" << strWidth << "\" height=\"" << strHeight
      << "\" fill=\"#ffffff\"/>\n<g font-family=\"";
  out.vEscaped(metrics.strFontFamily());
  out << "\" font-size=\"";
  out.vNumber(metrics.dPixelSize());
  out << "\" text-anchor=\"middle\" fill=\"#000000\">\n";

  const bool bLabels = bZoomShowsLabels(nZoom);
  const std::int32_t nTextHeight = metrics.nAscent() + metrics.nDescent();
  for (const CPlacedBox& box : layout.boxes()) {
    const CDisplayNode& node = *box.pNode;
    const CBoxRect rc = rcBox(picture.origin, box.nColumn, box.nLevel, box.nSpan);
    vWriteFrame(out, rc, 0, &node.crFill, node.crFrame);
    if (bShowChanges && node.bChanged) {
      vWriteFrame(out, rc, 0, nullptr, kTreeChangedOutline);
      vWriteFrame(out, rc, 1, nullptr, kTreeChangedOutline);
    }
    if (bLabels) {
      const CLabelPlace label =
          placeLabel(rc, 0, picture.nWidth, strLabelText(node.strLabel()), metrics);
      if (!label.strText.empty()) {
        // Centred as the window centres it: the line's box in the middle.
        const double dBaseline =
            label.rc.nTop + (label.rc.nHeight() - nTextHeight) / 2.0 + metrics.nAscent();
        out << "<text x=\"";
        out.vNumber(label.rc.nLeft + label.rc.nWidth() / 2.0);
        out << "\" y=\"";
        out.vNumber(dBaseline);
        out << "\">";
        out.vEscaped(label.strText);
        out << "</text>\n";
      }
    }
    if (!node.bLeaf) {
      const CBoxRect rcMark = rcMarker(rc, nZoom);
      out << "<use xlink:href=\""
          << (static_cast<const CDisplayBranch&>(node).bExpanded ? "#expanded" : "#collapsed")
          << "\" x=\"" << rcMark.nLeft << "\" y=\"" << rcMark.nTop << "\" width=\""
          << rcMark.nWidth() << "\" height=\"" << rcMark.nHeight() << "\"/>\n";
    }
    out.vFlushWhenFull();
  }
  out << "</g>\n</svg>\n";
  out.vFlush();
}
