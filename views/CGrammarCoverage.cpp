/*
 * Counts, for each definition line of a compiled grammar, how many cases used it, and writes the
 * result as text or JSON. The constructor lists the lines in document order and maps the engine's
 * rule pointers to positions in that list. vAddCase then follows the pointers of a use record
 * through these maps to raise the counts, and the reports read only the list and the totals. The
 * maps hold positions, so the list must keep its order once it is built.
 */
#include "views/CGrammarCoverage.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "analyzer/cxAnalyzer.h"
#include "analyzer/cxaRuleDef.h"
#include "compiler/cxCompiler.h"
#include "tokenizer/cxTokenRule.h"
#include "tokenizer/cxTokenizerMap.h"
#include "views/CCompiledLines.h"
#include "views/CParseTreeJson.h"

namespace {

// The index into m_nTotal, which the header's accessors read directly: 0 for alternatives and 1
// for token definitions.
std::size_t nKindIndex(ECoverageKind eKind) { return eKind == ECoverageKind::Alternative ? 0 : 1; }

// Pads on the left with spaces, so 42 at width 7 becomes five spaces and "42". A number wider than
// the field is written in full, within the 31 characters the buffer holds.
std::string strPadded(std::int64_t nValue, int nWidth) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%*lld", nWidth, static_cast<long long>(nValue));
  return buffer;
}

}  // namespace

CGrammarCoverage::CGrammarCoverage(const cxCompiler& compiler, const std::vector<CDocLine>& lines) {
  const std::vector<std::int32_t> compiled = vecCompiledLines(lines);
  // A definition with no known document line shows the text the engine kept for it.
  const auto strTextOf = [&lines](std::int32_t nDoc, const std::string& strFallback) {
    return nDoc >= 0 ? lines[static_cast<std::size_t>(nDoc)].strLine : strFallback;
  };
  struct Entry {
    CCoverageLine line;
    std::vector<const cxTokenRule*> rules;  // a comment rule shares its line with its opening
    const cxaRuleDef* pDef = nullptr;
  };
  std::vector<Entry> entries;
  // Finds the entry already made for a compiled line, so that several token rules from one line
  // share one count. Rules with a negative line index are never entered here, and each gets an
  // entry of its own.
  std::map<std::int32_t, std::size_t> byCompiledLine;
  for (const auto& pRule : compiler.tokenMap().vecRules) {
    const auto it =
        pRule->nLineIndex >= 0 ? byCompiledLine.find(pRule->nLineIndex) : byCompiledLine.end();
    if (it != byCompiledLine.end()) {
      entries[it->second].rules.push_back(pRule.get());
      continue;
    }
    const std::int32_t nDoc = nDocumentLine(compiled, pRule->nLineIndex);
    if (pRule->nLineIndex >= 0) byCompiledLine.emplace(pRule->nLineIndex, entries.size());
    entries.push_back({{nDoc, ECoverageKind::TokenDefinition, strTextOf(nDoc, pRule->strSource), 0},
                       {pRule.get()},
                       nullptr});
  }
  for (const auto& pDef : compiler.analyzer().definitions()) {
    const std::int32_t nDoc = nDocumentLine(compiled, pDef->nLineIndex);
    entries.push_back(
        {{nDoc, ECoverageKind::Alternative, strTextOf(nDoc, pDef->strLine), 0}, {}, pDef.get()});
  }
  // Lines that are unknown (-1) come first. The sort is stable, so entries with equal line numbers
  // keep the order they were gathered in, token rules before alternatives.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.line.nLine < b.line.nLine; });
  // The positions are recorded only now, because sorting would have made earlier ones point at the
  // wrong lines.
  for (Entry& entry : entries) {
    const std::size_t nIndex = m_lines.size();
    ++m_nTotal[nKindIndex(entry.line.eKind)];
    if (entry.pDef != nullptr) m_ofDefinition.emplace(entry.pDef, nIndex);
    for (const cxTokenRule* pRule : entry.rules) m_ofTokenRule.emplace(pRule, nIndex);
    m_lines.push_back(std::move(entry.line));
  }
  // Cases are numbered from 1, so 0 means that no case has counted the line yet.
  m_lastCase.assign(m_lines.size(), 0);
}

void CGrammarCoverage::vAddCase(const cxUseRecord& use) {
  const std::int32_t nCase = ++m_nCases;
  // Counts a line at most once per case. If two token rules of one line both produced tokens in
  // case 3, the first sets m_lastCase to 3 and adds one, and the second finds the 3 and returns.
  const auto vCount = [&](std::size_t nIndex) {
    if (m_lastCase[nIndex] == nCase) return;
    m_lastCase[nIndex] = nCase;
    ++m_lines[nIndex].nCases;
  };
  for (const cxaRuleDef* pDef : use.alternatives) {
    const auto it = m_ofDefinition.find(pDef);
    // Definitions that are not in the map are passed over. The pointers serve only as keys here
    // and are not followed.
    if (it != m_ofDefinition.end()) vCount(it->second);
  }
  for (const auto& [pRule, nTokens] : use.tokens) {
    const auto it = m_ofTokenRule.find(pRule);
    // A rule recorded with no tokens does not count as used.
    if (nTokens > 0 && it != m_ofTokenRule.end()) vCount(it->second);
  }
}

std::int32_t CGrammarCoverage::nCovered(ECoverageKind eKind) const {
  return static_cast<std::int32_t>(std::count_if(
      m_lines.begin(), m_lines.end(),
      [eKind](const CCoverageLine& line) { return line.eKind == eKind && line.nCases > 0; }));
}

// The indexes count from 0, with -1 for an unknown line, whereas both reports add one.
std::vector<std::int32_t> CGrammarCoverage::vecUnusedLines() const {
  std::vector<std::int32_t> unused;
  for (const CCoverageLine& line : m_lines) {
    if (line.nCases == 0) unused.push_back(line.nLine);
  }
  return unused;
}

std::string CGrammarCoverage::strSummary() const {
  return "Covered " + std::to_string(nAlternativesCovered()) + " of " +
         std::to_string(nAlternatives()) + " alternatives and " +
         std::to_string(nTokenDefinitionsCovered()) + " of " + std::to_string(nTokenDefinitions()) +
         " token definitions";
}

std::string CGrammarCoverage::strReport() const {
  std::string out = "Definition lines and the cases that used them (" + std::to_string(m_nCases) +
                    (m_nCases == 1 ? " case" : " cases") + "):\n";
  out += "   line  cases  definition\n";
  for (const CCoverageLine& line : m_lines) {
    // The two widths of 7 match the headings "   line" and "  cases" above, so a change to one
    // needs the other.
    out += strPadded(line.nLine + 1, 7) + strPadded(line.nCases, 7) + "  " + line.strText + "\n";
  }
  out += "Lines no case used:";
  bool bAny = false;
  for (const CCoverageLine& line : m_lines) {
    if (line.nCases != 0) continue;
    out += "\n   line " + std::to_string(line.nLine + 1) + ": " + line.strText;
    bAny = true;
  }
  // Ends the last listed line, or completes the heading's own line when every definition was used.
  out += bAny ? "\n" : " none\n";
  return out + strSummary() + "\n";
}

std::string CGrammarCoverage::strJsonMembers() const {
  const auto strCount = [](std::int32_t nCovered, std::int32_t nTotal) {
    return "{\"covered\":" + std::to_string(nCovered) + ",\"total\":" + std::to_string(nTotal) +
           "}";
  };
  std::string out =
      "\"cases\":" + std::to_string(m_nCases) +
      ",\"alternatives\":" + strCount(nAlternativesCovered(), nAlternatives()) +
      ",\"tokenDefinitions\":" + strCount(nTokenDefinitionsCovered(), nTokenDefinitions()) +
      ",\"lines\":[";
  for (std::size_t i = 0; i < m_lines.size(); ++i) {
    const CCoverageLine& line = m_lines[i];
    out += (i == 0 ? "" : ",");
    // Only the text goes through strJsonString, which must supply its quotes too, as none are
    // added here. The other values are numbers or fixed words.
    out += "{\"line\":" + std::to_string(line.nLine + 1) + ",\"kind\":" +
           (line.eKind == ECoverageKind::Alternative ? "\"alternative\"" : "\"token\"") +
           ",\"text\":" + strJsonString(line.strText) +
           ",\"cases\":" + std::to_string(line.nCases) + "}";
  }
  out += "],\"unused\":[";
  bool bFirst = true;
  for (const CCoverageLine& line : m_lines) {
    if (line.nCases != 0) continue;
    out += (bFirst ? "" : ",") + std::to_string(line.nLine + 1);
    bFirst = false;
  }
  return out + "],\"summary\":" + strJsonString(strSummary());
}
