#pragma once
// Tokens as the tokenizer delivers them, and the list that keeps them in input
// order. The list is what the parser walks; parse trees and parse results refer
// to its elements, so it must outlive them.

#include <cstdint>
#include <memory>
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
  // Where the token really is; nTOID keeps its own meaning (the memo key, the
  // token stream text and the properties use it).
  cxTokenSpan span;
  const char* pszText = nullptr;  // owned by the list; nullptr for none
  cxToken* pPrev = nullptr;    // list links; the end marker closes the ring
  cxToken* pNext = nullptr;
};

// A doubly linked ring with an end marker. Positions are cxToken pointers and
// stay valid until the list is cleared; the end marker is a position as well.
// Elements and their texts live in chunked storage so that appending a token
// does not allocate per token.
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

  cxToken* pFirst() const { return m_end.pNext; }
  cxToken* pLast() const { return m_end.pPrev; }
  const cxToken* pEnd() const { return &m_end; }
  cxToken* pEnd() { return &m_end; }
  bool bIsEnd(const cxToken* p) const { return p == &m_end; }
  static cxToken* pNext(const cxToken* p) { return p->pNext; }
  static cxToken* pPrev(const cxToken* p) { return p->pPrev; }
  std::size_t nCount() const { return m_nCount; }
  bool bEmpty() const { return m_nCount == 0; }
  // Bytes of the storage the list holds for its tokens and texts.
  std::size_t nBytesHeld() const;

 private:
  const char* pszStore(std::string_view text);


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
  cxToken m_end;
  // Tokens in chunks of a fixed size that never move; a deque's small nodes
  // would allocate every dozen tokens. The chunks are raw storage: every
  // field of a token is set when it is appended, so clearing a chunk first
  // would only write its memory twice.
  cxToken* pNewToken();
  struct ChunkFree {
    void operator()(cxToken* p) const;
  };
  std::vector<std::unique_ptr<cxToken, ChunkFree>> m_tokenChunks;
  std::size_t m_nCount = 0;
  cxToken* m_pNextToken = nullptr;  // the free slot in the current chunk
  cxToken* m_pChunkEnd = nullptr;
  // Text storage: large blocks, each text zero-terminated inside one block.
  struct Block {
    std::unique_ptr<char[]> p;
    std::size_t nSize;
  };
  std::vector<Block> m_blocks;
  std::size_t m_nBlockUsed = 0;
};
