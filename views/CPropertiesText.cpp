/*
 * Composes the caption and text pairs shown for a parse tree item, an atom or a token list,
 * reading the engine through const references and returning plain strings. A parse item goes to
 * the leaf or the branch form by its own branch flag, and a branch also searches the analyzer's
 * rule definitions. Missing objects or texts turn into placeholder words, so callers get a
 * printable result without checking first.
 */
#include "views/CPropertiesText.h"

#include <cstdio>

#include "analyzer/cxAnalyzer.h"
#include "analyzer/cxAtomTable.h"
#include "analyzer/cxaParseTree.h"
#include "analyzer/cxaRuleDef.h"
#include "compiler/cxCompiler.h"
#include "tokenizer/cxToken.h"

namespace {

// Numbers are formatted with printf; texts are appended whole, so that a
// text of any length (or one holding a NUL) is never cut.
std::string strNumber(const char* pszFormat, std::int32_t nValue) {
  // A 32-bit value in "%d" needs at most 11 characters and the NUL, so 32 bytes hold it; a longer
  // format needs a new look at this size.
  char szBuffer[32];
  std::snprintf(szBuffer, sizeof szBuffer, pszFormat, static_cast<int>(nValue));
  return szBuffer;
}

// ID-Value / AtmType / Text
CPropertiesText propertiesOfLeaf(const cxaParseItem& leaf) {
  const char* const pszText = leaf.pszGetText();
  return {"cxaParseNode Properties",
          "ID-Value:\t\t" + strNumber("%d", leaf.nGetIDValue()) + "\r\nAtmType:\t\t" +
              strNumber("%d", leaf.nGetAtmType()) + "\r\nText:\t\t" +
              (pszText != nullptr ? pszText : "NULL") + "\r\n"};
}

// ID-Value / AtmType / Prec.Prio / Init
CPropertiesText propertiesOfBranch(const cxCompiler& engine, const cxaParseBranch& branch) {
  // The whole list is searched and the last match counts.
  const std::string* pExpr = nullptr;
  bool bFound = false;
  for (const auto& pDef : engine.analyzer().definitions()) {
    if (pDef->nCustId != branch.nGetIDValue()) continue;
    bFound = true;
    // A later match without an expression sets this back to null: definitions with "a" and then
    // none for the same id show "NULL", not "a".
    pExpr = pDef->strExpr.get();
  }
  const std::string strInit = bFound && pExpr != nullptr ? *pExpr : std::string("NULL");
  return {"cxaParseBranch Properties",
          "ID-Value:\t\t" + strNumber("%d", branch.nGetIDValue()) + "\r\nAtmType:\t\t" +
              strNumber("%d", branch.nGetAtmType()) + "\r\nPrec.Prio:\t\t" +
              strNumber("%d", branch.nGetPrio()) + "\r\nInit:\t\t" + strInit + "\r\n"};
}

}  // namespace

const char* pszMainTypeName(std::int32_t nMType) {
  switch (nMType) {
    case ATM_MTYPE_TOKEN:
      return "ATM_MTYPE_TOKEN";
    case ATM_MTYPE_COMP_TOKEN:
      return "ATM_MTYPE_COMP_TOKEN";
    case ATM_MTYPE_RULE:
      return "ATM_MTYPE_RULE";
    default:
      return "NULL";
  }
}

const char* pszSubTypeName(std::int32_t nSubType) {
  switch (nSubType) {
    case ATM_SUBT_RULE_FINITE:
      return "ATM_SUBT_RULE_FINITE";
    case ATM_SUBT_RULE_OPEN:
      return "ATM_SUBT_RULE_OPEN";
    case ATM_SUBT_RULE_UNDEF:
      return "ATM_SUBT_RULE_UNDEF";
    default:
      return "NULL";
  }
}

CPropertiesText propertiesOfParseItem(const cxCompiler& engine, const cxaParseItem* pItem) {
  if (pItem == nullptr) return {"cxaParseNode Properties", "<NULL>"};
  // The cast is unchecked, so it relies on the branch flag being set for cxaParseBranch objects
  // and nothing else.
  if (pItem->bIsBranch()) return propertiesOfBranch(engine, static_cast<const cxaParseBranch&>(*pItem));
  return propertiesOfLeaf(*pItem);
}

CPropertiesText propertiesOfAtom(const cxCompiler& engine, std::int32_t nAtom) {
  CPropertiesText texts{"Analyzer Expression Class Properties", "<NULL>"};
  const cxAtomInfo* const pInfo = engine.atoms().pAtomInfo(nAtom);
  if (pInfo == nullptr) return texts;
  texts.strText = "nAtmType:\t" + strNumber("%d", pInfo->nAtmType) + "\r\nMType:\t\t" +
                  pszMainTypeName(pInfo->nMType) + "\r\nSubType:\t\t" +
                  pszSubTypeName(pInfo->nSubType) + "\r\n";
  return texts;
}

std::string strTokenStreamLine(const cxToken& token) {
  char szNumbers[80];
  // The fixed text takes 34 characters and three numbers at most 11 each, 67 in all, so 80 bytes
  // suffice. The widths are minimums: 5 prints as "  5", while 12345 widens the column. The
  // token's text stays out of the buffer because its length has no bound.
  std::snprintf(szNumbers, sizeof szNumbers, "AtmType:%3d, IDValue:%5d, TOID:%4d, Text: [",
                static_cast<int>(token.nAtmType), static_cast<int>(token.nIDValue),
                static_cast<int>(token.nTOID));
  std::string strLine = szNumbers;
  strLine += token.pszText != nullptr ? token.pszText : "<<NULL>>";
  strLine += ']';
  return strLine;
}

CPropertiesText propertiesOfTokens(const cxTokenList& tokens) {
  CPropertiesText texts{"Raw token stream", {}};
  // The end test comes before the token is used, so a list that is at its end from the start gives
  // an empty text.
  for (const cxToken* p = tokens.pFirst(); !tokens.bIsEnd(p); p = cxTokenList::pNext(p)) {
    texts.strText += strTokenStreamLine(*p);
    texts.strText += "\r\n";
  }
  return texts;
}
