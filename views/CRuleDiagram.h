#pragma once
// One grammar rule drawn as a railroad (syntax) diagram: its alternatives as
// parallel tracks in trial order, each element as a box (rounded for
// tokens, square for rules), and where the rule recurses on the left, its
// other alternatives first and then a loop through what the left-recursive
// ones add: expr = term, then any number of "+ term" or "- term". The same
// as an indented outline for `lexo diagram`; as SVG text for --svg and the
// workbench, drawn here without any widget.
//
// A snapshot: names, texts and line numbers are copied, so it stays valid
// when the document recompiles.

#include <cstdint>
#include <string>
#include <vector>

#include "document/CDocLine.h"

class cxCompiler;

struct CDiagramElement {
  std::string strLabel;    // what the box says: "+", "number", "term"
  std::string strGrammar;  // as a grammar line writes it: {+$}, {number!}, {term}
  bool bToken = false;     // a rounded box
};

struct CDiagramTrack {
  std::vector<CDiagramElement> elements;
  std::int32_t nLine = -1;  // index in the document's lines; -1 when unknown
  std::string strText;      // the line as written
};

class CRuleDiagram {
 public:
  // nRule is a rule atom of the compiler; lines as for vecLintGrammar. A
  // rule without alternatives gives an empty diagram.
  CRuleDiagram(const cxCompiler& compiler, const std::vector<CDocLine>& lines, std::int32_t nRule);

  const std::string& strRule() const { return m_strRule; }
  // The alternatives that do not begin with the rule itself, in trial order.
  const std::vector<CDiagramTrack>& tracks() const { return m_tracks; }
  // What the left-recursive alternatives add after the rule, in trial order.
  const std::vector<CDiagramTrack>& loop() const { return m_loop; }

  // The rule's name, then "one of:" with a line per track and, for a loop,
  // "then any number of times one of:" with its tracks; each line ends with
  // a line feed.
  std::string strOutline() const;
  // A complete SVG document.
  std::string strSvg() const;

 private:
  std::string m_strRule;
  std::vector<CDiagramTrack> m_tracks;
  std::vector<CDiagramTrack> m_loop;
};
