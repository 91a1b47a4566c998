#pragma once
// Runs case suites on a thread of its own, each on an engine compiled for
// that run from the grammar text (runCaseSuiteOnText), so that a case that
// backtracks for seconds holds up neither the window nor the document's
// engine. One run at a time: a new request sets the cancel flag of the run
// in progress, which then ends within the engine's cancel latency, and
// replaces a request still waiting, so only the newest is begun next.
// Widget-free; the owner carries results over to its own thread.
//
// The callback runs on the worker thread, once for every run that was
// begun, cancelled or not (CCaseSuite::bCancelled); it must not wait for the
// owner's thread. The destructor cancels, waits for the thread and so for
// the callback: none runs after it returns.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "document/CDocLine.h"
#include "views/CCaseSuite.h"

struct CCaseSuiteRequest {
  std::string strGrammarText;  // what the engine is compiled from
  std::string strGrammarPath;  // the case file lies beside it
  // The engine's limits; 0 keeps its defaults.
  std::int64_t nMaxSteps = 0;
  std::int32_t nMaxDepth = 0;
  // The document's lines, for the coverage of the run.
  std::vector<CDocLine> lines;
};

class CCaseSuiteWorker {
 public:
  // nSerial is what nStart returned for the run.
  using FnFinished = std::function<void(std::uint64_t nSerial, CCaseSuite suite)>;

  explicit CCaseSuiteWorker(FnFinished fnFinished);
  ~CCaseSuiteWorker();
  CCaseSuiteWorker(const CCaseSuiteWorker&) = delete;
  CCaseSuiteWorker& operator=(const CCaseSuiteWorker&) = delete;

  // Cancels the run in progress and queues this one in place of any still
  // waiting; its serial number, counting from 1.
  std::uint64_t nStart(CCaseSuiteRequest request);
  // Cancels the run in progress and drops a waiting request.
  void vCancel();
  // A run is in progress or waiting.
  bool bBusy() const;

 private:
  void vMain();

  const FnFinished m_fnFinished;
  mutable std::mutex m_mutex;
  std::condition_variable m_wake;
  std::optional<CCaseSuiteRequest> m_pending;
  std::uint64_t m_nLastSerial = 0;
  bool m_bRunning = false;
  bool m_bQuit = false;
  // The flag of the run in progress; the engine reads it without the lock.
  std::atomic<bool> m_bCancel{false};
  // Last: started once everything above exists.
  std::thread m_thread;
};
