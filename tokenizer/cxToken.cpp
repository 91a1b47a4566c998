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
constexpr std::size_t kTokenChunk = 4096;
}  // namespace

void cxTokenList::ChunkFree::operator()(cxToken* p) const { ::operator delete(p); }

cxToken* cxTokenList::pNewToken() {
  if (m_pNextToken == m_pChunkEnd) {
    const std::size_t nChunk = m_nCount / kTokenChunk;
    if (nChunk == m_tokenChunks.size()) {
      static_assert(std::is_trivially_destructible_v<cxToken>);
      m_tokenChunks.emplace_back(
          static_cast<cxToken*>(::operator new(kTokenChunk * sizeof(cxToken))));
    }
    m_pNextToken = m_tokenChunks[nChunk].get();
    m_pChunkEnd = m_pNextToken + kTokenChunk;
  }
  ++m_nCount;
  return ::new (m_pNextToken++) cxToken;  // every field is set by the caller
}

std::size_t cxTokenList::nBytesHeld() const {
  std::size_t nBytes = m_tokenChunks.size() * kTokenChunk * sizeof(cxToken);
  for (const Block& b : m_blocks) nBytes += b.nSize;
  return nBytes;
}

cxTokenList::cxTokenList(const cxAtomTable& atoms) : m_atoms(atoms) {
  m_end.pPrev = m_end.pNext = &m_end;
  m_end.nAtmType = 0;
  m_end.nIDValue = 0;
}

cxTokenList::~cxTokenList() = default;

const char* cxTokenList::pszStore(std::string_view text) {
  const std::size_t need = text.size() + 1;
  if (m_blocks.empty() || m_nBlockUsed + need > m_blocks.back().nSize) {
    const std::size_t nSize = need > kTextBlock ? need : kTextBlock;
    m_blocks.push_back({std::make_unique<char[]>(nSize), nSize});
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

  cxToken& tok = *pNewToken();
  tok.nTOID = nPos;
  tok.nAtmType = nAtom;
  tok.nIDValue = nIDValue;
  tok.pszText = pszText;
  tok.nExtra = nExtra;
  tok.span = span;
  tok.pPrev = m_end.pPrev;
  tok.pNext = &m_end;
  m_end.pPrev->pNext = &tok;
  m_end.pPrev = &tok;
}

// Compared, not assumed: whoever appends may give a literal rule any text.
const char* cxTokenList::pszShared(AtomSlot& slot, std::string_view text) {
  // Mostly a character or two: compared in place rather than by a library call.
  if (slot.pszShared == nullptr || slot.nSharedSize != text.size() ||
      !std::equal(text.begin(), text.end(), slot.pszShared)) {
    slot.pszShared = pszStore(text);
    slot.nSharedSize = text.size();
  }
  return slot.pszShared;
}

cxTokenList::AtomSlot& cxTokenList::slotOf(const cxTokenRule* pRule) {
  AtomSlot& slot = m_atomCache[(reinterpret_cast<std::uintptr_t>(pRule) >> 4) & 63u];
  if (slot.pRule != pRule) slot = AtomSlot{pRule, m_atoms.nAtomByRule(pRule)};
  return slot;
}

void cxTokenList::vClear() {
  for (AtomSlot& slot : m_atomCache) slot = AtomSlot{};
  // Keep one chunk of tokens for reuse; drop the rest.
  if (m_tokenChunks.size() > 1) m_tokenChunks.resize(1);
  m_nCount = 0;
  m_pNextToken = m_pChunkEnd = nullptr;
  // Keep one text block for reuse; drop the rest.
  if (m_blocks.size() > 1) m_blocks.resize(1);
  m_nBlockUsed = 0;
  m_end.pPrev = m_end.pNext = &m_end;
}
