#include "views/CTreeLabel.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/ctkText.h"

namespace {

// Six pixels per character, whatever it is.
class CMonoMetrics final : public CLabelMetrics {
 public:
  std::int32_t nTextWidth(std::string_view text) const override {
    std::int32_t nChars = 0;
    for (std::size_t i = 0; i < text.size(); i += std::max<std::size_t>(nUtf8SequenceLength(text.substr(i)), 1)) {
      ++nChars;
    }
    return 6 * nChars;
  }
  std::int32_t nAscent() const override { return 10; }
  std::int32_t nDescent() const override { return 2; }
  double dPixelSize() const override { return 12; }
  std::string strFontFamily() const override { return "mono"; }
};

}  // namespace

TEST(CTreeLabel, LabelsCentreOnWhatShowsAndStayInsideTheirBox) {
  const CMonoMetrics metrics;
  struct Case {
    const char* pszName;
    CBoxRect rcBox;
    std::int32_t nVisibleLeft, nVisibleRight;
    const char* pszLabel;
    const char* pszText;
    CBoxRect rc;
    bool bShortened;
  };
  const Case cases[] = {
      // A box that shows whole: centred on the box itself.
      {"whole box", {100, 0, 200, 20}, 0, 1000, "abc", "abc", {100, 0, 200, 20}, false},
      // Wider than the client on both sides: centred on the client.
      {"wider than the client", {-1000, 0, 5000, 20}, 0, 300, "abc", "abc", {0, 0, 300, 20}, false},
      {"cut by the left edge", {-400, 0, 100, 20}, 0, 300, "abc", "abc", {0, 0, 100, 20}, false},
      // What shows is narrower than the label: as near the middle of it as
      // the box allows, even if part of the label is cut by the edge.
      {"a sliver at the right edge", {250, 0, 1000, 20}, 0, 300, "abcdefghij", "abcdefghij",
       {250, 0, 310, 20}, false},
      {"a sliver at the left edge", {-700, 0, 20, 20}, 0, 300, "abcdefghij", "abcdefghij",
       {-40, 0, 20, 20}, false},
      // Shortened to the inside of the box's border, blanks before "…" dropped.
      {"wider than its box", {0, 0, 45, 20}, 0, 300, "abcdefghij", "abcdef\u2026", {0, 0, 45, 20}, true},
      {"blank before the cut", {0, 0, 45, 20}, 0, 300, "abcde fghij", "abcde\u2026", {0, 0, 45, 20}, true},
      {"shortened and cut by the edge", {-40, 0, 5, 20}, 0, 300, "abcdefghij", "abcdef\u2026",
       {-37, 0, 5, 20}, true},
      {"not even the ellipsis fits", {0, 0, 7, 20}, 0, 300, "abcdefghij", "", {0, 0, 7, 20}, true},
      {"empty label", {0, 0, 45, 20}, 0, 300, "", "", {0, 0, 45, 20}, false},
      // Whole characters only.
      {"UTF-8", {0, 0, 33, 20}, 0, 300, "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", "\u00e9\u00e9\u00e9\u00e9\u2026",
       {0, 0, 33, 20}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    const CLabelPlace place = placeLabel(c.rcBox, c.nVisibleLeft, c.nVisibleRight, c.pszLabel, metrics);
    EXPECT_EQ(place.strText, c.pszText);
    EXPECT_EQ(place.bShortened, c.bShortened);
    if (!place.strText.empty()) {
      EXPECT_EQ(place.rc, c.rc);
    }
  }
}

TEST(CTreeLabel, LabelTextIsOneLineOfValidUtf8) {
  struct Case {
    const char* pszName;
    std::string strBytes;
    std::string strText;
  };
  const Case cases[] = {
      {"plain", "expr", "expr"},
      {"UTF-8 stays", "caf\xC3\xA9", "caf\xC3\xA9"},
      {"anything else is Latin-1", "caf\xE9", "caf\xC3\xA9"},
      {"line ends and tabs are blanks", "a\r\nb\nc\td\re", "a b c d e"},
      {"other controls", std::string("a\x01" "b\x7F", 4), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD"},
      {"a zero byte", std::string("a\0b", 3), "a\xEF\xBF\xBD" "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    EXPECT_EQ(strLabelText(c.strBytes), c.strText);
  }
}

TEST(CTreeLabel, FixedMetricsAreVerdanaAtNinePointsZoomed) {
  const CFixedLabelMetrics normal;
  EXPECT_EQ(normal.dPixelSize(), 12.0);
  EXPECT_EQ(normal.nTextWidth("1"), 8);
  EXPECT_EQ(normal.nTextWidth("expr"), 27);
  EXPECT_EQ(normal.nTextWidth("\u2026"), 10);
  EXPECT_EQ(normal.nTextWidth("\u00e9\u00e9"), 16);  // a character beyond ASCII, whatever its length
  EXPECT_EQ(normal.nAscent() + normal.nDescent(), 15);
  const CFixedLabelMetrics doubled(200);
  EXPECT_EQ(doubled.dPixelSize(), 24.0);
  EXPECT_EQ(doubled.nTextWidth("expr"), 54);
  // Five digits fit a leaf box at 100 %, as Verdana's do.
  EXPECT_LE(normal.nTextWidth("99999"), 45);
}
