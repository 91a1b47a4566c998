#pragma once
// The one engine object built from a grammar document's text: owns the token
// map, atom table, analyzer, tokenizer and token list, and runs evaluations
// (reset, input, tokenize, parse, rebalance). It is also the tokenizer's token
// sink: every finished token passes through nOnToken into the token list.
//
// Parse trees handed out refer to tokens of the token list and to rule
// definitions of the analyzer: destroy them before vReset or the compiler.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <istream>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "analyzer/cxAnalyzer.h"
#include "analyzer/cxAtomTable.h"
#include "analyzer/cxaParseTree.h"
#include "tokenizer/cxToken.h"
#include "tokenizer/cxTokenizer.h"
#include "tokenizer/cxTokenizerMap.h"

class cxCharSource;

// What evaluations used of the grammar, for coverage: filled while it is set
// on the compiler (vSetUseRecord), and added to by every run until then.
struct cxUseRecord {
  // Tokens delivered per token rule, those an id-0 rule drops included; a
  // word no rule produced counts under nullptr.
  std::unordered_map<const cxTokenRule*, std::int64_t> tokens;
  // Every alternative that a successful parse kept: those that made a branch,
  // hidden and one-element ones that made none, and unit rules.
  std::unordered_set<const cxaRuleDef*> alternatives;
};

class cxCompiler : public cxTokenSink {
 public:
  // Reads the whole document text; throws cxTokenizerException or
  // cxAnalyzerException on the first definition error, leaving nothing behind.
  explicit cxCompiler(std::istream& in);
  ~cxCompiler() override;
  cxCompiler(const cxCompiler&) = delete;
  cxCompiler& operator=(const cxCompiler&) = delete;

  // The tokenizer must never delete the compiler.
  bool bAutoDelete() const override { return false; }
  std::int32_t nOnToken(const std::string& strText, const cxTokenRule* pRule,
                        cxCharSource* pSource) override;

  // Ready for a new input; the compiled grammar stays.
  void vReset();
  // Pushes the stream (not owned unless it answers bAutoDelete); nullptr drops all input.
  void vSetInput(cxCharSource* pSource);
  void vSetWatchedIds(const std::int32_t* pnIds, std::int32_t nCount);
  // Tokenizes all pushed input; the number of tokens delivered.
  std::int32_t nTokenizeAll();
  // The root of a new parse tree, owned by the caller, or null when the token
  // list does not begin with the rule. *ppStop is where the parser stopped:
  // the position after the phrase it recognised, the end marker when that
  // phrase is the whole list. pExpect, when given, receives what was expected
  // where the parse got farthest.
  std::unique_ptr<cxaParseBranch> pParse(std::int32_t nRuleId, cxToken** ppStop,
                                         cxaParseProgress* pProgress,
                                         cxaExpectation* pExpect = nullptr);
  void vRebalance(cxaParseBranch* pRoot, std::int32_t nRuleId);

  // Where pParse writes the event dump; standard output by default, nullptr for none.
  void vSetDumpSink(std::FILE* pDump) { m_pDump = pDump; }
  std::FILE* pDumpSink() const { return m_pDump; }
  // A flag another thread may set to stop tokenizing and parsing with
  // ERR_CANCELLED; not owned, nullptr for none.
  void vSetCancelFlag(const std::atomic<bool>* pCancel) {
    m_pCancel = pCancel;
    m_pAnalyzer->vSetCancelFlag(pCancel);
  }

  // Where tokenizing and parsing note what they used; not owned, nullptr (the
  // default) for none. Costs a test per dropped token and per alternative
  // that makes no branch when off.
  void vSetUseRecord(cxUseRecord* pRecord) {
    m_pUse = pRecord;
    m_pAnalyzer->vSetNoteUses(pRecord != nullptr);
    m_pTokens->vSetDropCounter(pRecord != nullptr ? &pRecord->tokens : nullptr);
  }
  cxUseRecord* pUseRecord() const { return m_pUse; }

  const cxTokenizerMap& tokenMap() const { return m_map; }
  cxAtomTable& atoms() const { return *m_pAtoms; }
  cxAnalyzer& analyzer() const { return *m_pAnalyzer; }
  cxTokenizer& tokenizer() const { return *m_pTokenizer; }
  cxTokenList& tokenList() const { return *m_pTokens; }
  bool bWatchedIdSeen() const { return m_bWatchedSeen; }

 private:
  void vDestroyParts();
  void vNoteUses(cxaParseResult& result);
  void vCountKeptTokens();

  cxTokenizerMap m_map;
  std::unique_ptr<cxTokenizer> m_pTokenizer;
  std::unique_ptr<cxAtomTable> m_pAtoms;
  std::unique_ptr<cxAnalyzer> m_pAnalyzer;
  std::unique_ptr<cxTokenList> m_pTokens;
  std::int32_t m_nWatched = 0;
  std::unique_ptr<std::int32_t[]> m_pnWatched;
  bool m_bWatchedSeen = false;
  std::int32_t m_nTokenCount = 0;
  cxToken* m_pParseStart = nullptr;
  std::FILE* m_pDump = stdout;
  const std::atomic<bool>* m_pCancel = nullptr;  // not owned
  cxUseRecord* m_pUse = nullptr;                  // not owned
  // Rule lines by custom id, made when uses are first noted.
  std::unordered_map<std::int32_t, const cxaRuleDef*> m_defsById;
};
