#include "analyzer/cxaParseResult.h"

#include <string>

#include "analyzer/cxaParseTree.h"
#include "analyzer/cxaRuleDef.h"
#include "foundation/ctkErrors.h"
#include "tokenizer/cxToken.h"

namespace {

bool bIsKind(const cxaParseEvent& e, std::int32_t nKind) { return e.nKind == nKind; }

bool bIsPlaceholder(const cxaParseEvent& e) {
  return e.nKind == PEV_TOKEN && e.pToken == nullptr;
}

void vRemove(cxaParseEvent& e) { e.nKind = PEV_REMOVED; }

void vMakePlaceholder(cxaParseEvent& e) {
  e.nKind = PEV_TOKEN;
  e.pToken = nullptr;
}

}  // namespace

void cxaEventStore::vGrow() {
  if (m_nSize < m_nCapacity) {  // at the end of a chunk kept by a cut
    vSeek();
    return;
  }
  if (m_chunks.empty() || m_nCapacity < kChunk) {
    const std::size_t nNew = m_chunks.empty() ? kFirstChunk : m_nCapacity * 2;
    Chunk pNew = pNewChunk(nNew);
    for (std::size_t i = 0; i < m_nSize; ++i) pNew[i] = m_chunks[0][i];
    if (m_chunks.empty()) {
      m_chunks.push_back(std::move(pNew));
    } else {
      m_chunks[0] = std::move(pNew);
    }
    m_nCapacity = nNew;
    vSeek();
    return;
  }
  m_chunks.push_back(pNewChunk(kChunk));
  m_nCapacity += kChunk;
  vSeek();
}

cxaParseResult::~cxaParseResult() = default;

void cxaParseResult::vThrowNoMark() {
  throw cxAnalyzerException(ERR_COMPILER_UNSPECIFIED, "parse result: no open mark");
}

void cxaParseResult::vCutBack() {
  if (m_marks.empty()) vThrowNoMark();
  m_events.vTruncate(static_cast<std::size_t>(m_marks.back()));
  m_marks.pop_back();
  // A span reaching past the cut lost events; the ones before it are whole.
  while (!m_spans.empty() && m_spans.back().nEnd > nSize()) m_spans.pop_back();
}

void cxaParseResult::vUsed(std::int32_t nCustId, const cxaRuleDef* pDef) {
  vFlushMarks();
  m_events.push_back({PEV_USED, 0, nCustId, 0, {pDef}});
}

void cxaParseResult::vRemoveUsed() {
  std::size_t nKept = 0;
  for (std::size_t i = 0; i < m_events.size(); ++i) {
    if (m_events[i].nKind == PEV_USED) continue;
    if (nKept != i) m_events[nKept] = m_events[i];
    ++nKept;
  }
  m_events.vTruncate(nKept);
}

void cxaParseResult::vCopyRange(std::int32_t nFirst, std::int32_t nEnd,
                                std::vector<cxaParseEvent>& vecOut) const {
  const std::int32_t nStop = nEnd == 0 ? nSize() : nEnd;
  if (nFirst < 0 || nFirst > nStop || nStop > nSize()) {
    const std::string strText = "event range " + std::to_string(nFirst) + ".." +
                                std::to_string(nEnd) + " outside 0.." + std::to_string(nSize());
    throw cxAnalyzerException(ERR_COMPILER_UNSPECIFIED, strText.c_str());
  }
  vecOut.clear();
  vecOut.reserve(static_cast<std::size_t>(nStop - nFirst));
  for (std::int32_t i = nFirst; i < nStop; ++i) vecOut.push_back(m_events[static_cast<std::size_t>(i)]);
}

void cxaParseResult::vAppendEvents(const std::vector<cxaParseEvent>& vec) {
  vFlushMarks();
  for (const cxaParseEvent& e : vec) m_events.push_back(e);
}

void cxaParseResult::TokenWrite::vApply() const {
  pToken->nAtmType = nAtmType;
  pToken->nIDValue = nIDValue;
  pToken->nExtra = nExtra;
}

std::unique_ptr<cxaParseTree> cxaParseResult::pBuildTree(std::FILE* pDump, bool bKeepEvents) {
  if (m_ahead.pTree != nullptr || m_pAheadError) {
    if (pDump != nullptr || bKeepEvents) {
      throw cxAnalyzerException(ERR_COMPILER_UNSPECIFIED,
                                "parse result: the tree was built ahead, its events are gone");
    }
    // Written now, as building would have written them up to where it got.
    for (const TokenWrite& w : m_aheadWrites) w.vApply();
    m_aheadWrites.clear();
    if (m_pAheadError) std::rethrow_exception(m_pAheadError);
    vTakeEvents(m_ahead, m_events.size(), false, true, nullptr);
    m_events.vClear();
    return std::move(m_ahead.pTree);
  }
  // Without a dump nothing reads the simplified events as a whole: each
  // window is simplified just before the tree takes its first event, so the
  // events are walked once rather than twice.
  if (pDump == nullptr) return pTreeFromEvents(bKeepEvents, true);
  vSimplify();
  vDump(pDump);
  return pTreeFromEvents(bKeepEvents, false);
}

namespace {

// The simplification's window at events e0 to e3, which starts at i:
// rewrites the first pattern that fits and gives the start of the next
// window. A window changes only its own four events, and the next one starts
// behind every event it changed, so an event before the next window's start
// is final.
std::size_t nSimplifyWindow(cxaParseEvent& e0, cxaParseEvent& e1, cxaParseEvent& e2,
                            cxaParseEvent& e3, std::size_t i) {
  // rule end; rule begin without definition
  if (bIsKind(e0, PEV_RULE_END) && bIsKind(e1, PEV_RULE_BEGIN) && e1.pDef == nullptr) {
    vMakePlaceholder(e0);
    vMakePlaceholder(e1);
    return i + 5;
  }
  // rule begin; placeholder; rule end
  if (bIsKind(e0, PEV_RULE_BEGIN) && bIsPlaceholder(e1) && bIsKind(e2, PEV_RULE_END)) {
    vRemove(e0);
    vRemove(e1);
    vRemove(e2);
    return i + 3;
  }
  // placeholder; placeholder
  if (bIsPlaceholder(e0) && bIsPlaceholder(e1)) {
    vRemove(e0);
    vRemove(e1);
    return i + 3;
  }
  // placeholder; rule end; token: the placeholder takes the token
  if (bIsPlaceholder(e0) && bIsKind(e1, PEV_RULE_END) && bIsKind(e2, PEV_TOKEN)) {
    e0.pToken = e2.pToken;
    vRemove(e2);
    return i + 4;
  }
  // any; rule begin; placeholder; rule end
  if (bIsKind(e1, PEV_RULE_BEGIN) && bIsPlaceholder(e2) && bIsKind(e3, PEV_RULE_END)) {
    vRemove(e1);
    vRemove(e2);
    vRemove(e3);
    return i + 4;
  }
  return i + 1;
}

// The window at i, which must not reach past the last event.
std::size_t nSimplifyWindow(cxaEventStore& events, std::size_t i) {
  // Mostly the window lies within one chunk: one lookup rather than four.
  if (i % cxaEventStore::kChunk + 3 < cxaEventStore::kChunk) {
    cxaParseEvent* const p = &events[i];
    return nSimplifyWindow(p[0], p[1], p[2], p[3], i);
  }
  return nSimplifyWindow(events[i], events[i + 1], events[i + 2], events[i + 3], i);
}

}  // namespace

// Tidies what the parser's iterative handling of recursion leaves behind. The
// window starting at i looks at up to four events; windows that begin at one
// of the last three events are not examined.
void cxaParseResult::vSimplify() {
  const std::size_t nCount = m_events.size();
  std::size_t i = 0;
  while (i + 3 < nCount) i = nSimplifyWindow(m_events, i);
}

void cxaParseResult::vDump(std::FILE* pOut) const {
  std::fputs("******************************\n", pOut);
  int k = 0;
  for (const cxaParseEvent& e : m_events) {
    std::fprintf(pOut, "%d -- ", k++);
    switch (e.nKind) {
      case PEV_RULE_BEGIN:
        if (e.pDef != nullptr && e.pDef->strExpr) {
          std::fprintf(pOut, "<< RULE: %s\n", e.pDef->strExpr->c_str());
        } else {
          std::fputs("<< RULE: NULL\n", pOut);
        }
        break;
      case PEV_RULE_END:
        std::fputs("RULE ENDS >>\n", pOut);
        break;
      case PEV_TOKEN:
        if (e.pToken != nullptr && e.pToken->pszText != nullptr) {
          std::fprintf(pOut, "TOKEN: %s\n", e.pToken->pszText);
        } else {
          std::fputs("TOKEN: NULL\n", pOut);
        }
        break;
      default:
        break;  // removed: the next entry continues on the same line
    }
  }
  std::fputs("^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^\n", pOut);
}

std::unique_ptr<cxaParseTree> cxaParseResult::pTreeFromEvents(bool bKeepEvents, bool bSimplify) {
  Building b;
  b.pTree = std::make_unique<cxaParseTree>(m_bTreeArena);
  const std::size_t nCount = m_events.size();
  // The next window of the simplification; none left when it is not asked for.
  b.nWindow = bSimplify ? 0 : nCount;
  try {
    vTakeEvents(b, nCount, bKeepEvents, true, nullptr);
  } catch (...) {
    // The events kept are left simplified to the end, as a separate pass
    // would have left them.
    if (bKeepEvents) {
      while (b.nWindow + 3 < nCount) b.nWindow = nSimplifyWindow(m_events, b.nWindow);
    }
    throw;
  }
  if (!bKeepEvents) m_events.vClear();
  return std::move(b.pTree);
}

void cxaParseResult::vTakeEvents(Building& b, std::size_t nStop, bool bKeepEvents, bool bFinal,
                                 std::vector<TokenWrite>* pWrites) {
  cxaParseTree& tree = *b.pTree;
  const std::size_t nCount = m_events.size();
  // Kept in locals through the loop and handed back however it ends, so
  // that a failed build leaves the windows where they got.
  std::size_t i = b.nNext;
  std::size_t nWindow = b.nWindow;
  struct HandBack {
    Building& b;
    const std::size_t& i;
    const std::size_t& nWindow;
    ~HandBack() {
      b.nNext = i;
      b.nWindow = nWindow;
    }
  } handBack{b, i, nWindow};
  // The chunk that holds event i, and the index of its first event.
  std::size_t nChunkStart = i - i % cxaEventStore::kChunk;
  const cxaParseEvent* pChunk = i < nStop ? &m_events[nChunkStart] : nullptr;
  for (; i < nStop; ++i) {
    while (nWindow <= i && nWindow + 3 < nCount) nWindow = nSimplifyWindow(m_events, nWindow);
    // A window still to come, over events yet to be recorded, may change it.
    if (!bFinal && nWindow <= i) break;
    if (i % cxaEventStore::kChunk == 0) {
      if (!bKeepEvents) m_events.vReleaseBefore(i);
      pChunk = &m_events[i];
      nChunkStart = i;
    }
    const cxaParseEvent& e = pChunk[i - nChunkStart];
    switch (e.nKind) {
      case PEV_RULE_BEGIN: {
        const cxaRuleDef* const pDef = e.pDef;
        if (pDef == nullptr) {
          tree.pOpenBranch(e.nAtmType, e.nIDValue, BRANCH_PRIO_NONE, false, false);
        } else if (pDef->bValidated) {
          // Validation caches the recursion on its own rule.
          tree.pOpenBranch(e.nAtmType, e.nIDValue, pDef->nPrio, pDef->bLeftRec, pDef->bRightRec);
        } else {
          tree.pOpenBranch(e.nAtmType, e.nIDValue, pDef->nPrio,
                           pDef->bIsLeftRecursive(pDef->nRuleAtom),
                           pDef->bIsRightRecursive(pDef->nRuleAtom));
        }
        break;
      }
      case PEV_RULE_END:
        tree.vCloseBranch();
        break;
      case PEV_TOKEN:
        // The literal matcher's verdict becomes part of the token itself.
        if (e.pToken != nullptr && e.nExtra != 0) {
          const TokenWrite write{e.pToken, e.nAtmType, e.nIDValue, e.nExtra};
          if (pWrites != nullptr) {
            pWrites->push_back(write);
          } else {
            write.vApply();
          }
        }
        tree.pAddLeaf(e.pToken);
        break;
      default:
        break;
    }
  }
}

void cxaParseResult::vBuildAheadNow() {
  try {
    if (m_ahead.pTree == nullptr) m_ahead.pTree = std::make_unique<cxaParseTree>(m_bTreeArena);
    vTakeEvents(m_ahead, m_events.size(), false, false, &m_aheadWrites);
  } catch (...) {
    // Thrown where building after the parse would throw it, if the parse
    // comes to that; until then nothing more is built ahead.
    m_pAheadError = std::current_exception();
    m_bBuildAhead = false;
  }
}
