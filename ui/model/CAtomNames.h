#pragma once
// Atom names by id for code that names many items of one tree. The atom table
// answers strAtomName by walking its whole name map; this looks each id up
// once and remembers the answer. Does not take ownership; the atom table must
// outlive it and must not change meanwhile (it is read-only once compiled).

#include <cstdint>
#include <string>
#include <unordered_map>

class cxAtomTable;

class CAtomNames {
 public:
  explicit CAtomNames(const cxAtomTable& atoms) : m_atoms(atoms) {}

  // As cxAtomTable::strAtomName: the empty text when no name has the id.
  const std::string& strName(std::int32_t nAtom);

 private:
  const cxAtomTable& m_atoms;
  std::unordered_map<std::int32_t, std::string> m_cache;
};
