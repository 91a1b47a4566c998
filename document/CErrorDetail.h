#pragma once
// What a definition error means, in words: "undefined element {ident!}: no
// token rule is named 'ident'", "duplicate id 5; line 3 holds it first".
// The report blocks keep their fixed form; the detail goes with an error
// wherever it is shown on its own (lexo check --format=gnu, the editor's
// tooltip on an error line), so it is composed here once. The engine
// reports codes, texts and a value; the detail reads the failing line again
// beside the lines around it, as the loaders saw them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "document/CDocLine.h"

// What a compilation that failed reported.
struct CEngineFailure {
  std::int32_t nCode = 0;
  std::string strText;      // the exception's text; empty when it had none
  std::int32_t nValue = 0;  // the exception's value (an id, an element's place)
  std::int32_t nLine = -1;  // the document line to blame; -1 when none
};

// One error that error collection found, in the order of the report.
struct CDefinitionError {
  std::int32_t nLine = -1;  // index in the document's lines; -1 when none could be blamed
  std::string strName;      // the code's name, as in the report block
  std::string strDetail;    // what is wrong, in words
};

// The last line of a report whose collection used up its passes.
inline constexpr std::string_view kPassLimitNote =
    "Error collection stopped at its limit of 100 passes, so the engine was built from no "
    "lines; mend the errors above and check again for the rest.";

// The detail of a failure. The lines are the document's at the time of the
// compilation that failed: those with bError set were left out of it.
std::string strErrorDetail(const CEngineFailure& failure, const std::vector<CDocLine>& lines);
