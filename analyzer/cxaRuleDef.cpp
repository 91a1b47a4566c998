#include "analyzer/cxaRuleDef.h"

#include <cctype>
#include <limits>
#include <vector>

#include "analyzer/cxAtomTable.h"
#include "foundation/ctkErrors.h"
#include "tokenizer/cxTokenizerMap.h"

cxaRuleDef::cxaRuleDef(cxAtomTable& atomTable) : atoms(atomTable) {}
cxaRuleDef::~cxaRuleDef() = default;

std::int32_t nReadInt(const std::string& strText, std::size_t nFrom, std::size_t nTo) {
  if (nTo > strText.size()) nTo = strText.size();
  std::size_t i = nFrom;
  while (i < nTo && std::isspace(static_cast<unsigned char>(strText[i]))) ++i;
  bool bNegative = false;
  if (i < nTo && (strText[i] == '-' || strText[i] == '+')) bNegative = strText[i++] == '-';
  std::int64_t nValue = 0;
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  for (; i < nTo && std::isdigit(static_cast<unsigned char>(strText[i])); ++i) {
    nValue = nValue * 10 + (strText[i] - '0');
    if (nValue > kLimit) nValue = kLimit;
  }
  if (bNegative) return static_cast<std::int32_t>(-nValue);
  return static_cast<std::int32_t>(nValue >= kLimit ? kLimit - 1 : nValue);
}

// custid? ":" letters* "{" name "}" "=" prio ":" expr
bool cxaRuleDef::bParseLine(const std::string& strText) {
  strLine = strText;
  const auto nLength = static_cast<std::int64_t>(strText.size());
  const std::size_t nEq = strText.find('=');
  const std::size_t nColon = strText.find(':');
  const std::int64_t E = nEq == std::string::npos ? -1 : static_cast<std::int64_t>(nEq);
  const std::int64_t K = nColon == std::string::npos ? -1 : static_cast<std::int64_t>(nColon);

  std::int32_t nId = 0;
  std::size_t nNameStart = 0;
  if (K < E) {
    nId = nReadInt(strText, 0, static_cast<std::size_t>(K));
    if (nId < 0) {
      nId = nId == std::numeric_limits<std::int32_t>::min() ? std::numeric_limits<std::int32_t>::max()
                                                            : -nId;
      bHidden = true;
    }
    nNameStart = static_cast<std::size_t>(K + 1);
  }
  std::int64_t P = -1;
  if (E + 1 < nLength) {
    const std::size_t nAfter = strText.find(':', static_cast<std::size_t>(E + 1));
    if (nAfter != std::string::npos) P = static_cast<std::int64_t>(nAfter);
  }
  if (E == -1 || P == -1) throw cxAnalyzerException(ANERR_RULEDEF_WRONG, strText.c_str());

  std::string strName = strText.substr(nNameStart, static_cast<std::size_t>(E) - nNameStart);
  std::size_t nLetters = 0;
  while (nLetters < strName.size() && std::isalpha(static_cast<unsigned char>(strName[nLetters]))) {
    if (strName[nLetters] == 'C') bCache = true;
    ++nLetters;
  }
  strName.erase(0, nLetters);
  if (strName.size() < 3 || strName.front() != '{' || strName.back() != '}') {
    throw cxAnalyzerException(ANERR_RULEDEF_EXPR_WRONG, strText.c_str());
  }
  const std::string strRule = strName.substr(1, strName.size() - 2);

  try {
    nPrio = nReadInt(strText, static_cast<std::size_t>(E + 1), static_cast<std::size_t>(P));
    nRuleAtom = atoms.nAtomByName(strRule, true);
    nCustId = nId;
    atoms.vRegisterCustId(nCustId, nRuleAtom);
    atoms.pAddAtomInfo(nRuleAtom, ATM_MTYPE_RULE, ATM_SUBT_RULE_UNDEF);
  } catch (const cxAnalyzerException& e) {
    cxAnalyzerException copy(e);
    if (copy.pszText() == nullptr) copy.SetText(strText.c_str());
    throw copy;
  }
  strExpr = std::make_unique<std::string>(strText.substr(static_cast<std::size_t>(P + 1)));
  return true;
}

// expr -> { "{" element "}" }
bool cxaRuleDef::bValidate() {
  const std::string& strRaw = *strExpr;
  // Doubling the unescaped braces lets an element end at the first "}}" while
  // an escaped brace stays single and so cannot end it.
  std::string strWork;
  strWork.reserve(strRaw.size() * 2);
  for (std::size_t i = 0; i < strRaw.size(); ++i) {
    const char c = strRaw[i];
    strWork += c;
    if ((c == '{' || c == '}') && (i == 0 || strRaw[i - 1] != '\\')) strWork += c;
  }
  if (strWork.empty()) throw cxAnalyzerException(ANERR_RULEDEF_EXPR_EMPTY, strRaw.c_str());

  std::vector<const cxAtomInfo*> vecElements;
  std::size_t A = 0;
  while (A < strWork.size()) {
    if (strWork.compare(A, 2, "{{") != 0) {
      throw cxAnalyzerException(ANERR_RULEDEF_EXPR_WRONG, strRaw.c_str());
    }
    std::size_t Z = A;
    while (Z < strWork.size() && strWork[Z] != '}') Z += strWork[Z] == '\\' ? 2 : 1;
    if (Z > strWork.size()) Z = strWork.size();
    const std::string strElement = strUnescape(strWork.substr(A + 2, Z - (A + 2)));
    const std::int32_t nAtom = atoms.nAtomByName(strElement);
    if (nAtom == 0) throw cxAnalyzerException(ANERR_RULEDEF_PART_UNDEFINED, strRaw.c_str());
    vecElements.push_back(atoms.pAtomInfo(nAtom));
    A = Z + 2;
  }

  nCount = static_cast<std::int32_t>(vecElements.size());
  apElements = std::make_unique<const cxAtomInfo*[]>(vecElements.size());
  for (std::size_t i = 0; i < vecElements.size(); ++i) apElements[i] = vecElements[i];
  bValidated = true;
  bLeftRec = bIsLeftRecursive(nRuleAtom);
  bRightRec = bIsRightRecursive(nRuleAtom);

  cxAtomInfo* pInfo = atoms.pAtomInfo(nRuleAtom);
  if (bLeftRec || bRightRec) {
    pInfo->nSubType = ATM_SUBT_RULE_OPEN;
  } else if (pInfo->nSubType == ATM_SUBT_RULE_UNDEF) {
    pInfo->nSubType = ATM_SUBT_RULE_FINITE;
  }
  return true;
}

bool cxaRuleDef::bIsUnitRule(std::int32_t& nElementAtom) const {
  if (nCount != 1) return false;
  nElementAtom = apElements[0]->nAtmType;
  return true;
}

bool cxaRuleDef::bIsLeftRecursive(std::int32_t nAtom) const {
  return nCount > 0 && apElements[0]->nMType == ATM_MTYPE_RULE &&
         apElements[0]->nAtmType == nAtom;
}

bool cxaRuleDef::bIsRightRecursive(std::int32_t nAtom) const {
  return nCount > 0 && apElements[nCount - 1]->nMType == ATM_MTYPE_RULE &&
         apElements[nCount - 1]->nAtmType == nAtom;
}
