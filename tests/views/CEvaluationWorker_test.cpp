// The evaluation worker: outcomes with their display trees, the stages a run
// reports, a newer job cancelling an older one, Stop, and rebalancing a
// delivered evaluation. Waits are bounded; durations are never asserted.

#include "views/CEvaluationWorker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/CompiledGrammar.h"
#include "views/CDisplayTree.h"

namespace {

constexpr const char* kGrammar =
    "[seperators]\n0:\\x20\n0:\\n\n1:+\n2:*\n[rules]\n3:numbers\n[grammar]\n"
    "10:{e}=1:{e}{+$}{t}\n11:{e}=1:{t}\n12:{t}=2:{t}{*$}{number!}\n13:{t}=2:{number!}\n";

// Enough work that a run is still going when the test looks at it.
std::string strLongSample() {
  std::string s;
  for (int i = 0; i < 300000; ++i) s += "1 + 2 * 3 + 4 * 5\n";
  return s + "6";
}

struct Harness {
  Harness()
      : pEngine(pCompile(kGrammar)),
        worker(*pEngine, [this](std::unique_ptr<CEvaluationOutcome> p) {
          const std::lock_guard lock(mutex);
          outcomes.push_back(std::move(p));
          arrived.notify_all();
        }) {}
  ~Harness() { worker.vWaitIdle(); }

  CEvaluationJob job(const std::string& strSample) const {
    CEvaluationJob j;
    j.nRule = pEngine->atoms().nAtomByName("e");
    j.strSample = strSample;
    return j;
  }
  // Waits (at most a minute) for n outcomes in all.
  bool bAwait(std::size_t n) {
    std::unique_lock lock(mutex);
    return arrived.wait_for(lock, std::chrono::minutes(1), [&] { return outcomes.size() >= n; });
  }
  // Waits (at most a minute) until the running job reports the stage or a
  // later one.
  bool bAwaitStage(EEvaluationStage eStage) const {
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (worker.eStage() < eStage) {
      if (std::chrono::steady_clock::now() > tEnd) return false;
      std::this_thread::yield();
    }
    return true;
  }

  std::unique_ptr<cxCompiler> pEngine;
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<std::unique_ptr<CEvaluationOutcome>> outcomes;
  CEvaluationWorker worker;  // last: it goes first and stops delivering
};

}  // namespace

TEST(CEvaluationWorker, AJobDeliversItsEvaluationAndDisplayTree) {
  Harness h;
  const std::uint64_t nFirst = h.worker.nSubmit(h.job("1 + 2 * 3"));
  ASSERT_TRUE(h.bAwait(1));
  h.worker.vWaitIdle();
  const CEvaluationOutcome& out = *h.outcomes[0];
  EXPECT_EQ(out.nSerial, nFirst);
  EXPECT_FALSE(out.bRebalanced);
  ASSERT_TRUE(out.pEvaluation->bMatched());
  ASSERT_NE(out.pDisplay, nullptr);
  EXPECT_EQ(strPrintDisplayTree(*out.pDisplay), "e\n  [1]\n  [+]\n  t\n    [2]\n    [*]\n    [3]\n");
  EXPECT_EQ(h.worker.eStage(), EEvaluationStage::Idle);
  EXPECT_FALSE(h.worker.bBusy());

  // Without the display tree, and a syntax error with its message.
  CEvaluationJob job = h.job("1 +");
  job.bDisplayTree = false;
  EXPECT_GT(h.worker.nSubmit(std::move(job)), nFirst);
  ASSERT_TRUE(h.bAwait(2));
  EXPECT_EQ(h.outcomes[1]->pDisplay, nullptr);
  EXPECT_EQ(h.outcomes[1]->pEvaluation->strBrief(),
            "line 1, column 4: unexpected end of input; expected number");
}

TEST(CEvaluationWorker, ARunReportsItsStagesAndANewerJobCancelsIt) {
  Harness h;
  h.worker.nSubmit(h.job(strLongSample()));
  ASSERT_TRUE(h.bAwaitStage(EEvaluationStage::Tokenizing));
  ASSERT_TRUE(h.bAwaitStage(EEvaluationStage::Analyzing));
  EXPECT_TRUE(h.worker.bBusy());
  const std::uint64_t nNewer = h.worker.nSubmit(h.job("7"));
  ASSERT_TRUE(h.bAwait(1));
  h.worker.vWaitIdle();
  // The long run delivered nothing; only the newer job did.
  ASSERT_EQ(h.outcomes.size(), 1u);
  EXPECT_EQ(h.outcomes[0]->nSerial, nNewer);
  EXPECT_TRUE(h.outcomes[0]->pEvaluation->bMatched());
  EXPECT_EQ(h.worker.nCancelledJobs(), 1u);
}

TEST(CEvaluationWorker, CancelStopsTheRunAndDropsTheWaitingJob) {
  Harness h;
  h.worker.nSubmit(h.job(strLongSample()));
  ASSERT_TRUE(h.bAwaitStage(EEvaluationStage::Tokenizing));
  h.worker.vCancel();
  h.worker.vWaitIdle();
  EXPECT_TRUE(h.outcomes.empty());
  EXPECT_EQ(h.worker.nCancelledJobs(), 1u);
  EXPECT_FALSE(h.worker.bBusy());
  // The engine is free and whole again: the next job runs as ever.
  h.worker.nSubmit(h.job("1 * 2"));
  ASSERT_TRUE(h.bAwait(1));
  EXPECT_TRUE(h.outcomes[0]->pEvaluation->bMatched());
  EXPECT_FALSE(h.pEngine->tokenizer().bHasInput());
}

TEST(CEvaluationWorker, ARebalancingJobReshapesTheTreeItIsGiven) {
  Harness h;
  h.worker.nSubmit(h.job("1 * 2 + 3"));
  ASSERT_TRUE(h.bAwait(1));
  h.worker.vWaitIdle();
  const std::string strBefore = strPrintDisplayTree(*h.outcomes[0]->pDisplay);

  CEvaluationJob job = h.job("");
  job.pRebalance = std::move(h.outcomes[0]->pEvaluation);
  h.worker.vDispose(std::move(h.outcomes[0]->pDisplay), nullptr);
  h.worker.nSubmit(std::move(job));
  ASSERT_TRUE(h.bAwait(2));
  const CEvaluationOutcome& out = *h.outcomes[1];
  EXPECT_TRUE(out.bRebalanced);
  ASSERT_NE(out.pEvaluation, nullptr);
  EXPECT_TRUE(out.pEvaluation->bRebalanced());
  ASSERT_NE(out.pDisplay, nullptr);
  EXPECT_NE(strPrintDisplayTree(*out.pDisplay), strBefore);
}
