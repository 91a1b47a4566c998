#pragma once
// The parse tree as one JSON document, for `lexo parse --json`: the tree
// itself, placeholders included, not the display tree drawn from it.
//
//   branch       {"kind":"branch","atom":NAME,"atomId":N,"id":N,"prio":N,
//                 "left":BOOL,"right":BOOL,"children":[...],SPAN}
//   token leaf   {"kind":"token","atom":NAME,"atomId":N,"id":N,"text":STRING,"pos":N,SPAN}
//   placeholder  {"kind":"placeholder"}
//
// SPAN is "start":N,"end":N,"line":N,"col":N: a token's offsets in the
// sample and the line and column of its start (from 1); for a branch, from
// its first token's start to its last token's end (none without tokens).
// "pos" is the engine's own token position, kept as it always was.
//
// Written as a stream with an explicit stack, because trees can be far
// deeper than a recursive serialiser's stack allows.

#include <iosfwd>
#include <string>
#include <string_view>

class cxAtomTable;
class cxaParseBranch;

// Compact, without a line end. Names come from the atom table ("" when an
// atom has none); a token without text gets "text":null.
void vWriteParseTreeJson(std::ostream& out, const cxaParseBranch& root, const cxAtomTable& atoms);

// A JSON string literal for 8-bit text: valid UTF-8 as it is (with JSON's
// escapes), every byte that is not part of valid UTF-8 as \u00XX.
std::string strJsonString(std::string_view text);
