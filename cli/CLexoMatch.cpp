#include "cli/CLexoMatch.h"

#include <CLI/CLI.hpp>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <mutex>
#include <new>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "cli/CLexoCommands.h"
#include "cli/COpenGrammar.h"
#include "compiler/cxCompiler.h"
#include "document/CGrammarFile.h"
#include "foundation/ctkErrors.h"
#include "views/CAtomNames.h"
#include "views/CEvaluation.h"
#include "views/CParseTreeJson.h"
#include "views/CStageTiming.h"

namespace {

// Every worker holds a compiled engine and a thread with a stack deep enough
// for the parser; more of them than this only waste memory.
constexpr int kMaxJobs = 1024;

using Clock = std::chrono::steady_clock;

enum class EFileVerdict { Match, SyntaxError, EngineError, Unreadable };

// What one file gave; kept until the files named before it are printed.
struct CFileOutcome {
  bool bDone = false;
  EFileVerdict eVerdict = EFileVerdict::Match;
  bool bPlaced = false;  // nLine and nCol say where it failed
  std::int32_t nLine = 0;
  std::int32_t nCol = 0;
  // As the evaluation composes it; for an unreadable file, why.
  std::string strMessage;
  bool bEvaluated = false;  // nTokens and dMilliseconds are known
  std::size_t nTokens = 0;
  double dMilliseconds = 0;
};

// A worker's engine: compiled from the text the document's engine was built
// from, which is the same grammar without the document's error passes.
std::unique_ptr<cxCompiler> pCompileEngine(const std::string& strEngineText) {
  std::istringstream in(strEngineText);
  auto pCompiler = std::make_unique<cxCompiler>(in);
  pCompiler->vSetDumpSink(nullptr);
  return pCompiler;
}

int nProcessors() {
  // The processors this process may run on, which taskset or a container
  // may make fewer than the machine has.
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  const unsigned nHardware = std::thread::hardware_concurrency();
  return nHardware > 0 ? static_cast<int>(nHardware) : 1;
}

// name-list -> { name? (LF | CR LF) }: empty lines are skipped, and a name
// cannot hold a NUL byte, which would cut it short when the file is opened.
bool bSplitNames(const std::string& strText, const std::string& strSource,
                 std::vector<std::string>& vecNames) {
  std::size_t nBegin = 0;
  for (std::int32_t nLine = 1; nBegin < strText.size(); ++nLine) {
    std::size_t nEnd = strText.find('\n', nBegin);
    if (nEnd == std::string::npos) nEnd = strText.size();
    std::string strName = strText.substr(nBegin, nEnd - nBegin);
    nBegin = nEnd + 1;
    if (!strName.empty() && strName.back() == '\r') strName.pop_back();
    if (strName.empty()) continue;
    if (strName.find('\0') != std::string::npos) {
      nUsageError(strSource + ":" + std::to_string(nLine) + ":" +
                  std::to_string(strName.find('\0') + 1) + ": a file name cannot hold a NUL byte");
      return false;
    }
    vecNames.push_back(std::move(strName));
  }
  return true;
}

// The names of a list file, or of standard input for "-", which can be
// read only once.
bool bReadNames(const std::string& strList, bool& bStdinUsed, std::vector<std::string>& vecNames) {
  std::string strText;
  if (strList == "-") {
    if (bStdinUsed) {
      nUsageError("standard input can give the file names only once");
      return false;
    }
    bStdinUsed = true;
    return bReadStandardInput(strText) && bSplitNames(strText, "<stdin>", vecNames);
  }
  std::string strReason;
  if (!bReadWholeFile(strList, strText, strReason)) {
    nUsageError("Could not read the file '" + strList + "': " + strReason + ".");
    return false;
  }
  return bSplitNames(strText, strList, vecNames);
}

// The files in the order they are reported: the arguments, "-" replaced by
// the names on standard input, then those of --files-from.
bool bCollectNames(const CMatchOptions& options, std::vector<std::string>& vecNames) {
  bool bStdinUsed = false;
  for (const std::string& strFile : options.vecFiles) {
    if (strFile != "-") {
      vecNames.push_back(strFile);
    } else if (!bReadNames("-", bStdinUsed, vecNames)) {
      return false;
    }
  }
  return options.strFilesFrom.empty() || bReadNames(options.strFilesFrom, bStdinUsed, vecNames);
}

CFileOutcome outcomeOf(cxCompiler& compiler, CEvaluation& eval, std::int32_t nRule,
                       const std::string& strPath, const CEngineLimits& limits) {
  CFileOutcome out;
  std::string strText;
  std::string strReason;
  if (!bReadWholeFile(strPath, strText, strReason)) {
    out.eVerdict = EFileVerdict::Unreadable;
    out.strMessage = "Could not read the file '" + strPath + "': " + strReason + ".";
    return out;
  }
  CEvaluationOptions run;
  run.strSourceName = strPath;
  run.nMaxSteps = limits.nMaxSteps;
  run.nMaxDepth = limits.nMaxDepth;
  const Clock::time_point tStart = Clock::now();
  eval.vRun(nRule, strText, run);
  out.dMilliseconds = std::chrono::duration<double, std::milli>(Clock::now() - tStart).count();
  out.bEvaluated = true;
  out.nTokens = compiler.tokenList().nCount();
  // Nothing of the tree is shown; it would only hold memory until the next file.
  eval.vDropTree();
  switch (eval.eVerdict()) {
    case EVerdict::Match:
      return out;
    case EVerdict::SyntaxError:
      out.eVerdict = EFileVerdict::SyntaxError;
      out.bPlaced = true;
      break;
    default:
      out.eVerdict = EFileVerdict::EngineError;
      out.bPlaced = eval.bErrorPlaced();
      break;
  }
  out.nLine = eval.diagnostic().nLine;
  out.nCol = eval.diagnostic().nCol;
  out.strMessage = eval.strMessage();
  return out;
}

// The files to run and what they gave, shared by the workers, which take
// the next file as they become free, and the printing thread, which waits
// for the outcomes in order.
class CMatchQueue {
 public:
  // Does not take ownership; everything given must outlive the queue.
  CMatchQueue(const std::string& strEngineText, const CMatchOptions& options,
              const std::vector<std::string>& vecNames, int nWorkers)
      : m_strEngineText(strEngineText), m_options(options), m_vecNames(vecNames),
        m_vecOutcomes(vecNames.size()), m_nLive(nWorkers) {}

  // A worker's life: its own engine, then files until none is left.
  void vWork() {
    std::unique_ptr<cxCompiler> pCompiler;
    try {
      pCompiler = pCompileEngine(m_strEngineText);
    } catch (const ctkExceptionBase& e) {
      vRetire(1, strEvaluationError(e));
      return;
    } catch (const std::exception& e) {
      vRetire(1, "Error during evaluation.\n" + strFailure(e));
      return;
    }
    cxCompiler& compiler = *pCompiler;
    const std::int32_t nRule = nGrammarRuleAtom(compiler.atoms(), m_options.strRule);
    CEvaluation eval(compiler);
    for (std::size_t i = m_nNext++; i < m_vecNames.size(); i = m_nNext++) {
      CFileOutcome outcome;
      try {
        outcome = outcomeOf(compiler, eval, nRule, m_vecNames[i], m_options.limits);
      } catch (const std::exception& e) {
        outcome = failedOutcome("Error during evaluation.\n" + strFailure(e));
      }
      vDeliver(i, std::move(outcome));
    }
  }

  // nWorkers fewer workers than counted on; whoever retires the last one
  // fails the files that no worker will take, so that nobody waits for them.
  void vRetire(int nWorkers, const std::string& strWhy) {
    if (m_nLive.fetch_sub(nWorkers) != nWorkers) return;
    for (std::size_t i = m_nNext++; i < m_vecNames.size(); i = m_nNext++) {
      vDeliver(i, failedOutcome(strWhy));
    }
  }

  // Moves the outcome of file i into out once it is there; false when the
  // timeout passed first.
  bool bTake(std::size_t i, Clock::duration timeout, CFileOutcome& out) {
    std::unique_lock lock(m_mutex);
    if (!m_cvDone.wait_for(lock, timeout, [&] { return m_vecOutcomes[i].bDone; })) return false;
    out = std::move(m_vecOutcomes[i]);
    m_vecOutcomes[i] = CFileOutcome{};
    return true;
  }

  std::size_t nDone() const { return m_nDone.load(); }

 private:
  static std::string strFailure(const std::exception& e) {
    return dynamic_cast<const std::bad_alloc*>(&e) != nullptr ? std::string("out of memory")
                                                              : std::string(e.what());
  }

  // strReport as the evaluation words an engine error.
  static CFileOutcome failedOutcome(const std::string& strReport) {
    CFileOutcome outcome;
    outcome.eVerdict = EFileVerdict::EngineError;
    outcome.strMessage = strReport;
    return outcome;
  }

  void vDeliver(std::size_t i, CFileOutcome outcome) {
    {
      const std::lock_guard lock(m_mutex);
      m_vecOutcomes[i] = std::move(outcome);
      m_vecOutcomes[i].bDone = true;
    }
    ++m_nDone;
    m_cvDone.notify_one();
  }

  const std::string& m_strEngineText;
  const CMatchOptions& m_options;
  const std::vector<std::string>& m_vecNames;
  std::mutex m_mutex;
  std::condition_variable m_cvDone;
  std::vector<CFileOutcome> m_vecOutcomes;  // guarded by m_mutex
  std::atomic<std::size_t> m_nNext{0};
  std::atomic<std::size_t> m_nDone{0};
  std::atomic<int> m_nLive;
};

// "12/300 files, 85 files/s, 3 s left" on standard error while the run
// lasts, redrawn in place every tenth of a second and wiped at the end; only
// on a terminal, where a person watches it, never into a file or a pipe.
class CProgressLine {
 public:
  explicit CProgressLine(std::size_t nTotal)
      : m_bOn(isatty(STDERR_FILENO) == 1), m_nTotal(nTotal), m_tStart(Clock::now()),
        m_tShown(m_tStart) {}

  void vShow(std::size_t nDone) {
    if (!m_bOn) return;
    const Clock::time_point tNow = Clock::now();
    if (tNow - m_tShown < kInterval) return;
    std::string strLine =
        "\r\033[K" + std::to_string(nDone) + "/" + std::to_string(m_nTotal) + " files";
    const double dSeconds = std::chrono::duration<double>(tNow - m_tStart).count();
    // A rate measured over less time says nothing yet.
    if (nDone > 0 && dSeconds >= 0.5) {
      const double dRate = static_cast<double>(nDone) / dSeconds;
      const auto nLeft =
          static_cast<long long>(static_cast<double>(m_nTotal - nDone) / dRate + 0.5);
      strLine += ", " + std::to_string(static_cast<long long>(dRate + 0.5)) + " files/s, " +
                 strDuration(nLeft) + " left";
    }
    std::fputs(strLine.c_str(), stderr);
    std::fflush(stderr);
    m_bShown = true;
    m_tShown = tNow;
  }

  // Before a line goes to standard output, which may be the same terminal.
  void vWipe() {
    if (!m_bShown) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    m_bShown = false;
  }

 private:
  static std::string strDuration(long long nSeconds) {
    if (nSeconds < 60) return std::to_string(nSeconds) + " s";
    return std::to_string(nSeconds / 60) + " min " + std::to_string(nSeconds % 60) + " s";
  }

  static constexpr Clock::duration kInterval = std::chrono::milliseconds(100);

  const bool m_bOn;
  const std::size_t m_nTotal;
  const Clock::time_point m_tStart;
  bool m_bShown = false;
  Clock::time_point m_tShown;  // the start until it is first drawn
};

std::string strFirstLine(const std::string& strText) {
  return strText.substr(0, strText.find('\n'));
}

// The line for a file that does not match: the place comes first, as
// compilers write it, so that editors can jump to it.
std::string strReportLine(const std::string& strPath, const CFileOutcome& outcome) {
  if (outcome.eVerdict == EFileVerdict::Unreadable) return "lexo: " + outcome.strMessage;
  if (!outcome.bPlaced) return strPath + ": " + strFirstLine(outcome.strMessage);
  return strFirstLine(outcome.strMessage);
}

const char* pszVerdictName(EFileVerdict eVerdict) {
  switch (eVerdict) {
    case EFileVerdict::Match:
      return "match";
    case EFileVerdict::SyntaxError:
      return "syntax error";
    case EFileVerdict::EngineError:
      return "engine error";
    case EFileVerdict::Unreadable:
      break;
  }
  return "unreadable";
}

// One object a line, the same keys for every file; null where a value is
// not known.
std::string strJsonLine(const std::string& strPath, const CFileOutcome& outcome) {
  const bool bMatch = outcome.eVerdict == EFileVerdict::Match;
  std::string out = "{\"file\":" + strJsonString(strPath) + ",\"verdict\":\"" +
                    pszVerdictName(outcome.eVerdict) + "\"";
  if (outcome.bPlaced) {
    out +=
        ",\"line\":" + std::to_string(outcome.nLine) + ",\"col\":" + std::to_string(outcome.nCol);
  } else {
    out += ",\"line\":null,\"col\":null";
  }
  out += ",\"message\":" + (bMatch ? std::string("null") : strJsonString(outcome.strMessage));
  if (outcome.bEvaluated) {
    char szMilliseconds[32];
    std::snprintf(szMilliseconds, sizeof szMilliseconds, "%.3f", outcome.dMilliseconds);
    out += ",\"tokens\":" + std::to_string(outcome.nTokens) + ",\"milliseconds\":" + szMilliseconds;
  } else {
    out += ",\"tokens\":null,\"milliseconds\":null";
  }
  return out + "}";
}

}  // namespace

CLI::App* pAddMatchCommand(CLI::App& app, CMatchOptions& options) {
  CLI::App* const pMatch = app.add_subcommand(
      "match", "evaluate many files against a rule on all processors; status 1 if any fails");
  pMatch->add_option("GRAMMAR", options.strGrammar, "grammar file")->required();
  pMatch->add_option("FILE", options.vecFiles,
                     "sample files; \"-\" reads their names from standard input, one a line");
  pMatch->add_option("--rule", options.strRule, "the grammar rule to start with")->required();
  pMatch->add_option("--files-from", options.strFilesFrom,
                     "read further file names from LIST, one a line (\"-\": standard input)")
      ->option_text("LIST");
  pMatch
      ->add_option("-j,--jobs", options.nJobs,
                   "evaluate on N threads; one per processor by default")
      ->check(CLI::Range(1, kMaxJobs))
      ->option_text("N");
  pMatch->add_flag("--json", options.bJson,
                   "one JSON object per file (file, verdict, line, col, message, tokens, "
                   "milliseconds); the totals go to standard error");
  return pMatch;
}

int nRunMatch(const CMatchOptions& options) {
  if (options.vecFiles.empty() && options.strFilesFrom.empty()) {
    return nUsageError("no files to match: name them, give \"-\" or --files-from LIST");
  }
  // Opened once here for its report and to know the rule before any worker
  // starts; the workers compile what its engine was compiled from.
  const std::unique_ptr<COpenGrammar> pGrammar = pOpen(options.strGrammar, true);
  if (!pGrammar) return LEXO_USAGE;
  const cxAtomTable& atoms = pGrammar->doc.compiler().atoms();
  if (nGrammarRuleAtom(atoms, options.strRule) == 0) return nNoSuchRule(atoms, options.strRule);
  std::vector<std::string> vecNames;
  if (!bCollectNames(options, vecNames)) return LEXO_USAGE;

  const std::size_t nFiles = vecNames.size();
  const std::size_t nWorkers = std::min<std::size_t>(
      nFiles, static_cast<std::size_t>(options.nJobs > 0 ? options.nJobs : nProcessors()));
  CProgressLine progress(nFiles);
  CMatchQueue queue(pGrammar->doc.strEngineText(), options, vecNames, static_cast<int>(nWorkers));
  std::vector<std::thread> vecThreads;
  // Whatever way this function is left, the workers are waited for: they
  // use the queue, and a thread left running ends the process.
  struct CJoinAll {
    std::vector<std::thread>& vecThreads;
    ~CJoinAll() {
      for (std::thread& thread : vecThreads) thread.join();
    }
  } joinAll{vecThreads};
  try {
    while (vecThreads.size() < nWorkers) vecThreads.emplace_back([&queue] { queue.vWork(); });
  } catch (const std::system_error&) {
    // Fewer threads than asked for still do the work; with none at all this
    // thread does it in their place, before it prints.
    const auto nMissing = static_cast<int>(nWorkers - vecThreads.size());
    const bool bAlone = vecThreads.empty();
    queue.vRetire(bAlone ? nMissing - 1 : nMissing,
                  "Error during evaluation.\nno worker could be started");
    if (bAlone) queue.vWork();
  }

  // On a terminal each line goes out at once, so that the progress line is
  // drawn under it.
  const bool bFlushEachLine = isatty(STDOUT_FILENO) == 1;
  std::size_t nPassed = 0;
  std::size_t nFailed = 0;
  bool bUnreadable = false;
  CFileOutcome outcome;
  for (std::size_t i = 0; i < nFiles;) {
    progress.vShow(queue.nDone());
    if (!queue.bTake(i, std::chrono::milliseconds(100), outcome)) continue;
    const bool bMatch = outcome.eVerdict == EFileVerdict::Match;
    (bMatch ? nPassed : nFailed)++;
    bUnreadable = bUnreadable || outcome.eVerdict == EFileVerdict::Unreadable;
    if (options.bJson || !bMatch) {
      progress.vWipe();
      std::cout << (options.bJson ? strJsonLine(vecNames[i], outcome)
                                  : strReportLine(vecNames[i], outcome))
                << '\n';
      if (bFlushEachLine) std::cout.flush();
    }
    ++i;
  }
  progress.vWipe();
  std::cout.flush();
  (options.bJson ? std::cerr : std::cout) << nPassed << " passed, " << nFailed << " failed\n";
  if (bUnreadable) return LEXO_USAGE;
  return nFailed == 0 ? LEXO_OK : LEXO_FAILED;
}
