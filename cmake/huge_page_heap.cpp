// Linked into the programs that allocate through tcmalloc. tcmalloc takes
// its memory from the system in runs of a megabyte or more; handed out here
// as whole 2 MiB pages marked for transparent huge pages, a large
// evaluation costs a few hundred page faults instead of tens of thousands,
// and in a virtual machine each fault is dear. Where the system gives no
// huge pages the mark does nothing; where a run cannot be mapped, tcmalloc's
// own way of getting memory takes over.

#include <gperftools/malloc_extension.h>
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kSmallHeap = std::size_t{2} << 20;

class CHugePageHeap final : public SysAllocator {
 public:
  explicit CHugePageHeap(SysAllocator* pFallback) : m_pFallback(pFallback) {}

  // Called by tcmalloc under its own lock.
  void* Alloc(std::size_t nSize, std::size_t* pnActual, std::size_t nAlignment) override {
    // A small run touches less than it would zero in huge pages: its first
    // megabytes come the usual way (a fresh 10^4-token evaluation was a
    // twentieth slower on huge pages from the start).
    if (m_nSmall < kSmallHeap || nAlignment > kHugePage || nSize > (std::size_t{1} << 46)) {
      void* const p = m_pFallback->Alloc(nSize, pnActual, nAlignment);
      if (p != nullptr) m_nSmall += pnActual != nullptr ? *pnActual : nSize;
      return p;
    }
    const std::size_t nRounded = (nSize + kHugePage - 1) & ~(kHugePage - 1);
    // One page more than needed, so that an aligned run lies inside.
    void* const pMap = mmap(nullptr, nRounded + kHugePage, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pMap == MAP_FAILED) return m_pFallback->Alloc(nSize, pnActual, nAlignment);
    const auto nMap = reinterpret_cast<std::uintptr_t>(pMap);
    const std::uintptr_t nStart = (nMap + kHugePage - 1) & ~std::uintptr_t{kHugePage - 1};
    const std::uintptr_t nEnd = nStart + nRounded;
    if (nStart > nMap) munmap(pMap, nStart - nMap);
    if (nMap + nRounded + kHugePage > nEnd) {
      munmap(reinterpret_cast<void*>(nEnd), nMap + nRounded + kHugePage - nEnd);
    }
#ifdef MADV_HUGEPAGE
    madvise(reinterpret_cast<void*>(nStart), nRounded, MADV_HUGEPAGE);
#endif
    if (pnActual != nullptr) *pnActual = nRounded;
    return reinterpret_cast<void*>(nStart);
  }

 private:
  SysAllocator* const m_pFallback;
  std::size_t m_nSmall = 0;  // bytes taken the usual way so far
};

// Installed before main, while the program has one thread. Memory freed is
// kept for the next use rather than handed back a few pages at a time:
// handing back part of a huge page splits it, and refilling the part costs
// the faults the huge pages are there to save (a tree of 10^7 tokens built
// again and again took half as long again).
const bool g_bInstalled = [] {
  MallocExtension* const pExtension = MallocExtension::instance();
  static CHugePageHeap heap(pExtension->GetSystemAllocator());
  pExtension->SetSystemAllocator(&heap);
  pExtension->SetMemoryReleaseRate(0);
  return true;
}();

}  // namespace
