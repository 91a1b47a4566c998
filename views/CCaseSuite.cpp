#include "views/CCaseSuite.h"

#include <exception>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "compiler/cxCompiler.h"
#include "document/CGrammarFile.h"
#include "foundation/ctkText.h"
#include "views/CGrammarCoverage.h"

namespace {

namespace fs = std::filesystem;

bool bFileIsMissing(const std::string& strPath) {
  std::error_code ec;
  return fs::symlink_status(strPath, ec).type() == fs::file_type::not_found;
}

bool bStartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The reader ends a sample at such a line, so it cannot be part of one.
bool bIsSectionLine(std::string_view line) {
  return bStartsWith(line, "--- ") || bStartsWith(line, "=== ");
}

// The 1-based number of the first sample line the file cannot hold, or 0.
std::size_t nUnwritableSampleLine(std::string_view strSample) {
  std::size_t nLine = 1;
  std::size_t nStart = 0;
  while (true) {
    const std::size_t nLf = strSample.find('\n', nStart);
    if (bIsSectionLine(strSample.substr(nStart, nLf - nStart))) return nLine;
    if (nLf == std::string_view::npos) return 0;
    nStart = nLf + 1;
    ++nLine;
  }
}

// The line end strAppendCase will write into these bytes.
std::string strLineEndOf(std::string_view strBytes) {
  return strBytes.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
}

std::string strWithLineEnds(const std::string& strSample, const std::string& strEnd) {
  if (strEnd == "\r\n") return strSample;
  return strCrLfToLf(strSample);
}

bool bSameCase(const CGrammarCase& a, const CGrammarCase& b) {
  return a.strName == b.strName && a.strRule == b.strRule && a.bRebalance == b.bRebalance &&
         a.strSample == b.strSample && a.nExpect == b.nExpect && a.strExpected == b.strExpected;
}

CCaseOutcome outcomeGuarded(cxCompiler& compiler, const CGrammarCase& gCase,
                            cxUseRecord* pUse = nullptr) {
  try {
    CEvaluationOptions options;
    options.pUse = pUse;
    return evaluateCase(compiler, gCase, options);
  } catch (const std::exception& e) {
    CCaseOutcome outcome;
    outcome.nKind = ECaseExpect::Error;
    outcome.strMessage = std::string("the evaluation failed: ") + e.what();
    return outcome;
  }
}

}  // namespace

CCaseSuite runCaseSuite(cxCompiler& compiler, const std::string& strGrammarPath,
                        CGrammarCoverage* pCoverage) {
  CCaseSuite suite;
  if (strGrammarPath.empty()) return suite;
  suite.strCasePath = strCaseFileFor(strGrammarPath);
  if (bFileIsMissing(suite.strCasePath)) {
    suite.eState = CCaseSuite::EState::NoFile;
    return suite;
  }
  std::string strBytes;
  if (!bReadWholeFile(suite.strCasePath, strBytes, suite.strError)) {
    suite.eState = CCaseSuite::EState::Unreadable;
    return suite;
  }
  CCaseFile file;
  if (!bReadCaseFile(strBytes, file, suite.strError)) {
    suite.eState = CCaseSuite::EState::Malformed;
    return suite;
  }
  suite.eState = CCaseSuite::EState::Ran;
  suite.cases = std::move(file.cases);
  suite.runs.reserve(suite.cases.size());
  for (const CGrammarCase& gCase : suite.cases) {
    CCaseRun run;
    run.strName = gCase.strName;
    cxUseRecord use;
    run.outcome = outcomeGuarded(compiler, gCase, pCoverage != nullptr ? &use : nullptr);
    if (pCoverage != nullptr) pCoverage->vAddCase(use);
    run.bPassed = bCaseHolds(gCase, run.outcome);
    ++(run.bPassed ? suite.nPassed : suite.nFailed);
    suite.runs.push_back(std::move(run));
  }
  return suite;
}

std::string strCaseSummary(const CCaseSuite& suite) {
  return std::to_string(suite.nPassed) + " passed, " + std::to_string(suite.nFailed) + " failed";
}

std::string strCaseFailure(const CGrammarCase& gCase, const CCaseOutcome& outcome) {
  if (!outcome.strMessage.empty()) return outcome.strMessage + "\n";
  return strUnifiedDiff(strExpectedText(gCase), strActualText(gCase, outcome), "expected",
                        "actual");
}

bool bAppendNewCase(cxCompiler& compiler, const std::string& strCasePath,
                    const CNewCase& newCase, std::string& strError, CGrammarCase* pSaved) {
  if (newCase.strName.empty()) {
    strError = "A case needs a name.";
    return false;
  }
  if (newCase.strName.find_first_of("\r\n") != std::string::npos) {
    strError = "A case name must be a single line.";
    return false;
  }

  std::string strBytes;
  if (!bFileIsMissing(strCasePath)) {
    std::string strReason;
    if (!bReadWholeFile(strCasePath, strBytes, strReason)) {
      strError = "Could not read the case file '" + strCasePath + "': " + strReason + ".";
      return false;
    }
    CCaseFile file;
    if (!bReadCaseFile(strBytes, file, strReason)) {
      // A case appended to a broken file would never run, and the reader
      // could take it for part of the broken case.
      strError = "The case file '" + strCasePath + "' has an error (" + strReason +
                 "); mend it before adding cases.";
      return false;
    }
  }

  CGrammarCase gCase;
  gCase.strName = newCase.strName;
  gCase.strRule = newCase.strRule;
  gCase.bRebalance = newCase.bRebalance;
  gCase.strSample = strWithLineEnds(newCase.strSample, strLineEndOf(strBytes));
  if (const std::size_t nLine = nUnwritableSampleLine(gCase.strSample); nLine != 0) {
    strError = "Line " + std::to_string(nLine) +
               " of the sample begins with \"--- \" or \"=== \", which a case file cannot hold.";
    return false;
  }

  // The result of the sample as the file will hold it, which is what
  // `lexo test` will compare against.
  const CCaseOutcome outcome = outcomeGuarded(compiler, gCase);
  if (!outcome.strMessage.empty()) {
    strError = "The sample could not be evaluated: " + outcome.strMessage + ".";
    return false;
  }
  const CCaseReplacement result = replacementFor(gCase, outcome);
  gCase.nExpect = result.nExpect;
  gCase.strExpected = result.strText;

  const std::string strNewBytes = strAppendCase(strBytes, gCase);
  CCaseFile reread;
  std::string strReason;
  if (!bReadCaseFile(strNewBytes, reread, strReason) || reread.cases.empty() ||
      !bSameCase(reread.cases.back(), gCase)) {
    strError = "The case cannot be written so that it reads back as it is.";
    return false;
  }
  if (!bWriteFileReplacing(strCasePath, strNewBytes, strReason)) {
    strError = "Could not write the case file '" + strCasePath + "': " + strReason + ".";
    return false;
  }
  if (pSaved != nullptr) *pSaved = reread.cases.back();
  return true;
}
