#pragma once
// Which definition lines of a grammar its cases exercise: for every
// alternative and token definition, how many cases used it. An alternative
// is used by a case when the parse the case kept recognised it, whether or
// not it shows as a branch (hidden lines, one-element lines, unit rules); a
// token definition when it produced a token of the sample, a dropped one
// (id 0) included. Shared by `lexo test --coverage` and the workbench.
//
// The lines, texts and counts are copies; the compiler must outlive only
// the adding of cases, whose records name its definitions.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "document/CDocLine.h"

class cxCompiler;
class cxaRuleDef;
class cxTokenRule;
struct cxUseRecord;

enum class ECoverageKind { Alternative, TokenDefinition };

struct CCoverageLine {
  std::int32_t nLine = -1;  // index in the document's lines; -1 when unknown
  ECoverageKind eKind = ECoverageKind::Alternative;
  std::string strText;      // the line as written
  std::int32_t nCases = 0;  // how many cases used it
};

class CGrammarCoverage {
 public:
  // Every definition line the compiler was built from, in document order;
  // lines as for vecLintGrammar: those with bError set were left out.
  CGrammarCoverage(const cxCompiler& compiler, const std::vector<CDocLine>& lines);

  // One case's run: each line it used counts once, however often it used it.
  void vAddCase(const cxUseRecord& use);

  const std::vector<CCoverageLine>& lines() const { return m_lines; }
  std::int32_t nCases() const { return m_nCases; }
  std::int32_t nAlternatives() const { return m_nTotal[0]; }
  std::int32_t nAlternativesCovered() const { return nCovered(ECoverageKind::Alternative); }
  std::int32_t nTokenDefinitions() const { return m_nTotal[1]; }
  std::int32_t nTokenDefinitionsCovered() const { return nCovered(ECoverageKind::TokenDefinition); }
  // The document lines no case used, in order.
  std::vector<std::int32_t> vecUnusedLines() const;

  // "Covered 37 of 42 alternatives and 12 of 14 token definitions".
  std::string strSummary() const;
  // The table of every line with its count, the unused lines with their
  // texts, and the summary; lines end with a line feed.
  std::string strReport() const;
  // The same as the members of one JSON object, without its braces, so that
  // a caller can add its own: "cases":N,"alternatives":{...},... .
  std::string strJsonMembers() const;

 private:
  std::int32_t nCovered(ECoverageKind eKind) const;

  std::vector<CCoverageLine> m_lines;
  std::int32_t m_nTotal[2] = {0, 0};
  std::int32_t m_nCases = 0;
  std::unordered_map<const cxaRuleDef*, std::size_t> m_ofDefinition;
  std::unordered_map<const cxTokenRule*, std::size_t> m_ofTokenRule;
  std::vector<std::int32_t> m_lastCase;  // per line: the case that last counted it
};
