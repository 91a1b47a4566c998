/*
 * Caches atom names by id, and finds the grammar's rules by scanning the atom ids or by name.
 */
#include "views/CAtomNames.h"

#include "analyzer/cxAtomTable.h"

#include <algorithm>

const std::string& CAtomNames::strName(std::int32_t nAtom) {
  const auto it = m_cache.find(nAtom);
  // The map never moves its elements, so references handed out earlier survive later insertions.
  if (it != m_cache.end()) return it->second;
  return m_cache.emplace(nAtom, m_atoms.strAtomName(nAtom)).first->second;
}

std::vector<std::pair<std::string, std::int32_t>> vecGrammarRules(const cxAtomTable& atoms) {
  std::vector<std::pair<std::string, std::int32_t>> rules;
  // Every id from 1 up to the last one handed out has an info record.
  for (std::int32_t nAtom = 1;; ++nAtom) {
    const cxAtomInfo* const pInfo = atoms.pAtomInfo(nAtom);
    if (pInfo == nullptr) break;
    if (pInfo->nMType == ATM_MTYPE_RULE) rules.emplace_back(atoms.strAtomName(nAtom), nAtom);
  }
  // Pairs compare by name first, then by id.
  std::sort(rules.begin(), rules.end());
  return rules;
}

std::int32_t nGrammarRuleAtom(const cxAtomTable& atoms, const std::string& strName) {
  // Id 0 means no atom; a name of another main type gives 0 as well.
  const std::int32_t nAtom = atoms.nAtomByName(strName);
  const cxAtomInfo* const pInfo = nAtom != 0 ? atoms.pAtomInfo(nAtom) : nullptr;
  return pInfo != nullptr && pInfo->nMType == ATM_MTYPE_RULE ? nAtom : 0;
}
