#pragma once
// The timing of an evaluation's two stages, tokenizing and analyzing, as the
// evaluation dialog and `lexo parse --time` show it. Two clock readings in
// direct succession measure what one reading costs; that cost is taken off
// each stage, in whole clock ticks, so both front ends print the same figure
// for the same ticks.

#include <chrono>
#include <cstdint>
#include <string>

class ctkExceptionBase;

class CStageClock {
 public:
  using Clock = std::chrono::steady_clock;

  // Takes the two readings that price one reading; the first stage starts at
  // the second of them.
  void vStart();
  Clock::time_point started() const { return m_t1; }
  // The stage from tFrom to tTo in whole microseconds, less one reading.
  std::int64_t nMicroseconds(Clock::time_point tFrom, Clock::time_point tTo) const;

 private:
  Clock::time_point m_t0;
  Clock::time_point m_t1;
};

// A stage's microseconds: its clock ticks less the cost of one clock reading,
// scaled by the clock's ticks per second, in 64-bit integers and truncated
// toward zero. Exact for any stage a 64-bit tick count can hold.
std::int64_t nStageMicroseconds(std::int64_t nStageTicks, std::int64_t nReadingTicks,
                                std::int64_t nTicksPerSecond);
// A time label's text: the milliseconds in a field of 13 with four decimals,
// then a line feed.
std::string strStageMsec(std::int64_t nMicroseconds);
// The report of an engine failure: "Error 'NAME' during evaluation." and,
// when the exception carries a text, that text in apostrophes on a second
// line, as every front end shows it.
std::string strEvaluationError(const ctkExceptionBase& error);
