/*
 * Turns a compiled grammar document into searchable lists: rules with their alternatives, token
 * definitions, names for completion, and the places in the text where an atom is named. The
 * constructor fills them in a fixed order, because the name details count entries that the two
 * steps before have collected. The occurrences are sorted last, which lets pAt use a binary search
 * and puts definitions and references in document order.
 */
#include "views/CGrammarSymbols.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "analyzer/cxAnalyzer.h"
#include "analyzer/cxAtomTable.h"
#include "analyzer/cxaRuleDef.h"
#include "compiler/cxCompiler.h"
#include "document/CLexorbisDoc.h"
#include "tokenizer/cxTokenRule.h"
#include "tokenizer/cxTokenizerMap.h"

namespace {

constexpr const char* kLiteralName = "#literal#";
// A hover is read at a glance; a rule of a thousand alternatives would fill
// the screen.
constexpr std::size_t kMaxListed = 20;

bool bBefore(const CSymbolOccurrence& a, const CSymbolOccurrence& b) {
  return a.nLine != b.nLine ? a.nLine < b.nLine : a.nStart < b.nStart;
}

std::int32_t nOffset(std::size_t n) { return static_cast<std::int32_t>(n); }

// Where the parts of an alternative's line lie, read as cxaRuleDef reads it:
// [id ":"] letters "{" name "}" "=" priority ":" expression.
struct CAlternativeLayout {
  // For "5:{expr}=10:{term}" the name is [2, 8) and the expression starts at 12. The name's end is
  // the position of "=", so it is exclusive.
  std::size_t nNameStart = 0;
  std::size_t nNameEnd = 0;
  std::size_t nExprStart = 0;
};

// Finds the parts by the first "=", the first colon after it and the first colon of the line.
// Returns false when a separator is missing or when the rest of the line is not the engine's
// expression; layout is then not to be used.
bool bLayoutOf(std::string_view strLine, const std::string& strExpr, CAlternativeLayout& layout) {
  const std::size_t nEq = strLine.find('=');
  if (nEq == std::string_view::npos) return false;
  const std::size_t nPrioEnd = strLine.find(':', nEq + 1);
  if (nPrioEnd == std::string_view::npos) return false;
  const std::size_t nColon = strLine.find(':');
  // A first colon behind the "=" ends the priority, so the line has no id and the scan starts at
  // 0. Letters before the brace are flags and are skipped.
  std::size_t nName = nColon < nEq ? nColon + 1 : 0;
  while (nName < nEq && std::isalpha(static_cast<unsigned char>(strLine[nName]))) ++nName;
  layout = {nName, nEq, nPrioEnd + 1};
  // The engine read this very line; a mismatch would put every column off.
  return strLine.substr(layout.nExprStart) == strExpr;
}

std::string strAlternativeLine(const CAlternativeSymbol& alt) {
  // Lines are counted from 0 inside and shown from 1.
  std::string str = "  line " + std::to_string(alt.nLine + 1) + ": id " + std::to_string(alt.nId) +
                    (alt.nId < 0 ? " (hidden)" : "") + ", priority " + std::to_string(alt.nPrio);
  if (alt.bCache) str += ", cached";
  return str + ": " + alt.strExpr + "\n";
}

std::string strPlural(std::size_t n, const char* pszWord) {
  return std::to_string(n) + " " + pszWord + (n == 1 ? "" : "s");
}

}  // namespace

CGrammarSymbols::CGrammarSymbols(const CLexorbisDoc& doc) {
  m_nLiteralAtom = doc.compiler().atoms().nAtomByName(kLiteralName);
  vAddAlternatives(doc);
  vAddTokenDefinitions(doc);
  vAddElementNames(doc);
  std::stable_sort(m_occurrences.begin(), m_occurrences.end(), bBefore);
}

// Records a definition only when it is validated, has an expression, maps to a document line and
// its layout matches. One that fails is left out altogether, so a rule's count here covers the
// recorded alternatives only, and a rule entry is made just when its first alternative follows.
void CGrammarSymbols::vAddAlternatives(const CLexorbisDoc& doc) {
  const cxCompiler& compiler = doc.compiler();
  const cxAtomTable& atoms = compiler.atoms();
  for (const auto& pDef : compiler.analyzer().definitions()) {
    if (!pDef->bValidated || !pDef->strExpr) continue;
    const std::int32_t nLine = doc.nDocumentLineOf(pDef->nLineIndex);
    if (nLine < 0) continue;
    const std::string& strLine = doc.line(nLine).strLine;
    CAlternativeLayout layout;
    if (!bLayoutOf(strLine, *pDef->strExpr, layout)) continue;

    auto itRule = std::find_if(m_rules.begin(), m_rules.end(),
                               [&](const CRuleSymbol& r) { return r.nAtom == pDef->nRuleAtom; });
    if (itRule == m_rules.end()) {
      m_rules.push_back({atoms.strAtomName(pDef->nRuleAtom), pDef->nRuleAtom, {}});
      // The push_back may have moved the vector, so the iterator is taken anew.
      itRule = m_rules.end() - 1;
    }
    // A hidden alternative with custom id 7 is stored as -7, which strAlternativeLine shows as
    // "(hidden)".
    itRule->alternatives.push_back({nLine, nOffset(layout.nNameStart), nOffset(layout.nNameEnd),
                                    pDef->bHidden ? -pDef->nCustId : pDef->nCustId, pDef->nPrio,
                                    pDef->bCache, *pDef->strExpr});
    m_occurrences.push_back({nLine, nOffset(layout.nNameStart), nOffset(layout.nNameEnd),
                             pDef->nRuleAtom, ESymbolRole::RuleName});

    std::size_t nStop = 0;
    const std::vector<cxaElementSpan> spans = vecScanElements(*pDef->strExpr, nStop);
    // Spans and compiled elements are paired by index; the smaller count keeps the loop inside
    // both.
    const std::size_t nCount = std::min(spans.size(), static_cast<std::size_t>(pDef->nCount));
    for (std::size_t i = 0; i < nCount; ++i) {
      // Offsets are relative to the expression until nExprStart is added: with nExprStart 12, a
      // span from 0 to a closing brace at 5 becomes [12, 18). An element without a closing brace
      // reaches to the end of the line.
      const std::size_t nEnd = spans[i].nClose == std::string::npos
                                   ? strLine.size() - layout.nExprStart
                                   : spans[i].nClose + 1;
      m_occurrences.push_back({nLine, nOffset(layout.nExprStart + spans[i].nOpen),
                               nOffset(layout.nExprStart + nEnd), pDef->apElements[i]->nAtmType,
                               ESymbolRole::Element});
    }
  }
}

// Takes the token rules that have an atom and a document line, at most one per line. The
// occurrence covers what follows the first colon, while m_tokens keeps the whole line for the
// description.
void CGrammarSymbols::vAddTokenDefinitions(const CLexorbisDoc& doc) {
  const cxCompiler& compiler = doc.compiler();
  const cxAtomTable& atoms = compiler.atoms();
  std::vector<std::int32_t> vecTaken;  // a comment rule enters its start as well: one per line
  for (const auto& pRule : compiler.tokenMap().vecRules) {
    const std::int32_t nAtom = atoms.nAtomByRule(pRule.get());
    const std::int32_t nLine = doc.nDocumentLineOf(pRule->nLineIndex);
    if (nAtom == 0 || nLine < 0) continue;
    if (std::find(vecTaken.begin(), vecTaken.end(), nLine) != vecTaken.end()) continue;
    vecTaken.push_back(nLine);
    const std::string& strLine = doc.line(nLine).strLine;
    const std::size_t nColon = strLine.find(':');
    if (nColon == std::string::npos) continue;
    // The separator flag is looked at for literals only; a rule that is not a literal is a "token
    // rule" whatever else is set.
    const char* pszKind = (pRule->nFlags & TRF_LITERAL) == 0     ? "token rule"
                          : (pRule->nFlags & TRF_SEPARATOR) != 0 ? "separator"
                                                                 : "token";
    m_tokens.push_back({nAtom, nLine, atoms.strAtomName(nAtom), pszKind, strLine});
    m_occurrences.push_back(
        {nLine, nOffset(nColon + 1), nOffset(strLine.size()), nAtom, ESymbolRole::TokenDefinition});
  }
  std::sort(m_tokens.begin(), m_tokens.end(),
            [](const CTokenDefinition& a, const CTokenDefinition& b) { return a.nLine < b.nLine; });
}

void CGrammarSymbols::vAddElementNames(const CLexorbisDoc& doc) {
  const cxAtomTable& atoms = doc.compiler().atoms();
  for (const auto& [strName, nNamed] : atoms.vecNamesSorted()) {
    const std::int32_t nAtom = nNamed;  // a lambda below captures it
    const cxAtomInfo* const pInfo = atoms.pAtomInfo(nAtom);
    if (pInfo == nullptr) continue;
    if (pInfo->nMType == ATM_MTYPE_RULE) {
      // A grammar rule may have an atom but no recorded alternative; it is still offered, as "0
      // alternatives".
      const CRuleSymbol* const p = pRule(nAtom);
      const std::size_t nAlternatives = p == nullptr ? 0 : p->alternatives.size();
      m_names.push_back({strName, ENameKind::GrammarRule,
                         "grammar rule, " + strPlural(nAlternatives, "alternative")});
    } else if (pInfo->nMType == ATM_MTYPE_COMP_TOKEN && !strName.empty() && strName.back() == '!') {
      // Counts definition lines, so m_tokens must be filled by now: two lines for one token rule
      // give "token rule, 2 definitions".
      const auto nLines =
          std::count_if(m_tokens.begin(), m_tokens.end(),
                        [&](const CTokenDefinition& t) { return t.nAtom == nAtom; });
      m_names.push_back(
          {strName, ENameKind::TokenRule,
           "token rule, " + strPlural(static_cast<std::size_t>(nLines), "definition")});
    }
  }
  // The names come sorted by name.
}

// The pointer goes into m_rules and lasts as long as that vector is unchanged.
const CRuleSymbol* CGrammarSymbols::pRule(std::int32_t nAtom) const {
  const auto it = std::find_if(m_rules.begin(), m_rules.end(),
                               [&](const CRuleSymbol& r) { return r.nAtom == nAtom; });
  return it == m_rules.end() ? nullptr : &*it;
}

// Finds the first occurrence that ends after the byte, then checks that it also starts at or
// before it. With [2, 8) and [12, 18) on a line, byte 7 hits the first and byte 12 the second,
// while byte 8 passes the first, stops at the second and gives nullptr, since 12 lies beyond it.
const CSymbolOccurrence* CGrammarSymbols::pAt(std::int32_t nLine, std::int32_t nByte) const {
  // Occurrences are sorted by place and never overlap.
  const auto it = std::lower_bound(
      m_occurrences.begin(), m_occurrences.end(), std::pair{nLine, nByte},
      [](const CSymbolOccurrence& o, const std::pair<std::int32_t, std::int32_t>& place) {
        return o.nLine != place.first ? o.nLine < place.first : o.nEnd <= place.second;
      });
  if (it == m_occurrences.end() || it->nLine != nLine || it->nStart > nByte) return nullptr;
  return &*it;
}

// Together with vecReferences this splits an atom's occurrences by role, so none is returned by
// both.
std::vector<CSymbolOccurrence> CGrammarSymbols::vecDefinitions(std::int32_t nAtom) const {
  std::vector<CSymbolOccurrence> vec;
  for (const CSymbolOccurrence& o : m_occurrences) {
    if (o.nAtom == nAtom && o.eRole != ESymbolRole::Element) vec.push_back(o);
  }
  return vec;
}

std::vector<CSymbolOccurrence> CGrammarSymbols::vecReferences(std::int32_t nAtom) const {
  std::vector<CSymbolOccurrence> vec;
  for (const CSymbolOccurrence& o : m_occurrences) {
    if (o.nAtom == nAtom && o.eRole == ESymbolRole::Element) vec.push_back(o);
  }
  return vec;
}

std::string CGrammarSymbols::strDescription(std::int32_t nAtom) const {
  // Atom 0 means no atom, and it is also the default of m_nLiteralAtom, so it has to be turned
  // away before the next comparison.
  if (nAtom == 0) return {};
  if (nAtom == m_nLiteralAtom)
    return std::string(kLiteralName) + ": a word that no definition produced\n";
  std::string str;
  if (const CRuleSymbol* const p = pRule(nAtom)) {
    str +=
        p->strName + ": grammar rule, " + strPlural(p->alternatives.size(), "alternative") + "\n";
    // With 23 alternatives, 20 are listed and the last line reads "... and 3 more".
    const std::size_t nShown = std::min(p->alternatives.size(), kMaxListed);
    for (std::size_t i = 0; i < nShown; ++i) str += strAlternativeLine(p->alternatives[i]);
    if (nShown < p->alternatives.size()) {
      str += "  ... and " + std::to_string(p->alternatives.size() - nShown) + " more\n";
    }
  }
  for (const CTokenDefinition& token : m_tokens) {
    if (token.nAtom != nAtom) continue;
    // A literal in both literal sections is filed by the first.
    if (str.empty()) str = token.strName + ": " + token.strKind + "\n";
    str += "  line " + std::to_string(token.nLine + 1) + ": " + token.strLine + "\n";
  }
  return str;
}
