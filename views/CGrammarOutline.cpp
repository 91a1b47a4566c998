/*
 * Builds the tree of a compiled grammar in two passes, atoms first and rule definitions second,
 * and prints it. The four sections have to be added before anything else, because filing an atom
 * indexes into them. Parents own their children through unique_ptr, so an item keeps its address
 * while the vectors around it grow; the parent pointers and the map from atom to item rely on
 * that.
 */
#include "views/CGrammarOutline.h"

#include <map>
#include <ostream>
#include <sstream>

#include "analyzer/cxAnalyzer.h"
#include "analyzer/cxAtomTable.h"
#include "analyzer/cxaRuleDef.h"
#include "compiler/cxCompiler.h"
#include "tokenizer/cxTokenRule.h"
#include "tokenizer/cxTokenizerMap.h"

namespace {

// Indices into the top items; keep in step with kSectionNames.
enum : std::size_t { SECTION_TOKENS, SECTION_SEPARATORS, SECTION_RULES, SECTION_GRAMMAR };
constexpr const char* kSectionNames[] = {"[tokens]", "[seperators]", "[rules]", "[grammar]"};

}  // namespace

CGrammarOutline::CGrammarOutline() { vAddSections(); }

CGrammarOutline::CGrammarOutline(const cxCompiler& compiler)
    : CGrammarOutline(compiler.tokenMap(), compiler.atoms(), compiler.analyzer()) {}

CGrammarOutline::CGrammarOutline(const cxTokenizerMap& map, const cxAtomTable& atoms,
                                 const cxAnalyzer& analyzer) {
  vAddSections();
  vFill(map, atoms, analyzer);
}

void CGrammarOutline::vAddSections() {
  // Appending in array order to the still empty m_top is what makes the SECTION_ enumerators valid
  // indices.
  for (const char* pszName : kSectionNames) pAdd(nullptr, EOutlineKind::Section, pszName, 0);
}

COutlineItem* CGrammarOutline::pAdd(COutlineItem* pParent, EOutlineKind nKind,
                                    std::string strText, std::int32_t nData) {
  auto pItem = std::make_unique<COutlineItem>(
      COutlineItem{nKind, std::move(strText), nData, pParent, {}});
  auto& siblings = pParent ? pParent->children : m_top;
  siblings.push_back(std::move(pItem));
  return siblings.back().get();
}

// nullptr stands for the top level.
COutlineItem* CGrammarOutline::pSectionFor(const cxTokenizerMap& map, const cxAtomTable& atoms,
                                           std::int32_t nAtom, std::int32_t nMType) const {
  switch (nMType) {
    case ATM_MTYPE_TOKEN: {
      // A literal defined in both sections has one atom; its first custom id
      // (the token section's, entered first) decides.
      const auto nCustId = static_cast<std::uint32_t>(atoms.nCustIdByAtom(nAtom));
      // An atom whose custom id finds no rule counts as a plain token and lands under "[tokens]".
      const cxTokenRule* const pRule = map.pFindRule(nCustId);
      const bool bSeparator = pRule != nullptr && (pRule->nFlags & TRF_SEPARATOR) != 0;
      return m_top[bSeparator ? SECTION_SEPARATORS : SECTION_TOKENS].get();
    }
    case ATM_MTYPE_COMP_TOKEN:
      return m_top[SECTION_RULES].get();
    case ATM_MTYPE_RULE:
      return m_top[SECTION_GRAMMAR].get();
    default:
      // pAdd turns this into a top-level item, which therefore comes after the four sections.
      return nullptr;
  }
}

void CGrammarOutline::vFill(const cxTokenizerMap& map, const cxAtomTable& atoms,
                            const cxAnalyzer& analyzer) {
  // Atom ids are dense from 1; the first id without information ends the list.
  std::map<std::int32_t, COutlineItem*> itemOfAtom;
  for (std::int32_t nAtom = 1;; ++nAtom) {
    const cxAtomInfo* const pInfo = atoms.pAtomInfo(nAtom);
    if (pInfo == nullptr) break;
    COutlineItem* const pParent = pSectionFor(map, atoms, nAtom, pInfo->nMType);
    itemOfAtom[nAtom] = pAdd(pParent, EOutlineKind::Atom, atoms.strAtomName(nAtom), nAtom);
  }
  // Needs the finished map: a definition hangs under its rule's atom item, or at the top level
  // when that atom has none. A definition without an expression still gets an item, with empty
  // text.
  for (const auto& pDef : analyzer.definitions()) {
    const auto it = itemOfAtom.find(pDef->nRuleAtom);
    COutlineItem* const pParent = it == itemOfAtom.end() ? nullptr : it->second;
    pAdd(pParent, EOutlineKind::Definition, pDef->strExpr ? *pDef->strExpr : std::string(),
         pDef->nCustId);
  }
}

// Walks depth first with an explicit stack whose size gives the indentation: a section prints at
// size 1 with no blanks, an atom at 2 with two, a definition at 3 with four.
void CGrammarOutline::vPrint(std::ostream& out) const {
  // The outline is three levels deep at most; the stack keeps the printer
  // independent of that all the same.
  struct Frame {
    const std::vector<std::unique_ptr<COutlineItem>>* pItems;
    std::size_t nNext;
  };
  std::vector<Frame> stack{{&m_top, 0}};
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.nNext == frame.pItems->size()) {
      stack.pop_back();
      continue;
    }
    // Advance before descending: the push_back below may move the frames and leave the reference
    // dangling, and the parent must resume at the next sibling.
    const COutlineItem& item = *(*frame.pItems)[frame.nNext++];
    out << std::string(2 * (stack.size() - 1), ' ') << item.strText << '\t' << item.nData << '\n';
    if (!item.children.empty()) stack.push_back({&item.children, 0});
  }
}

std::string CGrammarOutline::strPrint() const {
  std::ostringstream out;
  vPrint(out);
  return out.str();
}
