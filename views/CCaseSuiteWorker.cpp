/*
 * Hands case runs to one worker thread through a single waiting slot. nStart fills the slot and
 * wakes vMain, which takes the request, runs it with the mutex released and passes the suite to
 * the callback. The mutex guards the slot, serial and state flags; the atomic cancel flag reaches
 * into a run.
 */
#include "views/CCaseSuiteWorker.h"

#include <exception>
#include <utility>

CCaseSuiteWorker::CCaseSuiteWorker(FnFinished fnFinished)
    : m_fnFinished(std::move(fnFinished)), m_thread([this] { vMain(); }) {}

CCaseSuiteWorker::~CCaseSuiteWorker() {
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_bQuit = true;
    m_pending.reset();
    // Needs no m_bRunning test: vMain checks m_bQuit under this mutex before it clears the flag,
    // so the cancel cannot be lost.
    m_bCancel = true;
  }
  m_wake.notify_one();
  m_thread.join();
}

std::uint64_t CCaseSuiteWorker::nStart(CCaseSuiteRequest request) {
  std::uint64_t nSerial = 0;
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_pending = std::move(request);
    // With run 1 in progress, requests 2 and 3 leave only 3 waiting; 2 gets no callback.
    nSerial = ++m_nLastSerial;
    if (m_bRunning) m_bCancel = true;
  }
  m_wake.notify_one();
  return nSerial;
}

void CCaseSuiteWorker::vCancel() {
  const std::lock_guard<std::mutex> lock(m_mutex);
  m_pending.reset();
  if (m_bRunning) m_bCancel = true;
}

bool CCaseSuiteWorker::bBusy() const {
  const std::lock_guard<std::mutex> lock(m_mutex);
  return m_bRunning || m_pending.has_value();
}

void CCaseSuiteWorker::vMain() {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    m_wake.wait(lock, [this] { return m_bQuit || m_pending.has_value(); });
    if (m_bQuit) return;
    const CCaseSuiteRequest request = std::move(*m_pending);
    // A moved-from optional still holds a value, so without this the next wait would return at
    // once.
    m_pending.reset();
    // The serial of the newest request, which this is while none replaced it.
    const std::uint64_t nSerial = m_nLastSerial;
    m_bCancel = false;
    m_bRunning = true;
    lock.unlock();

    CEvaluationOptions limits;
    limits.nMaxSteps = request.nMaxSteps;
    limits.nMaxDepth = request.nMaxDepth;
    limits.pCancel = &m_bCancel;
    CCaseSuite suite;
    try {
      suite = runCaseSuiteOnText(request.strGrammarText, request.strGrammarPath, limits,
                                 &request.lines);
    } catch (const std::exception& e) {
      // Out of memory while reading the file, say: nothing may escape the
      // thread, and the person learns why there are no marks.
      suite = CCaseSuite{};
      suite.eState = CCaseSuite::EState::Unreadable;
      suite.strCasePath = strCaseFileFor(request.strGrammarPath);
      suite.strError = e.what();
    }
    // Called without the mutex, so the callback may call nStart; bBusy is still true here.
    m_fnFinished(nSerial, std::move(suite));

    lock.lock();
    m_bRunning = false;
  }
}
