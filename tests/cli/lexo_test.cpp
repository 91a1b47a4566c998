// lexo's general behaviour and its inspection subcommands (check, atoms,
// outline), run as the real binary on the fixtures.

#include <gtest/gtest.h>

#include "LexoRunner.h"
#include "tests/ExampleGrammars.h"

namespace {

const std::string kBrokenReport =
    "Error 'ERR_INVALID_RULE' in line 2:\n'abc'\n\n"
    "Error 'ANERR_DUPLICATE_CUSTID' in line 7:\n'5:{c}=1:{x$}'\n\n"
    "Error 'ANERR_RULEDEF_PART_UNDEFINED' in line 6:\n'7:{b}=1:{y$}'\n\n";

// Used for a grammar that cannot be read as well as for a bad command line: both give status 2,
// nothing on standard output, and a message that starts with the program's name and ends its line.
void vExpectUsageError(const LexoResult& result) {
  EXPECT_EQ(result.nStatus, 2);
  EXPECT_EQ(result.strOut, "");
  EXPECT_EQ(result.strErr.rfind("lexo: ", 0), 0u) << result.strErr;
  EXPECT_EQ(result.strErr.back(), '\n');
}

}  // namespace

TEST(lexo, PrintsItsVersion) {
  const LexoResult result = runLexo({"--version"});
  EXPECT_EQ(result.nStatus, 0);
  // The version is compared in full, so a new version number needs a change here.
  EXPECT_EQ(result.strOut, "lexo 0.1\n");
  EXPECT_EQ(result.strErr, "");
}

TEST(lexo, HelpNamesEverySubcommandAndOption) {
  const LexoResult main = runLexo({"--help"});
  EXPECT_EQ(main.nStatus, 0);
  // Only the words are looked for, so the wording and layout of the help may change freely.
  for (const char* pszWord : {"check", "atoms", "outline", "tokens", "parse", "renumber"}) {
    EXPECT_NE(main.strOut.find(pszWord), std::string::npos) << pszWord;
  }
  const LexoResult parse = runLexo({"parse", "--help"});
  EXPECT_EQ(parse.nStatus, 0);
  for (const char* pszWord : {"--rule", "--rebalance", "--dump", "--json", "--time", "--quiet"}) {
    EXPECT_NE(parse.strOut.find(pszWord), std::string::npos) << pszWord;
  }
  const LexoResult renumber = runLexo({"renumber", "--help"});
  for (const char* pszWord : {"--weak", "--strict", "-o", "-i"}) {
    EXPECT_NE(renumber.strOut.find(pszWord), std::string::npos) << pszWord;
  }
}

TEST(lexo, RejectsABadCommandLineWithStatusTwo) {
  const std::string strGrammar = strFixture("sum.lexo");
  // The grammar exists, so a case that names it fails for its arguments and not for the file.
  // renumber needs exactly one of --weak and --strict, and takes -o or -i but not both.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"bogus"},
      {"--frobnicate"},
      {"check"},
      {"check", strGrammar, "extra"},
      {"tokens", "--frobnicate", strGrammar},
      {"parse", strGrammar},  // no --rule
      {"parse", strGrammar, "--rule"},
      {"renumber", strGrammar},
      {"renumber", "--weak", "--strict", strGrammar},
      {"renumber", "--weak", strGrammar, "-o", "out.lexo", "-i"},
  };
  for (const auto& args : cases) {
    std::string strTrace;
    for (const std::string& strArg : args) strTrace += strArg + " ";
    SCOPED_TRACE(strTrace);
    vExpectUsageError(runLexo(args));
  }
}

TEST(lexo, ReportsAGrammarFileThatCannotBeReadWithStatusTwo) {
  const TempFolder folder;
  const std::string strMissing = folder.strFile("missing.lexo");
  // Each command line is complete apart from the missing file, with --rule for parse and a mode
  // for renumber, so that the file is what gets reported.
  const std::vector<std::vector<std::string>> cases = {
      {"check", strMissing},          {"atoms", strMissing},
      {"outline", strMissing},        {"tokens", strMissing},
      {"parse", strMissing, "--rule", "sum"}, {"renumber", "--weak", strMissing},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args[0]);
    const LexoResult result = runLexo(args);
    vExpectUsageError(result);
    EXPECT_EQ(result.strErr,
              "lexo: Could not open the file '" + strMissing + "': No such file or directory.\n");
  }
  // A folder exists but is no grammar file. The message must name its path; the reason it gives is
  // left open.
  const LexoResult folderAsFile = runLexo({"check", folder.path().string()});
  vExpectUsageError(folderAsFile);
  EXPECT_NE(folderAsFile.strErr.find(folder.path().string()), std::string::npos);
}

TEST(lexoCheck, PrintsNothingForAGrammarWithoutErrors) {
  for (const std::string& strGrammar : {strFixture("sum.lexo"), strExample("arithmetic.lexo")}) {
    SCOPED_TRACE(strGrammar);
    const LexoResult result = runLexo({"check", strGrammar});
    EXPECT_EQ(result.nStatus, 0);
    EXPECT_EQ(result.strOut, "");
    EXPECT_EQ(result.strErr, "");
  }
  // An empty file counts as a grammar without errors, not as a failure.
  const TempFolder folder;
  vWriteFile(folder.strFile("empty.lexo"), "");
  EXPECT_EQ(runLexo({"check", folder.strFile("empty.lexo")}).nStatus, 0);
}

TEST(lexoCheck, PrintsTheErrorReportWithLineFeedsAndFails) {
  const LexoResult result = runLexo({"check", strFixture("broken.lexo")});
  EXPECT_EQ(result.nStatus, 1);
  // Here the report is the command's result, so it goes to standard output and standard error
  // stays empty.
  EXPECT_EQ(result.strOut, kBrokenReport);
  EXPECT_EQ(result.strErr, "");
}

TEST(lexoAtoms, PrintsTheAtomTableDumpInIdOrder) {
  const LexoResult result = runLexo({"atoms", strFixture("sum.lexo")});
  EXPECT_EQ(result.nStatus, 0);
  // The two atoms with negative ids come first, and 0 is not used. Ids are right-aligned to five
  // characters.
  EXPECT_EQ(result.strOut,
            "AtmID#:   -2, string='#nil#'\n"
            "AtmID#:   -1, string='#literal#'\n"
            "AtmID#:    1, string='number!'\n"
            "AtmID#:    2, string='string!'\n"
            "AtmID#:    3, string='*$'\n"
            "AtmID#:    4, string='+$'\n"
            "AtmID#:    5, string='sum'\n"
            "AtmID#:    6, string='product'\n"
            "AtmID#:    7, string='text'\n");
  EXPECT_EQ(result.strErr, "");
}

// Every subcommand but check and renumber reports the grammar's errors on
// standard error and goes on with the engine built from the other lines.
TEST(lexoAtoms, GoesOnWithTheErrorFreeLinesOfABrokenGrammar) {
  const LexoResult result = runLexo({"atoms", strFixture("broken.lexo")});
  EXPECT_EQ(result.nStatus, 0);
  EXPECT_EQ(result.strErr, kBrokenReport);
  // Of the three rules only a is left: b names the undefined y$ and c repeats an id. None of b, c
  // and y$ gets an atom, so the numbering has no gaps.
  EXPECT_EQ(result.strOut,
            "AtmID#:   -2, string='#nil#'\n"
            "AtmID#:   -1, string='#literal#'\n"
            "AtmID#:    1, string='x$'\n"
            "AtmID#:    2, string='a'\n");
}

TEST(lexoOutline, PrintsTheGrammarTreeWithTabSeparatedData) {
  const LexoResult result = runLexo({"outline", strFixture("sum.lexo")});
  EXPECT_EQ(result.nStatus, 0);
  // The number after the tab is 0 on a section and the atom id on a name: sum is 5 here and in the
  // atoms dump. The alternatives have a series of their own, 10 to 14. A section without entries
  // is still printed, as [tokens] shows.
  EXPECT_EQ(result.strOut,
            "[tokens]\t0\n"
            "[seperators]\t0\n"
            "  *$\t3\n"
            "  +$\t4\n"
            "[rules]\t0\n"
            "  number!\t1\n"
            "  string!\t2\n"
            "[grammar]\t0\n"
            "  sum\t5\n"
            "    {product}{+$}{sum}\t10\n"
            "    {product}\t11\n"
            "  product\t6\n"
            "    {number!}{*$}{product}\t12\n"
            "    {number!}\t13\n"
            "  text\t7\n"
            "    {string!}\t14\n");
  EXPECT_EQ(result.strErr, "");

  const LexoResult broken = runLexo({"outline", strFixture("broken.lexo")});
  EXPECT_EQ(broken.nStatus, 0);
  EXPECT_EQ(broken.strErr, kBrokenReport);
  EXPECT_EQ(broken.strOut,
            "[tokens]\t0\n  x$\t1\n[seperators]\t0\n[rules]\t0\n[grammar]\t0\n  a\t2\n    {x$}\t6\n");
}

// What `make run` does, for every example.
TEST(lexoExamples, CheckCleanlyAndParseTheirSamples) {
  // EXPECT checks do not end the test, so one bad example does not hide the results of those after
  // it.
  for (const ExampleGrammar& c : kExampleGrammars) {
    SCOPED_TRACE(c.pszGrammar);
    const LexoResult check = runLexo({"check", strExample(c.pszGrammar)});
    EXPECT_EQ(check.nStatus, 0);
    EXPECT_EQ(check.strOut, "");
    const LexoResult parse = runLexo(
        {"parse", strExample(c.pszGrammar), "--rule", c.pszRule, strExample(c.pszSample)});
    EXPECT_EQ(parse.nStatus, 0);
    EXPECT_EQ(parse.strErr, "");
    // The tree's content is not compared here, just that something was printed.
    EXPECT_NE(parse.strOut, "");
  }
}
