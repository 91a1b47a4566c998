#include "compiler/cxErrorSearch.h"

#include <algorithm>
#include <istream>
#include <streambuf>
#include <utility>

#include "analyzer/cxAtomTable.h"
#include "analyzer/cxaRuleDef.h"
#include "foundation/ctkErrors.h"
#include "tokenizer/cxTokenizerMap.h"

namespace {

// The lines not left out, each followed by a line feed, as the compiled text
// holds them; handed out one at a time, so that the token loader reads no
// further than the token part, and each noting its line.
class CLineStreamBuf : public std::streambuf {
 public:
  CLineStreamBuf(const std::vector<const std::string*>& vecLines,
                 const std::vector<bool>& vecLeftOut, std::vector<std::int32_t>& vecRead)
      : m_vecLines(vecLines), m_vecLeftOut(vecLeftOut), m_vecRead(vecRead) {}

 protected:
  int_type underflow() override {
    while (m_nNext < m_vecLines.size() && m_vecLeftOut[m_nNext]) ++m_nNext;
    if (m_nNext == m_vecLines.size()) return traits_type::eof();
    m_strLine.assign(*m_vecLines[m_nNext]);
    m_strLine += '\n';
    m_vecRead.push_back(static_cast<std::int32_t>(m_nNext));
    ++m_nNext;
    setg(m_strLine.data(), m_strLine.data(), m_strLine.data() + m_strLine.size());
    return traits_type::to_int_type(m_strLine[0]);
  }

 private:
  const std::vector<const std::string*>& m_vecLines;
  const std::vector<bool>& m_vecLeftOut;
  std::vector<std::int32_t>& m_vecRead;
  std::size_t m_nNext = 0;
  std::string m_strLine;
};

void vTakeFailure(const ctkExceptionBase& e, std::int32_t nLine, cxCompileFailure& failure) {
  failure.nCode = e.nCode();
  failure.strText = e.pszText() != nullptr ? e.pszText() : "";
  failure.nValue = e.nValue();
  failure.nLine = nLine;
}

}  // namespace

cxErrorSearch::cxErrorSearch(std::vector<const std::string*> vecLines, std::vector<bool> vecLeftOut)
    : m_vecLines(std::move(vecLines)), m_vecLeftOut(std::move(vecLeftOut)) {
  m_vecLeftOut.resize(m_vecLines.size(), false);
}

cxErrorSearch::~cxErrorSearch() = default;

// The definitions refer to the atom table: they go first.
void cxErrorSearch::vStartOver() {
  m_defs.clear();
  m_linesOfRule.clear();
  m_pAtoms.reset();
  m_pMap.reset();
  m_vecTokenLines.clear();
}

bool cxErrorSearch::bNextFailure(cxCompileFailure& failure) {
  if (m_pMap == nullptr && bReadTokenPart(failure)) return true;
  if (!m_bParsed && bParseGrammar(failure)) return true;
  return bValidateGrammar(failure);
}

void cxErrorSearch::vLeaveOut(std::int32_t nLine) {
  if (nLine < 0 || static_cast<std::size_t>(nLine) >= m_vecLines.size()) return;
  const auto nAt = static_cast<std::size_t>(nLine);
  if (m_vecLeftOut[nAt]) return;
  m_vecLeftOut[nAt] = true;
  if (m_pMap == nullptr || nLine >= m_nNextLine) return;  // not read yet
  if (nLine < m_nGrammarStart || nLine == m_nEndLine) {
    vStartOver();
    return;
  }
  const auto it = std::lower_bound(m_defs.begin(), m_defs.end(), nLine,
                                   [](const ParsedLine& p, std::int32_t n) { return p.nLine < n; });
  if (it == m_defs.end() || it->nLine != nLine) return;  // a blank or comment line
  // Before every line is parsed, its id would be free for the lines still to
  // come; that never happens in the passes, which leave such a line out only
  // after a failed validation.
  if (!m_bParsed) {
    vStartOver();
    return;
  }
  vRemoveDefinition(static_cast<std::size_t>(it - m_defs.begin()));
}

void cxErrorSearch::vRemoveDefinition(std::size_t nAt) {
  const std::int32_t nRule = m_defs[nAt].pDef->nRuleAtom;
  m_defs.erase(m_defs.begin() + static_cast<std::ptrdiff_t>(nAt));
  if (nAt < m_nValidated) --m_nValidated;
  const auto it = m_linesOfRule.find(nRule);
  if (it != m_linesOfRule.end() && --it->second > 0) return;
  if (nRule < m_nFirstRuleAtom) return;  // a token's atom or a fixed one stays
  // A rule named by no line is unknown to a new compilation: the first line
  // validated already with an element naming it fails now, and validation
  // goes on from there.
  const cxAtomInfo* const pRule = m_pAtoms->pAtomInfo(nRule);
  m_pAtoms->vForgetName(nRule);
  for (std::size_t i = 0; i < m_nValidated; ++i) {
    const cxaRuleDef& def = *m_defs[i].pDef;
    const cxAtomInfo* const* const ppBegin = def.apElements.get();
    const cxAtomInfo* const* const ppEnd = ppBegin + def.nCount;
    if (std::find(ppBegin, ppEnd, pRule) != ppEnd) {
      m_nValidated = i;
      return;
    }
  }
}

bool cxErrorSearch::bReadTokenPart(cxCompileFailure& failure) {
  vStartOver();
  m_nNextLine = 0;
  m_nEndLine = -1;
  m_bParsed = false;
  m_nValidated = 0;
  m_pMap = std::make_unique<cxTokenizerMap>();
  try {
    CLineStreamBuf buffer(m_vecLines, m_vecLeftOut, m_vecTokenLines);
    std::istream in(&buffer);
    m_pMap->vLoadFromStream(in);
    m_pAtoms = std::make_unique<cxAtomTable>();
    m_pAtoms->vEnterTokenMap(*m_pMap);
  } catch (const ctkExceptionBase& e) {
    vTakeFailure(e, nLineOfCompiled(e.nLine()), failure);
    vStartOver();  // the token part changes with the line left out
    return true;
  }
  const std::int32_t nRead = m_pMap->nLinesRead;
  m_nGrammarStart = nRead > 0 ? m_vecTokenLines[static_cast<std::size_t>(nRead - 1)] + 1 : 0;
  m_nNextLine = m_nGrammarStart;
  m_nFirstRuleAtom = m_pAtoms->nNextId();
  return false;
}

// The definitions are numbered by their index among all lines, so that an
// error carries the line to blame as the compiler's would after mapping.
bool cxErrorSearch::bParseGrammar(cxCompileFailure& failure) {
  const auto nCount = static_cast<std::int32_t>(m_vecLines.size());
  for (; m_nNextLine < nCount; ++m_nNextLine) {
    const auto nAt = static_cast<std::size_t>(m_nNextLine);
    if (m_vecLeftOut[nAt]) continue;
    bool bEnd = false;
    std::unique_ptr<cxaRuleDef> pDef;
    try {
      pDef = cxaRuleDef::pReadLine(*m_pAtoms, *m_vecLines[nAt], m_nNextLine, bEnd);
    } catch (const ctkExceptionBase& e) {
      // The table is as it was before the line: the next pass goes on here.
      vTakeFailure(e, e.nLine(), failure);
      return true;
    }
    if (bEnd) {
      m_nEndLine = m_nNextLine++;
      break;
    }
    if (pDef == nullptr) continue;
    ++m_linesOfRule[pDef->nRuleAtom];
    m_defs.push_back({m_nNextLine, std::move(pDef)});
  }
  m_bParsed = true;
  return false;
}

bool cxErrorSearch::bValidateGrammar(cxCompileFailure& failure) {
  for (; m_nValidated < m_defs.size(); ++m_nValidated) {
    try {
      m_defs[m_nValidated].pDef->vValidateLine();
    } catch (const ctkExceptionBase& e) {
      vTakeFailure(e, e.nLine(), failure);
      return true;
    }
  }
  return false;
}

std::int32_t cxErrorSearch::nLineOfCompiled(std::int32_t nCompiled) const {
  if (nCompiled < 0) return -1;
  if (static_cast<std::size_t>(nCompiled) < m_vecTokenLines.size()) {
    return m_vecTokenLines[static_cast<std::size_t>(nCompiled)];
  }
  // Past what the loader read: count on through the lines not left out.
  std::int32_t nLeft = nCompiled - static_cast<std::int32_t>(m_vecTokenLines.size());
  std::size_t i = m_vecTokenLines.empty() ? 0 : static_cast<std::size_t>(m_vecTokenLines.back()) + 1;
  for (; i < m_vecLines.size(); ++i) {
    if (m_vecLeftOut[i]) continue;
    if (nLeft-- == 0) return static_cast<std::int32_t>(i);
  }
  return -1;
}
