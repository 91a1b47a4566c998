/*
 * Runs the case file that belongs to a grammar and appends new cases to it. Both run functions
 * read the file with bReadSuite and go through vRunCases; one uses the caller's engine, the other
 * compiles the given text into an engine of its own. outcomeGuarded turns exceptions into outcomes
 * with a message, so one bad case does not end the run. bAppendNewCase evaluates a sample, takes
 * the result as the expectation and writes the file only after the new bytes have been read back
 * correctly.
 */
#include "views/CCaseSuite.h"

#include <exception>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string_view>
#include <system_error>

#include "compiler/cxCompiler.h"
#include "document/CGrammarFile.h"
#include "foundation/ctkErrors.h"
#include "foundation/ctkText.h"
#include "views/CGrammarCoverage.h"

namespace {

namespace fs = std::filesystem;

// Links are not followed, so a dangling link counts as present, and so does a path whose status
// cannot be found out. The read that follows then reports the problem, and bAppendNewCase does not
// take such a file for a new, empty one.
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
  // "ab\n=== x" gives 2. On the last line nLf is npos and substr cuts the length down to what is
  // left; after a final line feed that is an empty line, which is harmless.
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
  // A single CRLF anywhere decides for CRLF; empty bytes, as for a new file, give "\n".
  return strBytes.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
}

std::string strWithLineEnds(const std::string& strSample, const std::string& strEnd) {
  // Keeps the sample that is evaluated the same as the one the file will hold: in a file with "\n"
  // ends, "a\r\nb" is evaluated as "a\nb".
  if (strEnd == "\r\n") return strSample;
  return strCrLfToLf(strSample);
}

bool bSameCase(const CGrammarCase& a, const CGrammarCase& b) {
  return a.strName == b.strName && a.strRule == b.strRule && a.bRebalance == b.bRebalance &&
         a.strSample == b.strSample && a.nExpect == b.nExpect && a.strExpected == b.strExpected;
}

CCaseOutcome outcomeFailed(const std::string& strMessage) {
  CCaseOutcome outcome;
  outcome.nKind = ECaseExpect::Error;
  outcome.strMessage = strMessage;
  return outcome;
}

// pCoverage, when given, counts what the case used.
CCaseOutcome outcomeGuarded(cxCompiler& compiler, const CGrammarCase& gCase,
                            const CEvaluationOptions& limits = CEvaluationOptions{},
                            CGrammarCoverage* pCoverage = nullptr) {
  try {
    if (pCoverage == nullptr) return evaluateCase(compiler, gCase, limits);
    // A fresh record for each case, counted only once the evaluation has returned; a case that
    // throws adds nothing to the coverage. It takes the place of any record the caller put into
    // limits.
    cxUseRecord use;
    CEvaluationOptions options = limits;
    options.pUse = &use;
    CCaseOutcome outcome = evaluateCase(compiler, gCase, options);
    pCoverage->vAddCase(use);
    return outcome;
  } catch (const std::exception& e) {
    return outcomeFailed(std::string("the evaluation failed: ") + e.what());
  }
}

bool bCancelRequested(const CEvaluationOptions& limits) {
  // Relaxed is enough, as the flag is read for itself alone and no other data depends on it.
  // Without a flag the run cannot be cancelled.
  return limits.pCancel != nullptr && limits.pCancel->load(std::memory_order_relaxed);
}

// The case file beside the grammar, read into suite; true when it holds
// cases to run (the state is Ran then, with no run yet).
bool bReadSuite(const std::string& strGrammarPath, CCaseSuite& suite) {
  // Without a path there is no case file to look for, and the suite keeps its initial state.
  if (strGrammarPath.empty()) return false;
  suite.strCasePath = strCaseFileFor(strGrammarPath);
  if (bFileIsMissing(suite.strCasePath)) {
    suite.eState = CCaseSuite::EState::NoFile;
    return false;
  }
  std::string strBytes;
  if (!bReadWholeFile(suite.strCasePath, strBytes, suite.strError)) {
    suite.eState = CCaseSuite::EState::Unreadable;
    return false;
  }
  CCaseFile file;
  if (!bReadCaseFile(strBytes, file, suite.strError)) {
    suite.eState = CCaseSuite::EState::Malformed;
    return false;
  }
  suite.eState = CCaseSuite::EState::Ran;
  suite.cases = std::move(file.cases);
  // An empty case file is no error: the state is Ran, with no cases and no runs.
  return !suite.cases.empty();
}

// Runs the suite's cases in order; fnOutcome gives the outcome of each.
template <typename Fn>
void vRunCases(CCaseSuite& suite, const CEvaluationOptions& limits, Fn&& fnOutcome) {
  suite.runs.reserve(suite.cases.size());
  for (const CGrammarCase& gCase : suite.cases) {
    // Checked before each case, so runs[i] belongs to cases[i], but after a cancel runs can be
    // shorter than cases. The case during which the cancel came has already been counted.
    if (bCancelRequested(limits)) {
      suite.bCancelled = true;
      return;
    }
    CCaseRun run;
    run.strName = gCase.strName;
    run.outcome = fnOutcome(gCase);
    run.bPassed = bCaseHolds(gCase, run.outcome);
    ++(run.bPassed ? suite.nPassed : suite.nFailed);
    suite.runs.push_back(std::move(run));
  }
  // A cancel that came during the last case spoilt its outcome all the same.
  suite.bCancelled = bCancelRequested(limits);
}

// The engine of a run of its own, or nullptr with strError saying why the
// text does not compile.
std::unique_ptr<cxCompiler> pCompileEngine(const std::string& strGrammarText,
                                           std::string& strError) {
  try {
    std::istringstream in(strGrammarText);
    auto pCompiler = std::make_unique<cxCompiler>(in);
    pCompiler->vSetDumpSink(nullptr);
    return pCompiler;
  } catch (const ctkExceptionBase& e) {
    // pszText may be null, and adding a null pointer to a string is undefined, hence the test.
    strError = std::string("the grammar could not be compiled: ") + pszErrorName(e.nCode()) +
               (e.pszText() != nullptr ? std::string(": ") + e.pszText() : std::string());
  } catch (const std::exception& e) {
    strError = std::string("the grammar could not be compiled: ") + e.what();
  }
  return nullptr;
}

}  // namespace

CCaseSuite runCaseSuite(cxCompiler& compiler, const std::string& strGrammarPath,
                        const CEvaluationOptions& limits, CGrammarCoverage* pCoverage) {
  CCaseSuite suite;
  if (!bReadSuite(strGrammarPath, suite)) return suite;
  vRunCases(suite, limits, [&](const CGrammarCase& gCase) {
    return outcomeGuarded(compiler, gCase, limits, pCoverage);
  });
  return suite;
}

CCaseSuite runCaseSuiteOnText(const std::string& strGrammarText,
                              const std::string& strGrammarPath,
                              const CEvaluationOptions& limits,
                              const std::vector<CDocLine>* pLines) {
  CCaseSuite suite;
  // Read before compiling, so a grammar without cases costs no compilation.
  if (!bReadSuite(strGrammarPath, suite)) return suite;
  std::string strError;
  const std::unique_ptr<cxCompiler> pCompiler = pCompileEngine(strGrammarText, strError);
  std::unique_ptr<CGrammarCoverage> pCoverage;
  if (pCompiler && pLines != nullptr) {
    pCoverage = std::make_unique<CGrammarCoverage>(*pCompiler, *pLines);
  }
  // If the text does not compile, each case still gets a run, failed with the compile error as its
  // message, so the counts show the failure.
  vRunCases(suite, limits, [&](const CGrammarCase& gCase) {
    return pCompiler ? outcomeGuarded(*pCompiler, gCase, limits, pCoverage.get())
                     : outcomeFailed(strError);
  });
  // After a cancel the cases not run would make lines look unused that they do use, so no coverage
  // is given.
  if (pCoverage && !suite.bCancelled) {
    suite.strCoverage = pCoverage->strSummary();
    suite.vecUnusedLines = pCoverage->vecUnusedLines();
  }
  return suite;
}

std::string strCaseSummary(const CCaseSuite& suite) {
  // Cases not reached are in neither number: five cases cancelled after three runs may give "2
  // passed, 1 failed".
  return std::to_string(suite.nPassed) + " passed, " + std::to_string(suite.nFailed) + " failed";
}

std::string strCaseFailure(const CGrammarCase& gCase, const CCaseOutcome& outcome) {
  if (!outcome.strMessage.empty()) return outcome.strMessage + "\n";
  // Not a test for failure: a syntax error that was expected still gives a diff when the outcome
  // has a diagnostic, as only the actual text contains it. Use bCaseHolds for the verdict.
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

  // Stays empty when there is no file yet; the new case then becomes the first one in it.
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
  // Only a case that could not be evaluated is refused. A syntax error or a named engine error is
  // a result like a tree and becomes the expectation.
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
  // Reads the new bytes back before the file is touched: the last case must equal gCase in every
  // field compared, or the file would test something other than what was just evaluated.
  if (!bReadCaseFile(strNewBytes, reread, strReason) || reread.cases.empty() ||
      !bSameCase(reread.cases.back(), gCase)) {
    strError = "The case cannot be written so that it reads back as it is.";
    return false;
  }
  if (!bWriteFileReplacing(strCasePath, strNewBytes, strReason)) {
    strError = "Could not write the case file '" + strCasePath + "': " + strReason + ".";
    return false;
  }
  // Set only after the write has succeeded, so on failure the caller's case is unchanged.
  if (pSaved != nullptr) *pSaved = reread.cases.back();
  return true;
}
