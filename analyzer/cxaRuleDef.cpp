/*
 * Turns one line of grammar text into a rule alternative in two stages that have to run in order.
 * Parsing splits the line at its "=" and colons, enters the rule's name and custom id in the
 * shared atom table and keeps the expression as raw text. Validation later resolves that text into
 * pointers to atom records, so the names an expression uses must have been entered by then,
 * including those of rules defined on later lines. Errors travel as cxAnalyzerException, copied on
 * the way up to gain the line's text or number where these are still unset.
 */
#include "analyzer/cxaRuleDef.h"

#include <cctype>
#include <limits>
#include <string_view>
#include <vector>

#include "analyzer/cxAtomTable.h"
#include "foundation/ctkErrors.h"
#include "tokenizer/cxTokenizerMap.h"

namespace {

// The largest magnitude of a custom id; ids are stored as their absolute
// value, so -2147483648 cannot be one.
constexpr std::int64_t kMaxCustId = std::numeric_limits<std::int32_t>::max();

bool bIsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

}  // namespace

ENumberReading eReadCustomId(std::string_view strText, std::int32_t& nId) {
  std::int64_t nValue = 0;
  const ENumberReading eReading = eReadDecimal(strText, -kMaxCustId, kMaxCustId, false, nValue);
  if (eReading == ENumberReading::Ok) nId = static_cast<std::int32_t>(nValue);
  return eReading;
}

// Unlike the custom id, the priority may stand between blanks: " 3 " reads as 3.
ENumberReading eReadPriority(std::string_view strText, std::int32_t& nPrio) {
  while (!strText.empty() && bIsBlank(strText.front())) strText.remove_prefix(1);
  while (!strText.empty() && bIsBlank(strText.back())) strText.remove_suffix(1);
  std::int64_t nValue = 0;
  const ENumberReading eReading =
      eReadDecimal(strText, std::numeric_limits<std::int32_t>::min(),
                   std::numeric_limits<std::int32_t>::max(), true, nValue);
  if (eReading == ENumberReading::Ok) nPrio = static_cast<std::int32_t>(nValue);
  return eReading;
}

std::vector<cxaElementSpan> vecScanElements(const std::string& strExpr, std::size_t& nStop) {
  // Doubling the unescaped braces lets an element end at the first "}}" while
  // an escaped brace stays single and so cannot end it. vecRaw maps each
  // character of the working text back to the expression.
  std::string strWork;
  std::vector<std::size_t> vecRaw;
  strWork.reserve(strExpr.size() * 2);
  vecRaw.reserve(strExpr.size() * 2);
  for (std::size_t i = 0; i < strExpr.size(); ++i) {
    const char c = strExpr[i];
    strWork += c;
    vecRaw.push_back(i);
    // For "{a}{b}" the working text is "{{a}}{{b}}", and the second element's offset 5 there maps
    // back to 3 in the expression.
    if ((c == '{' || c == '}') && (i == 0 || strExpr[i - 1] != '\\')) {
      strWork += c;
      vecRaw.push_back(i);
    }
  }

  std::vector<cxaElementSpan> vecSpans;
  std::size_t A = 0;
  while (A < strWork.size()) {
    if (strWork.compare(A, 2, "{{") != 0) {
      nStop = vecRaw[A];
      return vecSpans;
    }
    // A backslash is stepped over together with the character after it, so an escaped "}" stays
    // part of the name.
    std::size_t Z = A;
    while (Z < strWork.size() && strWork[Z] != '}') Z += strWork[Z] == '\\' ? 2 : 1;
    // A backslash as the last character carries Z one past the end.
    if (Z > strWork.size()) Z = strWork.size();
    // An element the text leaves open is still returned, with npos as its nClose. A then passes
    // the end, so nStop reports a complete reading.
    vecSpans.push_back({vecRaw[A], Z < strWork.size() ? vecRaw[Z] : std::string::npos,
                        strUnescape(strWork.substr(A + 2, Z - (A + 2)))});
    A = Z + 2;
  }
  nStop = std::string::npos;
  return vecSpans;
}

cxaRuleDef::cxaRuleDef(cxAtomTable& atomTable) : atoms(atomTable) {}
cxaRuleDef::~cxaRuleDef() = default;

// custid? ":" letters* "{" name "}" "=" prio ":" expr
bool cxaRuleDef::bParseLine(const std::string& strText) {
  strLine = strText;
  const auto nLength = static_cast<std::int64_t>(strText.size());
  const std::size_t nEq = strText.find('=');
  const std::size_t nColon = strText.find(':');
  const std::int64_t E = nEq == std::string::npos ? -1 : static_cast<std::int64_t>(nEq);
  const std::int64_t K = nColon == std::string::npos ? -1 : static_cast<std::int64_t>(nColon);

  // P is searched for only after the "=", since the first colon may be the one that ends the id.
  // In "5:C{expr}=3:{a}{b}", K is 1, E is 9 and P is 11.
  std::int64_t P = -1;
  if (E + 1 < nLength) {
    const std::size_t nAfter = strText.find(':', static_cast<std::size_t>(E + 1));
    if (nAfter != std::string::npos) P = static_cast<std::int64_t>(nAfter);
  }
  if (E == -1 || P == -1) throw cxAnalyzerException(ANERR_RULEDEF_WRONG, strText.c_str());

  // The id and the priority must be numbers as written: read as atoi would,
  // "x:" and "=x:" would pass as 0, and a huge id would be clamped into
  // another line's id.
  const std::string_view strView(strText);
  std::int32_t nId = 0;
  std::size_t nNameStart = 0;
  // A first colon behind the "=" is the one that ends the priority: the line then has no id part,
  // nId stays 0 and the name starts at offset 0.
  if (K < E) {
    if (eReadCustomId(strView.substr(0, static_cast<std::size_t>(K)), nId) !=
        ENumberReading::Ok) {
      throw cxAnalyzerException(ANERR_RULEDEF_WRONG, strText.c_str());
    }
    // The minus sign only marks the alternative as hidden: "-5:" gives id 5 with bHidden set.
    // Negating cannot overflow, because eReadCustomId keeps the magnitude within the 32-bit
    // maximum.
    if (nId < 0) {
      nId = -nId;
      bHidden = true;
    }
    nNameStart = static_cast<std::size_t>(K + 1);
  }
  std::int32_t nPriority = 0;
  const auto nPrioFrom = static_cast<std::size_t>(E + 1);
  if (eReadPriority(strView.substr(nPrioFrom, static_cast<std::size_t>(P) - nPrioFrom),
                    nPriority) != ENumberReading::Ok) {
    throw cxAnalyzerException(ANERR_RULEDEF_WRONG, strText.c_str());
  }

  std::string strName = strText.substr(nNameStart, static_cast<std::size_t>(E) - nNameStart);
  std::size_t nLetters = 0;
  while (nLetters < strName.size() && std::isalpha(static_cast<unsigned char>(strName[nLetters]))) {
    // Only a capital C has an effect; other letters before the brace are accepted and dropped.
    if (strName[nLetters] == 'C') bCache = true;
    ++nLetters;
  }
  strName.erase(0, nLetters);
  // Three characters are the minimum, so "{}" with its empty name is refused.
  if (strName.size() < 3 || strName.front() != '{' || strName.back() != '}') {
    throw cxAnalyzerException(ANERR_RULEDEF_EXPR_WRONG, strText.c_str());
  }
  const std::string strRule = strName.substr(1, strName.size() - 2);

  try {
    nPrio = nPriority;
    nCustId = nId;
    // Refused before the rule's name is entered, so that the table stays as
    // it was: the error search goes on from it after leaving the line out.
    if (atoms.bCustIdTaken(nCustId)) {
      throw cxAnalyzerException(ANERR_DUPLICATE_CUSTID, nullptr, nCustId);
    }
    nRuleAtom = atoms.nAtomByName(strRule, true);
    atoms.vRegisterCustId(nCustId, nRuleAtom);
    atoms.pAddAtomInfo(nRuleAtom, ATM_MTYPE_RULE, ATM_SUBT_RULE_UNDEF);
  } catch (const cxAnalyzerException& e) {
    // The duplicate id above is thrown without a text and receives the line here.
    cxAnalyzerException copy(e);
    if (copy.pszText() == nullptr) copy.SetText(strText.c_str());
    throw copy;
  }
  // Later colons belong to the expression. It may be empty at this point; bValidate refuses that.
  strExpr = std::make_unique<std::string>(strText.substr(static_cast<std::size_t>(P + 1)));
  return true;
}

// expr -> { "{" element "}" }
bool cxaRuleDef::bValidate() {
  // Needs a successful bParseLine before it, as strExpr is null until then.
  const std::string& strRaw = *strExpr;
  if (strRaw.empty()) throw cxAnalyzerException(ANERR_RULEDEF_EXPR_EMPTY, strRaw.c_str());

  std::size_t nStop = 0;
  const std::vector<cxaElementSpan> vecSpans = vecScanElements(strRaw, nStop);
  std::vector<const cxAtomInfo*> vecElements;
  vecElements.reserve(vecSpans.size());
  for (std::size_t i = 0; i < vecSpans.size(); ++i) {
    const std::int32_t nAtom = atoms.nAtomByName(vecSpans[i].strName);
    if (nAtom == 0) {
      // The value says which element, so that a report can name it.
      throw cxAnalyzerException(ANERR_RULEDEF_PART_UNDEFINED, strRaw.c_str(),
                                static_cast<std::int32_t>(i));
    }
    vecElements.push_back(atoms.pAtomInfo(nAtom));
  }
  // Tested after the names, so an undefined element ahead of the bad spot is reported first. Text
  // that does not open with an element also ends here, hence a validated definition has at least
  // one.
  if (nStop != std::string::npos) {
    throw cxAnalyzerException(ANERR_RULEDEF_EXPR_WRONG, strRaw.c_str());
  }

  nCount = static_cast<std::int32_t>(vecElements.size());
  apElements = std::make_unique<const cxAtomInfo*[]>(vecElements.size());
  for (std::size_t i = 0; i < vecElements.size(); ++i) apElements[i] = vecElements[i];
  bValidated = true;
  // Both tests read nCount and apElements, so these must be filled first.
  bLeftRec = bIsLeftRecursive(nRuleAtom);
  bRightRec = bIsRightRecursive(nRuleAtom);

  // The record is shared by all alternatives of the rule. One that begins or ends with the rule
  // itself makes it open, and a finite one validated afterwards leaves that alone because it
  // replaces only the undefined state. Recursion in the middle, as in "{a}{r}{b}" for r, does not
  // count.
  cxAtomInfo* pInfo = atoms.pAtomInfo(nRuleAtom);
  if (bLeftRec || bRightRec) {
    pInfo->nSubType = ATM_SUBT_RULE_OPEN;
  } else if (pInfo->nSubType == ATM_SUBT_RULE_UNDEF) {
    pInfo->nSubType = ATM_SUBT_RULE_FINITE;
  }
  return true;
}

std::unique_ptr<cxaRuleDef> cxaRuleDef::pReadLine(cxAtomTable& atoms, const std::string& strLine,
                                                  std::int32_t nIndex, bool& bEnd) {
  // Only a truly empty line is skipped; one of spaces goes on to bParseLine and throws for want of
  // "=".
  if (strLine.empty() || strLine[0] == '\'') return nullptr;
  if (bEqualsNoCase(strLine, "[end]")) {
    // bEnd is never cleared here, so the caller has to start it as false to tell the end from a
    // skipped line.
    bEnd = true;
    return nullptr;
  }
  auto pDef = std::make_unique<cxaRuleDef>(atoms);
  pDef->nLineIndex = nIndex;
  try {
    pDef->bParseLine(strLine);
  } catch (const cxAnalyzerException& e) {
    cxAnalyzerException copy(e);
    if (copy.pszText() == nullptr) copy.SetText(strLine.c_str());
    if (copy.nLine() < 0) copy.vSetLine(nIndex);
    throw copy;
  }
  return pDef;
}

void cxaRuleDef::vValidateLine() {
  try {
    bValidate();
  } catch (const cxAnalyzerException& e) {
    cxAnalyzerException copy(e);
    if (copy.nLine() < 0) copy.vSetLine(nLineIndex);
    throw copy;
  }
}

// nElementAtom is left untouched when the answer is false, which it also is before validation,
// while nCount is 0.
bool cxaRuleDef::bIsUnitRule(std::int32_t& nElementAtom) const {
  if (nCount != 1) return false;
  nElementAtom = apElements[0]->nAtmType;
  return true;
}

// Looks at the first element only, so recursion by way of another rule is not noticed. The nCount
// test also guards apElements, which is null before validation.
bool cxaRuleDef::bIsLeftRecursive(std::int32_t nAtom) const {
  return nCount > 0 && apElements[0]->nMType == ATM_MTYPE_RULE &&
         apElements[0]->nAtmType == nAtom;
}

bool cxaRuleDef::bIsRightRecursive(std::int32_t nAtom) const {
  return nCount > 0 && apElements[nCount - 1]->nMType == ATM_MTYPE_RULE &&
         apElements[nCount - 1]->nAtmType == nAtom;
}
