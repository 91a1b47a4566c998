#pragma once
// The definition errors of a grammar text, one per pass, as compiling again
// and again would find them while the failing line is left out after each
// pass, but without paying the whole compilation every time: what a pass
// read before it failed is kept as long as leaving a line out cannot change
// it.
//
// It reads what cxCompiler reads, with the same loaders and in the same
// order: the token part, the ids of the token rules, the parse of every
// grammar line, then the validation of every grammar line. After a failure on
// a grammar line's parse the next pass goes on after that line, the lines
// before it being parsed already. After a failure on a grammar line's
// validation it goes on after that line as well, since every line was parsed
// and only the set of rule names decides a validation; when the line was its
// rule's only one, the name is gone, and the first line validated before
// that names it fails now. After a failure in the token part, which changes
// with the line left out, the search starts over.
//
// Nothing is built for use: the engine itself comes from cxCompiler.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class cxAtomTable;
class cxaRuleDef;
class cxTokenizerMap;

// What a compilation that failed threw.
struct cxCompileFailure {
  std::int32_t nCode = 0;
  std::string strText;      // empty when the error had none
  std::int32_t nValue = 0;
  std::int32_t nLine = -1;  // index among all lines, left out ones included; -1 unknown
};

class cxErrorSearch {
 public:
  // The lines of the text, each without its line end; those marked in
  // vecLeftOut are not compiled. The texts are borrowed and must stay as
  // they are while the search lives.
  cxErrorSearch(std::vector<const std::string*> vecLines, std::vector<bool> vecLeftOut);
  ~cxErrorSearch();
  cxErrorSearch(const cxErrorSearch&) = delete;
  cxErrorSearch& operator=(const cxErrorSearch&) = delete;

  // The error at which compiling the lines not left out stops: true with the
  // failure, false when they compile.
  bool bNextFailure(cxCompileFailure& failure);
  // Leaves a line out of the passes from now on.
  void vLeaveOut(std::int32_t nLine);

 private:
  struct ParsedLine {
    std::int32_t nLine;
    std::unique_ptr<cxaRuleDef> pDef;
  };

  void vStartOver();
  bool bReadTokenPart(cxCompileFailure& failure);
  bool bParseGrammar(cxCompileFailure& failure);
  bool bValidateGrammar(cxCompileFailure& failure);
  void vRemoveDefinition(std::size_t nAt);
  // The line of the nCompiled-th line not left out, or -1.
  std::int32_t nLineOfCompiled(std::int32_t nCompiled) const;

  std::vector<const std::string*> m_vecLines;
  std::vector<bool> m_vecLeftOut;

  // The token part as the last start read it; null before it is read.
  std::unique_ptr<cxTokenizerMap> m_pMap;
  std::unique_ptr<cxAtomTable> m_pAtoms;
  std::vector<std::int32_t> m_vecTokenLines;  // the line of each line the token loader read
  std::int32_t m_nGrammarStart = 0;           // the line after the token part
  std::int32_t m_nFirstRuleAtom = 0;          // atoms from here on are rule names

  // The grammar lines parsed, in line order; the lines before m_nNextLine
  // are read.
  std::vector<ParsedLine> m_defs;
  std::map<std::int32_t, std::int32_t> m_linesOfRule;  // rule atom: its parsed lines
  std::int32_t m_nNextLine = 0;
  std::int32_t m_nEndLine = -1;  // the "[end]" line, once read
  bool m_bParsed = false;
  std::size_t m_nValidated = 0;  // m_defs before this validated without error
};
