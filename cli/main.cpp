// lexo: the engine and the grammar document on the command line, for
// scripts, CI and anyone who wants a grammar checked without a window.

#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <iostream>
#include <new>
#include <string>

#include "cli/CLexoCommands.h"
#include "cli/CLexoInsight.h"
#include "cli/CLexoLsp.h"
#include "cli/CLexoMatch.h"

namespace {

constexpr const char* kInputHelp = "sample text file; standard input when absent or \"-\"";

// Everything went to stdout through the C library or std::cout; a write
// that failed (a full disk, a closed pipe) must not pass for success.
int nFinish(int nStatus) {
  // The order matters: std::cout hands its characters to the C library's stdout first, and fflush
  // then passes that buffer to the system. ferror also catches a write that failed earlier, even
  // when the last flush succeeds.
  std::cout.flush();
  if (!std::cout || std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::cerr << "lexo: could not write to standard output\n";
    return LEXO_USAGE;
  }
  return nStatus;
}

// --max-steps and --max-depth, the engine's limits, on a subcommand.
void vAddLimits(CLI::App& command, CEngineLimits& limits) {
  // Each option is bound to its field by reference, so limits must outlive app.parse. An absent
  // option leaves the field as it was; the defaults named in the help are text only and must be
  // kept in step with CEngineLimits.
  command.add_option("--max-steps", limits.nMaxSteps,
                     "stop a parse after N steps (alternatives tried and elements matched); "
                     "default 200000000")
      ->check(CLI::PositiveNumber);
  // Both ends are allowed: 1 and 1000000 pass, while 0 and 1000001 are refused as parse errors.
  command.add_option("--max-depth", limits.nMaxDepth,
                     "stop a parse that nests rules deeper than N; default 10000")
      ->check(CLI::Range(1, 1000000));
}

}  // namespace

// Declares the subcommands with the variables their options fill, parses the command line once,
// then hands the filled options to the one nRun function chosen. Declaring an option reads
// nothing: the variables hold the user's values only after app.parse returns.
int main(int argc, char** argv) {
  CLI::App app{"Checks grammar files and evaluates sample texts against their rules.", "lexo"};
  app.set_version_flag("--version", std::string("lexo ") + kLexoVersion);
  // Exactly one subcommand must be given. The dispatch at the end relies on this when it takes
  // renumber as the one left over.
  app.require_subcommand(1);

  // Shared by check, atoms and outline, which need no options struct; only one of them can be
  // parsed in a run, so they cannot overwrite each other's value.
  std::string strGrammar;

  CLI::App* const pCheck =
      app.add_subcommand("check", "print the grammar's definition errors; status 1 if any");
  pCheck->add_option("GRAMMAR", strGrammar, "grammar file")->required();
  std::string strCheckFormat = "report";
  pCheck
      ->add_option("--format", strCheckFormat,
                   "report: the error report (the default); gnu: one line per error, "
                   "FILE:LINE: error: NAME: DETAIL")
      ->check(CLI::IsMember({"report", "gnu"}));

  CLI::App* const pAtoms = app.add_subcommand("atoms", "print the atom table");
  pAtoms->add_option("GRAMMAR", strGrammar, "grammar file")->required();

  CLI::App* const pOutline =
      app.add_subcommand("outline", "print the grammar tree of the workbench's left pane");
  pOutline->add_option("GRAMMAR", strGrammar, "grammar file")->required();

  // This struct and those below are bound by reference, so they stay in main's own scope, where
  // they last through both the parse and the run.
  CTokensOptions tokens;
  CLI::App* const pTokens = app.add_subcommand("tokens", "tokenize a sample, print the tokens");
  // Positionals are filled in the order they are added: in "lexo tokens a b", a becomes GRAMMAR
  // and b INPUT. Swapping the two calls would swap their meaning.
  pTokens->add_option("GRAMMAR", tokens.strGrammar, "grammar file")->required();
  pTokens->add_option("INPUT", tokens.strInput, kInputHelp);
  pTokens->add_flag("--json", tokens.bJson,
                    "one JSON object per token, with its offsets, line and column");
  vAddLimits(*pTokens, tokens.limits);

  CParseOptions parse;
  CLI::App* const pParse =
      app.add_subcommand("parse", "evaluate a sample against a rule, print the parse tree");
  pParse->add_option("GRAMMAR", parse.strGrammar, "grammar file")->required();
  pParse->add_option("INPUT", parse.strInput, kInputHelp);
  pParse->add_option("--rule", parse.strRule, "the grammar rule to start with")->required();
  pParse->add_flag("--rebalance", parse.bRebalance, "rebalance the tree by the rule's priorities");
  pParse->add_flag("--dump", parse.bDump, "write the parse-event dump before the tree");
  pParse->add_flag("--json", parse.bJson, "print the parse tree itself as JSON");
  pParse->add_flag("--time", parse.bTime, "write the time of each stage to standard error");
  pParse->add_flag("--quiet", parse.bQuiet, "print no tree");
  pParse->add_flag("--partial", parse.bPartial,
                   "on a syntax error, print the tree of the part that matched as well");
  pParse->add_option("--svg", parse.strSvg,
                     "write the tree the workbench draws as an SVG picture to FILE "
                     "(\"-\" for standard output)");
  vAddLimits(*pParse, parse.limits);
  // The value may be left out: a bare --profile stores "text", the default string, and
  // --profile=json stores "json". Without the option strProfile keeps its initial value.
  pParse
      ->add_option("--profile", parse.strProfile,
                   "after the run, print where the parse spent its steps, one row per "
                   "alternative; --profile=json for JSON")
      ->expected(0, 1)
      ->default_str("text")
      ->check(CLI::IsMember({"text", "json"}));

  CRenumberOptions renumber;
  bool bWeak = false;
  std::string strOutput;
  CLI::App* const pRenumber = app.add_subcommand(
      "renumber", "renumber the ids as the workbench's Renumber IDs commands do");
  pRenumber->add_option("GRAMMAR", renumber.strGrammar, "grammar file")->required();
  // The group makes --weak and --strict a required choice: neither or both is a parse error. That
  // is why bStrict alone carries the answer to nRunRenumber, false meaning --weak.
  CLI::Option_group* const pRule = pRenumber->add_option_group("rule", "exactly one of");
  pRule->add_flag("--weak", bWeak, "keep ids that are already in order");
  pRule->add_flag("--strict", renumber.bStrict, "number the lines 1, 2, 3, ...");
  pRule->require_option(1);
  CLI::Option* const pOut = pRenumber->add_option("-o", strOutput, "write the result to this file");
  CLI::Option* const pInPlace =
      pRenumber->add_flag("-i", renumber.bInPlace, "replace GRAMMAR with the result");
  // Giving -o and -i together is a parse error; giving neither is accepted.
  pOut->excludes(pInPlace);

  CTestOptions test;
  CLI::App* const pTest = app.add_subcommand(
      "test", "run the grammar's cases (GRAMMAR.cases); status 1 if any fails");
  pTest->add_option("GRAMMAR", test.strGrammar, "grammar file")->required();
  pTest->add_option("CASES", test.strCases, "case file; GRAMMAR.cases when absent");
  pTest->add_flag("--update", test.bUpdate,
                  "rewrite the failing cases' expectations with their actual results");
  pTest->add_option("--filter", test.strFilter, "run only the cases whose name contains TEXT");
  // The braces hold what a bare --coverage stores. As a flag it never takes the next word, so in
  // "lexo test g --coverage c" the c is still CASES, and json has to be attached with an equals
  // sign.
  pTest
      ->add_flag("--coverage{text}", test.strCoverage,
                 "then print how many cases used each definition line, and the lines none used; "
                 "--coverage=json prints one JSON document with the results")
      ->check(CLI::IsMember({"text", "json"}));
  vAddLimits(*pTest, test.limits);

  CLintOptions lint;
  CLI::App* const pLint = app.add_subcommand(
      "lint", "print the grammar's own faults as warnings, FILE:LINE: warning: NAME: DETAIL; "
              "status 1 if any");
  pLint->add_option("GRAMMAR", lint.strGrammar, "grammar file")->required();
  // Optional here, whereas parse and diagram require their --rule.
  pLint->add_option("--rule", lint.strRule,
                    "the start rule: warn also about what it cannot reach");

  CDiagramOptions diagram;
  std::string strSvg;
  CLI::App* const pDiagram = app.add_subcommand(
      "diagram", "print a rule as an outline of its alternatives; --svg draws it as a "
                 "railroad diagram");
  pDiagram->add_option("GRAMMAR", diagram.strGrammar, "grammar file")->required();
  pDiagram->add_option("--rule", diagram.strRule, "the grammar rule to draw")->required();
  CLI::Option* const pSvg =
      pDiagram->add_option("--svg", strSvg, "write the diagram as SVG to this file");
  // lexo lsp: the language server.
  CLI::App* const pLsp = app.add_subcommand(
      "lsp", "run the language server for grammar files on standard input and output");
  bool bStdio = false;
  pLsp->add_flag("--stdio", bStdio,
                 "talk over standard input and output (the only way; accepted for clients that "
                 "pass it)");

  CMatchOptions match;
  CLI::App* const pMatch = pAddMatchCommand(app, match);
  // The limits are added here because vAddLimits is local to this file; pAddMatchCommand declares
  // the rest.
  vAddLimits(*pMatch, match.limits);

  // Help and version requests arrive as exceptions derived from CLI::ParseError, so their handlers
  // must come before that one; otherwise "lexo --help" would end as a usage error.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    // app.exit prints the help and returns 0; nFinish turns that into LEXO_USAGE if the text could
    // not be written, for example to a full disk.
    return nFinish(app.exit(e));
  } catch (const CLI::CallForAllHelp& e) {
    return nFinish(app.exit(e));
  } catch (const CLI::CallForVersion& e) {
    return nFinish(app.exit(e));
  } catch (const CLI::ParseError& e) {
    // Reported through nUsageError rather than app.exit, which would return CLI11's own error code
    // in place of LEXO_USAGE.
    nUsageError(std::string(e.what()) + " (see lexo --help)");
    return LEXO_USAGE;
  }
  // Copied only when the option was given, so that otherwise the field keeps its initial value;
  // --svg is handled the same way.
  if (pOut->count() > 0) renumber.strOutput = strOutput;
  if (pSvg->count() > 0) diagram.strSvg = strSvg;

  try {
    // The language server's status is returned as it is, without the check of standard output that
    // nFinish makes for the other subcommands.
    if (pLsp->parsed()) return nRunLsp();
    if (pCheck->parsed()) {
      // IsMember has already refused other words, so whatever is not "gnu" is "report".
      const ECheckFormat eFormat =
          strCheckFormat == "gnu" ? ECheckFormat::Gnu : ECheckFormat::Report;
      return nFinish(nRunCheck(strGrammar, eFormat));
    }
    if (pAtoms->parsed()) return nFinish(nRunAtoms(strGrammar));
    if (pOutline->parsed()) return nFinish(nRunOutline(strGrammar));
    if (pTokens->parsed()) return nFinish(nRunTokens(tokens));
    if (pParse->parsed()) return nFinish(nRunParse(parse));
    if (pTest->parsed()) return nFinish(nRunTest(test));
    if (pLint->parsed()) return nFinish(nRunLint(lint));
    if (pDiagram->parsed()) return nFinish(nRunDiagram(diagram));
    if (pMatch->parsed()) return nFinish(nRunMatch(match));
    // Reached only for renumber. A new subcommand needs its own test above this line, or it would
    // run as renumber with empty options.
    return nFinish(nRunRenumber(renumber));
  } catch (const std::bad_alloc&) {
    // std::bad_alloc derives from std::exception, so it has to be caught first to get its own
    // message.
    std::cerr << "lexo: out of memory\n";
  } catch (const std::exception& e) {
    std::cerr << "lexo: unexpected failure: " << e.what() << '\n';
  }
  // Each path through the try block returns, so only the two handlers lead here.
  return LEXO_FAILED;
}
