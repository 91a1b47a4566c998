// The evaluation worker: outcomes with their display trees, the stages a run
// reports, a newer job cancelling an older one, Stop, and rebalancing a
// delivered evaluation. Waits are bounded; durations are never asserted.

#include "views/CEvaluationWorker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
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

// Alternatives that begin alike, recurse on the right and are not cached
// read the same text again for each other: forty "a" take 2^40 tries, so a
// run goes on until it is cancelled.
constexpr const char* kSlowGrammar =
    "[seperators]\n0:\\x20\n1:a\n2:b\n3:c\n4:d\n[grammar]\n"
    "10:{s}=0:{a$}{s}{b$}\n11:{s}=0:{a$}{s}{c$}\n12:{s}=0:{a$}\n";

struct Harness {
  explicit Harness(const char* pszGrammar = kGrammar)
      : pEngine(pCompile(pszGrammar)),
        worker(*pEngine, [this](std::unique_ptr<CEvaluationOutcome> p) {
          const std::lock_guard lock(mutex);
          outcomes.push_back(std::move(p));
          arrived.notify_all();
        }) {}
  ~Harness() {
    worker.vCancel();
    worker.vWaitIdle();
  }

  CEvaluationJob job(const std::string& strSample, const char* pszRule = "e") const {
    CEvaluationJob j;
    j.nRule = pEngine->atoms().nAtomByName(pszRule);
    j.strSample = strSample;
    return j;
  }
  // A run that ends only when it is cancelled.
  CEvaluationJob endlessJob() const {
    std::string strSample;
    for (int i = 0; i < 40; ++i) strSample += "a ";
    CEvaluationJob j = job(strSample + "d", "s");
    j.options.nMaxSteps = INT64_MAX;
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
  EXPECT_EQ(strPrintDisplayTree(*out.pDisplay),
            "e\n  [1]\ne\n  [+]\n  t\n    [2]\n    [*]\n    [3]\n");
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

TEST(CEvaluationWorker, TheEndlessRunOnlyEndsAtALimit) {
  Harness h(kSlowGrammar);
  CEvaluationJob job = h.endlessJob();
  job.options.nMaxSteps = 1000000;
  h.worker.nSubmit(std::move(job));
  ASSERT_TRUE(h.bAwait(1));
  EXPECT_EQ(h.outcomes[0]->pEvaluation->strErrorName(), "ANERR_BUDGET_EXCEEDED");
}

TEST(CEvaluationWorker, ARunReportsItsStageAndANewerJobCancelsIt) {
  Harness h(kSlowGrammar);
  h.worker.nSubmit(h.endlessJob());
  ASSERT_TRUE(h.bAwaitStage(EEvaluationStage::Analyzing));
  EXPECT_TRUE(h.worker.bBusy());
  const std::uint64_t nNewer = h.worker.nSubmit(h.job("a", "s"));
  ASSERT_TRUE(h.bAwait(1));
  h.worker.vWaitIdle();
  // The long run delivered nothing; only the newer job did.
  ASSERT_EQ(h.outcomes.size(), 1u);
  EXPECT_EQ(h.outcomes[0]->nSerial, nNewer);
  EXPECT_TRUE(h.outcomes[0]->pEvaluation->bMatched());
  EXPECT_EQ(h.worker.nCancelledJobs(), 1u);
}

TEST(CEvaluationWorker, CancelStopsTheRunAndDropsTheWaitingJob) {
  Harness h(kSlowGrammar);
  h.worker.nSubmit(h.endlessJob());
  ASSERT_TRUE(h.bAwaitStage(EEvaluationStage::Analyzing));
  h.worker.nSubmit(h.job("a", "s"));  // waits behind it
  h.worker.vCancel();
  h.worker.vWaitIdle();
  EXPECT_TRUE(h.outcomes.empty());
  EXPECT_EQ(h.worker.nCancelledJobs(), 1u);
  EXPECT_FALSE(h.worker.bBusy());
  // The engine is free and whole again: the next job runs as ever.
  h.worker.nSubmit(h.job("a a a b b", "s"));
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

TEST(CEvaluationWorker, OnlyAProfileJobCountsTheWorkPerAlternative) {
  Harness h;
  h.worker.nSubmit(h.job("1 + 2"));
  ASSERT_TRUE(h.bAwait(1));
  EXPECT_EQ(h.outcomes[0]->pProfile, nullptr);

  CEvaluationJob job = h.job("1 + 2");
  job.bProfile = true;
  h.worker.nSubmit(std::move(job));
  ASSERT_TRUE(h.bAwait(2));
  const CEvaluationOutcome& out = *h.outcomes[1];
  ASSERT_TRUE(out.pEvaluation->bMatched());
  ASSERT_NE(out.pDisplay, nullptr);  // shown as any other run
  ASSERT_NE(out.pProfile, nullptr);
  std::int64_t nMatched = 0;
  for (const auto& entry : out.pProfile->rows) nMatched += entry.second.nMatched;
  // e{e{t{1}} + t{2}}: two matches of e, two of t.
  EXPECT_EQ(nMatched, 4);
  EXPECT_GT(out.pProfile->nSteps, 0);
}
