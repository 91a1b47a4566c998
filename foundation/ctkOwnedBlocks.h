#pragma once
// Memory in blocks aligned to their size, each headed by a pointer to its
// owner, so that anything placed in a block finds the owner from its own
// address (a tree's arena from any of its nodes). Blocks are given back all
// together when the chain goes; the room of the newest block is handed out
// from its front.

#include <cstddef>
#include <cstdint>
#include <new>

template <typename Owner, std::size_t kBlockBytes>
class ctkOwnedBlocks {
 public:
  static constexpr std::size_t kBlock = kBlockBytes;
  static_assert((kBlock & (kBlock - 1)) == 0, "blocks are found by masking the address");

  explicit ctkOwnedBlocks(Owner* pOwner) : m_pOwner(pOwner) {}
  ~ctkOwnedBlocks() {
    while (m_pLast != nullptr) {
      Header* const pDoomed = m_pLast;
      m_pLast = pDoomed->pPrev;
      ::operator delete(pDoomed, kBlock, std::align_val_t{kBlock});
    }
  }
  ctkOwnedBlocks(const ctkOwnedBlocks&) = delete;
  ctkOwnedBlocks& operator=(const ctkOwnedBlocks&) = delete;

  // The owner of the block that holds p, which must lie in one of its blocks.
  static Owner* pOwnerOf(const void* p) {
    const auto nBlock = reinterpret_cast<std::uintptr_t>(p) & ~std::uintptr_t{kBlock - 1};
    return reinterpret_cast<const Header*>(nBlock)->pOwner;
  }

  // Starts a new block; its room behind the header becomes [pFree, pEnd).
  void vNewBlock() {
    auto* const pBlock = static_cast<Header*>(::operator new(kBlock, std::align_val_t{kBlock}));
    pBlock->pOwner = m_pOwner;
    pBlock->pPrev = m_pLast;
    m_pLast = pBlock;
    pFree = reinterpret_cast<char*>(pBlock) + sizeof(Header);
    pEnd = reinterpret_cast<char*>(pBlock) + kBlock;
  }

  std::size_t nRoom() const { return static_cast<std::size_t>(pEnd - pFree); }

  char* pFree = nullptr;
  char* pEnd = nullptr;

 private:
  struct Header {
    Owner* pOwner;
    Header* pPrev;
  };
  static_assert(sizeof(Header) % 8 == 0);

  Owner* const m_pOwner;
  Header* m_pLast = nullptr;
};
