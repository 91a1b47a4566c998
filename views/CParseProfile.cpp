/*
 * Turns the counters a parse gathered per alternative into sorted rows with totals, then writes
 * them as a text table or as JSON. All lookups in the document and the sample happen while the
 * rows are built, so the two printers need only the finished profile and keep its row order. They
 * show gaps differently: for an unknown line the table prints "?" while the JSON keeps 0, and an
 * empty furthest place stays blank in the table but becomes null in the JSON.
 */
#include "views/CParseProfile.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

#include "analyzer/cxAtomTable.h"
#include "analyzer/cxaProfile.h"
#include "analyzer/cxaRuleDef.h"
#include "compiler/cxCompiler.h"
#include "document/CLexorbisDoc.h"
#include "views/CEvaluation.h"
#include "views/CParseTreeJson.h"

namespace {

// The end flag wins over any offset. A negative offset gives the empty string, so the sample is
// searched only for a real position.
std::string strPlace(const cxaProfileRow& row, std::string_view strSample) {
  if (row.bFurthestAtEnd) return "end";
  if (row.nFurthest < 0) return "";
  std::int32_t nLine = 0;
  std::int32_t nCol = 0;
  vLineAndColumn(strSample, row.nFurthest, nLine, nCol);
  return std::to_string(nLine) + ":" + std::to_string(nCol);
}

std::string strNumber(const char* pszFormat, double d) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, pszFormat, d);
  return buffer;
}

}  // namespace

CParseProfile profileOf(const cxaProfile& profile, const CLexorbisDoc& doc,
                        std::string_view strSample) {
  CParseProfile out;
  const cxAtomTable& atoms = doc.compiler().atoms();
  // Every step is spent in some alternative, so the rows add up to the
  // parse's steps, also for a parse its budget stopped.
  std::int64_t nAll = 0;
  for (const auto& entry : profile.rows) nAll += entry.second.nSteps;
  // With no steps the divisor is 1, so shares come out as 0 instead of dividing by zero. Steps of
  // 30 and 10 give 40 here and shares of 0.75 and 0.25.
  const double dAll = nAll > 0 ? static_cast<double>(nAll) : 1.0;
  for (const auto& [pDef, r] : profile.rows) {
    CProfileRow row;
    const std::int32_t nDocLine = doc.nDocumentLineOf(pDef->nLineIndex);
    // Document lines count from 0 and rows from 1. A negative line leaves 0 and an empty text in
    // the row.
    if (nDocLine >= 0) {
      row.nLine = nDocLine + 1;
      row.strText = doc.line(nDocLine).strLine;
    }
    row.strRule = atoms.strAtomName(pDef->nRuleAtom);
    row.nTried = r.nTried;
    row.nMatched = r.nMatched;
    row.nTokens = r.nTokens;
    row.nFailed = r.nTried - r.nMatched;
    row.nMemoHits = r.nMemoHits;
    row.nSteps = r.nSteps;
    row.dShare = static_cast<double>(r.nSteps) / dAll;
    row.strFurthest = strPlace(r, strSample);
    out.total.nTried += row.nTried;
    out.total.nMatched += row.nMatched;
    out.total.nTokens += row.nTokens;
    out.total.nFailed += row.nFailed;
    out.total.nMemoHits += row.nMemoHits;
    out.rows.push_back(std::move(row));
  }
  out.total.nSteps = nAll;
  out.total.dShare = 1.0;
  out.total.strRule = "total";
  // Among equal step counts, rows with an unknown line come first, as their line is 0.
  std::sort(out.rows.begin(), out.rows.end(), [](const CProfileRow& a, const CProfileRow& b) {
    if (a.nSteps != b.nSteps) return a.nSteps > b.nSteps;
    return a.nLine < b.nLine;
  });
  return out;
}

void vPrintProfile(std::ostream& out, const CParseProfile& profile) {
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, "%12s %6s %10s %10s %10s %10s %10s %9s %6s  %s\n", "steps",
                "share", "tried", "matched", "tokens", "failed", "memo hits", "furthest", "line",
                "alternative");
  out << buffer;
  const auto row = [&](const CProfileRow& r, const std::string& strLine, const std::string& strWhat) {
    // The casts match %lld whatever type std::int64_t is on the platform. A share of 0.25 prints
    // as 25.0%.
    std::snprintf(buffer, sizeof buffer, "%12lld %6s %10lld %10lld %10lld %10lld %10lld %9s %6s  ",
                  static_cast<long long>(r.nSteps), strNumber("%.1f%%", r.dShare * 100).c_str(),
                  static_cast<long long>(r.nTried), static_cast<long long>(r.nMatched),
                  static_cast<long long>(r.nTokens), static_cast<long long>(r.nFailed),
                  static_cast<long long>(r.nMemoHits), r.strFurthest.c_str(), strLine.c_str());
    // The last column bypasses the fixed buffer, so a long grammar line is not cut off.
    out << buffer << strWhat << '\n';
  };
  for (const CProfileRow& r : profile.rows) {
    row(r, r.nLine > 0 ? std::to_string(r.nLine) : "?", r.strText.empty() ? r.strRule : r.strText);
  }
  row(profile.total, "", "total");
}

void vPrintProfileJson(std::ostream& out, const CParseProfile& profile) {
  const auto object = [&](const CProfileRow& r, bool bTotal) {
    out << '{';
    // The total has no line, rule, text or furthest place, so those keys are left out.
    if (!bTotal) {
      out << "\"line\":" << r.nLine << ",\"rule\":" << strJsonString(r.strRule)
          << ",\"text\":" << strJsonString(r.strText) << ',';
    }
    out << "\"tried\":" << r.nTried << ",\"matched\":" << r.nMatched << ",\"tokens\":" << r.nTokens
        << ",\"failed\":" << r.nFailed << ",\"memoHits\":" << r.nMemoHits
        << ",\"steps\":" << r.nSteps << ",\"share\":" << strNumber("%.6f", r.dShare);
    if (!bTotal) {
      out << ",\"furthest\":"
          << (r.strFurthest.empty() ? std::string("null") : strJsonString(r.strFurthest));
    }
    out << '}';
  };
  out << "{\"rows\":[";
  for (std::size_t i = 0; i < profile.rows.size(); ++i) {
    if (i > 0) out << ',';
    object(profile.rows[i], false);
  }
  out << "],\"total\":";
  object(profile.total, true);
  out << "}\n";
}
