#include "views/CLineFormat.h"

#include <cctype>

#include "foundation/ctkText.h"
#include "analyzer/cxaRuleDef.h"
#include "tokenizer/cxTokenizerMap.h"

namespace {

// The editor reads at most this much of a line to colour it.
constexpr std::size_t kColourWindow = 255;

constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kGreen = 0x008000;
constexpr std::uint32_t kBlue = 0x0000FF;
constexpr std::uint32_t kOrange = 0xFF8040;
constexpr std::uint32_t kRed = 0xFF0000;

// Keep in step with ECharFormat. Columns: which of colour, face, italic and
// underline the format sets, then the colour, italic and underline it sets.
constexpr std::array<CFormatAttributes, 8> kCharFormats = {{
    /* Base          */ {true, true, false, false, kBlack, false, false},
    /* Comment       */ {true, true, true, true, kGreen, true, true},
    /* Header        */ {true, true, true, true, kBlue, false, false},
    /* IdNumber      */ {true, false, true, true, kGreen, false, false},
    /* IdNumberMinus */ {true, false, true, true, kOrange, false, false},
    /* IdDefinition  */ {true, false, true, true, kBlack, false, false},
    /* Suspect       */ {true, false, true, true, kRed, false, true},
    /* ErrorLine     */ {true, false, false, true, kRed, false, true},
}};

// The lines the loaders take as headers, besides the separators header,
// each as a whole line in any letter case: those of the token part, the end
// of the token part, and the end of the grammar part.
constexpr std::string_view kHeaders[] = {"[tokens]", "[rules]", "[grammar]", "[ends]", "[end]"};

// The line without the line feed that the editor returns with it.
std::string_view strWithoutLineFeed(std::string_view strLine) {
  if (!strLine.empty() && strLine.back() == '\n') strLine.remove_suffix(1);
  return strLine;
}

bool bIsHeader(std::string_view strText) {
  if (bIsSeparatorsHeader(strText)) return true;
  for (const std::string_view strHeader : kHeaders) {
    if (bEqualsNoCase(strText, strHeader)) return true;
  }
  return false;
}

// id ":" definition, with an id that one part of the file or the other can
// hold, as their loaders read ids.
bool bIsIdDefinition(std::string_view strText) {
  const std::size_t nColon = strText.find(':');
  if (nColon == std::string_view::npos) return false;
  const std::string_view strId = strText.substr(0, nColon);
  std::uint32_t nTokenId = 0;
  std::int32_t nGrammarId = 0;
  return eReadTokenId(strId, nTokenId) == ENumberReading::Ok ||
         eReadCustomId(strId, nGrammarId) == ENumberReading::Ok;
}

// letters "{" name "}" "=" prio ":" expr: a grammar line without an id.
bool bIsRuleWithoutId(std::string_view strText) {
  const std::size_t nEq = strText.find('=');
  if (nEq == std::string_view::npos || strText.substr(0, nEq).find(':') != std::string_view::npos ||
      strText.find(':', nEq) == std::string_view::npos) {
    return false;
  }
  std::string_view strName = strText.substr(0, nEq);
  while (!strName.empty() && std::isalpha(static_cast<unsigned char>(strName.front()))) {
    strName.remove_prefix(1);
  }
  return strName.size() >= 3 && strName.front() == '{' && strName.back() == '}';
}

}  // namespace

const CFormatAttributes& formatAttributes(ECharFormat nFormat) {
  return kCharFormats[static_cast<std::size_t>(nFormat)];
}

ELineKind eLineKind(std::string_view strLine) {
  // What the loaders skip, take as a header or read as a definition is
  // coloured so; only what they refuse in every section is suspect.
  const std::string_view strText = strWithoutLineFeed(strLine.substr(0, kColourWindow));
  if (strText.empty() || strText.front() == '\'') return ELineKind::Comment;
  if (bIsHeader(strText)) return ELineKind::Header;
  if (bIsIdDefinition(strText)) return ELineKind::IdLine;
  if (bIsRuleWithoutId(strText)) return ELineKind::RuleLine;
  return ELineKind::Suspect;
}

std::vector<CFormatRun> vecLineRuns(std::string_view strLine) {
  constexpr std::int32_t kEnd = CFormatRun::kToLineEnd;
  switch (eLineKind(strLine)) {
    case ELineKind::Comment:
      return {{0, kEnd, ECharFormat::Comment}};
    case ELineKind::Header:
      return {{0, kEnd, ECharFormat::Header}};
    case ELineKind::IdLine: {
      // Only digits and a minus sign precede the colon, so its offset is the
      // same in bytes and in characters.
      const auto nColon = static_cast<std::int32_t>(strLine.find(':'));
      const ECharFormat nNumber =
          strLine.front() == '-' ? ECharFormat::IdNumberMinus : ECharFormat::IdNumber;
      return {{0, nColon, nNumber}, {nColon, kEnd, ECharFormat::IdDefinition}};
    }
    case ELineKind::RuleLine:
      return {{0, kEnd, ECharFormat::IdDefinition}};
    case ELineKind::Suspect:
      break;
  }
  return {{0, kEnd, ECharFormat::Suspect}};
}
