#pragma once
// Tokens as the tokenizer delivers them, and the list that keeps them in input
// order. The list is what the parser walks; parse trees and parse results refer
// to its elements, so it must outlive them.

#include <cstdint>
#include <memory>
#include <new>
#include <string_view>
#include <unordered_map>
#include <vector>

class cxAtomTable;
class cxCharSource;
class cxTokenRule;

// Where a token's characters lie in its stream: offsets of its first
// character and one past its last, and the line and column of its first
// character, both counted from 1 (columns in bytes). A token made without a
// stream has all four 0.
struct cxTokenSpan {
  std::int32_t nStart = 0;
  std::int32_t nEnd = 0;
  std::int32_t nLine = 0;
  std::int32_t nCol = 0;
};

struct cxToken {
  std::int32_t nTOID = 0;      // source position when the token was appended
  std::int32_t nAtmType = 0;   // atom id; -1 for a token without a rule
  std::int32_t nIDValue = 0;   // user id of the producing rule; -1 without a rule
  std::int32_t nExtra = 0;
  // Where the token really is: offsets of its first character and one past
  // its last (0 for a token made without a stream); nTOID keeps its own
  // meaning (the memo key, the token stream text and the properties use it).
  // Line and column come from the list (cxTokenList::spanOf), which keeps
  // them once per line instead of in every token.
  std::int32_t nStart = 0;
  std::int32_t nEnd = 0;
  const char* pszText = nullptr;  // owned by the list; nullptr for none
};

// A ring with an end marker, read as a doubly linked list. Positions are
// cxToken pointers and stay valid until the list is cleared; the end marker is
// a position as well. Tokens live in aligned chunks in append order, and a
// token's neighbours are found through its chunk's head rather than stored in
// it: two links per token are a quarter of the list's memory. Texts live in
// blocks beside them, so appending a token does not allocate per token.
class cxTokenList {
 public:
  // Does not take ownership; the atom table must outlive the list.
  explicit cxTokenList(const cxAtomTable& atoms);
  virtual ~cxTokenList();
  cxTokenList(const cxTokenList&) = delete;
  cxTokenList& operator=(const cxTokenList&) = delete;

  // Kept for the virtual table's slot order, which the class layout fixes; nothing asks it.
  virtual bool bQueryTrue() const { return true; }
  // pRule may be null (then nIDValue is -1, or a user id standing alone).
  virtual void vAppend(const char* pszText, const cxTokenRule* pRule, std::int32_t nIDValue,
                       std::int32_t nExtra, const cxCharSource* pSource);
  // A slot of the layout between the two appends; nothing asks it.
  virtual bool bQueryFalse() const { return false; }
  // Same, for a text that is not zero-terminated, with where it lies.
  void vAppend(std::string_view text, bool bHasText, const cxTokenRule* pRule,
               std::int32_t nIDValue, std::int32_t nExtra, const cxCharSource* pSource,
               const cxTokenSpan& span = cxTokenSpan{});

  // What vAppend does with a token of an id-0 rule, for a caller that knows
  // the rule's id: it is counted, never stored.
  void vDrop(const cxTokenRule* pRule) {
    if (m_pDropped != nullptr) ++(*m_pDropped)[pRule];
  }

  void vClear();
  // Where the tokens of id-0 rules, which are never stored, are counted per
  // rule (coverage); not owned, nullptr (the default) for none.
  void vSetDropCounter(std::unordered_map<const cxTokenRule*, std::int64_t>* pCounter) {
    m_pDropped = pCounter;
  }

  cxToken* pFirst() const { return pNext(m_pEnd); }
  cxToken* pLast() const { return pPrev(m_pEnd); }
  const cxToken* pEnd() const { return m_pEnd; }
  cxToken* pEnd() { return m_pEnd; }
  bool bIsEnd(const cxToken* p) const { return p == m_pEnd; }
  // These three take a position of some list, nothing else.
  static cxToken* pNext(const cxToken* p) {
    const ChunkHead& head = headOf(p);
    cxToken* const pAfter = const_cast<cxToken*>(p) + 1;
    return pAfter != head.pUsedEnd ? pAfter : head.pAfter;
  }
  static cxToken* pPrev(const cxToken* p) {
    const ChunkHead& head = headOf(p);
    if (p != pFirstSlot(head)) return const_cast<cxToken*>(p) - 1;
    // Only the end marker, in the first slot of the first chunk, has none
    // noted: what precedes it is the last token, or itself.
    return head.pBefore != nullptr ? head.pBefore : head.pList->m_pTail->pUsedEnd - 1;
  }
  // Where the token lies, with the line and column of its first character;
  // all 0 for the end marker and for a token made without a stream.
  static cxTokenSpan spanOf(const cxToken* p);
  std::size_t nCount() const { return m_nCount; }
  bool bEmpty() const { return m_nCount == 0; }
  // Bytes of the storage the list holds for its tokens and texts.
  std::size_t nBytesHeld() const;

 private:
  // The head of a chunk fills its first two token slots. A chunk is aligned
  // to its size, so a token's chunk is its address with the low bits cleared.
  struct ChunkHead {
    cxToken* pUsedEnd;  // one past the last token stored in the chunk
    cxToken* pAfter;    // what follows its last slot: the next chunk's first token, or the end
    cxToken* pBefore;   // what precedes its first slot: the previous chunk's last token;
                        // nullptr in the first chunk, whose first slot is the end marker
    const cxTokenList* pList;
    std::size_t nFirstOrdinal;  // append ordinal of the token in the first slot
  };
  static constexpr std::size_t kChunkBytes = std::size_t{1} << 17;
  static constexpr std::size_t kHeadSlots = 2;
  static_assert(sizeof(ChunkHead) <= kHeadSlots * sizeof(cxToken));
  static const ChunkHead& headOf(const cxToken* p) {
    return *reinterpret_cast<const ChunkHead*>(reinterpret_cast<std::uintptr_t>(p) &
                                               ~(kChunkBytes - 1));
  }
  static cxToken* pFirstSlot(const ChunkHead& head) {
    return reinterpret_cast<cxToken*>(const_cast<ChunkHead*>(&head)) + kHeadSlots;
  }
  static cxToken* pChunkEnd(const ChunkHead& head) {
    return reinterpret_cast<cxToken*>(reinterpret_cast<char*>(const_cast<ChunkHead*>(&head)) +
                                      kChunkBytes);
  }

  const char* pszStore(std::string_view text);
  // Notes the token's line and column when its line, or its line's start, is
  // not the previous token's.
  void vNoteLine(std::size_t nOrdinal, const cxTokenSpan& span) {
    const std::int32_t nBase = span.nStart - span.nCol;
    if (span.nLine != m_nMarkLine || nBase != m_nMarkBase) {
      vAddLineMark(nOrdinal, span.nLine, nBase);
    }
  }
  void vAddLineMark(std::size_t nOrdinal, std::int32_t nLine, std::int32_t nBase);

  const cxAtomTable& m_atoms;
  std::unordered_map<const cxTokenRule*, std::int64_t>* m_pDropped = nullptr;  // not owned
  // Atom ids of the rules seen so far, by a few bits of the rule's address:
  // a token stream cycles through few rules, and the table's lookup is the
  // costliest step of appending a token.
  // The slot keeps the text last stored for a literal rule too: the tokens
  // of a separator or a known word share one copy of it.
  struct AtomSlot {
    const cxTokenRule* pRule = nullptr;
    std::int32_t nAtom = 0;
    const char* pszShared = nullptr;
    std::size_t nSharedSize = 0;
  };
  // The slot of a rule, filled on first use.
  AtomSlot& slotOf(const cxTokenRule* pRule);
  // The slot's stored copy of text, stored now when it holds another.
  const char* pszShared(AtomSlot& slot, std::string_view text);
  AtomSlot m_atomCache[64];
  // Chunks in order; the first, made with the list, holds the end marker in
  // its first slot and is kept for reuse when the list is cleared. Raw
  // storage: every field of a token is set when it is appended.
  cxToken* pNewToken() {
    cxToken* p = m_pTail->pUsedEnd;
    if (p == m_pTailLimit) [[unlikely]] p = pStartChunk();
    m_pTail->pUsedEnd = p + 1;
    ++m_nCount;
    return ::new (p) cxToken;
  }
  // Makes the next chunk, or takes one kept by a clear, the one being
  // filled; returns its first slot.
  cxToken* pStartChunk();
  struct ChunkFree {
    void operator()(ChunkHead* p) const;
  };
  std::vector<std::unique_ptr<ChunkHead, ChunkFree>> m_chunks;
  static constexpr std::size_t kKeptChunks = 8;
  ChunkHead* m_pTail = nullptr;  // the chunk being filled
  std::size_t m_nTail = 0;       // its index in m_chunks
  cxToken* m_pTailLimit = nullptr;  // the end of its slots
  cxToken* m_pEnd = nullptr;
  std::size_t m_nCount = 0;
  // Lines: from the token with this ordinal on, until the next mark, tokens
  // lie on nLine and their columns count from nBase (column = start - nBase).
  struct LineMark {
    std::size_t nFirstOrdinal;
    std::int32_t nLine;
    std::int32_t nBase;
  };
  std::vector<LineMark> m_lines;
  // The last mark's line and base; before the first mark a base that no
  // span gives, outside 32 bits.
  std::int32_t m_nMarkLine = 0;
  std::int64_t m_nMarkBase = 0;
  // Text storage: large blocks, each text zero-terminated inside one block.
  struct Block {
    std::unique_ptr<char[]> p;
    std::size_t nSize;
  };
  std::vector<Block> m_blocks;
  std::size_t m_nBlockUsed = 0;
};
