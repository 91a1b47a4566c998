#include "analyzer/cxaBigStack.h"

#include <pthread.h>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

// A thread with a big stack that waits for calls and runs them one at a
// time, kept for the life of the thread that uses it: starting a thread with
// a stack of some megabytes for every parse cost more than many a parse.
class BigStackWorker {
 public:
  // nullptr when no such thread can be made.
  static std::unique_ptr<BigStackWorker> pStart(std::size_t nStackBytes) {
    std::unique_ptr<BigStackWorker> p(new BigStackWorker(nStackBytes));
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, nStackBytes);
    const int nError = pthread_create(&p->m_thread, &attr, &BigStackWorker::pMain, p.get());
    pthread_attr_destroy(&attr);
    if (nError != 0) return nullptr;
    p->m_bStarted = true;
    return p;
  }

  ~BigStackWorker() {
    if (!m_bStarted) return;
    {
      const std::lock_guard<std::mutex> lock(m_mutex);
      m_bQuit = true;
    }
    m_wake.notify_one();
    pthread_join(m_thread, nullptr);
  }

  std::size_t nStackBytes() const { return m_nStackBytes; }

  void vRun(void (*pfnRun)(void*), void* pArg) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_pfnRun = pfnRun;
    m_pArg = pArg;
    m_bDone = false;
    m_wake.notify_one();
    m_done.wait(lock, [this] { return m_bDone; });
  }

 private:
  explicit BigStackWorker(std::size_t nStackBytes) : m_nStackBytes(nStackBytes) {}

  static void* pMain(void* pSelf) {
    auto* const p = static_cast<BigStackWorker*>(pSelf);
    std::unique_lock<std::mutex> lock(p->m_mutex);
    for (;;) {
      p->m_wake.wait(lock, [p] { return p->m_bQuit || p->m_pfnRun != nullptr; });
      if (p->m_pfnRun == nullptr) return nullptr;  // asked to quit, nothing left
      void (*const pfnRun)(void*) = p->m_pfnRun;
      void* const pArg = p->m_pArg;
      lock.unlock();
      pfnRun(pArg);  // catches everything itself
      lock.lock();
      p->m_pfnRun = nullptr;
      p->m_bDone = true;
      p->m_done.notify_one();
    }
  }

  const std::size_t m_nStackBytes;
  pthread_t m_thread{};
  bool m_bStarted = false;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::condition_variable m_done;
  void (*m_pfnRun)(void*) = nullptr;
  void* m_pArg = nullptr;
  bool m_bDone = false;
  bool m_bQuit = false;
};

// One worker per calling thread, so that engines on several threads (one
// each) never wait for one another.
thread_local std::unique_ptr<BigStackWorker> tl_pWorker;

// A child of fork() has none of its parent's other threads: the worker it
// inherited is gone, and waiting for it would wait for ever. The object is
// let go of, not destroyed, since destroying would join that thread.
void vForgetWorkerInChild() { (void)tl_pWorker.release(); }

const bool g_bAtForkSet = pthread_atfork(nullptr, nullptr, &vForgetWorkerInChild) == 0;

}  // namespace

bool cxa_detail::bCallOnThread(std::size_t nStackBytes, void (*pfnRun)(void*), void* pArg) {
  if (!tl_pWorker || tl_pWorker->nStackBytes() < nStackBytes) {
    tl_pWorker.reset();
    tl_pWorker = BigStackWorker::pStart(nStackBytes);
    if (!tl_pWorker) return false;
  }
  tl_pWorker->vRun(pfnRun, pArg);
  return true;
}
