/*
 * Turns the alternatives of one grammar rule into tracks of labelled elements, then renders them
 * as an outline or as SVG. The constructor does all the reading from the compiler and sorts the
 * alternatives into plain tracks and loop tracks; both renderers work from these two lists alone.
 * For SVG the tracks become a tree of CPart nodes, which vMeasure sizes from the leaves up and
 * CSvgWriter then draws from the root down. Drawing relies on the measured sizes, so the measuring
 * has to come first, and the boxes point into the diagram's own tracks.
 */
#include "views/CRuleDiagram.h"

#include <algorithm>
#include <cstdio>

#include "analyzer/cxAnalyzer.h"
#include "analyzer/cxAtomTable.h"
#include "analyzer/cxaRuleDef.h"
#include "compiler/cxCompiler.h"
#include "foundation/ctkText.h"
#include "views/CCompiledLines.h"

namespace {

// Geometry in SVG user units (pixels at 100 %).
constexpr double kArc = 10;       // radius of every turn of a track
constexpr double kGap = 14;       // line between two boxes of a track
constexpr double kBoxHalf = 12;   // half a box's height
constexpr double kBoxPad = 10;    // blank left and right of a box's label
constexpr double kCharWidth = 8;  // of the 13 px monospace labels
constexpr double kTrackGap = 8;   // between the boxes of two tracks
constexpr double kMargin = 20;
constexpr double kTitleHeight = 26;
constexpr double kLead = 20;  // line from the start mark to the first track, and to the end

// Text as SVG holds it: the markup characters as entities; control bytes and
// bytes that are not UTF-8, which XML cannot hold, as \xHH.
std::string strXml(const std::string& strText) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < strText.size();) {
    const auto c = static_cast<unsigned char>(strText[i]);
    if (c >= 0x80) {
      // A length of 0 means no valid sequence starts here; the byte then falls through to the
      // escape below, so 0xFF comes out as \xff and the scan goes on with the next byte.
      const std::size_t n = nUtf8SequenceLength(std::string_view(strText).substr(i));
      if (n > 0) {
        out.append(strText, i, n);
        i += n;
        continue;
      }
    }
    // Advanced before the switch because its cases continue the loop directly.
    ++i;
    switch (c) {
      case '&':
        out += "&amp;";
        continue;
      case '<':
        out += "&lt;";
        continue;
      case '>':
        out += "&gt;";
        continue;
      case '"':
        out += "&quot;";
        continue;
      default:
        break;
    }
    // Tab and line breaks are escaped as well: a line feed becomes \x0a, which keeps a title on
    // one line.
    if (c < 0x20 || c == 0x7F || c >= 0x80) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Counts the bytes that do not continue a UTF-8 character, so a two-byte letter such as C3 A9
// counts once and its box is not drawn too wide.
std::size_t nCharacters(const std::string& strText) {
  std::size_t n = 0;
  for (const char c : strText) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

// "%g" drops trailing zeros and keeps six significant digits: 24.0 gives "24" and 4.5 stays "4.5".
std::string strNumber(double d) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", d);
  return buffer;
}

// The layout: a box, a sequence of parts, a choice of tracks stacked from
// the main line down, or a loop that may be skipped over the top and is
// repeated along the bottom. Measured once, then drawn; the nesting is at
// most a loop of a choice of sequences, so recursion here is bounded.
struct CPart {
  enum class EKind { Box, Sequence, Choice, Loop };
  EKind eKind = EKind::Sequence;
  // Borrowed from a CDiagramTrack, whose elements must neither move nor go away until the part is
  // drawn.
  const CDiagramElement* pElement = nullptr;  // for a box
  std::string strTitle;                       // a track's line, shown on hovering
  std::vector<CPart> parts;
  double w = 0;
  double up = 0;                // above the main line
  double down = 0;              // below it
  std::vector<double> offsets;  // a choice's tracks: their main lines below this one's
};

// Sizes the children first, since a parent's size is built from theirs. Run it once per tree: a
// second pass would append to the offsets of a choice again.
void vMeasure(CPart& part) {
  for (CPart& child : part.parts) vMeasure(child);
  switch (part.eKind) {
    case CPart::EKind::Box:
      // "number" has 6 characters, so its box is 2 * 10 + 8 * 6 = 68 wide.
      part.w = 2 * kBoxPad + kCharWidth * static_cast<double>(nCharacters(part.pElement->strLabel));
      part.up = part.down = kBoxHalf;
      return;
    case CPart::EKind::Sequence:
      // Gaps lie between parts only: three boxes take two gaps, 28. An empty sequence gets the
      // same 28 as a bare line, so that an alternative adding nothing is still visible.
      part.w = part.parts.empty() ? 2 * kGap : kGap * static_cast<double>(part.parts.size() - 1);
      for (const CPart& child : part.parts) {
        part.w += child.w;
        part.up = std::max(part.up, child.up);
        part.down = std::max(part.down, child.down);
      }
      return;
    case CPart::EKind::Choice: {
      double inner = 0;
      double offset = 0;
      for (std::size_t i = 0; i < part.parts.size(); ++i) {
        const CPart& child = part.parts[i];
        inner = std::max(inner, child.w);
        if (i > 0) {
          // The first term keeps the boxes of neighbouring tracks apart: for two plain box tracks
          // 0 + 12 + 8 + 12 = 32. The second leaves room for the two arcs that lead into a track;
          // two empty tracks would otherwise be only 8 apart and are moved to 20.
          offset =
              std::max(offset + part.parts[i - 1].down + kTrackGap + child.up, offset + 2 * kArc);
        }
        part.offsets.push_back(offset);
      }
      // Two arc radii on each side for the rails, which vChoice and vLoop count on when they place
      // the child.
      part.w = inner + 4 * kArc;
      // Only the first track reaches above the main line; what the others need upwards is already
      // in their offsets.
      part.up = part.parts.empty() ? 0 : part.parts[0].up;
      part.down = part.parts.empty() ? 0 : offset + part.parts.back().down;
      return;
    }
    case CPart::EKind::Loop: {
      // A loop has exactly one child, as strSvg builds it; an empty one would be read out of
      // bounds here.
      const CPart& child = part.parts[0];
      part.w = child.w + 4 * kArc;
      // At least two radii above and below, so that the vertical piece between two arcs never has
      // a negative length. A child reaching 12 up gives 20 here; one reaching 44 down gives 52
      // below.
      part.up = std::max(child.up + kTrackGap, 2 * kArc);
      part.down = std::max(child.down + kTrackGap, 2 * kArc);
      return;
    }
  }
}

class CSvgWriter {
 public:
  void vLine(double x1, double x2, double y) {
    // The widest track of a choice already ends at the right rail, so its filler line has no
    // length and is left out.
    if (x2 <= x1) return;
    m_out += "<path d=\"M" + strNumber(x1) + " " + strNumber(y) + "H" + strNumber(x2) + "\"/>\n";
  }
  void vPath(const std::string& strPath) { m_out += "<path d=\"" + strPath + "\"/>\n"; }
  // Appended without escaping: text from the grammar has to go through strXml before it gets here.
  void vRaw(const std::string& strText) { m_out += strText; }

  // x is the part's left edge and y its main line, not its top; the part has to be measured
  // already.
  void vDraw(const CPart& part, double x, double y) {
    switch (part.eKind) {
      case CPart::EKind::Box:
        vBox(part, x, y);
        return;
      case CPart::EKind::Sequence:
        vSequence(part, x, y);
        return;
      case CPart::EKind::Choice:
        vChoice(part, x, y);
        return;
      case CPart::EKind::Loop:
        vLoop(part, x, y);
        return;
    }
  }

  std::string& text() { return m_out; }

 private:
  // dx and dy are the end point relative to the current one. SVG's y axis points down, so sweep
  // flag 1 turns clockwise on the screen.
  static std::string strArc(double dx, double dy, bool bClockwise) {
    return "a" + strNumber(kArc) + " " + strNumber(kArc) + " 0 0 " + (bClockwise ? "1 " : "0 ") +
           strNumber(dx) + " " + strNumber(dy);
  }

  void vBox(const CPart& part, double x, double y) {
    const CDiagramElement& e = *part.pElement;
    // A corner radius of half the height, 12, gives a token fully round ends. The y of a text is
    // its baseline, so 4.5 below the main line centres the 13 px label roughly in the box.
    m_out += std::string("<g class=\"") + (e.bToken ? "token" : "rule") + "\"><title>" +
             strXml(e.strGrammar) + "</title><rect x=\"" + strNumber(x) + "\" y=\"" +
             strNumber(y - kBoxHalf) + "\" width=\"" + strNumber(part.w) + "\" height=\"" +
             strNumber(2 * kBoxHalf) + "\" rx=\"" + (e.bToken ? strNumber(kBoxHalf) : "0") +
             "\"/><text x=\"" + strNumber(x + part.w / 2) + "\" y=\"" + strNumber(y + 4.5) + "\">" +
             strXml(e.strLabel) + "</text></g>\n";
  }

  void vSequence(const CPart& part, double x, double y) {
    // The group gives the track its hover title; the closing tag below hangs on the same
    // condition, so the two must change together.
    if (!part.strTitle.empty()) m_out += "<g><title>" + strXml(part.strTitle) + "</title>\n";
    if (part.parts.empty()) vLine(x, x + part.w, y);
    double at = x;
    for (std::size_t i = 0; i < part.parts.size(); ++i) {
      if (i > 0) {
        vLine(at, at + kGap, y);
        at += kGap;
      }
      vDraw(part.parts[i], at, y);
      at += part.parts[i].w;
    }
    if (!part.strTitle.empty()) m_out += "</g>\n";
  }

  // Every track leaves the main line on the left rail and joins it again
  // on the right one; the first track is the main line itself.
  void vChoice(const CPart& part, double x, double y) {
    // Undoes the 4 * kArc added by vMeasure to get back the width of the widest track.
    const double inner = part.w - 4 * kArc;
    const double right = x + 2 * kArc + inner;
    for (std::size_t i = 0; i < part.parts.size(); ++i) {
      const CPart& child = part.parts[i];
      const double yTrack = y + part.offsets[i];
      if (i == 0) {
        vLine(x, x + 2 * kArc, y);
      } else {
        // Down the left rail: with an offset of 32 the first arc ends at y + 10, the line runs to
        // y + 22 and the second arc arrives at y + 32, two radii right of x, where the track
        // starts.
        vPath("M" + strNumber(x) + " " + strNumber(y) + strArc(kArc, kArc, true) + "V" +
              strNumber(yTrack - kArc) + strArc(kArc, kArc, false));
      }
      vDraw(child, x + 2 * kArc, yTrack);
      // Extends a shorter track to the common right rail.
      vLine(x + 2 * kArc + child.w, right, yTrack);
      if (i == 0) {
        vLine(right, x + part.w, y);
      } else {
        vPath("M" + strNumber(right) + " " + strNumber(yTrack) + strArc(kArc, -kArc, false) + "V" +
              strNumber(y + kArc) + strArc(kArc, -kArc, true));
      }
    }
  }

  // Any number of times: over the top to skip it, through it on the main
  // line, and back along the bottom (an arrow shows the way) to go again.
  void vLoop(const CPart& part, double x, double y) {
    const CPart& child = part.parts[0];
    const double begin = x + 2 * kArc;
    const double end = begin + child.w;
    vLine(x, begin, y);
    vDraw(child, begin, y);
    vLine(end, x + part.w, y);
    // The skipping track climbs from x, runs at y - part.up and comes down to the main line at x +
    // part.w, so it encloses the child and the way back.
    vPath("M" + strNumber(x) + " " + strNumber(y) + strArc(kArc, -kArc, false) + "V" +
          strNumber(y - part.up + kArc) + strArc(kArc, -kArc, true) + "H" +
          strNumber(x + part.w - 2 * kArc) + strArc(kArc, kArc, true) + "V" + strNumber(y - kArc) +
          strArc(kArc, kArc, false));
    const double bottom = y + part.down;
    // The way back leaves at the child's right end, bulges one radius outwards on both sides and
    // re-enters at its left end; the two radii of side room keep it clear of the skipping track's
    // vertical lines.
    vPath("M" + strNumber(end) + " " + strNumber(y) + strArc(kArc, kArc, true) + "V" +
          strNumber(bottom - kArc) + strArc(-kArc, kArc, true) + "H" + strNumber(begin) +
          strArc(-kArc, -kArc, true) + "V" + strNumber(y + kArc) + strArc(kArc, -kArc, true));
    const double mid = (begin + end) / 2;
    // The tip is the path's first point, at mid - 4, and the base lies 7 to its right: the arrow
    // points left, against the main line.
    m_out += "<path class=\"arrow\" d=\"M" + strNumber(mid - 4) + " " + strNumber(bottom) +
             "l7 -4v8z\"/>\n";
  }

  std::string m_out;
};

// The boxes keep the addresses of the track's elements, so pass a track that outlives the drawing,
// not a temporary.
CPart trackPart(const CDiagramTrack& track) {
  CPart sequence;
  sequence.eKind = CPart::EKind::Sequence;
  // nLine counts from 0 and is shown from 1. Without a known line there is no title, even if
  // strText is filled.
  if (track.nLine >= 0)
    sequence.strTitle = "line " + std::to_string(track.nLine + 1) + ": " + track.strText;
  for (const CDiagramElement& e : track.elements) {
    CPart box;
    box.eKind = CPart::EKind::Box;
    box.pElement = &e;
    sequence.parts.push_back(std::move(box));
  }
  return sequence;
}

std::string strTrackLine(const CDiagramTrack& track) {
  std::string out = "    ";
  if (track.elements.empty()) out += "(nothing)";
  for (std::size_t i = 0; i < track.elements.size(); ++i) {
    out += (i == 0 ? "" : " ") + track.elements[i].strGrammar;
  }
  if (track.nLine >= 0) out += "  (line " + std::to_string(track.nLine + 1) + ")";
  return out + "\n";
}

}  // namespace

CRuleDiagram::CRuleDiagram(const cxCompiler& compiler, const std::vector<CDocLine>& lines,
                           std::int32_t nRule)
    : m_strRule(compiler.atoms().strAtomName(nRule)) {
  // A definition's nLineIndex is not an index into lines; nDocumentLine translates it through this
  // table, and a negative result means no line was found.
  const std::vector<std::int32_t> compiled = vecCompiledLines(lines);
  const cxAtomTable& atoms = compiler.atoms();
  const auto elementOf = [&atoms](const cxAtomInfo& info) {
    CDiagramElement e;
    const std::string strName = atoms.strAtomName(info.nAtmType);
    // Anything that is not a rule counts as a token, compound tokens included.
    e.bToken = info.nMType != ATM_MTYPE_RULE;
    // Drops one closing '$' or '!' from a token's label: "+$" shows as "+" and "number!" as
    // "number". The size check keeps a token named just "$" from getting an empty label.
    const bool bSuffix =
        e.bToken && strName.size() > 1 && (strName.back() == '$' || strName.back() == '!');
    e.strLabel = bSuffix ? strName.substr(0, strName.size() - 1) : strName;
    e.strGrammar = "{";
    for (const char c : strName) {
      // Braces and backslashes inside a name are escaped so that they do not read as the element's
      // own braces: the name "{$" becomes {\{$}.
      if (c == '{' || c == '}' || c == '\\') e.strGrammar += '\\';
      e.strGrammar += c;
    }
    e.strGrammar += "}";
    return e;
  };
  const auto* const pAlternatives = compiler.analyzer().pAlternatives(nRule);
  // The diagram then has a name but no tracks, which both renderers accept.
  if (pAlternatives == nullptr) return;
  for (const cxaRuleDef* pDef : *pAlternatives) {
    if (pDef->nCount < 1 || !pDef->apElements) continue;
    CDiagramTrack track;
    track.nLine = nDocumentLine(compiled, pDef->nLineIndex);
    track.strText =
        track.nLine >= 0 ? lines[static_cast<std::size_t>(track.nLine)].strLine : pDef->strLine;
    // The leading reference to the rule is what the loop itself expresses, so it is left out: expr
    // = expr + term adds "+ term" to the loop. A line that holds nothing but the rule leaves an
    // empty track, "(nothing)" in the outline.
    const bool bLeft = pDef->bIsLeftRecursive(nRule);
    for (std::int32_t i = bLeft ? 1 : 0; i < pDef->nCount; ++i) {
      track.elements.push_back(elementOf(*pDef->apElements[i]));
    }
    (bLeft ? m_loop : m_tracks).push_back(std::move(track));
  }
  // Only left-recursive lines never end; drawn as they are written.
  if (m_tracks.empty() && !m_loop.empty()) {
    for (CDiagramTrack& track : m_loop) {
      CDiagramElement self;
      self.strLabel = m_strRule;
      self.strGrammar = elementOf(*atoms.pAtomInfo(nRule)).strGrammar;
      // Puts back the leading element that was dropped above, so the track reads as the full line
      // again.
      track.elements.insert(track.elements.begin(), std::move(self));
    }
    m_tracks = std::move(m_loop);
    // A moved-from vector has no guaranteed content, and the renderers take a non-empty m_loop for
    // a loop to draw.
    m_loop.clear();
  }
}

std::string CRuleDiagram::strOutline() const {
  std::string out = m_strRule + "\n";
  if (m_tracks.empty()) return out + "  (no alternatives)\n";
  out += "  one of:\n";
  for (const CDiagramTrack& track : m_tracks) out += strTrackLine(track);
  if (m_loop.empty()) return out;
  out += "  then any number of times one of:\n";
  for (const CDiagramTrack& track : m_loop) out += strTrackLine(track);
  return out;
}

std::string CRuleDiagram::strSvg() const {
  CPart whole;
  whole.eKind = CPart::EKind::Sequence;
  CPart choice;
  choice.eKind = CPart::EKind::Choice;
  for (const CDiagramTrack& track : m_tracks) choice.parts.push_back(trackPart(track));
  // Without tracks the whole stays an empty sequence, drawn as a plain line from the start mark to
  // the end mark.
  if (!choice.parts.empty()) whole.parts.push_back(std::move(choice));
  if (!m_loop.empty()) {
    CPart repeated;
    // The loop's tracks form a choice of their own, so one of them is taken on each pass.
    repeated.eKind = CPart::EKind::Choice;
    for (const CDiagramTrack& track : m_loop) repeated.parts.push_back(trackPart(track));
    CPart loop;
    loop.eKind = CPart::EKind::Loop;
    loop.parts.push_back(std::move(repeated));
    whole.parts.push_back(std::move(loop));
  }
  vMeasure(whole);

  // The main line sits below the title by as much as the drawing reaches up. A single box track
  // has 12 above and below: y = 20 + 26 + 12 = 58 and the height is 58 + 12 + 20 = 90.
  const double y = kMargin + kTitleHeight + whole.up;
  const double width = 2 * kMargin + 2 * kLead + whole.w;
  const double height = y + whole.down + kMargin;
  CSvgWriter svg;
  svg.vRaw(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
      strNumber(width) + "\" height=\"" + strNumber(height) + "\" viewBox=\"0 0 " +
      strNumber(width) + " " + strNumber(height) +
      "\">\n"
      "<style>path{fill:none;stroke:#404040;stroke-width:1.5}"
      "path.arrow{fill:#404040;stroke:none}"
      "rect{stroke:#404040;stroke-width:1.5}g.token rect{fill:#fdf1d6}g.rule rect{fill:#dde8f6}"
      "text{font-family:monospace;font-size:13px;text-anchor:middle;fill:#202020}"
      "text.title{font-size:15px;font-weight:bold;text-anchor:start}</style>\n"
      "<rect x=\"0\" y=\"0\" width=\"" +
      strNumber(width) + "\" height=\"" + strNumber(height) +
      "\" style=\"fill:#ffffff;stroke:none\"/>\n"
      "<text class=\"title\" x=\"" +
      strNumber(kMargin) + "\" y=\"" + strNumber(kMargin + 14) + "\">" + strXml(m_strRule) +
      "</text>\n");
  const double x = kMargin;
  // Two upright strokes 4 apart, 16 high and centred on the main line, mark the start; the same
  // pair closes the diagram at the far end.
  svg.vPath("M" + strNumber(x) + " " + strNumber(y - 8) + "v16M" + strNumber(x + 4) + " " +
            strNumber(y - 8) + "v16");
  svg.vLine(x + 4, x + kLead, y);
  svg.vDraw(whole, x + kLead, y);
  const double end = x + kLead + whole.w;
  // Stops 4 short of the full lead, at the first stroke of the end mark.
  svg.vLine(end, end + kLead - 4, y);
  svg.vPath("M" + strNumber(end + kLead - 4) + " " + strNumber(y - 8) + "v16M" +
            strNumber(end + kLead) + " " + strNumber(y - 8) + "v16");
  svg.vRaw("</svg>\n");
  // text() returns a reference, so the move hands the buffer over instead of copying it; the
  // writer is not used afterwards.
  return std::move(svg.text());
}
