/*
 * Turns clock readings into the microseconds and texts the front ends print. vStart must run
 * before nMicroseconds, which takes the gap between the two stored readings off each stage. The
 * arithmetic sits in a free function that reads no clock.
 */
#include "views/CStageTiming.h"

#include <cstdio>

#include "foundation/ctkErrors.h"

namespace {

using Clock = CStageClock::Clock;
// With a numerator of 1, the period's denominator alone is the tick rate; any other period would
// make the constant below wrong.
static_assert(Clock::period::num == 1, "whole ticks per second");
constexpr std::int64_t kClockTicksPerSecond = Clock::period::den;

std::int64_t nTicks(Clock::time_point tFrom, Clock::time_point tTo) {
  return static_cast<std::int64_t>((tTo - tFrom).count());
}

}  // namespace

void CStageClock::vStart() {
  m_t0 = Clock::now();
  m_t1 = Clock::now();
}

std::int64_t CStageClock::nMicroseconds(Clock::time_point tFrom, Clock::time_point tTo) const {
  return nStageMicroseconds(nTicks(tFrom, tTo), nTicks(m_t0, m_t1), kClockTicksPerSecond);
}

std::int64_t nStageMicroseconds(std::int64_t nStageTicks, std::int64_t nReadingTicks,
                                std::int64_t nTicksPerSecond) {
  // Not clamped, so a stage shorter than the reading goes negative. At 1,000,000,000 ticks per
  // second, 2,500,001,700 net ticks give 2,000,000 + 500,001 = 2,500,001.
  const std::int64_t nTicksNet = nStageTicks - nReadingTicks;
  // Whole seconds and the rest apart, so that ticks * 1,000,000 cannot
  // overflow for long stages; both parts truncate toward zero alike.
  return (nTicksNet / nTicksPerSecond) * 1000000 +
         (nTicksNet % nTicksPerSecond) * 1000000 / nTicksPerSecond;
}

std::string strStageMsec(std::int64_t nMicroseconds) {
  char buffer[64];
  // 1234567 becomes "1234.5670" behind four blanks.
  std::snprintf(buffer, sizeof buffer, "%13.4f\n", static_cast<double>(nMicroseconds) * 0.001);
  return buffer;
}

std::string strEvaluationError(const ctkExceptionBase& error) {
  std::string strReport =
      std::string("Error '") + pszErrorName(error.nCode()) + "' during evaluation.";
  const char* const pszText = error.pszText();
  if (pszText != nullptr && *pszText != '\0') strReport += std::string("\n'") + pszText + "'";
  return strReport;
}
