#pragma once
// The grammar tree of the workbench's left pane, without widgets: under four
// section items every atom of the atom table, filed by its main type (literal
// tokens under "[seperators]" or "[tokens]" by their rule's separator flag,
// other token rules under "[rules]", grammar rules under "[grammar]"), and
// under each grammar rule its definitions in the order they were read. The
// tree view shows it; `lexo outline` prints it.
//
// It is a snapshot: it copies texts and numbers and keeps no reference to the
// engine, so it stays valid when the document recompiles. Build a new one
// after every update of the document.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class cxCompiler;
class cxTokenizerMap;
class cxAtomTable;
class cxAnalyzer;

enum class EOutlineKind {
  Section,     // "[tokens]", "[seperators]", "[rules]", "[grammar]"; data 0
  Atom,        // data: the atom id
  Definition,  // a grammar rule line's expression; data: its custom id
};

struct COutlineItem {
  EOutlineKind nKind;
  std::string strText;
  // What "Show Properties ..." takes as atom id.
  std::int32_t nData;
  COutlineItem* pParent;  // none at the top level
  std::vector<std::unique_ptr<COutlineItem>> children;
};

class CGrammarOutline {
 public:
  // The four section items only: the outline of an empty grammar.
  CGrammarOutline();
  // Does not keep references to the engine.
  explicit CGrammarOutline(const cxCompiler& compiler);
  CGrammarOutline(const cxTokenizerMap& map, const cxAtomTable& atoms, const cxAnalyzer& analyzer);
  CGrammarOutline(const CGrammarOutline&) = delete;
  CGrammarOutline& operator=(const CGrammarOutline&) = delete;
  CGrammarOutline(CGrammarOutline&&) = default;
  CGrammarOutline& operator=(CGrammarOutline&&) = default;

  // The section items first, in their fixed order, then any atom of a main
  // type without a section.
  const std::vector<std::unique_ptr<COutlineItem>>& topItems() const { return m_top; }

  // One line per item in tree order (an item, then its children), two blanks
  // of indentation per level, the text, a tab, the data in decimal.
  void vPrint(std::ostream& out) const;
  std::string strPrint() const;

 private:
  void vAddSections();
  void vFill(const cxTokenizerMap& map, const cxAtomTable& atoms, const cxAnalyzer& analyzer);
  COutlineItem* pAdd(COutlineItem* pParent, EOutlineKind nKind, std::string strText,
                     std::int32_t nData);
  COutlineItem* pSectionFor(const cxTokenizerMap& map, const cxAtomTable& atoms,
                            std::int32_t nAtom, std::int32_t nMType) const;

  std::vector<std::unique_ptr<COutlineItem>> m_top;
};
