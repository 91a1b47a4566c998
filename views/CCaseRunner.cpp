/*
 * Evaluates the sample of one case, judges the outcome and puts it into text. evaluateCase fills a
 * CCaseOutcome, which bCaseHolds compares with the expectation and replacementFor turns into a new
 * one; strExpectedText and strActualText lay out the two sides for strUnifiedDiff. A non-empty
 * strMessage means that the case was not evaluated, and it goes before the outcome's kind in the
 * verdict and in the actual text.
 */
#include "views/CCaseRunner.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "analyzer/cxAtomTable.h"
#include "analyzer/cxaParseTree.h"
#include "compiler/cxCompiler.h"
#include "foundation/ctkErrors.h"
#include "foundation/ctkText.h"
#include "foundation/cxCharStream.h"
#include "views/CAtomNames.h"
#include "views/CDisplayTree.h"
#include "views/CDisplayTreeBuilder.h"
#include "views/CEvaluation.h"
#include "views/CParseTreeJson.h"

namespace {

// Lines for the diff, split at line feeds only: a CR before one stays part
// of its line.
std::vector<std::string> vecLinesOf(const std::string& strText) {
  std::vector<std::string> lines;
  for (const ctkTextLine& line : vecSplitLines(strText)) {
    lines.emplace_back(line.strText);
    // The split takes "\r\n" off as one line end, so the CR is put back; otherwise "a\r\n" and
    // "a\n" would look the same in the diff.
    if (line.strEnd == "\r\n") lines.back() += '\r';
  }
  return lines;
}

// The kind's line, then what the evaluation said about the sample, so that
// a diff shows where and why it failed.
std::string strKindText(const CCaseOutcome& outcome) {
  if (!outcome.strMessage.empty()) return outcome.strMessage + "\n";
  const std::string strSaid = outcome.strDiagnostic.empty() ? "" : outcome.strDiagnostic + "\n";
  switch (outcome.nKind) {
    case ECaseExpect::SyntaxError: return "syntax error\n" + strSaid;
    case ECaseExpect::Error: return "error " + outcome.strError + "\n" + strSaid;
    default: return "";
  }
}

}  // namespace

CCaseOutcome evaluateCase(cxCompiler& compiler, const CGrammarCase& gCase,
                          const CEvaluationOptions& base) {
  CCaseOutcome outcome;
  const std::int32_t nRule = nGrammarRuleAtom(compiler.atoms(), gCase.strRule);
  if (nRule == 0) {
    // The kind alone would pass for an engine error; the message is what makes bCaseHolds refuse
    // the outcome whatever the case expects.
    outcome.nKind = ECaseExpect::Error;
    outcome.strMessage = "no grammar rule named '" + gCase.strRule + "'";
    return outcome;
  }
  CEvaluation eval(compiler);
  CEvaluationOptions run;
  // Copied field by field, so a field added to CEvaluationOptions keeps its default here until it
  // is copied too.
  run.nMaxSteps = base.nMaxSteps;
  run.nMaxDepth = base.nMaxDepth;
  run.pCancel = base.pCancel;
  run.pUse = base.pUse;
  run.bRebalance = gCase.bRebalance;
  eval.vRun(nRule, gCase.strSample, run);
  switch (eval.eVerdict()) {
    case EVerdict::Match:
      break;
    case EVerdict::SyntaxError:
      outcome.nKind = ECaseExpect::SyntaxError;
      outcome.strDiagnostic = eval.strMessage();
      return outcome;
    default:
      // A case can only expect an error by name, so one without a name cannot become an outcome;
      // callers need a catch, as outcomeGuarded has.
      if (eval.strErrorName().empty()) throw std::runtime_error(eval.strErrorText());
      outcome.nKind = ECaseExpect::Error;
      outcome.strError = eval.strErrorName();
      outcome.strDiagnostic = eval.strMessage();
      return outcome;
  }
  outcome.nKind = ECaseExpect::Tree;
  const auto pDisplay = pBuildDisplayTree(eval.pTree(), compiler.atoms(), true);
  if (pDisplay) outcome.strTree = strPrintDisplayTree(*pDisplay);
  std::ostringstream json;
  vWriteParseTreeJson(json, *eval.pTree(), compiler.atoms());
  outcome.strJson = json.str() + "\n";
  return outcome;
}

bool bCaseHolds(const CGrammarCase& gCase, const CCaseOutcome& outcome) {
  if (!outcome.strMessage.empty()) return false;
  switch (gCase.nExpect) {
    case ECaseExpect::Tree:
      return outcome.nKind == ECaseExpect::Tree && outcome.strTree == gCase.strExpected;
    case ECaseExpect::Json: {
      // evaluateCase reports a match as Tree and never as Json, so a JSON case asks for Tree too.
      if (outcome.nKind != ECaseExpect::Tree) return false;
      // With exceptions switched off, text that is not JSON gives a discarded value, which fails
      // the case instead of throwing. Spacing and key order do not count: {"a":1,"b":2} equals {
      // "b":2, "a":1 }.
      const auto expected = nlohmann::json::parse(gCase.strExpected, nullptr, false);
      const auto actual = nlohmann::json::parse(outcome.strJson, nullptr, false);
      return !expected.is_discarded() && !actual.is_discarded() && expected == actual;
    }
    case ECaseExpect::SyntaxError:
      return outcome.nKind == ECaseExpect::SyntaxError;
    case ECaseExpect::Error:
      return outcome.nKind == ECaseExpect::Error && outcome.strError == gCase.strExpected;
  }
  return false;
}

CCaseReplacement replacementFor(const CGrammarCase& gCase, const CCaseOutcome& outcome) {
  // Does not look at strMessage, so the caller must turn away such an outcome first, as
  // bAppendNewCase does; an unknown rule would otherwise become an expected error with an empty
  // name. For a syntax error the text stays empty, as the kind says it all.
  CCaseReplacement r;
  r.bReplace = true;
  r.nExpect = outcome.nKind;
  if (outcome.nKind == ECaseExpect::Tree) {
    const bool bJson = gCase.nExpect == ECaseExpect::Json;
    r.nExpect = bJson ? ECaseExpect::Json : ECaseExpect::Tree;
    r.strText = bJson ? outcome.strJson : outcome.strTree;
  } else if (outcome.nKind == ECaseExpect::Error) {
    r.strText = outcome.strError;
  }
  return r;
}

std::string strExpectedText(const CGrammarCase& gCase) {
  switch (gCase.nExpect) {
    case ECaseExpect::Tree: return gCase.strExpected;
    case ECaseExpect::Json: {
      // Both sides of a JSON diff are parsed and printed with the same indent, so that only
      // differing values show up as lines. An expectation that does not parse is shown as it was
      // written.
      const auto json = nlohmann::json::parse(gCase.strExpected, nullptr, false);
      return json.is_discarded() ? gCase.strExpected : json.dump(1) + "\n";
    }
    case ECaseExpect::SyntaxError: return "syntax error\n";
    case ECaseExpect::Error: return "error " + gCase.strExpected + "\n";
  }
  return "";
}

std::string strActualText(const CGrammarCase& gCase, const CCaseOutcome& outcome) {
  if (!outcome.strMessage.empty() || outcome.nKind != ECaseExpect::Tree) {
    return strKindText(outcome);
  }
  if (gCase.nExpect != ECaseExpect::Json) return outcome.strTree;
  return nlohmann::json::parse(outcome.strJson).dump(1) + "\n";
}

// Longest common subsequence of the lines, then hunks with three lines of
// context. Case texts are small, so the quadratic table is fine.
std::string strUnifiedDiff(const std::string& strOld, const std::string& strNew,
                           const std::string& strOldName, const std::string& strNewName) {
  if (strOld == strNew) return "";
  const std::vector<std::string> a = vecLinesOf(strOld);
  const std::vector<std::string> b = vecLinesOf(strNew);
  const std::size_t n = a.size();
  const std::size_t m = b.size();
  // lcs[i][j] is the length of the longest common subsequence of a from line i and b from line j.
  // It is filled from the end, since each cell needs its neighbours below and to the right; the
  // extra row and column of zeros stand for an exhausted text.
  std::vector<std::vector<std::uint32_t>> lcs(n + 1, std::vector<std::uint32_t>(m + 1, 0));
  for (std::size_t i = n; i-- > 0;) {
    for (std::size_t j = m; j-- > 0;) {
      lcs[i][j] = a[i] == b[j] ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
    }
  }
  struct Op {
    char c;
    std::size_t i, j;  // line indices in a and b at this op
  };
  std::vector<Op> ops;
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && a[i] == b[j]) {
      ops.push_back({' ', i++, j++});
    } else if (i < n && (j == m || lcs[i + 1][j] >= lcs[i][j + 1])) {
      ops.push_back({'-', i++, j});
    } else {
      ops.push_back({'+', i, j++});
    }
  }
  std::string out = "--- " + strOldName + "\n+++ " + strNewName + "\n";
  constexpr std::size_t kContext = 3;
  std::size_t k = 0;
  while (k < ops.size()) {
    if (ops[k].c == ' ') {
      ++k;
      continue;
    }
    // A hunk: from kContext before this change to kContext after the last
    // change that is closer than 2 * kContext to the previous one.
    const std::size_t nFirst = k >= kContext ? k - kContext : 0;
    // nLast moves before the distance is tested, so changes at ops 3 and 10 share a hunk. With
    // changes at 3 and 11 the loop stops at 10: the first hunk ends before op 7 and the next
    // begins at 8, so hunks do not overlap.
    std::size_t nLast = k;
    for (std::size_t q = k; q < ops.size(); ++q) {
      if (ops[q].c != ' ') nLast = q;
      if (q - nLast > 2 * kContext) break;
    }
    const std::size_t nEnd = std::min(ops.size(), nLast + kContext + 1);
    std::size_t nOldCount = 0;
    std::size_t nNewCount = 0;
    for (std::size_t q = nFirst; q < nEnd; ++q) {
      if (ops[q].c != '+') ++nOldCount;
      if (ops[q].c != '-') ++nNewCount;
    }
    // Line numbers count from 1, but an empty side names the line before the hunk, which is the
    // 0-based index itself: no old line and two new ones give "@@ -0,0 +1,2 @@".
    const std::size_t nOldStart = nOldCount ? ops[nFirst].i + 1 : ops[nFirst].i;
    const std::size_t nNewStart = nNewCount ? ops[nFirst].j + 1 : ops[nFirst].j;
    out += "@@ -" + std::to_string(nOldStart) + "," + std::to_string(nOldCount) + " +" +
           std::to_string(nNewStart) + "," + std::to_string(nNewCount) + " @@\n";
    for (std::size_t q = nFirst; q < nEnd; ++q) {
      out += ops[q].c;
      out += ops[q].c == '+' ? b[ops[q].j] : a[ops[q].i];
      out += "\n";
    }
    k = nEnd;
  }
  return out;
}
