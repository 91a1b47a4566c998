#pragma once
// Runs the cases of a grammar case file against a compiled grammar, as the
// evaluation dialog evaluates a sample, and compares what comes out with
// what each case expects. Shared by `lexo test` and the workbench's pane.

#include <string>
#include <vector>

#include "document/CCaseFile.h"
#include "views/CEvaluation.h"

class cxCompiler;

// What an evaluation gave, in the terms of a case's expectation.
struct CCaseOutcome {
  ECaseExpect nKind = ECaseExpect::SyntaxError;
  std::string strTree;     // the display tree as `lexo parse` prints it
  std::string strJson;     // the parse tree as `lexo parse --json` prints it, with "\n"
  std::string strError;    // the exception's name
  std::string strMessage;  // why the case could not be evaluated, if so
  // What the evaluation said about a sample that did not match: the place
  // and what was expected, as `lexo parse` and the dialog say it.
  std::string strDiagnostic;
};

// Evaluates the case's sample against its rule as every front end does
// (CEvaluation; a prefix is no match). The engine's event dump is not
// written. An unknown rule name gives an outcome with a message; a failure
// that is not the engine's (out of memory) is thrown as std::runtime_error.
// base gives the engine's limits, the cancel flag and the use record; its
// other fields are the case's own.
CCaseOutcome evaluateCase(cxCompiler& compiler, const CGrammarCase& gCase,
                          const CEvaluationOptions& base = CEvaluationOptions{});

// Whether the outcome is what the case expects; JSON is compared as values.
bool bCaseHolds(const CGrammarCase& gCase, const CCaseOutcome& outcome);

// The outcome written the way the case file writes an expectation of its
// kind: the tree, JSON when the case expects JSON, syntax error or error NAME.
CCaseReplacement replacementFor(const CGrammarCase& gCase, const CCaseOutcome& outcome);

// Expected and actual result as lines of text, for a diff.
std::string strExpectedText(const CGrammarCase& gCase);
std::string strActualText(const CGrammarCase& gCase, const CCaseOutcome& outcome);

// A unified diff of two texts of "\n"-terminated lines ("" when equal).
std::string strUnifiedDiff(const std::string& strOld, const std::string& strNew,
                           const std::string& strOldName, const std::string& strNewName);

struct CCaseRun {
  std::string strName;
  bool bPassed = false;
  CCaseOutcome outcome;
};
