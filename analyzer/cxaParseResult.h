#pragma once
// The flat record of a parse: rule begins, tokens and rule ends in recording
// order. The parser appends events while it searches and cuts the events of
// abandoned attempts away again through nested marks; after a successful
// parse the result tidies a few patterns, dumps the events and builds the
// parse tree from them. Created empty by the caller of the parse, filled
// once, turned into a tree once.

#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

struct cxToken;
class cxaRuleDef;
class cxaParseTree;

enum : std::int32_t {
  PEV_RULE_BEGIN = 0,
  PEV_TOKEN = 1,
  PEV_RULE_END = 2,
  PEV_REMOVED = 3,  // left in place by the simplification; takes no further part
  // Only while parsing: stands for all events of a memoised phrase (the
  // entry is kept in pDef's place, see cxaMemoRef), so that a memo hit costs
  // one event rather than a copy of the phrase. Expanded before the result
  // is read.
  PEV_MEMO = 4,
  // An alternative that makes no branch of its own matched here. Recorded only
  // while the analyzer notes uses (coverage) and taken out before the tree is
  // built, so that the simplification never sees it.
  PEV_USED = 5,
};

// One event, a plain value. The reference is one pointer, read by the kind:
// pDef for a rule begin (and a use), pToken for a token event (nullptr there
// makes a placeholder); the other kinds leave it null. Neither is owned:
// definitions belong to the analyzer, tokens to the token list, and both
// outlive the result. One pointer rather than two makes the event 24 bytes
// instead of 32: a parse records two or three events per token, and writing
// and reading them back was a good part of its time.
struct cxaParseEvent {
  std::int32_t nKind = PEV_REMOVED;
  std::int32_t nAtmType = 0;   // begin: rule atom; token: the atom matched; end: 0
  std::int32_t nIDValue = -1;  // begin: custom id; token: -1 or a unit rule's / literal's id
  std::int32_t nExtra = 0;     // token: the literal matcher's extra value
  union {
    const cxaRuleDef* pDef = nullptr;
    cxToken* pToken;
  };

  static cxaParseEvent begin(std::int32_t nAtom, std::int32_t nCustId, const cxaRuleDef* pDef) {
    return {PEV_RULE_BEGIN, nAtom, nCustId, 0, {pDef}};
  }
  static cxaParseEvent end() { return {PEV_RULE_END, 0, -1, 0, {nullptr}}; }
  static cxaParseEvent token(std::int32_t nAtom, std::int32_t nIDValue, cxToken* pToken,
                             std::int32_t nExtra) {
    cxaParseEvent e{PEV_TOKEN, nAtom, nIDValue, nExtra, {nullptr}};
    e.pToken = pToken;
    return e;
  }
};
static_assert(sizeof(cxaParseEvent) == 24);

// Events in fixed-size chunks. Appending never moves what is stored;
// cutting back keeps the chunks for the next appends, so backtracking does
// not allocate; and the chunks in front of a position can be given back, so
// that building the tree need not hold every event to the end. A chunk
// (384 KB) is big enough that allocators hand it back to their page store at
// once rather than keep it for objects of its size, so the tree built while
// the chunks go can take their memory.
class cxaEventStore {
 public:
  static constexpr std::size_t kChunk = 16384;

  std::size_t size() const { return m_nSize; }
  bool empty() const { return m_nSize == 0; }
  cxaParseEvent& operator[](std::size_t i) { return m_chunks[i / kChunk][i % kChunk]; }
  const cxaParseEvent& operator[](std::size_t i) const { return m_chunks[i / kChunk][i % kChunk]; }

  void push_back(const cxaParseEvent& e) {
    if (m_pNext == m_pLimit) vGrow();
    *m_pNext++ = e;
    ++m_nSize;
  }
  void vClear() {
    m_chunks.clear();
    m_nSize = 0;
    m_nCapacity = 0;
    m_nReleased = 0;
    m_pNext = m_pLimit = nullptr;
  }
  // Cuts back to n events (n not above the present size).
  void vTruncate(std::size_t n) {
    m_nSize = n;
    vSeek();
  }
  // Frees the chunks that hold only events before position n; those events
  // must not be read afterwards.
  void vReleaseBefore(std::size_t n) {
    for (std::size_t k = m_nReleased; k < n / kChunk; ++k) m_chunks[k].reset();
    if (n / kChunk > m_nReleased) m_nReleased = n / kChunk;
  }

  class const_iterator {
   public:
    const_iterator(const cxaEventStore* pStore, std::size_t i) : m_pStore(pStore), m_i(i) {}
    const cxaParseEvent& operator*() const { return (*m_pStore)[m_i]; }
    const_iterator& operator++() {
      ++m_i;
      return *this;
    }
    bool operator!=(const const_iterator& other) const { return m_i != other.m_i; }
    bool operator==(const const_iterator& other) const { return m_i == other.m_i; }

   private:
    const cxaEventStore* m_pStore;
    std::size_t m_i;
  };
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, m_nSize}; }

 private:
  // The first chunk starts small and doubles until it has the full size, so
  // that a small parse does not pay for 96 KB; the others have it at once.
  static constexpr std::size_t kFirstChunk = 64;
  // Out of line, so that an append inlines as a compare and a store: makes
  // room for event m_nSize, in a chunk kept from before or a new one.
  void vGrow();
  // Points the cursor at slot m_nSize; at the end of the chunks it points
  // nowhere, and the next append grows them.
  void vSeek() {
    const std::size_t k = m_nSize / kChunk;
    if (m_nSize == m_nCapacity || k >= m_chunks.size()) {
      m_pNext = m_pLimit = nullptr;
      return;
    }
    cxaParseEvent* const pChunk = m_chunks[k].get();
    m_pNext = pChunk + m_nSize % kChunk;
    m_pLimit = pChunk + (m_nCapacity < kChunk ? m_nCapacity : kChunk);
  }

  // Raw storage: an event is written before it is read, and constructing a
  // chunk's 16,384 default events first wrote the chunk once for nothing.
  struct ChunkFree {
    void operator()(cxaParseEvent* p) const { ::operator delete[](p); }
  };
  using Chunk = std::unique_ptr<cxaParseEvent[], ChunkFree>;
  static_assert(std::is_trivially_copyable_v<cxaParseEvent> &&
                std::is_trivially_destructible_v<cxaParseEvent>);
  static Chunk pNewChunk(std::size_t nEvents) {
    return Chunk(static_cast<cxaParseEvent*>(::operator new[](nEvents * sizeof(cxaParseEvent))));
  }

  std::vector<Chunk> m_chunks;
  std::size_t m_nSize = 0;
  std::size_t m_nCapacity = 0;  // events the chunks can hold
  std::size_t m_nReleased = 0;
  // Where the next append goes, and the end of its chunk: an append is then
  // a compare and a store, without finding the chunk.
  cxaParseEvent* m_pNext = nullptr;
  cxaParseEvent* m_pLimit = nullptr;
};

class cxaMemoEntry;

// The memo entry a PEV_MEMO event stands for. The event keeps it in the
// definition's slot, so that events stay 24 bytes.
inline const cxaMemoEntry* pMemoOf(const cxaParseEvent& e) {
  return reinterpret_cast<const cxaMemoEntry*>(e.pDef);
}
inline cxaParseEvent memoEvent(const cxaMemoEntry* pEntry) {
  return {PEV_MEMO, 0, -1, 0, {reinterpret_cast<const cxaRuleDef*>(pEntry)}};
}

// Where the events of a memoised phrase stand in a parse result.
struct cxaMemoSpan {
  std::int32_t nFirst;
  std::int32_t nEnd;
  const cxaMemoEntry* pEntry;  // not owned
};

class cxaParseResult {
 public:
  cxaParseResult() = default;
  virtual ~cxaParseResult();
  cxaParseResult(const cxaParseResult&) = delete;
  cxaParseResult& operator=(const cxaParseResult&) = delete;

  std::int32_t nSize() const { return static_cast<std::int32_t>(m_events.size()); }

  // Marks are lazy: a mark costs one counter step until an event is recorded
  // behind it, so the parser's many trial marks that record nothing are free.
  void vMark() { ++m_nPending; }
  // The parser records and closes marks for every element it matches: these
  // are inline, their rare ends out of line.
  // Closes the innermost mark, keeping the events recorded since. Throws
  // cxAnalyzerException (ERR_COMPILER_UNSPECIFIED) when no mark is open.
  void vCommit() {
    if (m_nPending > 0) {
      --m_nPending;
      return;
    }
    if (m_marks.empty()) vThrowNoMark();
    m_marks.pop_back();
  }
  // Closes the innermost mark, dropping the events recorded since. Throws
  // like vCommit.
  void vRollback() {
    if (m_nPending > 0) {
      --m_nPending;  // nothing was recorded since that mark
      return;
    }
    vCutBack();
  }

  // pDef may be nullptr.
  void vBeginRule(std::int32_t nAtom, std::int32_t nCustId, const cxaRuleDef* pDef) {
    vFlushMarks();
    m_events.push_back(cxaParseEvent::begin(nAtom, nCustId, pDef));
  }
  void vEndRule() {
    vFlushMarks();
    m_events.push_back(cxaParseEvent::end());
  }
  // pToken nullptr records a placeholder.
  void vToken(std::int32_t nAtom, std::int32_t nIDValue, cxToken* pToken, std::int32_t nExtra) {
    vFlushMarks();
    m_events.push_back(cxaParseEvent::token(nAtom, nIDValue, pToken, nExtra));
  }
  // Notes that the alternative pDef, which makes no branch, matched.
  void vUsed(std::int32_t nCustId, const cxaRuleDef* pDef);
  // Takes the PEV_USED events out, keeping the others in their order.
  void vRemoveUsed();

  // Replaces vecOut's content by the events nFirst up to nEnd (exclusive);
  // nEnd 0 means the present size. Throws cxAnalyzerException
  // (ERR_COMPILER_UNSPECIFIED) for a range outside the events.
  void vCopyRange(std::int32_t nFirst, std::int32_t nEnd, std::vector<cxaParseEvent>& vecOut) const;
  void vAppendEvents(const std::vector<cxaParseEvent>& vec);
  // The memoised phrases whose events stand in this result, disjoint and in
  // order, so that the entry of an enclosing phrase can refer to them rather
  // than copy them. A rollback drops those it cut into.
  void vNoteMemoSpan(std::int32_t nFirst, const cxaMemoEntry* pEntry) {
    m_spans.push_back({nFirst, nSize(), pEntry});
  }
  std::vector<cxaMemoSpan>& memoSpans() { return m_spans; }
  // Records a memo hit: one PEV_MEMO event for the entry's phrase.
  void vMemoHit(const cxaMemoEntry* pEntry) {
    vFlushMarks();
    m_events.push_back(memoEvent(pEntry));
    m_bMemoEvents = true;
  }
  bool bHasMemoEvents() const { return m_bMemoEvents; }
  // Takes the events as they are and gives back the new ones (the memo
  // events expanded); no mark may be open.
  cxaEventStore& eventsForExpanding() {
    m_bMemoEvents = false;
    m_spans.clear();
    return m_events;
  }
  const cxaEventStore& events() const { return m_events; }

  // Simplifies the events in place, writes the dump to pDump (nullptr writes
  // none) and builds the tree. Tokens whose event carries a nonzero extra
  // value get the event's atom, id value and extra value written into them.
  // Throws cxAnalyzerException (ERR_COMPILER_UNSPECIFIED) for a rule end
  // without a rule begin. The caller takes the root out of the holder.
  // bKeepEvents false lets go of each event as soon as the tree holds it, so
  // that a long parse never holds its events and its whole tree at once; the
  // events are gone afterwards.
  std::unique_ptr<cxaParseTree> pBuildTree(std::FILE* pDump = stdout, bool bKeepEvents = true);
  // Off, the tree's items are made one by one on the heap rather than in the
  // tree's arena: the reference the arena is tested against.
  void vSetTreeArena(bool bOn) { m_bTreeArena = bOn; }
  // On, the tree is built while the parse goes on, from the events that
  // nothing the parse does later can change (vBuildAhead), so that the
  // events are read back while they are still in the cache and given back
  // as they go. For a parse whose events nobody reads as a whole: the tree
  // must be built with pBuildTree(nullptr, false), nothing may look at the
  // events before, and no memo hit or use may be recorded (the analyzer
  // turns it off for grammars that record them). A parse that fails throws
  // the built part away; what building writes into tokens is written only
  // by pBuildTree, so a failed parse leaves the tokens as they were.
  void vSetBuildAhead(bool bOn) { m_bBuildAhead = bOn; }
  // Called by the parser between cycles of the outermost recognition: with
  // no mark open, every event recorded is final but for the last few, which
  // the simplification may still join with events to come.
  void vBuildAhead() {
    if (m_bBuildAhead && m_nPending == 0 && m_marks.empty() &&
        m_events.size() >= m_ahead.nNext + kAheadStep) {
      vBuildAheadNow();
    }
  }

 private:
  [[noreturn]] static void vThrowNoMark();
  // vRollback of a mark with events behind it.
  void vCutBack();
  // Writes every pending mark before an append, all at the present count.
  void vFlushMarks() {
    if (m_nPending == 0) return;
    // Mostly one or two marks: push_back stays inline where insert would not.
    const auto nAt = static_cast<std::int32_t>(m_events.size());
    for (std::int32_t i = 0; i < m_nPending; ++i) m_marks.push_back(nAt);
    m_nPending = 0;
  }
  void vSimplify();
  void vDump(std::FILE* pOut) const;
  // bSimplify: simplifies each event just before it is taken.
  std::unique_ptr<cxaParseTree> pTreeFromEvents(bool bKeepEvents, bool bSimplify);
  // What building the tree from the events has come to so far.
  struct Building {
    std::unique_ptr<cxaParseTree> pTree;
    std::size_t nNext = 0;    // the next event to take
    std::size_t nWindow = 0;  // the simplification's next window
  };
  // A literal matcher's verdict, to be written into its token.
  struct TokenWrite {
    cxToken* pToken;
    std::int32_t nAtmType;
    std::int32_t nIDValue;
    std::int32_t nExtra;

    void vApply() const;
  };
  // Takes events from b.nNext on into the tree, up to nStop, each once
  // every window that may change it is done; a window needs three events
  // behind it, so bFinal takes the last ones without. Token writes go to
  // pWrites when given, into the tokens otherwise.
  void vTakeEvents(Building& b, std::size_t nStop, bool bKeepEvents, bool bFinal,
                   std::vector<TokenWrite>* pWrites);
  void vBuildAheadNow();
  // Events to gather before building ahead again: a chunk's worth, so that
  // a step costs nothing next to the parse and gives a chunk back.
  static constexpr std::size_t kAheadStep = cxaEventStore::kChunk;

  std::int32_t m_nPending = 0;
  // A vector rather than a deque: it keeps its capacity across the push/pop
  // churn of backtracking, so steady-state marking allocates nothing.
  std::vector<std::int32_t> m_marks;
  // Building the tree lets go of the events it has used: the tree and all
  // events are never held at the same time.
  cxaEventStore m_events;
  std::vector<cxaMemoSpan> m_spans;
  bool m_bMemoEvents = false;
  bool m_bTreeArena = true;
  bool m_bBuildAhead = false;
  Building m_ahead;
  std::vector<TokenWrite> m_aheadWrites;
  std::exception_ptr m_pAheadError;  // what building ahead threw, for pBuildTree to throw
};
