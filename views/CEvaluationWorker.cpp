/*
 * Hands evaluation jobs from a caller's thread to one worker thread and the outcomes back through
 * a callback. A submitted job sits in a single waiting slot until vMain takes it, pRun evaluates
 * or rebalances it, and vMain then delivers the outcome or, after a cancellation, destroys it. The
 * mutex guards the slot, the serials, the running and quit flags and the trash, while the cancel
 * flag and the stage are atomic because they are used without it during a run.
 */
#include "views/CEvaluationWorker.h"

#include <new>
#include <utility>

#include "analyzer/cxaParseTree.h"
#include "compiler/cxCompiler.h"
#include "views/CDisplayTree.h"
#include "views/CDisplayTreeBuilder.h"

CEvaluationWorker::CEvaluationWorker(cxCompiler& compiler, FnDelivered fnDelivered)
    : m_compiler(compiler), m_fnDelivered(std::move(fnDelivered)), m_thread([this] { vMain(); }) {}

// A run in progress is asked to stop rather than cut off, so join may still wait for it. If the
// worker has already read the cancel flag, the callback is still called, so what it refers to must
// live until join returns.
CEvaluationWorker::~CEvaluationWorker() {
  {
    const std::lock_guard lock(m_mutex);
    m_bQuit = true;
    m_pWaiting.reset();
    if (m_bRunning) m_cancel = true;
  }
  m_wake.notify_all();
  m_thread.join();
}

std::uint64_t CEvaluationWorker::nSubmit(CEvaluationJob job) {
  std::unique_ptr<CEvaluationJob> pDropped;
  std::uint64_t nSerial = 0;
  {
    const std::lock_guard lock(m_mutex);
    // Taken under the lock that the worker takes a job under, so the flag
    // can never reach the job submitted here.
    if (m_bRunning) m_cancel = true;
    pDropped = std::move(m_pWaiting);
    m_pWaiting = std::make_unique<CEvaluationJob>(std::move(job));
    // With job 1 running and job 2 waiting, a new job gets serial 3, takes the place of job 2 and
    // cancels job 1.
    nSerial = m_nWaitingSerial = ++m_nLastSerial;
  }
  m_wake.notify_all();
  // A dropped rebalancing job holds a tree; it goes outside the lock.
  pDropped.reset();
  return nSerial;
}

void CEvaluationWorker::vCancel() {
  std::unique_ptr<CEvaluationJob> pDropped;
  {
    const std::lock_guard lock(m_mutex);
    if (m_bRunning) m_cancel = true;
    pDropped = std::move(m_pWaiting);
  }
  // Dropping the waiting job can be what a blocked vWaitIdle needs, and the worker gives no signal
  // for it.
  m_idle.notify_all();
}

void CEvaluationWorker::vWaitIdle() {
  std::unique_lock lock(m_mutex);
  m_idle.wait(lock, [this] { return !m_bRunning && !m_pWaiting && m_trash.empty(); });
}

void CEvaluationWorker::vDispose(std::unique_ptr<CDisplayBranch> pDisplay,
                                 std::unique_ptr<CEvaluation> pEvaluation) {
  if (!pDisplay && !pEvaluation) return;
  {
    const std::lock_guard lock(m_mutex);
    m_trash.push_back({std::move(pDisplay), std::move(pEvaluation)});
  }
  m_wake.notify_all();
}

bool CEvaluationWorker::bBusy() const {
  const std::lock_guard lock(m_mutex);
  return m_bRunning || m_pWaiting != nullptr;
}

void CEvaluationWorker::vMain() {
  std::unique_lock lock(m_mutex);
  for (;;) {
    m_wake.wait(lock, [this] { return m_bQuit || m_pWaiting || !m_trash.empty(); });
    if (!m_trash.empty()) {
      std::vector<CTrash> trash = std::move(m_trash);
      m_trash.clear();
      lock.unlock();
      // Each display tree goes before the parse tree its boxes refer to.
      for (CTrash& item : trash) item.pDisplay.reset();
      trash.clear();
      lock.lock();
      m_idle.notify_all();
      continue;
    }
    // Tested after the trash, so that trees already handed over are destroyed before the thread
    // ends.
    if (m_bQuit) break;
    std::unique_ptr<CEvaluationJob> pJob = std::move(m_pWaiting);
    const std::uint64_t nSerial = m_nWaitingSerial;
    m_bRunning = true;
    // Clears a cancellation meant for an earlier job, including one that came while its outcome
    // was being delivered.
    m_cancel = false;
    lock.unlock();

    std::unique_ptr<CEvaluationOutcome> pOutcome = pRun(*pJob);
    pOutcome->nSerial = nSerial;
    pJob.reset();

    // Submitting and cancelling set the flag under this lock, so this read settles the job's fate:
    // a later cancellation no longer holds back its outcome.
    lock.lock();
    const bool bCancelled = m_cancel.load();
    lock.unlock();
    if (bCancelled) {
      ++m_nCancelled;
      pOutcome.reset();
    } else {
      m_fnDelivered(std::move(pOutcome));
    }
    m_stage = EEvaluationStage::Idle;
    lock.lock();
    // Set only after the outcome is delivered or destroyed, since vWaitIdle takes it as the sign
    // that the job is over.
    m_bRunning = false;
    m_idle.notify_all();
  }
}

std::unique_ptr<CEvaluationOutcome> CEvaluationWorker::pRun(CEvaluationJob& job) {
  auto pOutcome = std::make_unique<CEvaluationOutcome>();
  CEvaluationOptions options = job.options;
  options.pCancel = &m_cancel;
  options.pStage = &m_stage;
  if (job.pRebalance) {
    pOutcome->bRebalanced = true;
    m_stage = EEvaluationStage::BuildingTree;
    job.pRebalance->vRebalance(job.nRule);
    pOutcome->pEvaluation = std::move(job.pRebalance);
  } else {
    if (job.bProfile) {
      pOutcome->pProfile = std::make_unique<cxaProfile>();
      options.pProfile = pOutcome->pProfile.get();
    }
    pOutcome->pEvaluation = std::make_unique<CEvaluation>(m_compiler);
    pOutcome->pEvaluation->vRun(job.nRule, job.strSample, options);
  }
  // A cancelled run has no tree worth drawing.
  if (m_cancel.load(std::memory_order_relaxed) || !job.bDisplayTree) return pOutcome;
  const cxaParseBranch* const pTree = pOutcome->pEvaluation->pTree();
  // An outcome without a tree is still delivered, as its evaluation carries the verdict and the
  // message.
  if (pTree == nullptr) return pOutcome;
  m_stage = EEvaluationStage::BuildingTree;
  try {
    pOutcome->pDisplay = pBuildDisplayTree(pTree, m_compiler.atoms(), true);
  } catch (const std::bad_alloc&) {
    // The verdict and the times stand; only the drawing is lost.
    pOutcome->pDisplay.reset();
  }
  return pOutcome;
}
