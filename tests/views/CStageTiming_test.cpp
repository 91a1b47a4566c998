// The stage timing and the engine failure report shared by the evaluation
// dialog and lexo.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "foundation/ctkErrors.h"
#include "views/CStageTiming.h"

namespace {

// nReading is taken off nTicks, and the rest is scaled to microseconds and cut toward zero: 100 -
// 2600 = -2500 ticks at 1000000000 per second give -2, not -3.
TEST(CStageTiming, StageTimesAreIntegerMicrosecondsShownInMilliseconds) {
  struct Row {
    const char* pszName;
    std::int64_t nTicks, nReading, nPerSecond, nMicro;
    const char* pszLabel;
  };
  const Row rows[] = {
      {"zero", 700, 700, 1000000000, 0, "       0.0000\n"},
      {"truncated", 1999, 0, 1000000000, 1, "       0.0010\n"},
      {"reading costs more", 100, 2600, 1000000000, -2, "      -0.0020\n"},
      {"odd frequency", 10, 0, 3, 3333333, "    3333.3330\n"},
      // Three hours of nanoseconds: ticks * 1,000,000 would overflow 64 bits.
      {"long stage", std::int64_t{10800} * 1000000000, 0, 1000000000, std::int64_t{10800} * 1000000,
       "10800000.0000\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.pszName);
    EXPECT_EQ(nStageMicroseconds(r.nTicks, r.nReading, r.nPerSecond), r.nMicro);
    // The label is made from the expected microseconds, not the computed ones, so each function is
    // checked by itself. It is padded to 13 characters; 3333333 becomes 3333.3330.
    EXPECT_EQ(strStageMsec(r.nMicro), r.pszLabel);
  }
}

TEST(CStageTiming, AnEngineErrorIsReportedByNameAndText) {
  EXPECT_EQ(strEvaluationError(ctkExceptionBase(LEXERR_INVALID_ESCAPE_SEQUENCE)),
            "Error 'LEXERR_INVALID_ESCAPE_SEQUENCE' during evaluation.");
  // A detail text goes on a second line in quotes; an empty one adds neither.
  EXPECT_EQ(strEvaluationError(cxAnalyzerException(ANERR_UNKNOWN_RULE, "{x}")),
            "Error 'ANERR_UNKNOWN_RULE' during evaluation.\n'{x}'");
  EXPECT_EQ(strEvaluationError(cxAnalyzerException(ANERR_UNKNOWN_RULE, "")),
            "Error 'ANERR_UNKNOWN_RULE' during evaluation.");
}

}  // namespace
