#pragma once
// Where a parse spends its work, counted per alternative while it runs: for
// `lexo parse --profile` and the evaluation dialog's profile. The parser
// fills it only when one is set (cxAnalyzer::vSetProfile), so an ordinary
// parse pays one test per step.

#include <cstdint>
#include <unordered_map>

struct cxToken;
class cxaRuleDef;

struct cxaProfileRow {
  std::int64_t nTried = 0;     // considered (past the quick skip), memo lookups included
  std::int64_t nMatched = 0;   // succeeded, from the memo or not
  std::int64_t nTokens = 0;    // tokens its matches consumed, all together
  std::int64_t nMemoHits = 0;  // answered from the memo (a success or a failure)
  std::int64_t nSteps = 0;     // steps of the parse's budget spent in it
  // Where its failed attempts got farthest: a start offset in the sample, -1
  // when it never failed; the end of the input counts as the sample's end.
  std::int32_t nFurthest = -1;
  bool bFurthestAtEnd = false;
};

class cxaProfile {
 public:
  cxaProfileRow& row(const cxaRuleDef* pDef) { return rows[pDef]; }

  // Not owned: the analyzer's definitions, which outlive the parse.
  std::unordered_map<const cxaRuleDef*, cxaProfileRow> rows;
  // The position of each token in the list, for counting tokens consumed;
  // filled by the parse that is profiled.
  std::unordered_map<const cxToken*, std::int32_t> ordinals;
  std::int64_t nSteps = 0;  // all steps of the parse
};
