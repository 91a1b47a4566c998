#pragma once
// The case file of an open grammar as the workbench uses it: read and run
// for the Cases pane, and grown by one case at a time from the evaluation
// dialog. Widget-free; the runs are those of `lexo test` (evaluateCase,
// bCaseHolds), so the pane and the command line never disagree about a case.
//
// The operations that take an engine reset it (evaluateCase does): call them
// only while no evaluation is in progress and no parse tree of the engine is
// kept. runCaseSuiteOnText compiles an engine of its own instead, so that it
// can run on another thread while the document's engine serves the window.

#include <cstdint>
#include <string>
#include <vector>

#include "document/CCaseFile.h"
#include "views/CCaseRunner.h"

class cxCompiler;
class CGrammarCoverage;
struct CDocLine;

struct CCaseSuite {
  enum class EState {
    Unsaved,     // the grammar has no path, so there is no place for a case file
    NoFile,      // nothing beside the grammar yet
    Unreadable,  // strError: why the file could not be read
    Malformed,   // strError: "line N: expected ..."; no case was run
    Ran,
  };
  EState eState = EState::Unsaved;
  std::string strCasePath;  // empty while Unsaved
  std::string strError;
  std::vector<CGrammarCase> cases;
  std::vector<CCaseRun> runs;  // one per case, in the file's order
  std::int32_t nPassed = 0;
  std::int32_t nFailed = 0;
  // The cancel flag stopped the run: runs and the counts cover only the
  // cases before that.
  bool bCancelled = false;
  // When the run was asked for coverage: its summary ("Covered 37 of 42
  // alternatives and 12 of 14 token definitions") and the document lines
  // no case used.
  std::string strCoverage;
  std::vector<std::int32_t> vecUnusedLines;
};

// Reads GRAMMAR.cases and runs every case on the engine. An engine failure
// that evaluateCase does not turn into an outcome (out of memory, say) fails
// that case with the failure as its message; the other cases still run.
// limits gives the engine's limits and the cancel flag (as evaluateCase
// takes them); once the flag is set no further case is begun.
// pCoverage, when given, is told what each case used; it must have been
// made for this engine.
CCaseSuite runCaseSuite(cxCompiler& compiler, const std::string& strGrammarPath,
                        const CEvaluationOptions& limits = CEvaluationOptions{},
                        CGrammarCoverage* pCoverage = nullptr);

// The same on an engine compiled from strGrammarText for this run alone,
// and only when the file holds cases to run. A text that does not compile
// fails every case with the engine's error as its message.
// With pLines (the document's lines the text was made of, error lines
// marked), the suite also gets the coverage of those lines.
CCaseSuite runCaseSuiteOnText(const std::string& strGrammarText,
                              const std::string& strGrammarPath,
                              const CEvaluationOptions& limits = CEvaluationOptions{},
                              const std::vector<CDocLine>* pLines = nullptr);

// "N passed, M failed", as `lexo test` ends.
std::string strCaseSummary(const CCaseSuite& suite);

// Why a case failed, as lines of text: the message when it could not be
// evaluated, else the unified diff of expected and actual result.
std::string strCaseFailure(const CGrammarCase& gCase, const CCaseOutcome& outcome);

// What the evaluation dialog saves: a name, the selected rule, whether the
// tree was rebalanced, and the sample as the dialog reads it (CR LF breaks).
struct CNewCase {
  std::string strName;
  std::string strRule;
  bool bRebalance = false;
  std::string strSample;
};

// Appends the case to the case file at strCasePath, creating the file when
// there is none. The sample's line breaks take the file's line end, and the
// expectation is what evaluateCase gives for the sample as it will be read
// back, so `lexo test` passes the new case on the same engine. Refuses (false,
// strError says why; the file is left as it was) a name that is empty or not
// one line, a sample line that begins with "--- " or "=== ", an existing file
// that cannot be read or is malformed, a case that would not read back as it
// was meant, and a failed write. On success pSaved, when given, receives the
// case as written.
bool bAppendNewCase(cxCompiler& compiler, const std::string& strCasePath,
                    const CNewCase& newCase, std::string& strError,
                    CGrammarCase* pSaved = nullptr);
