#include "analyzer/cxaBigStack.h"

#include <pthread.h>

namespace {

struct ThreadStart {
  void (*pfnRun)(void*);
  void* pArg;
};

void* pThreadMain(void* pStart) {
  const auto* const p = static_cast<ThreadStart*>(pStart);
  p->pfnRun(p->pArg);
  return nullptr;
}

}  // namespace

bool cxa_detail::bCallOnThread(std::size_t nStackBytes, void (*pfnRun)(void*), void* pArg) {
  ThreadStart start{pfnRun, pArg};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, nStackBytes);
  pthread_t thread;
  const int nError = pthread_create(&thread, &attr, pThreadMain, &start);
  pthread_attr_destroy(&attr);
  if (nError != 0) return false;
  pthread_join(thread, nullptr);
  return true;
}
