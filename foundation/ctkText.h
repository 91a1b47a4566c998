#pragma once
// Small text helpers shared by the file formats and the front ends. Texts are
// bytes; nothing here knows an encoding beyond recognising UTF-8 sequences.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// One line of a text and the end that followed it: "\r\n", "\n", or "" for a
// last line without one. Both views point into the text that was split.
struct ctkTextLine {
  std::string_view strText;
  std::string_view strEnd;
};

// The lines of a text split at each line feed; a CR right before the line
// feed belongs to the end. A text that ends with a line end has no empty
// line after it; an empty text has no lines.
std::vector<ctkTextLine> vecSplitLines(std::string_view strText);

// The text with every CR LF turned into LF; lone CRs stay.
std::string strCrLfToLf(std::string_view strText);

// Length of the well-formed UTF-8 sequence at the start of the text, or 0 when
// its first byte does not begin one (overlong forms, surrogates, code points
// beyond U+10FFFF and sequences cut short are not well-formed).
std::size_t nUtf8SequenceLength(std::string_view strText);
// Whether the whole text is well-formed UTF-8.
bool bIsValidUtf8(std::string_view strText);
