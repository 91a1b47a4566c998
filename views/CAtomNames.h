#pragma once
// Atom names for code that names many items of one tree or lists the
// grammar's rules. Does not take ownership; the atom table must outlive it
// and must not change meanwhile (it is read-only once compiled).

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class cxAtomTable;

// Hands out references to names, so that a tree of many boxes does not copy
// each name from the atom table.
class CAtomNames {
 public:
  explicit CAtomNames(const cxAtomTable& atoms) : m_atoms(atoms) {}

  // As cxAtomTable::strAtomName: the empty text when no name has the id.
  const std::string& strName(std::int32_t nAtom);

 private:
  const cxAtomTable& m_atoms;
  std::unordered_map<std::int32_t, std::string> m_cache;
};

// Every atom of main type rule as (name, atom id), sorted by name: the rules
// an evaluation can start with.
std::vector<std::pair<std::string, std::int32_t>> vecGrammarRules(const cxAtomTable& atoms);

// The atom of main type rule with that name, or 0.
std::int32_t nGrammarRuleAtom(const cxAtomTable& atoms, const std::string& strName);
