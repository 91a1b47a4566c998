#pragma once
// The subcommands of `lexo`, one function each, given the parsed command
// line and returning the exit status. They open grammar files through the
// grammar document exactly as the workbench does, and evaluate samples as
// its evaluation dialog does.
//
// Output conventions: every line printed ends with a line feed; texts the
// workbench composes with CR LF are printed with each CR LF turned into LF;
// all other bytes pass through unchanged. Messages for status 2 go to
// standard error and begin with "lexo: ".

#include <cstdint>
#include <optional>
#include <string>

enum : int {
  LEXO_OK = 0,
  // Definition errors (check), no match (parse), an engine exception.
  LEXO_FAILED = 1,
  // A usage error, or a file that cannot be read or written.
  LEXO_USAGE = 2,
};

// Keep in step with project(VERSION) in CMakeLists.txt.
inline constexpr const char* kLexoVersion = "0.1";

// The engine's limits as the command line sets them; 0 keeps its defaults.
struct CEngineLimits {
  std::int64_t nMaxSteps = 0;
  std::int32_t nMaxDepth = 0;
};

struct CParseOptions {
  std::string strGrammar;
  std::string strRule;
  std::string strInput = "-";  // "-" is standard input
  bool bRebalance = false;
  bool bDump = false;
  bool bJson = false;
  bool bTime = false;
  bool bQuiet = false;
  bool bPartial = false;  // print the tree of a prefix that matched, too
  std::string strProfile;  // "text" or "json" for --profile; empty without
  std::string strSvg;     // --svg: the tree as a picture to this file; "-" is standard output
  CEngineLimits limits;
};

struct CTokensOptions {
  std::string strGrammar;
  std::string strInput = "-";
  bool bJson = false;
  CEngineLimits limits;
};

struct CRenumberOptions {
  std::string strGrammar;
  bool bStrict = false;
  std::optional<std::string> strOutput;  // -o; standard output without it
  bool bInPlace = false;                 // -i
};

struct CTestOptions {
  std::string strGrammar;
  std::string strCases;  // GRAMMAR.cases when empty
  std::string strFilter;
  bool bUpdate = false;
  // --coverage: "" for none, "text" or "json" (then standard output is one
  // JSON document with the results as well).
  std::string strCoverage;
  CEngineLimits limits;
};

// How `lexo check` prints the errors: the report blocks, or one line each
// in the GNU form ("FILE:LINE: error: NAME: DETAIL").
enum class ECheckFormat { Report, Gnu };

int nRunCheck(const std::string& strGrammar, ECheckFormat eFormat = ECheckFormat::Report);
int nRunAtoms(const std::string& strGrammar);
int nRunOutline(const std::string& strGrammar);
int nRunTokens(const CTokensOptions& options);
int nRunParse(const CParseOptions& options);
int nRunRenumber(const CRenumberOptions& options);
int nRunTest(const CTestOptions& options);

// "lexo: " and the message on standard error; returns LEXO_USAGE.
int nUsageError(const std::string& strMessage);
