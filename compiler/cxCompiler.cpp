#include "compiler/cxCompiler.h"

#include <algorithm>

#include "analyzer/cxaParseResult.h"
#include "analyzer/cxaRebalance.h"
#include "analyzer/cxaRuleDef.h"
#include "foundation/ctkErrors.h"
#include "foundation/cxCharStream.h"
#include "tokenizer/cxTokenRule.h"

cxCompiler::cxCompiler(std::istream& in) {
  m_map.vLoadFromStream(in);
  try {
    m_pAtoms = std::make_unique<cxAtomTable>();
    m_pAtoms->vEnterTokenMap(m_map);
    m_pAnalyzer = std::make_unique<cxAnalyzer>(*m_pAtoms);
    m_pAnalyzer->bLoadGrammar(in, m_map.nLinesRead);
    m_pTokenizer = std::make_unique<cxTokenizer>(m_map, this);
    m_pTokens = std::make_unique<cxTokenList>(*m_pAtoms);
    m_pParseStart = m_pTokens->pEnd();
  } catch (const cxAnalyzerException& e) {
    vDestroyParts();
    throw cxAnalyzerException(e);
  }
}

// Token list, tokenizer, analyzer, atom table: users before what they use.
void cxCompiler::vDestroyParts() {
  m_pTokens.reset();
  m_pTokenizer.reset();
  m_pAnalyzer.reset();
  m_pAtoms.reset();
}

cxCompiler::~cxCompiler() {
  m_pnWatched.reset();
  // The tokenizer detaches from the map's rules as it goes, so the map (a
  // member) outlives it.
  m_pTokenizer.reset();
  m_pAnalyzer.reset();
  m_pAtoms.reset();
  m_pTokens.reset();
}

void cxCompiler::vReset() {
  m_pTokenizer->vReset();
  m_pAnalyzer->vClearMemo();
  m_pTokens->vClear();
  m_pParseStart = m_pTokens->pEnd();
}

void cxCompiler::vSetInput(cxCharSource* pSource) {
  if (pSource != nullptr) {
    m_pTokenizer->vPushInput(pSource);
    return;
  }
  m_pTokenizer->vPopInput(nullptr);
  m_pTokenizer->vReleaseInputs();
}

void cxCompiler::vSetWatchedIds(const std::int32_t* pnIds, std::int32_t nCount) {
  m_pnWatched.reset();
  m_nWatched = 0;
  if (pnIds == nullptr || nCount <= 0) return;
  m_pnWatched = std::make_unique<std::int32_t[]>(static_cast<std::size_t>(nCount));
  std::copy(pnIds, pnIds + nCount, m_pnWatched.get());
  m_nWatched = nCount;
}

std::int32_t cxCompiler::nTokenizeAll() {
  m_bWatchedSeen = false;
  m_nTokenCount = 0;
  while (m_pTokenizer->bHasInput()) {
    cxCharSource* pTop = m_pTokenizer->pTopInput();
    std::uint32_t nChars = 0;
    while (!pTop->bAtEnd()) {
      m_pTokenizer->vNextToken(false);
      // Looked at now and then: a relaxed load is cheap, but not free.
      if (m_pCancel != nullptr && (++nChars & 4095u) == 0 &&
          m_pCancel->load(std::memory_order_relaxed)) {
        throw cxTokenizerException(ERR_CANCELLED, "The evaluation was stopped.");
      }
    }
    // Its last character has already finished every pending token.
    m_pTokenizer->vPopInput(pTop);
  }
  if (m_pUse != nullptr) vCountKeptTokens();
  return m_nTokenCount;
}

std::int32_t cxCompiler::nOnToken(const std::string& strText, const cxTokenRule* pRule,
                                  cxCharSource* pSource) {
  const std::int32_t nId = pRule == nullptr ? -1 : static_cast<std::int32_t>(pRule->nId);
  if (m_nWatched > 0 &&
      std::find(m_pnWatched.get(), m_pnWatched.get() + m_nWatched, nId) !=
          m_pnWatched.get() + m_nWatched) {
    m_bWatchedSeen = true;
  }
  // Separators of id 0, mostly blanks, are about half the tokens of a
  // sample: they need neither the span nor the rest of an append.
  if (nId == 0) {
    m_pTokens->vDrop(pRule);
    return ++m_nTokenCount;
  }
  m_pTokens->vAppend(std::string_view(strText), true, pRule, nId, 0, pSource,
                     m_pTokenizer->span());
  return ++m_nTokenCount;
}

std::unique_ptr<cxaParseBranch> cxCompiler::pParse(std::int32_t nRuleId, cxToken** ppStop,
                                                   cxaParseProgress* pProgress,
                                                   cxaExpectation* pExpect) {
  if (m_pTokens->bIsEnd(m_pParseStart)) m_pParseStart = m_pTokens->pFirst();
  m_pAnalyzer->vClearMemo();
  cxaParseResult result;
  cxToken* pStop = nullptr;
  // Set for this parse only: the record belongs to the caller.
  struct ExpectationScope {
    cxAnalyzer& analyzer;
    ~ExpectationScope() { analyzer.vSetExpectation(nullptr); }
  } scope{*m_pAnalyzer};
  m_pAnalyzer->vSetExpectation(pExpect);
  // Nobody reads the events as a whole unless they are dumped or their uses
  // noted: the tree can be built as the parse goes.
  result.vSetBuildAhead(m_pDump == nullptr && m_pUse == nullptr);
  if (!m_pAnalyzer->bParse(nRuleId, *m_pTokens, pProgress, m_pParseStart, &pStop, &result)) {
    if (ppStop != nullptr) *ppStop = pStop;
    return nullptr;
  }
  if (ppStop != nullptr) *ppStop = pStop;
  if (m_pUse != nullptr) vNoteUses(result);
  std::unique_ptr<cxaParseTree> pTree = result.pBuildTree(m_pDump, false);
  return std::move(pTree->pRoot);
}

// The tokens kept in the list name their rule by its id, which no other
// token definition shares; those of id 0 were counted as they were dropped.
void cxCompiler::vCountKeptTokens() {
  std::unordered_map<std::int32_t, std::int64_t> byId;
  for (const cxToken* p = m_pTokens->pFirst(); !m_pTokens->bIsEnd(p); p = cxTokenList::pNext(p)) {
    ++byId[p->nIDValue];
  }
  for (const auto& [nId, nCount] : byId) {
    const cxTokenRule* const pRule =
        nId < 0 ? nullptr : m_map.pFindRule(static_cast<std::uint32_t>(nId));
    m_pUse->tokens[pRule] += nCount;
  }
}

// Read before the simplification, which drops some branches of unit rules,
// and before the tree, which shows none of hidden or one-element lines. A
// unit rule's token event carries its line's custom id and names the rule;
// any other token event names a token with id -1 or a literal's id.
void cxCompiler::vNoteUses(cxaParseResult& result) {
  if (m_defsById.empty()) {
    for (const auto& pDef : m_pAnalyzer->definitions()) {
      m_defsById.emplace(pDef->nCustId, pDef.get());
    }
  }
  bool bAnyUsed = false;
  for (const cxaParseEvent& e : result.events()) {
    if (e.nKind == PEV_RULE_BEGIN && e.pDef != nullptr) {
      m_pUse->alternatives.insert(e.pDef);
    } else if (e.nKind == PEV_USED) {
      m_pUse->alternatives.insert(e.pDef);
      bAnyUsed = true;
    } else if (e.nKind == PEV_TOKEN && e.nIDValue != -1) {
      const cxAtomInfo* const pInfo = m_pAtoms->pAtomInfo(e.nAtmType);
      if (pInfo == nullptr || pInfo->nMType != ATM_MTYPE_RULE) continue;
      const auto it = m_defsById.find(e.nIDValue);
      if (it != m_defsById.end()) m_pUse->alternatives.insert(it->second);
    }
  }
  if (bAnyUsed) result.vRemoveUsed();
}

void cxCompiler::vRebalance(cxaParseBranch* pRoot, std::int32_t nRuleId) {
  if (pRoot != nullptr) ::vRebalance(pRoot, nRuleId);
}
