/*
 * Appends tokens to aligned chunks and their texts to separate blocks, and works out line and
 * column on demand. An append finds the atom through a small cache keyed by rule, copies or shares
 * the text, notes a line mark if the line changed, and then takes a slot, opening another chunk
 * when the tail is full. Ordinals tie chunk heads to line marks, and cached texts point into the
 * blocks, so clearing resets all of them together and invalidates the token and text pointers
 * handed out before.
 */
#include "tokenizer/cxToken.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>

#include "analyzer/cxAtomTable.h"
#include "foundation/cxCharStream.h"
#include "tokenizer/cxTokenRule.h"

namespace {
constexpr std::size_t kTextBlock = 64 * 1024;
}  // namespace

void cxTokenList::ChunkFree::operator()(ChunkHead* p) const {
  ::operator delete(p, std::align_val_t{kChunkBytes});
}

cxToken* cxTokenList::pStartChunk() {
  // Chunks are released as raw memory without running destructors, which is only correct while
  // both types need none.
  static_assert(std::is_trivially_destructible_v<cxToken>);
  static_assert(std::is_trivially_destructible_v<ChunkHead>);
  // After a clear, chunks past the first may still be held; they are refilled before another is
  // allocated.
  if (++m_nTail == m_chunks.size()) {
    m_chunks.emplace_back(
        static_cast<ChunkHead*>(::operator new(kChunkBytes, std::align_val_t{kChunkBytes})));
  }
  ChunkHead* const pHead = m_chunks[m_nTail].get();
  cxToken* const pFirst = pFirstSlot(*pHead);
  ::new (pHead) ChunkHead{pFirst, m_pEnd, m_pTail->pUsedEnd - 1, this, m_nCount};
  // Until this link is set, the old tail leads to the end marker, and a forward walk would stop
  // before the new chunk.
  m_pTail->pAfter = pFirst;
  m_pTail = pHead;
  m_pTailLimit = pChunkEnd(*pHead);
  return pFirst;
}

// Counts whole chunks and blocks, filled or not, including those a clear kept.
std::size_t cxTokenList::nBytesHeld() const {
  std::size_t nBytes = m_chunks.size() * kChunkBytes + m_lines.capacity() * sizeof(LineMark);
  for (const Block& b : m_blocks) nBytes += b.nSize;
  return nBytes;
}

cxTokenList::cxTokenList(const cxAtomTable& atoms) : m_atoms(atoms) {
  m_chunks.emplace_back(
      static_cast<ChunkHead*>(::operator new(kChunkBytes, std::align_val_t{kChunkBytes})));
  // The marker must exist before vClear, which resets it through m_pEnd and builds the first
  // chunk's head around it.
  m_pEnd = ::new (pFirstSlot(*m_chunks.front())) cxToken;
  vClear();
}

cxTokenList::~cxTokenList() = default;

cxTokenSpan cxTokenList::spanOf(const cxToken* p) {
  const ChunkHead& head = headOf(p);
  const cxTokenList& list = *head.pList;
  if (p == list.m_pEnd) return {};
  const std::size_t nOrdinal = head.nFirstOrdinal + static_cast<std::size_t>(p - pFirstSlot(head));
  // The last mark at or before the token; there is one for every token.
  const auto it = std::upper_bound(
      list.m_lines.begin(), list.m_lines.end(), nOrdinal,
      [](std::size_t n, const LineMark& mark) { return n < mark.nFirstOrdinal; });
  const LineMark& mark = *(it - 1);
  return {p->nStart, p->nEnd, mark.nLine, p->nStart - mark.nBase};
}

void cxTokenList::vAddLineMark(std::size_t nOrdinal, std::int32_t nLine, std::int32_t nBase) {
  m_lines.push_back({nOrdinal, nLine, nBase});
  m_nMarkLine = nLine;
  m_nMarkBase = nBase;
}

const char* cxTokenList::pszStore(std::string_view text) {
  const std::size_t need = text.size() + 1;
  // A text never straddles blocks: if it does not fit, the rest of the current block stays unused.
  // A text of 70000 characters gets a block of 70001 bytes.
  if (m_blocks.empty() || m_nBlockUsed + need > m_blocks.back().nSize) {
    const std::size_t nSize = need > kTextBlock ? need : kTextBlock;
    m_blocks.push_back({std::make_unique_for_overwrite<char[]>(nSize), nSize});
    m_nBlockUsed = 0;
  }
  char* p = m_blocks.back().p.get() + m_nBlockUsed;
  std::memcpy(p, text.data(), text.size());
  p[text.size()] = '\0';
  m_nBlockUsed += need;
  return p;
}

void cxTokenList::vAppend(const char* pszText, const cxTokenRule* pRule, std::int32_t nIDValue,
                          std::int32_t nExtra, const cxCharSource* pSource) {
  vAppend(pszText ? std::string_view(pszText) : std::string_view(), pszText != nullptr, pRule,
          nIDValue, nExtra, pSource);
}

void cxTokenList::vAppend(std::string_view text, bool bHasText, const cxTokenRule* pRule,
                          std::int32_t nIDValue, std::int32_t nExtra, const cxCharSource* pSource,
                          const cxTokenSpan& span) {
  if (pRule != nullptr && pRule->nId == 0) {  // id 0: counted, never stored
    if (m_pDropped != nullptr) ++(*m_pDropped)[pRule];
    return;
  }
  const std::int32_t nPos = pSource ? pSource->nGetPosition() : 0;
  const char* pszText = nullptr;
  std::int32_t nAtom = 0;
  if (pRule == nullptr) {
    nAtom = nIDValue != -1 ? m_atoms.nAtomByCustId(nIDValue) : m_atoms.nAtomByRule(nullptr);
    if (bHasText) pszText = pszStore(text);
  } else {
    AtomSlot& slot = slotOf(pRule);
    nAtom = slot.nAtom;
    if (bHasText) {
      pszText = (pRule->nFlags & TRF_LITERAL) != 0 ? pszShared(slot, text) : pszStore(text);
    }
  }

  // Must come before pNewToken, which raises m_nCount: until then the count is this token's own
  // ordinal.
  vNoteLine(m_nCount, span);
  cxToken& tok = *pNewToken();
  tok.nTOID = nPos;
  tok.nAtmType = nAtom;
  tok.nIDValue = nIDValue;
  tok.pszText = pszText;
  tok.nExtra = nExtra;
  tok.nStart = span.nStart;
  tok.nEnd = span.nEnd;
}

// Compared, not assumed: whoever appends may give a literal rule any text.
const char* cxTokenList::pszShared(AtomSlot& slot, std::string_view text) {
  // Mostly a character or two: compared in place rather than by a library call.
  if (slot.pszShared == nullptr || slot.nSharedSize != text.size() ||
      !std::equal(text.begin(), text.end(), slot.pszShared)) {
    // Tokens holding the previous text keep it, since stored texts stay in their blocks until the
    // list is cleared.
    slot.pszShared = pszStore(text);
    slot.nSharedSize = text.size();
  }
  return slot.pszShared;
}

cxTokenList::AtomSlot& cxTokenList::slotOf(const cxTokenRule* pRule) {
  AtomSlot& slot = m_atomCache[(reinterpret_cast<std::uintptr_t>(pRule) >> 4) & 63u];
  // Two rules that land on the same slot evict each other; the shared text goes too, so it is
  // stored again on next use.
  if (slot.pRule != pRule) slot = AtomSlot{pRule, m_atoms.nAtomByRule(pRule)};
  return slot;
}

void cxTokenList::vClear() {
  // Cached texts point into blocks that are dropped or overwritten after this, so no slot may
  // survive.
  for (AtomSlot& slot : m_atomCache) slot = AtomSlot{};
  // Keep the first chunk, with the end marker, and a few more for reuse:
  // a small sample evaluated again and again then allocates no chunk.
  if (m_chunks.size() > kKeptChunks) m_chunks.resize(kKeptChunks);
  m_nTail = 0;
  m_nCount = 0;
  // The first slot is the end marker, numbered one before the first token.
  ChunkHead* const pHead = m_chunks.front().get();
  ::new (pHead) ChunkHead{m_pEnd + 1, m_pEnd, nullptr, this, std::size_t{0} - 1};
  m_pTail = pHead;
  m_pTailLimit = pChunkEnd(*pHead);
  *m_pEnd = cxToken{};
  m_lines.clear();
  m_nMarkBase = std::int64_t{1} << 40;  // the first token always makes a mark
  // Keep one text block for reuse; drop the rest.
  if (m_blocks.size() > 1) m_blocks.resize(1);
  m_nBlockUsed = 0;
}
