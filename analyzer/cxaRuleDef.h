#pragma once
// One line of the grammar section: one alternative of a grammar rule.
// Owned by the analyzer once filed; read-only afterwards.

#include <cstdint>
#include <memory>
#include <string>

class cxAtomTable;
struct cxAtomInfo;
class cxAnalyzer;
class cxTokenList;
struct cxToken;
struct cxaParseProgress;
class cxaParseResult;

class cxaRuleDef {
 public:
  // Does not take ownership; the atom table must outlive the definition.
  explicit cxaRuleDef(cxAtomTable& atoms);
  virtual ~cxaRuleDef();
  cxaRuleDef(const cxaRuleDef&) = delete;
  cxaRuleDef& operator=(const cxaRuleDef&) = delete;

  // [custid ":"] {letter} "{" name "}" "=" prio ":" expr
  // Registers the rule atom and the custom id; throws cxAnalyzerException.
  bool bParseLine(const std::string& strLine);
  // Resolves the expression into elements and settles the rule's sub type.
  bool bValidate();

  bool bIsUnitRule(std::int32_t& nElementAtom) const;
  bool bIsLeftRecursive(std::int32_t nAtom) const;
  bool bIsRightRecursive(std::int32_t nAtom) const;

  // Tries this alternative at pPos with the already-recognised item (nFirst,
  // pFirstToken); on success *ppEnd is the position after the phrase.
  bool bMatch(cxAnalyzer& analyzer, const cxTokenList& list, std::int32_t nFirst,
              cxToken* pFirstToken, cxaParseProgress* pProgress, cxToken* pPos, cxToken** ppEnd,
              cxaParseResult* pResult, std::int32_t nDepth) const;

  bool bValidated = false;
  bool bHidden = false;
  std::unique_ptr<std::string> strExpr;  // raw expression text; null before parsing
  cxAtomTable& atoms;
  std::int32_t nPrio = -1;
  std::int32_t nRuleAtom = 0;
  std::int32_t nCustId = 0;
  bool bCache = false;
  std::int32_t nCount = 0;
  std::unique_ptr<const cxAtomInfo*[]> apElements;  // nCount entries; null before validation
  std::string strLine;          // the line as read, for reports and the views
  std::int32_t nLineIndex = -1;  // 0-based line of the compiled text; -1 unknown
  // Cached once validated: whether the alternative is recursive on its own rule.
  bool bLeftRec = false;
  bool bRightRec = false;
};

// The C library's atoi, without its undefined behaviour on overflow: leading
// white space, a sign, digits up to the first non-digit; saturates.
std::int32_t nReadInt(const std::string& strText, std::size_t nFrom = 0,
                      std::size_t nTo = std::string::npos);
