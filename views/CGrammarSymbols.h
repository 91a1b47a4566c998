#pragma once
// What the names on a grammar document's lines stand for, as its compiled
// engine resolved them: each rule name before "=", each element of an
// alternative and each token definition, with its place in its line and its
// atom. An editor asks it what is under the cursor, where that is defined,
// where it is used, and which names can be written inside braces.
//
// It is a snapshot, as the grammar outline is: it copies texts and numbers
// and keeps no reference to the document or its engine. Lines that error
// collection left out are not compiled, so nothing on them is known.
// Columns are byte offsets in the document's lines.

#include <cstdint>
#include <string>
#include <vector>

class CLexorbisDoc;

enum class ESymbolRole {
  RuleName,         // the "{name}" before "=" of an alternative
  Element,          // an element of an alternative's expression
  TokenDefinition,  // the text after the colon of a token definition
};

struct CSymbolOccurrence {
  std::int32_t nLine = 0;   // document line
  std::int32_t nStart = 0;  // [nStart, nEnd) in the line, braces included
  std::int32_t nEnd = 0;
  std::int32_t nAtom = 0;
  ESymbolRole eRole = ESymbolRole::Element;
};

// One line of a grammar rule.
struct CAlternativeSymbol {
  std::int32_t nLine = 0;
  std::int32_t nNameStart = 0;  // the "{name}" before "=", as an occurrence has it
  std::int32_t nNameEnd = 0;
  std::int32_t nId = 0;  // as written: negative for a hidden alternative
  std::int32_t nPrio = 0;
  bool bCache = false;
  std::string strExpr;
};

// A grammar rule and its alternatives in the order they were read, as the
// grammar outline lists them.
struct CRuleSymbol {
  std::string strName;
  std::int32_t nAtom = 0;
  std::vector<CAlternativeSymbol> alternatives;
};

enum class ENameKind { GrammarRule, TokenRule };

// A name that may stand between braces: a grammar rule ("expr") or a token
// rule with its "!" ("number!").
struct CElementName {
  std::string strName;
  ENameKind eKind = ENameKind::GrammarRule;
  std::string strDetail;  // one line on what it is
};

class CGrammarSymbols {
 public:
  // Nothing known: the symbols of a document whose engine is the empty one.
  CGrammarSymbols() = default;
  // Does not keep references to the document.
  explicit CGrammarSymbols(const CLexorbisDoc& doc);

  // The occurrence that covers the byte of the line, or nullptr.
  const CSymbolOccurrence* pAt(std::int32_t nLine, std::int32_t nByte) const;
  // The rule names of the atom's alternatives and its token definitions, in
  // document order.
  std::vector<CSymbolOccurrence> vecDefinitions(std::int32_t nAtom) const;
  // The elements that name the atom, in document order.
  std::vector<CSymbolOccurrence> vecReferences(std::int32_t nAtom) const;
  // What the atom is, in a few lines of plain text: a rule's alternatives
  // with their lines, ids and priorities, or the lines that define a token;
  // empty when nothing is known of it.
  std::string strDescription(std::int32_t nAtom) const;

  const std::vector<CRuleSymbol>& rules() const { return m_rules; }
  // Sorted by name.
  const std::vector<CElementName>& elementNames() const { return m_names; }

 private:
  struct CTokenDefinition {
    std::int32_t nAtom;
    std::int32_t nLine;
    std::string strName;  // the atom's: "+$", "number!"
    std::string strKind;  // "separator", "token", "token rule"
    std::string strLine;  // the line as written
  };

  void vAddAlternatives(const CLexorbisDoc& doc);
  void vAddTokenDefinitions(const CLexorbisDoc& doc);
  void vAddElementNames(const CLexorbisDoc& doc);
  const CRuleSymbol* pRule(std::int32_t nAtom) const;

  std::vector<CSymbolOccurrence> m_occurrences;  // in document order once built
  std::vector<CRuleSymbol> m_rules;              // by first line
  std::vector<CTokenDefinition> m_tokens;        // in document order
  std::vector<CElementName> m_names;
  std::int32_t m_nLiteralAtom = 0;  // "#literal#", words no definition produced
};
