#pragma once
// One line of the grammar section: one alternative of a grammar rule.
// Owned by the analyzer once filed; read-only afterwards.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/ctkText.h"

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
  // Registers the rule atom and the custom id; throws cxAnalyzerException,
  // leaving the atom table as it was.
  bool bParseLine(const std::string& strLine);
  // Resolves the expression into elements and settles the rule's sub type.
  bool bValidate();

  // One line of the grammar part as the loader reads it, numbered nIndex:
  // its definition, parsed; nullptr for a blank or comment line, and for
  // "[end]", which sets bEnd. Throws cxAnalyzerException with the line's text
  // (unless the error has a text of its own) and nIndex.
  static std::unique_ptr<cxaRuleDef> pReadLine(cxAtomTable& atoms, const std::string& strLine,
                                               std::int32_t nIndex, bool& bEnd);
  // bValidate, the exception carrying nLineIndex.
  void vValidateLine();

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

// The custom id of a grammar line, the text before its first colon: an
// optional minus sign and decimal digits, nothing else, with a magnitude of
// at most 2147483647. nId is set only when the reading is Ok.
ENumberReading eReadCustomId(std::string_view strText, std::int32_t& nId);
// The priority, the text between "=" and the next ":": blanks, an optional
// sign and decimal digits, blanks; within 32 bits. nPrio is set only when
// the reading is Ok.
ENumberReading eReadPriority(std::string_view strText, std::int32_t& nPrio);

// One element of an expression as written: the offsets in the expression of
// its "{" and of the "}" that closes it (npos when the expression ends
// first), and its name, unescaped.
struct cxaElementSpan {
  std::size_t nOpen;
  std::size_t nClose;
  std::string strName;
};
// The elements of an expression, read as bValidate reads them, up to the
// first place where no element begins; nStop receives that offset, or npos
// when the whole expression was read.
std::vector<cxaElementSpan> vecScanElements(const std::string& strExpr, std::size_t& nStop);
