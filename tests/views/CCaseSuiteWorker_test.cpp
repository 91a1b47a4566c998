// The worker that runs case suites off the caller's thread: each run is
// reported with its serial, a new request cancels the run in progress, a
// request replaced before it began never runs, and cancelling or destroying
// the worker ends a run that would otherwise go on for days.

#include "views/CCaseSuiteWorker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/document/DocumentHarness.h"

namespace {

// A grammar whose alternatives begin alike and are not cached: every further
// 'a' doubles the work, so thirty of them take far beyond any budget.
const std::string kExponentialGrammar =
    "[seperators]\n0:\\x20\n1:a\n2:b\n3:c\n[grammar]\n"
    "10:{s}=0:{a$}{s}{b$}\n11:{s}=0:{a$}{s}{c$}\n12:{s}=0:{a$}\n";
const std::string kExponentialCase =
    "=== thirty a\nrule: s\n--- input\n"
    "a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a\n--- expect syntax error\n";
const std::string kQuickCase = "=== just b\nrule: s\n--- input\nb\n--- expect syntax error\n";

// So many steps that only a cancel ends the exponential case within the test.
constexpr std::int64_t kEndless = 1'000'000'000'000'000;

// Long enough for any machine; a run that stops on a cancel takes well
// under a second.
constexpr auto kGenerous = std::chrono::seconds(60);

struct Report {
  std::uint64_t nSerial;
  CCaseSuite suite;
};

// What the worker reported, from its thread.
class Reports {
 public:
  CCaseSuiteWorker::FnFinished fn() {
    return [this](std::uint64_t nSerial, CCaseSuite suite) {
      const std::lock_guard<std::mutex> lock(m_mutex);
      m_reports.push_back({nSerial, std::move(suite)});
      m_changed.notify_all();
    };
  }
  // Waits until a report of the serial arrived; false when none did in time.
  bool bWaitFor(std::uint64_t nSerial) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, kGenerous, [&] {
      for (const Report& report : m_reports) {
        if (report.nSerial == nSerial) return true;
      }
      return false;
    });
  }
  std::vector<Report> all() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_reports;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<Report> m_reports;
};

// A grammar file with its case file in a scratch folder.
struct GrammarWithCases {
  GrammarWithCases(const ScratchFolder& folder, const std::string& strName,
                   const std::string& strGrammar, const std::string& strCases)
      : strPath(folder.strFile(strName)), strText(strGrammar) {
    vWriteBytes(strPath, strGrammar);
    vWriteBytes(strCaseFileFor(strPath), strCases);
  }
  CCaseSuiteRequest request(std::int64_t nMaxSteps = 0) const {
    return {strText, strPath, nMaxSteps, 0, {}};
  }
  std::string strPath;
  std::string strText;
};

bool bWaitUntilIdle(const CCaseSuiteWorker& worker) {
  const auto until = std::chrono::steady_clock::now() + kGenerous;
  while (worker.bBusy()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// A report of the exponential run, if any: stopped by the cancel.
void vExpectCancelled(const Report& report) {
  EXPECT_TRUE(report.suite.bCancelled);
  ASSERT_EQ(report.suite.runs.size(), 1u);
  EXPECT_EQ(report.suite.runs[0].outcome.strError, "ERR_CANCELLED");
}

}  // namespace

TEST(CCaseSuiteWorker, ReportsEachRunWithItsSerial) {
  ScratchFolder folder;
  const GrammarWithCases quick(folder, "quick.lexo", kExponentialGrammar,
                               kQuickCase + kExponentialCase);
  Reports reports;
  CCaseSuiteWorker worker(reports.fn());
  // A tight budget ends the exponential case at once, as a failure.
  const std::uint64_t nSerial = worker.nStart(quick.request(1000));
  EXPECT_EQ(nSerial, 1u);
  ASSERT_TRUE(reports.bWaitFor(nSerial));
  ASSERT_TRUE(bWaitUntilIdle(worker));
  const std::vector<Report> all = reports.all();
  ASSERT_EQ(all.size(), 1u);
  const CCaseSuite& suite = all[0].suite;
  EXPECT_FALSE(suite.bCancelled);
  EXPECT_EQ(strCaseSummary(suite), "1 passed, 1 failed");
  EXPECT_EQ(suite.runs[1].outcome.strError, "ANERR_BUDGET_EXCEEDED");

  // The next request gets the next serial.
  EXPECT_EQ(worker.nStart(quick.request(1000)), 2u);
  ASSERT_TRUE(reports.bWaitFor(2));
}

TEST(CCaseSuiteWorker, ANewRequestCancelsTheRunInProgressAndReplacesOneWaiting) {
  ScratchFolder folder;
  const GrammarWithCases endless(folder, "endless.lexo", kExponentialGrammar, kExponentialCase);
  const GrammarWithCases quick(folder, "quick.lexo", kExponentialGrammar, kQuickCase);
  Reports reports;
  CCaseSuiteWorker worker(reports.fn());
  const std::uint64_t nEndless = worker.nStart(endless.request(kEndless));
  // Give the thread time to begin it; the test holds either way.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const std::uint64_t nReplaced = worker.nStart(endless.request(kEndless));
  const std::uint64_t nQuick = worker.nStart(quick.request());
  ASSERT_TRUE(reports.bWaitFor(nQuick)) << "the endless run was not cancelled";
  ASSERT_TRUE(bWaitUntilIdle(worker));

  const std::vector<Report> all = reports.all();
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.back().nSerial, nQuick);
  EXPECT_FALSE(all.back().suite.bCancelled);
  EXPECT_EQ(strCaseSummary(all.back().suite), "1 passed, 0 failed");
  for (std::size_t i = 0; i + 1 < all.size(); ++i) {
    EXPECT_EQ(all[i].nSerial, nEndless) << "a replaced request ran: " << nReplaced;
    vExpectCancelled(all[i]);
  }
}

TEST(CCaseSuiteWorker, CancellingOrDestroyingTheWorkerEndsTheRun) {
  ScratchFolder folder;
  const GrammarWithCases endless(folder, "endless.lexo", kExponentialGrammar, kExponentialCase);
  Reports reports;
  {
    CCaseSuiteWorker worker(reports.fn());
    worker.nStart(endless.request(kEndless));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    worker.vCancel();
    ASSERT_TRUE(bWaitUntilIdle(worker)) << "the run went on after vCancel";

    // Destroyed in the middle of a run, it returns once the run has ended.
    worker.nStart(endless.request(kEndless));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  for (const Report& report : reports.all()) vExpectCancelled(report);
}
