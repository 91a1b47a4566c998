// The editor's colouring rules per line, without widgets.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/ctkErrors.h"
#include "tests/CompiledGrammar.h"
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
    // Comments: the first character decides; the loaders skip empty lines too.
    {"comment", "' a comment\n", -1, ECharFormat::Comment},
    {"comment holding an id", "'12:abc\n", -1, ECharFormat::Comment},
    {"apostrophe after a blank", " 'x\n", -1, ECharFormat::Suspect},
    {"empty line", "\n", -1, ECharFormat::Comment},
    {"empty last line", "", -1, ECharFormat::Comment},
    {"a blank only", " \n", -1, ECharFormat::Suspect},

    // Section headers: whole lines in any letter case, as the loaders take them.
    {"[rules]", "[rules]\n", -1, ECharFormat::Header},
    {"[tokens] as the last line", "[tokens]", -1, ECharFormat::Header},
    {"[seperators]", "[seperators]\n", -1, ECharFormat::Header},
    {"[separators] spelt the usual way", "[separators]\n", -1, ECharFormat::Header},
    {"[Rules]", "[Rules]\n", -1, ECharFormat::Header},
    {"[GRAMMAR]", "[GRAMMAR]\n", -1, ECharFormat::Header},
    {"[ends]", "[ends]\n", -1, ECharFormat::Header},
    {"[End]", "[End]\n", -1, ECharFormat::Header},
    {"[grammar] with more text", "[grammar] rules\n", -1, ECharFormat::Suspect},
    {"[tokens] and a blank", "[tokens] \n", -1, ECharFormat::Suspect},
    {"[tokens] and a CR", "[tokens]\r\n", -1, ECharFormat::Suspect},
    {"[seperator], misspelt", "[seperator]\n", -1, ECharFormat::Suspect},

    // Id lines: the number up to the colon, the rest from the colon on.
    {"12:abc", "12:abc\n", 2, ECharFormat::IdNumber},
    {"-3:x", "-3:x\n", 2, ECharFormat::IdNumberMinus},
    {"5: and the line end only", "5:\n", 1, ECharFormat::IdNumber},
    {"last line, 5: and one character", "5:x", 1, ECharFormat::IdNumber},
    {"largest token id", "4294967295:x\n", 10, ECharFormat::IdNumber},
    {"most negative grammar id", "-2147483647:{a}=0:{b}\n", 11, ECharFormat::IdNumberMinus},
    {"long definition after an id", "7:" + std::string(1000, 'x') + "\n", 1,
     ECharFormat::IdNumber},
    // Ids that no part of a file can hold.
    {"1-2:x", "1-2:x\n", -1, ECharFormat::Suspect},
    {":xy, no number", ":xy\n", -1, ECharFormat::Suspect},
    {"x:-, a letter for a number", "x:-\n", -1, ECharFormat::Suspect},
    {"two minus signs", "--1:x\n", -1, ECharFormat::Suspect},
    {"plus sign", "+1:x\n", -1, ECharFormat::Suspect},
    {"blank before the number", " 12:abc\n", -1, ECharFormat::Suspect},
    {"blank after the number", "2 :+\n", -1, ECharFormat::Suspect},
    {"beyond token ids", "4294967296:x\n", -1, ECharFormat::Suspect},
    {"beyond grammar ids", "-2147483648:{a}=0:{b}\n", -1, ECharFormat::Suspect},
    {"colon beyond the 255th character", std::string(300, '1') + ":abc\n", -1,
     ECharFormat::Suspect},

    // Grammar lines without an id, in the colour of a definition.
    {"rule without an id", "{a}=0:{b}\n", -1, ECharFormat::IdDefinition},
    {"rule with flags and no id", "C{a}=0:{b}", -1, ECharFormat::IdDefinition},
    {"blank after the rule name", "{a} =0:{b}\n", -1, ECharFormat::Suspect},
    {"no colon after the priority", "{a}=0\n", -1, ECharFormat::Suspect},

    // Everything else.
    {"a letter", "a\n", -1, ECharFormat::Suspect},
    {"no colon", "12abc\n", -1, ECharFormat::Suspect},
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

// Whether the engine takes the line somewhere: in a token section or among
// the grammar lines, beside definitions it may name or clash with.
bool bLoadsSomewhere(const std::string& strLine) {
  for (const std::string& strText :
       {"[tokens]\n" + strLine + "\n", "[tokens]\n1:x\n[grammar]\n" + strLine + "\n"}) {
    try {
      pCompile(strText);
      return true;
    } catch (const ctkExceptionBase&) {
    }
  }
  return false;
}

// The colouring reads a line's form, not its definition: the lines below
// define what they define correctly, or not at all.
TEST(CLineFormat, SuspectLinesAreThoseTheLoadersRefuseWhereverTheyStand) {
  const char* const lines[] = {
      "' comment", "", "[Rules]", "[separators]", "[END]", "[tokens] ", "[tokns]",
      "12:abc", "5:", "-3:{a}=0:{x$}", "4294967295:y", "{a}=0:{x$}", "C{a}= -2 :{x$}",
      "x:-", "2 :+", " 12:abc", "1-2:x", ":xy", "4294967296:y",
      "{a} =0:{x$}", "{a}=0", "abc", "[grammar] rules",
  };
  for (const char* pszLine : lines) {
    SCOPED_TRACE(pszLine);
    EXPECT_EQ(eLineKind(std::string(pszLine) + "\n") == ELineKind::Suspect,
              !bLoadsSomewhere(pszLine));
  }
}

}  // namespace
