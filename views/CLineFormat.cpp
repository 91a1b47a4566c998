#include "views/CLineFormat.h"

#include "document/CIdRenumber.h"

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

// Compared in this order, exactly, letter case included.
constexpr std::string_view kHeaders[] = {"[tokens]", "[seperators]", "[rules]", "[grammar]"};

bool bIsHeader(std::string_view strLine) {
  if (strLine.size() <= 2) return false;
  for (const std::string_view strHeader : kHeaders) {
    if (strLine.substr(0, strHeader.size()) == strHeader) return true;
  }
  return false;
}

}  // namespace

const CFormatAttributes& formatAttributes(ECharFormat nFormat) {
  return kCharFormats[static_cast<std::size_t>(nFormat)];
}

ELineKind eLineKind(std::string_view strLine) {
  const std::string_view strWindow = strLine.substr(0, kColourWindow);
  if (!strWindow.empty() && strWindow.front() == '\'') return ELineKind::Comment;
  if (bIsHeader(strWindow)) return ELineKind::Header;
  if (bIsIdLine(strWindow)) return ELineKind::IdLine;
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
    case ELineKind::Suspect:
      break;
  }
  return {{0, kEnd, ECharFormat::Suspect}};
}
