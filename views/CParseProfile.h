#pragma once
// The profile of a parse as a person reads it: one row per alternative that
// the parse tried, heaviest first, with its line in the grammar, and the
// totals. Shared by `lexo parse --profile` and the evaluation dialog.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

class CLexorbisDoc;
class cxaProfile;

struct CProfileRow {
  std::int32_t nLine = 0;  // in the grammar file, from 1; 0 when unknown
  std::string strRule;
  std::string strText;     // the grammar line as written
  std::int64_t nTried = 0;
  std::int64_t nMatched = 0;
  std::int64_t nTokens = 0;
  std::int64_t nFailed = 0;
  std::int64_t nMemoHits = 0;
  std::int64_t nSteps = 0;
  double dShare = 0;  // of all steps, from 0 to 1
  // Where the failed attempts got farthest: "L:C", "end", or "" for none.
  std::string strFurthest;
};

struct CParseProfile {
  std::vector<CProfileRow> rows;  // by steps, heaviest first; then by line
  CProfileRow total;              // nLine 0, the sums
};

// The document gives each alternative its line and text; the sample gives
// line and column to the places.
CParseProfile profileOf(const cxaProfile& profile, const CLexorbisDoc& doc,
                        std::string_view strSample);

// As a table with a header, a row per alternative and a last row of totals.
void vPrintProfile(std::ostream& out, const CParseProfile& profile);
// As one JSON document.
void vPrintProfileJson(std::ostream& out, const CParseProfile& profile);
