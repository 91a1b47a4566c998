#pragma once
// Small text helpers shared by the file formats and the front ends. Texts are
// bytes; nothing here knows an encoding beyond recognising UTF-8 sequences.

#include <cstddef>
#include <cstdint>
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

// Whether the texts are equal but for the letter case of ASCII letters.
bool bEqualsNoCase(std::string_view a, std::string_view b);

// The text with every CR LF turned into LF; lone CRs stay.
std::string strCrLfToLf(std::string_view strText);

// Length of the well-formed UTF-8 sequence at the start of the text, or 0 when
// its first byte does not begin one (overlong forms, surrogates, code points
// beyond U+10FFFF and sequences cut short are not well-formed).
std::size_t nUtf8SequenceLength(std::string_view strText);
// Whether the whole text is well-formed UTF-8.
bool bIsValidUtf8(std::string_view strText);

// How the text of a number reads: a decimal integer, an optional sign and at
// least one digit with nothing around them, within [nMin, nMax]. The minus
// sign is always accepted, the plus sign only with bPlusSign. Unlike strtoul
// and atoi, which read "x" as 0 and clamp what they cannot hold, this says
// when the text is not what it looks like.
enum class ENumberReading { Ok, NotANumber, OutOfRange };
ENumberReading eReadDecimal(std::string_view strText, std::int64_t nMin, std::int64_t nMax,
                            bool bPlusSign, std::int64_t& nValue);
