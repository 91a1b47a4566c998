/*
 * Checks the SVG text written for a display tree. Each test builds a tree from a short text and
 * passes it to strSvg, which lays it out and returns the whole document as a string. One test
 * compares that string in full, so a change of order, spacing or number format shows up there; the
 * other looks for single fragments at several zooms and with a marked box.
 */
#include "views/CTreeSvg.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/views/DisplayTreeText.h"
#include "views/CDisplayTree.h"
#include "views/CTreeLabel.h"

namespace {

// The tree is placed anew on each call, so changes made to it between calls show in the next
// result. One zoom goes to both the writer and the metrics, because labels are measured in zoomed
// pixels and would be cut at the wrong place if the two differed.
std::string strSvg(CDisplayBranch& root, std::int32_t nZoom, bool bShowChanges = true) {
  CParseTreeLayout layout;
  layout.vPlace(&root);
  std::ostringstream out;
  vWriteTreeSvg(out, layout, nZoom, CFixedLabelMetrics(nZoom), bShowChanges);
  return out.str();
}

// The search resumes one byte after each hit, so overlapping occurrences count separately: "aa" is
// found twice in "aaa".
std::size_t nCount(const std::string& strText, const std::string& strWhat) {
  std::size_t n = 0;
  for (std::size_t i = strText.find(strWhat); i != std::string::npos; i = strText.find(strWhat, i + 1)) ++n;
  return n;
}

}  // namespace

TEST(CTreeSvg, DrawsTheWholeTreeAsTheWindowDoes) {
  // F is collapsed, so its child 2 takes no column and is not drawn. Boxes come level by level, E
  // and F before 1 and x, each as frame, label and marker. E spans two columns from 25 to 120: its
  // one-pixel stroke is centred on 25.5 and 119.5, which gives the width 94, and its label sits at
  // (25 + 120) / 2 = 72.5.
  const auto pRoot = pTree("E( 1 x ) F[ 2 ]");
  // Three columns, two levels: 200 x 100. Each box is a frame one pixel
  // inside its edges, as the window's border; labels centred on their boxes;
  // a marker per branch at its lower left corner.
  EXPECT_EQ(strSvg(*pRoot, 100),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
            "width=\"200\" height=\"100\" viewBox=\"0 0 200 100\" shape-rendering=\"crispEdges\">\n"
            "<defs>\n"
            "<symbol id=\"expanded\" viewBox=\"0 0 9 9\"><rect x=\"0.5\" y=\"0.5\" width=\"8\" "
            "height=\"8\" fill=\"#ffffff\" stroke=\"#808080\"/><rect x=\"2\" y=\"4\" width=\"5\" "
            "height=\"1\" fill=\"#000000\"/></symbol>\n"
            "<symbol id=\"collapsed\" viewBox=\"0 0 9 9\"><rect x=\"0.5\" y=\"0.5\" width=\"8\" "
            "height=\"8\" fill=\"#ffffff\" stroke=\"#808080\"/><rect x=\"2\" y=\"4\" width=\"5\" "
            "height=\"1\" fill=\"#000000\"/><rect x=\"4\" y=\"2\" width=\"1\" height=\"5\" "
            "fill=\"#000000\"/></symbol>\n"
            "</defs>\n"
            "<rect width=\"200\" height=\"100\" fill=\"#ffffff\"/>\n"
            "<g font-family=\"Verdana, sans-serif\" font-size=\"12\" text-anchor=\"middle\" "
            "fill=\"#000000\">\n"
            "<rect x=\"25.5\" y=\"25.5\" width=\"94\" height=\"19\" fill=\"#cccccc\" stroke=\"#aaaaaa\"/>\n"
            "<text x=\"72.5\" y=\"39.5\">E</text>\n"
            "<use xlink:href=\"#expanded\" x=\"22\" y=\"39\" width=\"9\" height=\"9\"/>\n"
            "<rect x=\"125.5\" y=\"25.5\" width=\"44\" height=\"19\" fill=\"#cccccc\" stroke=\"#aaaaaa\"/>\n"
            "<text x=\"147.5\" y=\"39.5\">F</text>\n"
            "<use xlink:href=\"#collapsed\" x=\"122\" y=\"39\" width=\"9\" height=\"9\"/>\n"
            "<rect x=\"25.5\" y=\"50.5\" width=\"44\" height=\"19\" fill=\"#cccccc\" stroke=\"#aaaaaa\"/>\n"
            "<text x=\"47.5\" y=\"64.5\">1</text>\n"
            "<rect x=\"75.5\" y=\"50.5\" width=\"44\" height=\"19\" fill=\"#cccccc\" stroke=\"#aaaaaa\"/>\n"
            "<text x=\"97.5\" y=\"64.5\">x</text>\n"
            "</g>\n"
            "</svg>\n");
}

TEST(CTreeSvg, FollowsZoomLabelsAndChanges) {
  // Labels that XML must escape, and one too wide for its box.
  const auto pRoot = pTree("a<b&c>d 2 W( 3 4 )");
  const std::string strNormal = strSvg(*pRoot, 100);
  EXPECT_EQ(nCount(strNormal, "<text "), 5u);
  // The label is shortened first and escaped afterwards, so the cut counts "&" as one character
  // and cannot split an entity.
  EXPECT_NE(strNormal.find(">a&lt;b&amp;\u2026</text>"), std::string::npos);

  // At 200 % everything doubles; the font too.
  const std::string strDoubled = strSvg(*pRoot, 200);
  EXPECT_NE(strDoubled.find("width=\"500\" height=\"200\""), std::string::npos);
  EXPECT_NE(strDoubled.find("font-size=\"24\""), std::string::npos);
  // The box doubles to 50..140, but its border stays one pixel wide: 90 - 1 = 89, not twice 44.
  EXPECT_NE(strDoubled.find("<rect x=\"50.5\" y=\"50.5\" width=\"89\" height=\"39\""), std::string::npos);
  EXPECT_NE(strDoubled.find("width=\"18\" height=\"18\"/>"), std::string::npos);  // the marker
  EXPECT_EQ(nCount(strDoubled, "<text "), 5u);

  // Too small to read: boxes without text.
  const std::string strSmall = strSvg(*pRoot, 33);
  EXPECT_EQ(nCount(strSmall, "<text "), 0u);
  EXPECT_EQ(nCount(strSmall, "fill=\"#cccccc\""), 5u);

  // A marked box gets the outline, two pixels inside its edges, when changes show.
  pRoot->children[1]->bChanged = true;
  const std::string strChanged = strSvg(*pRoot, 100);
  // One marked box gives two hits, since the outline is made of two rectangles. The one checked
  // below lies just inside the frame: the box spans 75 to 120, the frame runs at 75.5 and the
  // outline at 76.5.
  EXPECT_EQ(nCount(strChanged, "stroke=\"#e66e00\""), 2u);
  EXPECT_NE(strChanged.find("<rect x=\"76.5\" y=\"26.5\" width=\"42\" height=\"17\" fill=\"none\" "
                            "stroke=\"#e66e00\"/>"),
            std::string::npos);
  // bChanged is still set here; the argument alone suppresses the outline.
  EXPECT_EQ(nCount(strSvg(*pRoot, 100, false), "#e66e00"), 0u);
}
