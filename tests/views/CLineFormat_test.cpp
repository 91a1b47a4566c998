// The editor's colouring rules per line, without widgets.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "views/CLineFormat.h"

namespace {

constexpr std::int32_t kEnd = CFormatRun::kToLineEnd;

struct LineCase {
  const char* pszName;
  std::string strLine;
  int nColon;  // -1: the line is coloured as a whole
  ECharFormat nFormat;
};

TEST(CLineFormat, LinesAreColouredByTheirKind) {
  const LineCase cases[] = {
    // Comments: the first character decides.
    {"comment", "' a comment\n", -1, ECharFormat::Comment},
    {"comment holding an id", "'12:abc\n", -1, ECharFormat::Comment},
    {"apostrophe after a blank", " 'x\n", -1, ECharFormat::Suspect},

    // Section headers, compared exactly, letter case included.
    {"[rules]", "[rules]\n", -1, ECharFormat::Header},
    {"[tokens] as the last line", "[tokens]", -1, ECharFormat::Header},
    {"[seperators]", "[seperators]\n", -1, ECharFormat::Header},
    {"[grammar] with more text", "[grammar] rules\n", -1, ECharFormat::Header},
    {"[Rules]", "[Rules]\n", -1, ECharFormat::Suspect},
    {"[separators] spelt right", "[separators]\n", -1, ECharFormat::Suspect},
    {"[ends]", "[ends]\n", -1, ECharFormat::Suspect},
    {"[end]", "[end]\n", -1, ECharFormat::Suspect},

    // Id lines: the number up to the colon, the rest from the colon on.
    {"12:abc", "12:abc\n", 2, ECharFormat::IdNumber},
    {"-3:x", "-3:x\n", 2, ECharFormat::IdNumberMinus},
    {"1-2:x counts as an id", "1-2:x\n", 3, ECharFormat::IdNumber},
    {":xy, no number", ":xy\n", 0, ECharFormat::IdNumber},
    {"5: and one character", "5:x\n", 1, ECharFormat::IdNumber},
    {"5: and the line end only", "5:\n", -1, ECharFormat::Suspect},
    {"last line, 5: and one character", "5:x", -1, ECharFormat::Suspect},
    {"last line, 5: and two characters", "5:xy", 1, ECharFormat::IdNumber},
    {"two minus signs", "--1:x\n", -1, ECharFormat::Suspect},
    {"blank before the number", " 12:abc\n", -1, ECharFormat::Suspect},
    {"no colon", "12abc\n", -1, ECharFormat::Suspect},

    // Everything else.
    {"a letter", "a\n", -1, ECharFormat::Suspect},
    {"empty line", "\n", -1, ECharFormat::Suspect},
    {"empty last line", "", -1, ECharFormat::Suspect},
    {"colon beyond the 255th character", std::string(300, '1') + ":abc\n", -1,
     ECharFormat::Suspect},
    {"long definition after an id", "7:" + std::string(1000, 'x') + "\n", 1,
     ECharFormat::IdNumber},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.pszName);
    const std::vector<CFormatRun> expected =
        c.nColon < 0 ? std::vector<CFormatRun>{{0, kEnd, c.nFormat}}
                     : std::vector<CFormatRun>{{0, c.nColon, c.nFormat},
                                               {c.nColon, kEnd, ECharFormat::IdDefinition}};
    EXPECT_EQ(vecLineRuns(c.strLine), expected);
  }
}

}  // namespace
