#pragma once
// Private to the analyzer: runs a call on a thread whose stack has at least
// the given size, and hands back its result or rethrows its exception. The
// parser recurses once per nested rule, and the calling thread's stack (8 MiB
// for a main thread, less for others) is too small for the depth limit. The
// thread is made once per calling thread and kept for its next calls.
//
// When no thread can be made, the call runs on the caller's thread: the depth
// limit still bounds it, only at a smaller depth than promised.

#include <cstddef>
#include <exception>
#include <utility>

namespace cxa_detail {

// Calls pfnRun(pArg) on a thread with a stack of at least nStackBytes, and
// waits for it; false when no such thread could be made (nothing was called
// then). pfnRun must not throw.
bool bCallOnThread(std::size_t nStackBytes, void (*pfnRun)(void*), void* pArg);

}  // namespace cxa_detail

template <class Call>
bool bRunOnStackOf(std::size_t nStackBytes, Call&& call) {
  struct Frame {
    Call* pCall;
    bool bResult = false;
    std::exception_ptr pError;
  } frame{&call, false, nullptr};
  const auto run = [](void* pArg) {
    auto* const pFrame = static_cast<Frame*>(pArg);
    try {
      pFrame->bResult = (*pFrame->pCall)();
    } catch (...) {
      pFrame->pError = std::current_exception();
    }
  };
  if (!cxa_detail::bCallOnThread(nStackBytes, run, &frame)) run(&frame);
  if (frame.pError) std::rethrow_exception(frame.pError);
  return frame.bResult;
}
