#include "analyzer/cxaRuleDef.h"

#include "analyzer/cxAtomTable.h"

cxaRuleDef::cxaRuleDef(cxAtomTable& atomTable) : atoms(atomTable) {}
cxaRuleDef::~cxaRuleDef() = default;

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
