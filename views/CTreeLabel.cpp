/*
 * Measures, cleans and places the one-line labels of tree boxes. Raw bytes go through strLabelText
 * first, since the measuring and cutting further down step through UTF-8 sequences. placeLabel
 * then decides between the whole text and a shortened one, and picks the rectangle to centre it
 * in. It asks the CLabelMetrics it is given for every width, so the same rules serve a real font
 * and the fixed table here.
 */
#include "views/CTreeLabel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "foundation/ctkText.h"

namespace {

// Verdana's advances of the printable ASCII characters, blank to tilde, in
// thousandths of an em.
constexpr std::array<std::int16_t, 95> kAsciiAdvance = {
    352, 394, 459, 818, 636, 1076, 727, 269, 454, 454, 636, 818, 364, 454, 364, 454,  //  !"#$%&'()*+,-./
    636, 636, 636, 636, 636, 636,  636, 636, 636, 636, 454, 454, 818, 818, 818, 545,  // 0-9 :;<=>?
    1000, 684, 686, 698, 771, 632, 575, 775, 751, 421, 455, 693, 557, 843, 748, 787,  // @A-O
    603,  787, 695, 684, 616, 732, 684, 989, 685, 615, 685, 454, 454, 454, 818, 636,  // P-Z [\]^_
    636,  601, 623, 521, 623, 596, 352, 623, 633, 274, 344, 592, 274, 973, 633, 607,  // `a-o
    623,  623, 427, 521, 394, 633, 592, 818, 592, 592, 525, 635, 454, 635, 818,       // p-z {|}~
};
constexpr std::int32_t kOtherAdvance = 650;     // a character beyond ASCII
constexpr std::int32_t kEllipsisAdvance = 818;  // U+2026
// Verdana's ascent and descent in thousandths of an em.
constexpr double kAscent = 1005;
constexpr double kDescent = 210;

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

void vAppendLatin1(std::string& out, unsigned char c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
    return;
  }
  // Two bytes hold every value from 0x80 to 0xFF: 0xE9 becomes 0xC3 0xA9.
  out += static_cast<char>(0xC0 | (c >> 6));
  out += static_cast<char>(0x80 | (c & 0x3F));
}

// The offsets at which the characters of valid UTF-8 text begin, and its end.
std::vector<std::size_t> vecCharacterStarts(std::string_view text) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < text.size();) {
    starts.push_back(i);
    // At least one byte is taken, so a length of 0 cannot stall the loop.
    i += std::max<std::size_t>(nUtf8SequenceLength(text.substr(i)), 1);
  }
  // With the end as last entry, starts[n] is the byte length of the first n characters, for n up
  // to the whole text.
  starts.push_back(text.size());
  return starts;
}

}  // namespace

// nZoom is a percentage: 100 gives 12 pixels, 150 gives 18.
CFixedLabelMetrics::CFixedLabelMetrics(std::int32_t nZoom) : m_dPixelSize(12.0 * nZoom / 100.0) {}

std::int32_t CFixedLabelMetrics::nTextWidth(std::string_view text) const {
  std::int64_t nThousandths = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t nLength = std::max<std::size_t>(nUtf8SequenceLength(text.substr(i)), 1);
    if (c >= 0x20 && c < 0x7F) {
      nThousandths += kAsciiAdvance[c - 0x20];
    } else if (text.substr(i, nLength) == kLabelEllipsis) {
      nThousandths += kEllipsisAdvance;
    } else {
      nThousandths += kOtherAdvance;
    }
    i += nLength;
  }
  // Rounded once, after the sum, so errors do not add up: "ii" at 12 pixels is 548 thousandths,
  // 6.576, hence 7, where rounding each letter would give 6.
  return static_cast<std::int32_t>(std::lround(static_cast<double>(nThousandths) * m_dPixelSize / 1000.0));
}

std::int32_t CFixedLabelMetrics::nAscent() const {
  return static_cast<std::int32_t>(std::lround(kAscent * m_dPixelSize / 1000.0));
}

std::int32_t CFixedLabelMetrics::nDescent() const {
  return static_cast<std::int32_t>(std::lround(kDescent * m_dPixelSize / 1000.0));
}

std::string strLabelText(std::string_view bytes) {
  // Decided for the label as a whole: a single invalid byte makes all its bytes Latin-1.
  const bool bUtf8 = bIsValidUtf8(bytes);
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    // Tested before the lone controls, which would otherwise turn the pair into two blanks.
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      out += ' ';
      ++i;
    } else if (c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r') {
      out += ' ';
    } else if (c < 0x20 || c == 0x7F) {
      out += kReplacement;
    } else if (bUtf8) {
      // Bytes of a longer sequence are copied one by one; all are 0x80 or above, so no test above
      // catches them.
      out += static_cast<char>(c);
    } else {
      vAppendLatin1(out, c);
    }
  }
  return out;
}

std::string strShortened(std::string_view text, std::int32_t nWidth, const CLabelMetrics& metrics) {
  if (metrics.nTextWidth(kLabelEllipsis) > nWidth) return {};
  // Widths grow with every character added, so the longest beginning that
  // fits is found by halving.
  const std::vector<std::size_t> starts = vecCharacterStarts(text);
  const auto strWith = [&](std::size_t nChars) {
    std::string_view head = text.substr(0, starts[nChars]);
    while (!head.empty() && head.back() == ' ') head.remove_suffix(1);
    return std::string(head) + std::string(kLabelEllipsis);
  };
  // No characters with the ellipsis fits, as the test at the top has shown. The loop keeps nLow
  // fitting and nHigh not: of five characters with room for three, it tries 2, 3 and 4 and ends
  // with nLow at 3.
  std::size_t nLow = 0;                  // fits
  std::size_t nHigh = starts.size() - 1;  // the whole text; assumed not to fit
  while (nHigh - nLow > 1) {
    const std::size_t nMiddle = nLow + (nHigh - nLow) / 2;
    if (metrics.nTextWidth(strWith(nMiddle)) <= nWidth) {
      nLow = nMiddle;
    } else {
      nHigh = nMiddle;
    }
  }
  return strWith(nLow);
}

CLabelPlace placeLabel(const CBoxRect& rcOfBox, std::int32_t nVisibleLeft,
                       std::int32_t nVisibleRight, std::string_view text,
                       const CLabelMetrics& metrics) {
  CLabelPlace place;
  place.rc = rcOfBox;
  if (text.empty() || rcOfBox.nWidth() <= 0) return place;
  std::int32_t nWidth = metrics.nTextWidth(text);
  place.strText = std::string(text);
  if (nWidth > rcOfBox.nWidth()) {
    // Inside the one-pixel border.
    place.strText = strShortened(text, rcOfBox.nWidth() - 2, metrics);
    place.bShortened = true;
    // Not even the ellipsis fits: rc stays the whole box and bShortened stays set.
    if (place.strText.empty()) return place;
    nWidth = metrics.nTextWidth(place.strText);
  }
  std::int32_t nLeft = std::max(rcOfBox.nLeft, nVisibleLeft);
  std::int32_t nRight = std::min(rcOfBox.nRight, nVisibleRight);
  // No column of the box shows, so the label is centred on the whole box.
  if (nRight <= nLeft) {
    nLeft = rcOfBox.nLeft;
    nRight = rcOfBox.nRight;
  }
  if (nWidth <= nRight - nLeft) {
    place.rc.nLeft = nLeft;
    place.rc.nRight = nRight;
    return place;
  }
  // Too wide for what shows: as near its centre as the box allows.
  const std::int32_t nCentred = nLeft + (nRight - nLeft - nWidth) / 2;
  // The bounds cannot cross, since nWidth is at most the box's width by now. For a box from 0 to
  // 200, seen from 180 on, a label of 60 would centre at 160 and is held at 140, ending on the
  // box's edge.
  place.rc.nLeft = std::clamp(nCentred, rcOfBox.nLeft, rcOfBox.nRight - nWidth);
  place.rc.nRight = place.rc.nLeft + nWidth;
  return place;
}
