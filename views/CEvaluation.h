#pragma once
// One evaluation of a sample against a grammar rule, as every front end runs
// it: the evaluation dialog, `lexo parse`, `tokens` and `test`, the Cases
// pane, the benchmarks and the fuzz targets. The verdict is decided here and
// nowhere else, so they can never disagree.
//
// The steps are the engine's: reset, the sample as a stream named
// "<unnamed>", no watched ids, tokenize, parse, and rebalance when asked,
// with both stages timed. A sample matches only when the parse succeeds and
// stops at the end of the token list; a parse that recognises only a prefix
// is a syntax error whose partial tree is kept for showing.
//
// Does not take ownership of the engine, which must outlive the evaluation.
// The tree refers to the engine's token list: the evaluation lets go of it
// before it resets the engine, and a caller that takes the tree must destroy
// it before the engine's next reset.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tokenizer/cxToken.h"

class cxCompiler;
class cxaParseBranch;
struct cxaExpectation;
class cxaProfile;
struct cxUseRecord;

enum class EVerdict {
  None,         // nothing run yet
  Tokenized,    // vTokenize finished without error
  Match,        // the whole sample is a phrase of the rule
  SyntaxError,  // no phrase, or one that leaves tokens over
  EngineError,  // the engine threw; nothing else is known
};

struct CEvaluationOptions {
  bool bRebalance = false;
  // Where the engine writes its parse-event dump; none by default.
  std::FILE* pDump = nullptr;
  // Names the sample in messages: a file name, "<stdin>", "sample".
  std::string strSourceName = "sample";
  // The engine's limits for this run: steps of the parse and nested rule
  // recognitions; 0 keeps the engine's defaults.
  std::int64_t nMaxSteps = 0;
  std::int32_t nMaxDepth = 0;
  // Set from another thread to stop the run (an engine error ERR_CANCELLED);
  // not owned, nullptr for none.
  const std::atomic<bool>* pCancel = nullptr;
  // Receives the parse's work per alternative; not owned, nullptr for none.
  cxaProfile* pProfile = nullptr;
  // Receives what the run used of the grammar (coverage): the tokens of each
  // token rule, and the alternatives of a parse that got a tree. Added to,
  // never cleared; not owned, nullptr for none.
  cxUseRecord* pUse = nullptr;
};

// Where an evaluation failed and what was expected there.
struct CSyntaxDiagnostic {
  std::int32_t nOffset = 0;  // in the sample
  std::int32_t nLine = 1;    // from 1
  std::int32_t nCol = 1;     // from 1, in bytes
  bool bAtEnd = false;       // the input ran out there
  std::string strUnexpected;  // the token's text, shortened; empty at the end
  std::vector<std::string> vecExpected;  // as the grammar names them: '+', number
  // A prefix matched: the line and column of its last character.
  bool bPrefix = false;
  std::int32_t nPrefixLine = 0;
  std::int32_t nPrefixCol = 0;
};

class CEvaluation {
 public:
  explicit CEvaluation(cxCompiler& compiler);
  ~CEvaluation();
  CEvaluation(const CEvaluation&) = delete;
  CEvaluation& operator=(const CEvaluation&) = delete;

  // Evaluates the sample against the rule (an atom id of a grammar rule).
  void vRun(std::int32_t nRule, const std::string& strSample, const CEvaluationOptions& options);
  // Tokenizes only, as `lexo tokens` does; the tokens stay in the engine.
  void vTokenize(const std::string& strSample, const CEvaluationOptions& options);
  // Rebalances the tree of the last match; an engine error drops the tree.
  void vRebalance(std::int32_t nRule);
  // Lets go of the tree (before the engine is reset by someone else).
  void vDropTree();

  EVerdict eVerdict() const { return m_eVerdict; }
  bool bMatched() const { return m_eVerdict == EVerdict::Match; }
  // The tree of a match, the partial tree of a syntax error after a prefix,
  // or none.
  const cxaParseBranch* pTree() const { return m_pTree.get(); }
  cxaParseBranch* pTree() { return m_pTree.get(); }
  std::unique_ptr<cxaParseBranch> pTakeTree();
  bool bRebalanced() const { return m_bRebalanced; }

  // The stage times of a run that got through both stages (or through
  // tokenizing, for vTokenize); false after an engine error.
  bool bTimed() const { return m_bTimed; }
  std::int64_t nTokenizeMicroseconds() const { return m_nTokenizeMicro; }
  std::int64_t nAnalyzeMicroseconds() const { return m_nAnalyzeMicro; }

  const CSyntaxDiagnostic& diagnostic() const { return m_diagnostic; }
  // After an engine error: its name ("ERR_..." or "" for a failure that is
  // not the engine's), its text, and whether the place is known.
  const std::string& strErrorName() const { return m_strErrorName; }
  const std::string& strErrorText() const { return m_strErrorText; }
  bool bErrorPlaced() const { return m_bErrorPlaced; }

  // What a person reads about a run that did not match, without a final
  // line end ("" after a match): for a syntax error
  //   FILE:LINE:COL: syntax error: unexpected 'X'; expected one of: A, B
  //     the sample's line
  //     ^ under the place
  // and, when a prefix matched, "The rule matched only up to line L,
  // column C; the rest is left over."; for an engine error the report of
  // strEvaluationError, its first line prefixed by FILE:LINE:COL when the
  // place is known.
  std::string strMessage() const;

 private:
  void vBegin(const std::string& strSample, const CEvaluationOptions& options);
  void vEngineFailed(const std::string& strName, const std::string& strText,
                     const std::string& strReport, bool bDuringTokenizing);
  void vDiagnose(std::int32_t nRule, const cxToken* pStop, const cxaExpectation& expect);
  std::string strLocationPrefix() const;

  cxCompiler& m_compiler;
  // The sample while a run lasts; what a message needs of it is copied.
  std::string_view m_sample;
  std::string m_strExcerpt;  // its line and the caret under the place
  std::string m_strSourceName;
  EVerdict m_eVerdict = EVerdict::None;
  std::unique_ptr<cxaParseBranch> m_pTree;
  bool m_bRebalanced = false;
  bool m_bTimed = false;
  std::int64_t m_nTokenizeMicro = 0;
  std::int64_t m_nAnalyzeMicro = 0;
  CSyntaxDiagnostic m_diagnostic;
  std::string m_strErrorName;
  std::string m_strErrorText;
  std::string m_strErrorReport;
  bool m_bErrorPlaced = false;
};

// The line and column (both from 1, the column in bytes) of an offset into
// a text.
void vLineAndColumn(std::string_view strText, std::int32_t nOffset, std::int32_t& nLine,
                    std::int32_t& nCol);
