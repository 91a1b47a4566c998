/*
 * Hands out atom ids and keeps the maps between atoms, names, token rules, custom ids and records
 * in step. The constructor seeds two fixed atoms with negative ids; names created later count up
 * from 1, which leaves 0 to mean "none" in the lookups that return an id. vEnterTokenMap walks
 * both token tries and fills the maps for rules with a nonzero id, while vRegisterCustId ties a
 * single custom id to an atom. Both refuse a custom id that already leads to a nonzero atom.
 */
#include "analyzer/cxAtomTable.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "foundation/ctkErrors.h"
#include "tokenizer/cxTokenizerMap.h"

cxAtomTable::cxAtomTable() {
  for (const auto& [pszName, nId] : {std::pair{"#literal#", ATM_LITERAL}, std::pair{"#nil#", ATM_NIL}}) {
    const auto it = m_names.emplace(pszName, nId).first;
    m_nameOfId.emplace(nId, &it->first);
  }
  // A null rule maps to the literal atom, so nAtomByRule(nullptr) gives -1, whereas a rule that
  // was never entered gives 0.
  m_rules.emplace(nullptr, ATM_LITERAL);
  pAddAtomInfo(ATM_LITERAL, ATM_MTYPE_COMP_TOKEN, ATM_SUBT_RULE_FINITE);
  pAddAtomInfo(ATM_NIL, ATM_MTYPE_COMP_TOKEN, ATM_SUBT_RULE_FINITE);
}

cxAtomTable::~cxAtomTable() = default;

std::vector<std::pair<std::string, std::int32_t>> cxAtomTable::vecNamesSorted() const {
  std::vector<std::pair<std::string, std::int32_t>> pairs(m_names.begin(), m_names.end());
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

void cxAtomTable::vDump(cxAtomDumpSink& sink, std::int32_t* pnCounter) const {
  vDumpTo(sink, pnCounter);
}

void cxAtomTable::vDumpTo(cxAtomDumpSink& sink, std::int32_t* pnCounter) const {
  std::vector<std::pair<std::int32_t, const std::string*>> pairs;
  pairs.reserve(m_names.size());
  for (const auto& [name, id] : m_names) pairs.emplace_back(id, &name);
  // Signed order puts the fixed atoms first: -2, -1, then 1, 2 and so on.
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::int32_t nLocal = 0;
  // With a caller's counter the line numbers run on across several dumps; without one they start
  // at 0.
  std::int32_t& nCounter = pnCounter ? *pnCounter : nLocal;
  sink.vBegin();
  for (const auto& [id, pName] : pairs) {
    char buf[256];
    std::snprintf(buf, sizeof buf, "AtmID#:%5d, string='%s'", id, pName->c_str());
    sink.vLine(nCounter, buf);
    ++nCounter;
  }
  sink.vEnd();
}

void cxAtomTable::vEnterNode(const cxTokenMapNode& root) {
  // Post-order without recursion: a child's whole subtree is entered before the
  // child's own rule, so in a chain of literal prefixes the longer literal gets
  // the smaller id. Tries are as deep as their longest literal.
  struct Frame {
    const cxTokenMapNode* pNode;
    std::size_t nNext;
  };
  std::vector<Frame> stack{{&root, 0}};
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.nNext < top.pNode->vecChildren.size()) {
      const cxTokenMapNode* pChild = top.pNode->vecChildren[top.nNext].pChild.get();
      // Must come before the push, which may reallocate the stack and leave top dangling.
      ++top.nNext;
      stack.push_back({pChild, 0});
      continue;
    }
    const cxTokenMapNode* pNode = top.pNode;
    stack.pop_back();
    if (stack.empty()) break;  // the root itself carries no rule to enter
    const cxTokenRule* pRule = pNode->pRule;
    // Rules with id 0 get no atom, so nAtomByRule answers 0 for them.
    if (pRule == nullptr || pRule->nId == 0) continue;

    const bool bLiteral = (pRule->nFlags & TRF_LITERAL) != 0;
    // The suffix keeps a literal and a non-literal rule of the same name apart: "abc$" and "abc!"
    // are two atoms.
    const std::string strName = pRule->strGetName() + (bLiteral ? "$" : "!");
    const std::int32_t nMType = bLiteral ? ATM_MTYPE_TOKEN : ATM_MTYPE_COMP_TOKEN;
    const std::int32_t nAtom = nAtomByName(strName, true);
    const auto nCust = static_cast<std::int32_t>(pRule->nId);
    const auto it = m_custToAtom.find(nCust);
    if (it != m_custToAtom.end() && it->second != 0) {
      throw cxAnalyzerException(ANERR_DUPLICATE_CUSTID, nullptr, nCust);
    }
    m_custToAtom.emplace(nCust, nAtom);
    // Rules that share a name and kind share an atom; emplace then keeps the first custom id for
    // the way back, though each custom id still leads to the atom.
    m_atomToCust.emplace(nAtom, nCust);
    m_rules.emplace(pRule, nAtom);
    pAddAtomInfo(nAtom, nMType, ATM_SUBT_RULE_FINITE);
  }
}

void cxAtomTable::vEnterTokenMap(const cxTokenizerMap& map) {
  try {
    vEnterNode(map.rootTokens);
    vEnterNode(map.rootSeparators);
  } catch (const cxAnalyzerException& e) {
    // The caught exception is const, so text and line go onto a copy; other error codes leave with
    // theirs unchanged.
    cxAnalyzerException copy(e);
    if (copy.nCode() == ANERR_DUPLICATE_CUSTID) {
      // The clashing definition was never entered, so this names the first holder.
      for (const auto& [pRule, nAtom] : m_rules) {
        // The null test skips the constructor's entry for the literal atom. A holder that came
        // through vRegisterCustId is not in m_rules, so no text or line is set for it.
        if (pRule != nullptr && static_cast<std::int32_t>(pRule->nId) == copy.nValue()) {
          copy.SetText(pRule->strSource.c_str());
          copy.vSetLine(pRule->nLineIndex);
        }
      }
    }
    throw copy;
  }
}

std::int32_t cxAtomTable::nAtomByName(const std::string& strName, bool bCreate) {
  const auto it = m_names.find(strName);
  if (it != m_names.end()) return it->second;
  if (!bCreate) return 0;
  // Ids are never handed out twice: a name forgotten and created again gets a new one.
  const std::int32_t nId = m_nNextId++;
  const auto itNew = m_names.emplace(strName, nId).first;
  m_nameOfId.emplace(nId, &itNew->first);
  return nId;
}

std::int32_t cxAtomTable::nAtomByName(const std::string& strName) const {
  const auto it = m_names.find(strName);
  return it == m_names.end() ? 0 : it->second;
}

std::int32_t cxAtomTable::nAtomByRule(const cxTokenRule* pRule) const {
  const auto it = m_rules.find(pRule);
  return it == m_rules.end() ? 0 : it->second;
}

std::int32_t cxAtomTable::nAtomByCustId(std::int32_t nCustId) const {
  const auto it = m_custToAtom.find(nCustId);
  return it == m_custToAtom.end() ? 0 : it->second;
}

std::int32_t cxAtomTable::nCustIdByAtom(std::int32_t nAtom) const {
  const auto it = m_atomToCust.find(nAtom);
  return it == m_atomToCust.end() ? 0 : it->second;
}

cxAtomInfo* cxAtomTable::pAtomInfo(std::int32_t nAtom) const {
  const auto it = m_infos.find(nAtom);
  return it == m_infos.end() ? nullptr : it->second.get();
}

cxAtomInfo* cxAtomTable::pAddAtomInfo(std::int32_t nAtom, std::int32_t nMType,
                                      std::int32_t nSubType) {
  auto [it, bInserted] = m_infos.try_emplace(nAtom);
  // The first record wins; a second call changes neither its main type nor its sub type.
  if (!bInserted) return nullptr;
  it->second = std::make_unique<cxAtomInfo>(cxAtomInfo{nAtom, nMType, nSubType});
  return it->second.get();
}

void cxAtomTable::vForgetName(std::int32_t nAtom) {
  const auto it = m_nameOfId.find(nAtom);
  if (it == m_nameOfId.end()) return;
  // The stored pointer leads to the key inside m_names, so it has to be read before either entry
  // is erased.
  const auto itName = m_names.find(*it->second);
  m_nameOfId.erase(it);
  m_names.erase(itName);
}

std::string cxAtomTable::strAtomName(std::int32_t nAtom) const {
  const auto it = m_nameOfId.find(nAtom);
  return it == m_nameOfId.end() ? std::string() : *it->second;
}

bool cxAtomTable::bCustIdTaken(std::int32_t nCustId) const {
  const auto it = m_custToAtom.find(nCustId);
  // An entry that leads to atom 0 counts as free.
  return it != m_custToAtom.end() && it->second != 0;
}

void cxAtomTable::vRegisterCustId(std::int32_t nCustId, std::int32_t nAtom) {
  if (bCustIdTaken(nCustId)) throw cxAnalyzerException(ANERR_DUPLICATE_CUSTID, nullptr, nCustId);
  // Assignment, unlike emplace, also replaces an entry that holds 0.
  m_custToAtom[nCustId] = nAtom;
  m_atomToCust.emplace(nAtom, nCustId);
}
