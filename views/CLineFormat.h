#pragma once
// The editor's colouring rules, without widgets: every line is coloured as a
// whole by its kind (comment, section header, id line, grammar line without
// an id; anything else is suspect), and the character formats say which
// attributes each colouring changes. The editor pane applies the runs to its
// text. The kinds follow the loaders: a line is suspect when they would
// refuse its form wherever it stood. A definition that is wrong in itself,
// or a line that only its section makes wrong, shows after a reparse.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

// Comment: an apostrophe first, or an empty line. Header: a whole line that
// the loaders take as one, in any letter case. IdLine: id ":" definition.
// RuleLine: a grammar line without an id, "{rule}=0:{element}".
enum class ELineKind { Comment, Header, IdLine, RuleLine, Suspect };

// Keep in step with kCharFormats in CLineFormat.cpp.
enum class ECharFormat {
  Base,           // every character of a fill, before its line is coloured
  Comment,
  Header,
  IdNumber,       // the id of an id line, up to the colon
  IdNumberMinus,  // the same for an id line that begins with a minus sign
  IdDefinition,   // from the colon to the line end
  Suspect,
  ErrorLine,      // a line that failed to compile, after a reparse
};

// A format names the attributes it changes; the others stay as they are.
// The character size is never changed.
struct CFormatAttributes {
  bool bSetsColour;
  bool bSetsFace;  // the face is "Courier New" (or the nearest monospace font)
  bool bSetsItalic;
  bool bSetsUnderline;
  std::uint32_t nColour;  // 0xRRGGBB
  bool bItalic;
  bool bUnderline;
};

const CFormatAttributes& formatAttributes(ECharFormat nFormat);

// The wavy underline of a line that a lint warning is about: amber, never an
// error's red, since the line still loads.
inline constexpr std::uint32_t kLintUnderlineColour = 0xE0A000;
// The background of a definition line that no case used, when the Cases
// pane shows them: light enough that every line colour stays readable.
inline constexpr std::uint32_t kUnusedLineBackground = 0xE6E6E6;

// One stretch of a line in one format. Offsets count characters from the
// line's start; nTo == kToLineEnd runs to the end of the line's range, its
// line end included.
struct CFormatRun {
  static constexpr std::int32_t kToLineEnd = -1;
  std::int32_t nFrom;
  std::int32_t nTo;
  ECharFormat nFormat;
  bool operator==(const CFormatRun&) const = default;
};

// The kind of a line as the editor returns it (line end included); only the
// first 255 characters count.
ELineKind eLineKind(std::string_view strLine);
// The runs that colour the line.
std::vector<CFormatRun> vecLineRuns(std::string_view strLine);
