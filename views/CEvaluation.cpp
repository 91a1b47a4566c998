#include "views/CEvaluation.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <unordered_set>
#include <utility>

#include "analyzer/cxAnalyzer.h"
#include "analyzer/cxAtomTable.h"
#include "analyzer/cxaParseTree.h"
#include "analyzer/cxaRuleDef.h"
#include "compiler/cxCompiler.h"
#include "foundation/ctkErrors.h"
#include "foundation/cxCharStream.h"
#include "views/CStageTiming.h"

namespace {

// A token's text in a message: a 10 MB unterminated string must not be
// echoed whole, and a line break would tear the message apart.
constexpr std::size_t kMaxShownToken = 40;
// The sample line shown under a message, at most this wide around the place.
constexpr std::int32_t kMaxShownLine = 120;

std::string strShownToken(const char* pszText) {
  static constexpr char kHex[] = "0123456789abcdef";
  const std::string_view text = pszText != nullptr ? pszText : "";
  std::string out;
  std::size_t nShown = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (nShown == kMaxShownToken) {
      out += "\u2026";
      break;
    }
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += static_cast<char>(c);
    }
    // Continuation bytes belong to the character before them.
    if ((c & 0xC0) != 0x80) ++nShown;
  }
  return out;
}

// How the grammar writes an element: '+' for a literal token, number for a
// token rule, a rule by its name.
std::string strElementName(const std::string& strAtom) {
  if (strAtom.size() >= 2 && strAtom.back() == '$') {
    return "'" + strAtom.substr(0, strAtom.size() - 1) + "'";
  }
  if (strAtom.size() >= 2 && strAtom.back() == '!') return strAtom.substr(0, strAtom.size() - 1);
  return strAtom;
}

// The tokens a rule can begin with, through the rules its alternatives
// begin with, in trial order. Iterative: rule chains can be long.
void vAppendFirstTokens(const cxCompiler& compiler, std::int32_t nRule,
                        std::vector<std::int32_t>& vecOut, std::unordered_set<std::int32_t>& seen) {
  std::vector<std::int32_t> stack{nRule};
  while (!stack.empty()) {
    const std::int32_t nAt = stack.back();
    stack.pop_back();
    if (!seen.insert(nAt).second) continue;
    const auto* const pAlternatives = compiler.analyzer().pAlternatives(nAt);
    if (pAlternatives == nullptr) continue;
    // Pushed in reverse so that the first alternative is expanded first.
    for (auto it = pAlternatives->rbegin(); it != pAlternatives->rend(); ++it) {
      const cxaRuleDef& def = **it;
      if (def.nCount < 1 || !def.apElements) continue;
      const cxAtomInfo& first = *def.apElements[0];
      if (first.nMType == ATM_MTYPE_RULE) {
        stack.push_back(first.nAtmType);
      } else if (seen.insert(first.nAtmType).second) {
        vecOut.push_back(first.nAtmType);
      }
    }
  }
}

// Line and column of nOffset, counting on from a place whose line and
// column are known.
void vAdvance(std::string_view strText, std::int32_t nFrom, std::int32_t nTo,
              std::int32_t& nLine, std::int32_t& nCol) {
  const std::int32_t nEnd = std::min<std::int32_t>(nTo, static_cast<std::int32_t>(strText.size()));
  for (std::int32_t i = nFrom; i < nEnd; ++i) {
    if (strText[static_cast<std::size_t>(i)] == '\n') {
      ++nLine;
      nCol = 1;
    } else {
      ++nCol;
    }
  }
}

// The sample's line around nOffset and a caret under it, each indented by
// two blanks. Tabs stay tabs under the caret so that it lines up.
std::string strExcerpt(std::string_view strText, std::int32_t nOffset) {
  const auto nAt = static_cast<std::size_t>(std::clamp<std::int32_t>(
      nOffset, 0, static_cast<std::int32_t>(strText.size())));
  std::size_t nBegin = nAt == 0 ? std::string_view::npos : strText.rfind('\n', nAt - 1);
  nBegin = nBegin == std::string_view::npos ? 0 : nBegin + 1;
  std::size_t nEnd = strText.find('\n', nAt);
  if (nEnd == std::string_view::npos) nEnd = strText.size();
  if (nEnd > nBegin && strText[nEnd - 1] == '\r') --nEnd;
  std::string strHead;
  std::string strTail;
  if (nAt > nBegin + kMaxShownLine / 2) {
    nBegin = nAt - kMaxShownLine / 2;
    while (nBegin < nAt && (static_cast<unsigned char>(strText[nBegin]) & 0xC0) == 0x80) ++nBegin;
    strHead = "\u2026";
  }
  if (nEnd > nAt + kMaxShownLine / 2) {
    nEnd = nAt + kMaxShownLine / 2;
    while (nEnd > nAt && (static_cast<unsigned char>(strText[nEnd]) & 0xC0) == 0x80) --nEnd;
    strTail = "\u2026";
  }
  std::string strLine = "  " + strHead + std::string(strText.substr(nBegin, nEnd - nBegin)) + strTail;
  std::string strCaret = "  " + std::string(strHead.empty() ? 0 : 1, ' ');
  for (std::size_t i = nBegin; i < nAt && i < nEnd + 1; ++i) {
    const auto c = static_cast<unsigned char>(strText[i]);
    if (c == '\t') {
      strCaret += '\t';
    } else if ((c & 0xC0) != 0x80) {
      strCaret += ' ';
    }
  }
  return strLine + "\n" + strCaret + "^";
}

// A report's lines joined by blanks, cut after kMaxBrief bytes: the text an
// exception carries can be a whole unterminated string of the sample.
constexpr std::size_t kMaxBrief = 200;

std::string strOnOneLine(const std::string& strText) {
  std::string out;
  for (const char c : strText) {
    if (out.size() >= kMaxBrief && (static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      out += "\u2026";
      break;
    }
    out += c == '\n' || c == '\r' ? ' ' : c;
  }
  return out;
}

void vEnterStage(const CEvaluationOptions& options, EEvaluationStage eStage) {
  if (options.pStage != nullptr) options.pStage->store(eStage, std::memory_order_relaxed);
}

// Keeps the engine's dump sink and input as they were, whatever way the run
// ends: the stream goes with the run.
class CRunScope {
 public:
  CRunScope(cxCompiler& compiler, const CEvaluationOptions& options) : m_compiler(compiler) {
    m_pSavedDump = compiler.pDumpSink();
    compiler.vSetDumpSink(options.pDump);
    cxAnalyzer& analyzer = compiler.analyzer();
    m_nSavedSteps = analyzer.nMaxSteps();
    m_nSavedDepth = analyzer.nMaxDepth();
    if (options.nMaxSteps > 0) analyzer.vSetMaxSteps(options.nMaxSteps);
    if (options.nMaxDepth > 0) analyzer.vSetMaxDepth(options.nMaxDepth);
    compiler.vSetCancelFlag(options.pCancel);
    analyzer.vSetProfile(options.pProfile);
    compiler.vSetUseRecord(options.pUse);
  }
  ~CRunScope() {
    m_compiler.vSetInput(nullptr);
    m_compiler.vSetDumpSink(m_pSavedDump);
    m_compiler.vSetCancelFlag(nullptr);
    m_compiler.analyzer().vSetProfile(nullptr);
    m_compiler.vSetUseRecord(nullptr);
    m_compiler.analyzer().vSetMaxSteps(m_nSavedSteps);
    m_compiler.analyzer().vSetMaxDepth(m_nSavedDepth);
  }
  CRunScope(const CRunScope&) = delete;
  CRunScope& operator=(const CRunScope&) = delete;

 private:
  cxCompiler& m_compiler;
  std::FILE* m_pSavedDump;
  std::int64_t m_nSavedSteps;
  std::int32_t m_nSavedDepth;
};

// The tokenizing stage as every evaluation runs it: the engine emptied, the
// stream pushed, no watched ids, every character read.
void vTokenizeStream(cxCompiler& compiler, cxCharStream& stream) {
  compiler.vReset();
  compiler.vSetInput(&stream);
  compiler.vSetWatchedIds(nullptr, 0);
  compiler.nTokenizeAll();
}

}  // namespace

void vLineAndColumn(std::string_view strText, std::int32_t nOffset, std::int32_t& nLine,
                    std::int32_t& nCol) {
  nLine = 1;
  nCol = 1;
  vAdvance(strText, 0, nOffset, nLine, nCol);
}

CEvaluation::CEvaluation(cxCompiler& compiler) : m_compiler(compiler) {}

CEvaluation::~CEvaluation() = default;

std::unique_ptr<cxaParseBranch> CEvaluation::pTakeTree() { return std::move(m_pTree); }

void CEvaluation::vDropTree() {
  m_pTree.reset();
  m_bRebalanced = false;
}

void CEvaluation::vBegin(const std::string& strSample, const CEvaluationOptions& options) {
  // The tree refers to the token list that the reset empties.
  vDropTree();
  m_sample = strSample;
  m_strSourceName = options.strSourceName;
  m_eVerdict = EVerdict::None;
  m_bTimed = false;
  m_nTokenizeMicro = m_nAnalyzeMicro = 0;
  m_diagnostic = CSyntaxDiagnostic{};
  m_strExcerpt.clear();
  m_strErrorName.clear();
  m_strErrorText.clear();
  m_strErrorReport.clear();
  m_bErrorPlaced = false;
}

void CEvaluation::vEngineFailed(const std::string& strName, const std::string& strText,
                                const std::string& strReport, bool bDuringTokenizing) {
  vDropTree();
  m_eVerdict = EVerdict::EngineError;
  m_bTimed = false;
  m_strErrorName = strName;
  m_strErrorText = strText;
  m_strErrorReport = strReport;
  if (!bDuringTokenizing) return;
  // The character that failed, or where the unfinished token began: a bad
  // escape or an unterminated comment is found there.
  const cxTokenizer& tokenizer = m_compiler.tokenizer();
  const cxCharSource* const pTop = tokenizer.pTopInput();
  const std::int32_t nRead = pTop != nullptr ? pTop->nGetPosition() : 0;
  std::int32_t nOffset = tokenizer.nPendingStart();
  if (nOffset < 0) nOffset = std::max(nRead - 1, 0);
  m_diagnostic.nOffset = nOffset;
  m_diagnostic.nLength = std::max(nRead - nOffset, 1);
  vLineAndColumn(m_sample, nOffset, m_diagnostic.nLine, m_diagnostic.nCol);
  m_bErrorPlaced = true;
}

void CEvaluation::vTokenize(const std::string& strSample, const CEvaluationOptions& options) {
  vBegin(strSample, options);
  const std::unique_ptr<cxCharStream> pStream = pMakeViewStream(strSample, "<unnamed>", false);
  const CRunScope scope(m_compiler, options);
  CStageClock clock;
  vEnterStage(options, EEvaluationStage::Tokenizing);
  try {
    clock.vStart();
    vTokenizeStream(m_compiler, *pStream);
    m_nTokenizeMicro = clock.nMicroseconds(clock.started(), CStageClock::Clock::now());
  } catch (const ctkExceptionBase& e) {
    vEngineFailed(pszErrorName(e.nCode()), e.pszText() ? e.pszText() : "", strEvaluationError(e),
                  true);
    m_sample = {};
    return;
  }
  m_bTimed = true;
  m_eVerdict = EVerdict::Tokenized;
  m_sample = {};
}

void CEvaluation::vRun(std::int32_t nRule, const std::string& strSample,
                       const CEvaluationOptions& options) {
  vBegin(strSample, options);
  const std::unique_ptr<cxCharStream> pStream = pMakeViewStream(strSample, "<unnamed>", false);
  const CRunScope scope(m_compiler, options);
  using Clock = CStageClock::Clock;
  CStageClock clock;
  bool bTokenizing = true;
  vEnterStage(options, EEvaluationStage::Tokenizing);
  try {
    clock.vStart();
    vTokenizeStream(m_compiler, *pStream);
    const Clock::time_point t2 = Clock::now();
    bTokenizing = false;
    vEnterStage(options, EEvaluationStage::Analyzing);
    cxToken* pStop = nullptr;
    cxaParseProgress progress{};
    cxaExpectation expect;
    const Clock::time_point t3 = Clock::now();
    m_pTree = m_compiler.pParse(nRule, &pStop, &progress, &expect);
    const Clock::time_point t4 = Clock::now();
    m_nTokenizeMicro = clock.nMicroseconds(clock.started(), t2);
    m_nAnalyzeMicro = clock.nMicroseconds(t3, t4);
    m_bTimed = true;
    const cxTokenList& list = m_compiler.tokenList();
    if (m_pTree != nullptr && list.bIsEnd(pStop)) {
      m_eVerdict = EVerdict::Match;
    } else {
      m_eVerdict = EVerdict::SyntaxError;
      vDiagnose(nRule, m_pTree != nullptr ? pStop : nullptr, expect);
    }
    if (m_pTree != nullptr && options.bRebalance) {
      vEnterStage(options, EEvaluationStage::BuildingTree);
      m_compiler.vRebalance(m_pTree.get(), nRule);
      m_bRebalanced = true;
    }
  } catch (const ctkExceptionBase& e) {
    vEngineFailed(pszErrorName(e.nCode()), e.pszText() ? e.pszText() : "", strEvaluationError(e),
                  bTokenizing);
  } catch (const std::exception& e) {
    // Out of memory on a huge sample, say: the front end stays usable.
    vEngineFailed("", e.what(), std::string("Error during evaluation.\n") + e.what(), false);
  }
  m_sample = {};  // the caller's; it may go now
}

void CEvaluation::vRebalance(std::int32_t nRule) {
  if (m_pTree == nullptr) return;
  try {
    m_compiler.vRebalance(m_pTree.get(), nRule);
    m_bRebalanced = true;
  } catch (const ctkExceptionBase& e) {
    // A tree left half reshaped is not worth showing.
    vEngineFailed(pszErrorName(e.nCode()), e.pszText() ? e.pszText() : "", strEvaluationError(e),
                  false);
  }
}

// The place is the farthest one at which an element failed, with what was
// tried there; where the parse recognised a prefix and tried nothing beyond
// it, the first token left over, where only the end of the input would do.
void CEvaluation::vDiagnose(std::int32_t nRule, const cxToken* pStop,
                            const cxaExpectation& expect) {
  const cxTokenList& list = m_compiler.tokenList();
  CSyntaxDiagnostic& d = m_diagnostic;
  const cxToken* const pBeforeStop = pStop != nullptr ? cxTokenList::pPrev(pStop) : nullptr;
  if (pBeforeStop != nullptr && !list.bIsEnd(pBeforeStop)) {
    const cxToken& last = *pBeforeStop;
    const cxTokenSpan lastSpan = cxTokenList::spanOf(&last);
    d.bPrefix = true;
    d.nPrefixLine = lastSpan.nLine;
    d.nPrefixCol = lastSpan.nCol;
    vAdvance(m_sample, last.nStart, std::max(last.nEnd - 1, last.nStart),
             d.nPrefixLine, d.nPrefixCol);
  }
  const std::int32_t nStopPlace =
      pStop == nullptr ? -1 : (list.bIsEnd(pStop) ? cxaExpectation::kAtEnd : pStop->nStart);
  const cxToken* pAt = nullptr;
  std::vector<std::int32_t> vecAtoms;
  bool bEndExpected = false;
  if (expect.bAny() && expect.nAt >= nStopPlace) {
    pAt = expect.pAt;
    std::unordered_set<std::int32_t> seen;
    const cxAtomTable& atoms = m_compiler.atoms();
    for (const std::int32_t nAtom : expect.vecAtoms) {
      const cxAtomInfo* const pInfo = atoms.pAtomInfo(nAtom);
      if (pInfo != nullptr && pInfo->nMType == ATM_MTYPE_RULE) {
        vAppendFirstTokens(m_compiler, nAtom, vecAtoms, seen);
      } else if (seen.insert(nAtom).second) {
        vecAtoms.push_back(nAtom);
      }
    }
  } else if (pStop != nullptr) {
    pAt = pStop;
    bEndExpected = true;
  } else {
    // Nothing was tried at all: the rule's own beginnings were expected.
    pAt = list.pFirst();
    std::unordered_set<std::int32_t> seen;
    vAppendFirstTokens(m_compiler, nRule, vecAtoms, seen);
  }

  d.bAtEnd = pAt == nullptr || list.bIsEnd(pAt);
  if (d.bAtEnd) {
    // Just behind the last token: a sample's trailing blanks and line ends
    // would only push the place onto an empty line.
    const cxToken* const pLast = list.bEmpty() ? nullptr : list.pLast();
    if (pLast == nullptr) {
      d.nOffset = 0;
      d.nLine = d.nCol = 1;
    } else {
      d.nOffset = pLast->nEnd;
      const cxTokenSpan lastSpan = cxTokenList::spanOf(pLast);
      d.nLine = lastSpan.nLine;
      d.nCol = lastSpan.nCol;
      vAdvance(m_sample, pLast->nStart, pLast->nEnd, d.nLine, d.nCol);
    }
  } else {
    d.nOffset = pAt->nStart;
    d.nLength = pAt->nEnd - pAt->nStart;
    const cxTokenSpan atSpan = cxTokenList::spanOf(pAt);
    d.nLine = atSpan.nLine;
    d.nCol = atSpan.nCol;
    d.strUnexpected = strShownToken(pAt->pszText);
  }
  m_strExcerpt = strExcerpt(m_sample, d.nOffset);
  if (bEndExpected) {
    d.vecExpected.push_back("end of input");
    return;
  }
  // In the order the grammar defines the tokens, which is how its author
  // reads them, rather than the order the parser happened to try them.
  const cxAtomTable& atoms = m_compiler.atoms();
  const auto nOrder = [&atoms](std::int32_t nAtom) {
    const std::int32_t nCust = atoms.nCustIdByAtom(nAtom);
    return nCust > 0 ? nCust : INT32_MAX;
  };
  std::stable_sort(vecAtoms.begin(), vecAtoms.end(),
                   [&](std::int32_t a, std::int32_t b) { return nOrder(a) < nOrder(b); });
  for (const std::int32_t nAtom : vecAtoms) {
    d.vecExpected.push_back(strElementName(atoms.strAtomName(nAtom)));
  }
}

std::string CEvaluation::strLocationPrefix() const {
  return m_strSourceName + ":" + std::to_string(m_diagnostic.nLine) + ":" +
         std::to_string(m_diagnostic.nCol) + ": ";
}

std::string CEvaluation::strUnexpectedAndExpected() const {
  const CSyntaxDiagnostic& d = m_diagnostic;
  std::string out =
      "unexpected " + (d.bAtEnd ? std::string("end of input") : "'" + d.strUnexpected + "'");
  if (d.vecExpected.size() == 1) {
    out += "; expected " + d.vecExpected[0];
  } else if (!d.vecExpected.empty()) {
    out += "; expected one of: ";
    for (std::size_t i = 0; i < d.vecExpected.size(); ++i) {
      out += (i == 0 ? "" : ", ") + d.vecExpected[i];
    }
  }
  return out;
}

std::string CEvaluation::strBrief() const {
  const std::string strPlace = "line " + std::to_string(m_diagnostic.nLine) + ", column " +
                               std::to_string(m_diagnostic.nCol) + ": ";
  if (m_eVerdict == EVerdict::EngineError) {
    const std::string strLine = strOnOneLine(m_strErrorReport);
    return m_bErrorPlaced ? strPlace + strLine : strLine;
  }
  if (m_eVerdict != EVerdict::SyntaxError) return "";
  return strPlace + strUnexpectedAndExpected();
}

std::string CEvaluation::strMessage() const {
  if (m_eVerdict == EVerdict::EngineError) {
    return m_bErrorPlaced ? strLocationPrefix() + m_strErrorReport : m_strErrorReport;
  }
  if (m_eVerdict != EVerdict::SyntaxError) return "";
  std::string out = strLocationPrefix() + "syntax error: " + strUnexpectedAndExpected();
  out += "\n" + m_strExcerpt;
  if (m_diagnostic.bPrefix) {
    const CSyntaxDiagnostic& d = m_diagnostic;
    out += "\nThe rule matched only up to line " + std::to_string(d.nPrefixLine) + ", column " +
           std::to_string(d.nPrefixCol) + "; the rest is left over.";
  }
  return out;
}
