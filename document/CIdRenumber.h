#pragma once
// Renumbering of the leading ids of a grammar text, done on the editor's
// text (not on the document's lines; the document takes the new ids over at
// its next reparse). The editor pane's RenumberIds calls vRenumberIds.
//
// Weak makes the ids strictly increasing and keeps every id that already is
// in order; strict numbers the lines 1, 2, 3 ... Negative ids (hidden rules)
// keep their sign, ids of 0 stay as they are, and the count runs on from one
// section into the next.

#include <cstdint>
#include <functional>
#include <string_view>

class CEditorControl;

// Whether a line, as the editor returns it (line end included), carries an
// id: before its first colon only digits and at most one minus sign, and at
// least two characters after the colon, the line end counted. The syntax
// colouring uses the same test for its id lines.
bool bIsIdLine(std::string_view strLine);

// The text before the first colon read as the C library's atoi reads it: an
// optional minus sign, then digits up to the first non-digit ("1-2" is 1,
// "-" and "" are 0). Absurdly long numbers saturate instead of overflowing.
std::int64_t nReadLineId(std::string_view strLine);

// Rewrites the id of every id line whose id is not 0, from the first line to
// the last, and calls fnFormatLine(i) after line i is rewritten (the pane
// colours it anew). Drawing is suspended meanwhile; the selection is set
// back afterwards. The replacements are not recorded for undo, and every
// line keeps its whole text after the colon, whatever its length.
void vRenumberIds(CEditorControl& editor, bool bStrict,
                  const std::function<void(std::int32_t)>& fnFormatLine = {});
