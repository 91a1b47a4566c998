/*
 * Serves atom names from a cache whose references stay valid as it grows.
 */
#include "ui/model/CAtomNames.h"

#include "analyzer/cxAtomTable.h"

const std::string& CAtomNames::strName(std::int32_t nAtom) {
  const auto it = m_cache.find(nAtom);
  if (it != m_cache.end()) return it->second;
  return m_cache.emplace(nAtom, m_atoms.strAtomName(nAtom)).first->second;
}
