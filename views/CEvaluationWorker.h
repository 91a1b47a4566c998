#pragma once
// Runs evaluations on a thread of its own, so that a window stays responsive
// while a long sample is tokenized, parsed and turned into a display tree.
// The evaluation dialog owns one for as long as it borrows the engine.
//
// One job runs at a time. Submitting a job cancels the one that runs (the
// engine stops with ERR_CANCELLED within a few thousand characters or parse
// steps) and replaces one still waiting, so that only the newest sample is
// ever worked on. A job that was cancelled delivers nothing.
//
// While a job runs the worker has the engine to itself: the caller must not
// touch it, nor read the trees of an earlier result that the running job
// could reshape, until the job is delivered or vWaitIdle returns. Trees that
// are no longer shown can be handed back (vDispose) to be destroyed on the
// worker's thread, where destroying millions of boxes costs the window
// nothing.
//
// Does not take ownership of the engine, which must outlive the worker.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "analyzer/cxaProfile.h"
#include "views/CEvaluation.h"

class cxCompiler;
class CDisplayBranch;

struct CEvaluationJob {
  std::int32_t nRule = 0;
  std::string strSample;
  // Rebalancing, limits and source name; the worker sets pCancel and pStage.
  CEvaluationOptions options;
  // Build the display tree of the result (the option "Parse tree view
  // activated during evaluation").
  bool bDisplayTree = true;
  // Count the parse's work per alternative into the outcome's pProfile.
  // Off for ordinary runs: counting slows the parse down.
  bool bProfile = false;
  // When given, the job rebalances the tree of this earlier evaluation with
  // nRule instead of running a new one, and delivers it back.
  std::unique_ptr<CEvaluation> pRebalance;
};

struct CEvaluationOutcome {
  std::uint64_t nSerial = 0;  // as nSubmit answered
  bool bRebalanced = false;   // a rebalancing job
  std::unique_ptr<CEvaluation> pEvaluation;
  // Of pEvaluation's tree; null without a tree or without bDisplayTree. Its
  // boxes refer to that tree: destroy the display tree first.
  std::unique_ptr<CDisplayBranch> pDisplay;
  // The counts of a job with bProfile; its rows point at the engine's rule
  // definitions, which live as long as the engine's grammar.
  std::unique_ptr<cxaProfile> pProfile;
};

class CEvaluationWorker {
 public:
  // Called on the worker's thread with every outcome, in the order of the
  // jobs; it must not call back into the worker.
  using FnDelivered = std::function<void(std::unique_ptr<CEvaluationOutcome>)>;

  CEvaluationWorker(cxCompiler& compiler, FnDelivered fnDelivered);
  // Cancels what runs, drops what waits, and ends the thread.
  ~CEvaluationWorker();
  CEvaluationWorker(const CEvaluationWorker&) = delete;
  CEvaluationWorker& operator=(const CEvaluationWorker&) = delete;

  // Queues the job in place of any waiting one and cancels the running one;
  // the serial its outcome will carry (never 0).
  std::uint64_t nSubmit(CEvaluationJob job);
  // Cancels the running job and drops the waiting one.
  void vCancel();
  // Returns once no job runs or waits and everything handed to vDispose is
  // gone. Outcomes are delivered before this returns.
  void vWaitIdle();
  // Destroys the trees on the worker's thread, display tree first, after
  // the job that runs now.
  void vDispose(std::unique_ptr<CDisplayBranch> pDisplay, std::unique_ptr<CEvaluation> pEvaluation);

  // The stage of the running job; Idle between jobs.
  EEvaluationStage eStage() const { return m_stage.load(std::memory_order_relaxed); }
  bool bBusy() const;
  // Jobs that ended because they were cancelled, since the worker began.
  std::uint64_t nCancelledJobs() const { return m_nCancelled.load(); }

 private:
  struct CTrash {
    std::unique_ptr<CDisplayBranch> pDisplay;
    std::unique_ptr<CEvaluation> pEvaluation;
  };

  void vMain();
  std::unique_ptr<CEvaluationOutcome> pRun(CEvaluationJob& job);

  cxCompiler& m_compiler;
  FnDelivered m_fnDelivered;
  mutable std::mutex m_mutex;
  std::condition_variable m_wake;  // a job, trash or the end
  std::condition_variable m_idle;
  std::unique_ptr<CEvaluationJob> m_pWaiting;
  std::uint64_t m_nWaitingSerial = 0;
  std::uint64_t m_nLastSerial = 0;
  bool m_bRunning = false;
  bool m_bQuit = false;
  std::vector<CTrash> m_trash;
  std::atomic<bool> m_cancel{false};
  std::atomic<EEvaluationStage> m_stage{EEvaluationStage::Idle};
  std::atomic<std::uint64_t> m_nCancelled{0};
  std::thread m_thread;  // last: it starts once everything above is made
};
