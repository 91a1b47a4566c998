// lexo match through the real binary: verdicts that agree with the JSON
// corpus's labels, the report in the order the files were named whatever
// order the workers finish in, the totals and the status, --json, the name
// lists, and the progress line that only a terminal gets.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "LexoRunner.h"

namespace {

// Splits at line feeds and drops them. A last line without one is marked, so a comparison notices
// the missing end: "a\nb" gives "a" and "b<no line end>", while "a\nb\n" gives "a" and "b". An
// empty text gives no lines.
std::vector<std::string> vecLines(const std::string& strText) {
  std::vector<std::string> lines;
  std::size_t nBegin = 0;
  while (nBegin < strText.size()) {
    const std::size_t nEnd = strText.find('\n', nBegin);
    if (nEnd == std::string::npos) {
      lines.push_back(strText.substr(nBegin) + "<no line end>");
      break;
    }
    lines.push_back(strText.substr(nBegin, nEnd - nBegin));
    nBegin = nEnd + 1;
  }
  return lines;
}

// What comes in vecRest goes after the rule and need not be file names: the tests also pass
// options such as -j, --json and --files-from through it.
std::vector<std::string> vecMatchArgs(const std::string& strGrammar, const std::string& strRule,
                                      const std::vector<std::string>& vecRest) {
  std::vector<std::string> args{"match", strExample(strGrammar), "--rule", strRule};
  args.insert(args.end(), vecRest.begin(), vecRest.end());
  return args;
}

// The corpus's files by name, and the lines lexo match must print for them.
struct CCorpus {
  std::vector<std::string> vecFiles;
  // Those of vecFiles whose name marks them as invalid, in the same order, so the i-th entry can
  // be held against the i-th line of a report.
  std::vector<std::string> vecInvalid;
};

CCorpus corpus() {
  CCorpus c;
  for (const auto& entry : std::filesystem::directory_iterator(strExample("json-corpus"))) {
    if (entry.path().extension() == ".json") c.vecFiles.push_back(entry.path().string());
  }
  // A directory_iterator gives the entries in no specified order. Sorting before the invalid ones
  // are picked out puts both lists in one order that is the same from run to run.
  std::sort(c.vecFiles.begin(), c.vecFiles.end());
  for (const std::string& strFile : c.vecFiles) {
    // The label is the beginning of the file's name. The folder is cut off first, since the full
    // path begins with something else.
    if (std::filesystem::path(strFile).filename().string().starts_with("invalid-")) {
      c.vecInvalid.push_back(strFile);
    }
  }
  return c;
}

// The time varies from run to run; everything else is exact.
std::string strWithoutTimes(const std::string& strJson) {
  // The pattern wants digits and exactly three decimals, so a change of that format shows as a
  // difference. The null of a file that was not read does not fit and is compared as it stands.
  static const std::regex kTime("\"milliseconds\":[0-9]+\\.[0-9]{3}");
  return std::regex_replace(strJson, kTime, "\"milliseconds\":T");
}

}  // namespace

TEST(lexoMatch, AgreesWithTheLabelsOfTheJsonCorpus) {
  const CCorpus c = corpus();
  // Both kinds of file must be there. Without invalid ones the loop below would check nothing, and
  // without valid ones nothing would show that a match prints no line.
  ASSERT_GT(c.vecInvalid.size(), 0u);
  ASSERT_LT(c.vecInvalid.size(), c.vecFiles.size());
  const LexoResult result = runLexo(vecMatchArgs("json.lexo", "value", c.vecFiles));
  EXPECT_EQ(result.nStatus, 1);
  EXPECT_EQ(result.strErr, "");
  // One line for each invalid file, a syntax error at its place, and no
  // line for a valid one.
  const std::vector<std::string> lines = vecLines(result.strOut);
  // One line more than the invalid files, for the totals. It must stop the test on failure,
  // because the loop below indexes lines by the number of invalid files.
  ASSERT_EQ(lines.size(), c.vecInvalid.size() + 1) << result.strOut;
  static const std::regex kSyntaxLine(":[0-9]+:[0-9]+: syntax error: unexpected .*");
  for (std::size_t i = 0; i < c.vecInvalid.size(); ++i) {
    SCOPED_TRACE(c.vecInvalid[i]);
    // A search backwards from position 0 can hit only there, so this asks whether the line begins
    // with the file's path. The path is then cut off and the pattern has to fit the whole rest,
    // whatever characters the path holds.
    ASSERT_EQ(lines[i].rfind(c.vecInvalid[i] + ":", 0), 0u) << lines[i];
    EXPECT_TRUE(std::regex_match(lines[i].substr(c.vecInvalid[i].size()), kSyntaxLine)) << lines[i];
  }
  EXPECT_EQ(lines.back(), std::to_string(c.vecFiles.size() - c.vecInvalid.size()) + " passed, " +
                              std::to_string(c.vecInvalid.size()) + " failed");

  // The number of workers changes nothing of what is printed.
  for (const char* pszJobs : {"1", "3", "16"}) {
    SCOPED_TRACE(pszJobs);
    std::vector<std::string> rest{"-j", pszJobs};
    rest.insert(rest.end(), c.vecFiles.begin(), c.vecFiles.end());
    const LexoResult jobs = runLexo(vecMatchArgs("json.lexo", "value", rest));
    EXPECT_EQ(jobs.nStatus, 1);
    // The run to compare with had no -j, so the default number of workers is covered as well.
    EXPECT_EQ(jobs.strOut, result.strOut);
  }
}

// The first file takes far longer than all the others together, so the
// workers finish them first; the report still follows the arguments.
TEST(lexoMatch, ReportsInTheOrderTheFilesWereNamed) {
  const TempFolder folder;
  // The comma before the closing bracket puts the error at the very end, so the whole file has to
  // be read before there is a verdict. The opening bracket and 200,000 times three characters make
  // 600,001, and the ']' stands in column 600,002.
  std::string strBig = "[";
  for (int i = 0; i < 200000; ++i) strBig += "1, ";
  vWriteFile(folder.strFile("big.json"), strBig + "]");
  std::vector<std::string> files{folder.strFile("big.json")};
  std::vector<std::string> expected{folder.strFile("big.json") +
                                    ":1:600002: syntax error: unexpected ']'; expected one of: "
                                    "'{', '[', 'true', 'false', 'null', jsonstring, jsonnumber"};
  // The names run from f40 down to f1, so a report sorted by name would not pass for one in the
  // order of the arguments.
  for (int i = 40; i > 0; --i) {
    const std::string strFile = folder.strFile("f" + std::to_string(i) + ".json");
    files.push_back(strFile);
    // The 13 multiples of 3 up to 40 match and print nothing, which leaves 27 small files that
    // fail. With the big one that makes the 28 of the totals.
    if (i % 3 == 0) {
      vWriteFile(strFile, "[" + std::to_string(i) + "]");
      continue;
    }
    vWriteFile(strFile, "[" + std::to_string(i) + " x]");
    // The x comes after the bracket, the digits and a space, so its column is the number of digits
    // plus 3: 5 in "[40 x]" and 4 in "[7 x]".
    expected.push_back(strFile + ":1:" + std::to_string(std::to_string(i).size() + 3) +
                       ": syntax error: unexpected 'x'; expected one of: ']', ','");
  }
  std::vector<std::string> rest{"-j", "4"};
  rest.insert(rest.end(), files.begin(), files.end());
  const LexoResult result = runLexo(vecMatchArgs("json.lexo", "value", rest));
  EXPECT_EQ(result.nStatus, 1);
  expected.push_back("13 passed, 28 failed");
  EXPECT_EQ(vecLines(result.strOut), expected);
}

TEST(lexoMatch, PrintsALineForEachFileThatDoesNotMatchAndTheTotals) {
  const TempFolder folder;
  const std::string strOk = folder.strFile("ok.json");
  const std::string strBad = folder.strFile("bad.json");
  const std::string strMissing = folder.strFile("missing.json");
  const std::string strOkProgram = folder.strFile("ok.txt");
  const std::string strEscape = folder.strFile("escape.txt");
  vWriteFile(strOk, "{\"a\": [1, 2]}\n");
  // The list is closed with the wrong bracket, which is the twelfth character of the line;
  // strBadLine expects that column.
  vWriteFile(strBad, "{\"a\": [1, 2}\n");
  vWriteFile(strOkProgram, "let x = \"a\";\n");
  // The place reported for the bad escape is 2:9, which is the opening quote of the string and not
  // the backslash in column 10.
  vWriteFile(strEscape, "let x = 1;\nlet y = \"\\q\";\n");
  const std::string strDeep = folder.strFile("deep.json");
  // 20,000 levels are more than the default depth limit allows. The 100 levels of nested.json are
  // within the default limits and fail just when a row lowers one of them.
  vWriteFile(strDeep, std::string(20000, '[') + std::string(20000, ']'));
  const std::string strNested = folder.strFile("nested.json");
  vWriteFile(strNested, std::string(100, '[') + std::string(100, ']'));
  const std::string strBadLine = strBad +
                                 ":1:12: syntax error: unexpected '}'; expected one of: ']', ','";
  const struct {
    const char* pszName;
    const char* pszGrammar;
    const char* pszRule;
    // May begin with options, as in the rows that lower a limit.
    std::vector<std::string> vecFiles;
    // 2 as soon as a file cannot be read, even if another one has a syntax error: the row with the
    // missing file holds bad.json too. Otherwise 1 if some file fails, and 0 if none does.
    int nStatus;
    std::string strOut;
  } rows[] = {
      {"all match", "json.lexo", "value", {strOk, strOk}, 0, "2 passed, 0 failed\n"},
      {"one does not", "json.lexo", "value", {strOk, strBad, strOk}, 1,
       strBadLine + "\n2 passed, 1 failed\n"},
      // The run goes on past a file it cannot read, and names it in its place.
      {"one cannot be read", "json.lexo", "value",
       {strBad, strMissing, strOk, folder.path().string()}, 2,
       strBadLine + "\nlexo: Could not read the file '" + strMissing +
           "': No such file or directory.\nlexo: Could not read the file '" +
           folder.path().string() + "': Is a directory.\n1 passed, 3 failed\n"},
      // An engine error says where when the engine knows.
      {"an engine error", "statements.lexo", "program", {strEscape, strOkProgram}, 1,
       strEscape + ":2:9: Error 'LEXERR_INVALID_ESCAPE_SEQUENCE' during evaluation.\n"
                   "1 passed, 1 failed\n"},
      // and names the file when it does not.
      {"an engine error with no place", "json.lexo", "value", {strDeep}, 1,
       strDeep + ": Error 'ANERR_NESTING_TOO_DEEP' during evaluation.\n0 passed, 1 failed\n"},
      // The engine's limits are those of lexo parse, and set the same way.
      {"within the limits", "json.lexo", "value", {strNested}, 0, "1 passed, 0 failed\n"},
      {"a lower depth limit", "json.lexo", "value", {"--max-depth", "50", strNested}, 1,
       strNested + ": Error 'ANERR_NESTING_TOO_DEEP' during evaluation.\n0 passed, 1 failed\n"},
      {"a lower step limit", "json.lexo", "value", {"--max-steps", "100", strNested}, 1,
       strNested + ": Error 'ANERR_BUDGET_EXCEEDED' during evaluation.\n0 passed, 1 failed\n"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.pszName);
    const LexoResult result = runLexo(vecMatchArgs(r.pszGrammar, r.pszRule, r.vecFiles));
    EXPECT_EQ(result.nStatus, r.nStatus);
    EXPECT_EQ(result.strOut, r.strOut);
    // Nothing goes to standard error even for a file that cannot be read, since that message is
    // part of the report.
    EXPECT_EQ(result.strErr, "");
  }
}

// Every worker compiles the grammar, but its definition errors are told
// once, as lexo check tells them.
TEST(lexoMatch, ReportsTheGrammarsErrorsOnce) {
  const TempFolder folder;
  const std::string strSample = folder.strFile("x.txt");
  vWriteFile(strSample, "x");
  // lexo check supplies the expected text, so this test does not repeat the wording of the errors.
  // They are on standard output there and on standard error in lexo match, where standard output
  // is for the report.
  const LexoResult check = runLexo({"check", strFixture("broken.lexo")});
  // If the fixture had no errors, the comparison at the end would hold with nothing reported at
  // all.
  ASSERT_NE(check.strOut, "");
  const LexoResult result = runLexo({"match", strFixture("broken.lexo"), "--rule", "a", "-j", "3",
                                     strSample, strSample, strSample});
  // Errors in the grammar's definitions leave the status alone; it speaks of the samples. The same
  // file named three times counts three times.
  EXPECT_EQ(result.nStatus, 0);
  EXPECT_EQ(result.strOut, "3 passed, 0 failed\n");
  EXPECT_EQ(result.strErr, check.strOut);
}

TEST(lexoMatch, RejectsABadCommandLineWithStatusTwo) {
  const TempFolder folder;
  const std::string strOk = folder.strFile("ok.json");
  vWriteFile(strOk, "[]");
  const std::string strNulList = folder.strFile("nul.list");
  // The NUL is added as a string of length one, because one inside the literal would end it there.
  // It follows "ab" on the second line, hence the 2:3 in the expected message.
  vWriteFile(strNulList, strOk + "\nab" + std::string(1, '\0') + "c\n");
  const struct {
    const char* pszName;
    std::vector<std::string> vecArgs;
    // Given to the binary as its standard input; empty except in the row where two arguments both
    // ask for it.
    std::string strStdin;
    std::string strErr;  // its beginning
  } rows[] = {
      {"no files", vecMatchArgs("json.lexo", "value", {}), "",
       "lexo: no files to match: name them, give \"-\" or --files-from LIST\n"},
      {"no such rule", vecMatchArgs("json.lexo", "nope", {strOk}), "",
       "lexo: no grammar rule named 'nope'\nlexo: the grammar's rules: array, elements, member, "
       "members, object, value\n"},
      {"no rule", {"match", strExample("json.lexo"), strOk}, "", "lexo: --rule is required"},
      {"no workers", vecMatchArgs("json.lexo", "value", {"-j", "0", strOk}), "", "lexo: --jobs"},
      {"too many workers", vecMatchArgs("json.lexo", "value", {"-j", "1025", strOk}), "",
       "lexo: --jobs"},
      {"a grammar that cannot be read",
       {"match", folder.strFile("none.lexo"), "--rule", "value", strOk}, "",
       "lexo: Could not open the file '" + folder.strFile("none.lexo") + "'"},
      {"a list that cannot be read",
       vecMatchArgs("json.lexo", "value", {"--files-from", folder.strFile("none.list")}), "",
       "lexo: Could not read the file '" + folder.strFile("none.list") + "'"},
      {"standard input twice", vecMatchArgs("json.lexo", "value", {"-", "--files-from", "-"}),
       strOk, "lexo: standard input can give the file names only once\n"},
      {"a name with a NUL byte", vecMatchArgs("json.lexo", "value", {"--files-from", strNulList}),
       "", "lexo: " + strNulList + ":2:3: a file name cannot hold a NUL byte\n"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.pszName);
    const LexoResult result = runLexo(r.vecArgs, r.strStdin);
    EXPECT_EQ(result.nStatus, 2);
    // The command is refused before anything is reported, so not even the totals are printed.
    EXPECT_EQ(result.strOut, "");
    // Just the beginning is compared, so a row can give as much of the message as matters: for a
    // bad number of workers, the name of the option.
    EXPECT_EQ(result.strErr.rfind(r.strErr, 0), 0u) << result.strErr;
  }
}

TEST(lexoMatch, JsonGivesOneObjectPerFileAndTheTotalsOnStandardError) {
  const TempFolder folder;
  const std::string strOk = folder.strFile("ok.json");
  const std::string strBad = folder.strFile("bad.json");
  const std::string strMissing = folder.strFile("missing.json");
  vWriteFile(strOk, "[1, 2]");
  // The 3 stands where a comma or bracket belongs, in column 4 of the second line. The broken line
  // ahead of it shows that line and column are counted apart and that the line end is escaped in
  // the JSON message.
  vWriteFile(strBad, "[1,\n 2 3]");
  const LexoResult result =
      runLexo(vecMatchArgs("json.lexo", "value", {"--json", strBad, strOk, strMissing}));
  EXPECT_EQ(result.nStatus, 2);
  // The objects follow the arguments, not the verdicts. The token counts can be checked by hand:
  // "[1, 2]" has five, and the bad file has six, those behind the error included. A file that was
  // not read has null for its tokens and its time.
  EXPECT_EQ(strWithoutTimes(result.strOut),
            "{\"file\":\"" + strBad +
                "\",\"verdict\":\"syntax error\",\"line\":2,\"col\":4,\"message\":\"" + strBad +
                ":2:4: syntax error: unexpected '3'; expected one of: ']', ','\\n   2 3]\\n     "
                "^\",\"tokens\":6,\"milliseconds\":T}\n"
                "{\"file\":\"" + strOk +
                "\",\"verdict\":\"match\",\"line\":null,\"col\":null,\"message\":null,"
                "\"tokens\":5,\"milliseconds\":T}\n"
                "{\"file\":\"" + strMissing +
                "\",\"verdict\":\"unreadable\",\"line\":null,\"col\":null,\"message\":\"Could "
                "not read the file '" + strMissing +
                "': No such file or directory.\",\"tokens\":null,\"milliseconds\":null}\n");
  // With the totals out of the way, standard output holds nothing but one object per line for a
  // program to read. The unreadable file counts as failed.
  EXPECT_EQ(result.strErr, "1 passed, 2 failed\n");

  // An engine error that the engine cannot place has no place here either.
  const std::string strDeep = folder.strFile("deep.json");
  vWriteFile(strDeep, std::string(20000, '[') + std::string(20000, ']'));
  const LexoResult engine = runLexo(vecMatchArgs("json.lexo", "value", {"--json", strDeep}));
  EXPECT_EQ(engine.nStatus, 1);
  EXPECT_EQ(strWithoutTimes(engine.strOut).rfind(
                "{\"file\":\"" + strDeep +
                    "\",\"verdict\":\"engine error\",\"line\":null,\"col\":null,"
                    "\"message\":\"Error "
                    "'ANERR_NESTING_TOO_DEEP' during evaluation.\\n",
                0),
            0u)
      << engine.strOut;
  // The message goes on after its first line, so the object is checked by its beginning and by
  // this end. All 20,000 opening and 20,000 closing brackets are counted, although the analysis
  // gave up at the depth limit.
  EXPECT_NE(strWithoutTimes(engine.strOut).find("\"tokens\":40000,\"milliseconds\":T}\n"),
            std::string::npos)
      << engine.strOut;
}

TEST(lexoMatch, TakesNamesFromStandardInputAndFromAList) {
  const TempFolder folder;
  const auto strName = [&](const char* pszName) { return folder.strFile(pszName); };
  // All five files fail alike at the bracket in column 4, because a file that matches prints no
  // line and its place in the order would not show.
  for (const char* pszName : {"a", "b", "c", "d", "e"}) vWriteFile(strName(pszName), "[1,]");
  // Empty lines are skipped; CR LF ends a line as LF does.
  vWriteFile(strName("list"), strName("d") + "\r\n\n" + strName("e") + "\n");
  const auto strLine = [&](const char* pszName) {
    return strName(pszName) +
           ":1:4: syntax error: unexpected ']'; expected one of: '{', '[', 'true', 'false', "
           "'null', jsonstring, jsonnumber";
  };
  // The "-" is replaced on the spot by the names from standard input, so b comes between a and c.
  // The names of the list come last, as --files-from does here.
  const LexoResult both = runLexo(
      vecMatchArgs("json.lexo", "value",
                   {strName("a"), "-", strName("c"), "--files-from", strName("list")}),
      strName("b") + "\n");
  EXPECT_EQ(both.nStatus, 1);
  EXPECT_EQ(vecLines(both.strOut),
            (std::vector<std::string>{strLine("a"), strLine("b"), strLine("c"), strLine("d"),
                                      strLine("e"), "0 passed, 5 failed"}));
  EXPECT_EQ(both.strErr, "");

  // The last name has no line end and must be taken all the same. Naming e before a shows that the
  // names are not sorted.
  const LexoResult fromStdin = runLexo(vecMatchArgs("json.lexo", "value", {"--files-from", "-"}),
                                       strName("e") + "\n" + strName("a"));
  EXPECT_EQ(vecLines(fromStdin.strOut),
            (std::vector<std::string>{strLine("e"), strLine("a"), "0 passed, 2 failed"}));

  // An empty list is no files at all, which all match.
  vWriteFile(strName("empty"), "");
  const LexoResult empty =
      runLexo(vecMatchArgs("json.lexo", "value", {"--files-from", strName("empty")}));
  // A list that turns out empty differs from naming no source of files, which is refused with
  // status 2.
  EXPECT_EQ(empty.nStatus, 0);
  EXPECT_EQ(empty.strOut, "0 passed, 0 failed\n");
}

// Standard error on a terminal (the other tests have it in a file, and
// get nothing there): the progress line is drawn and wiped at the end.
TEST(lexoMatch, ShowsProgressOnlyOnATerminal) {
  const TempFolder folder;
  // One worker on files that take some 40 ms each: the line is drawn every
  // tenth of a second.
  std::vector<std::string> args = vecMatchArgs("json.lexo", "value", {"-j", "1"});
  std::string strFile = "[";
  for (int i = 0; i < 50000; ++i) strFile += "[1, \"a\"], ";
  // The empty object takes the place after the last comma, so the file is valid and is read to its
  // end.
  strFile += "{}]";
  for (int i = 0; i < 20; ++i) {
    args.push_back(folder.strFile(std::to_string(i) + ".json"));
    vWriteFile(args.back(), strFile);
  }
  // The test plays the terminal: it holds the master side and the binary writes to the slave.
  // O_NOCTTY keeps the device from becoming the test's own controlling terminal.
  const int nMaster = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(nMaster, 0);
  // Both steps have to come before the child opens the slave side.
  ASSERT_EQ(grantpt(nMaster), 0);
  ASSERT_EQ(unlockpt(nMaster), 0);
  const std::string strSlave = ptsname(nMaster);
  const std::string strOut = folder.strFile("stdout");

  // argv holds pointers into these strings, so argvText must be complete before they are taken and
  // must not change until execv.
  std::vector<std::string> argvText{LEXO_BINARY};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& strArg : argvText) argv.push_back(strArg.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The slave side is opened in the child alone. The parent holds no copy, so the terminal
    // counts as closed once the child has ended.
    const int nSlave = open(strSlave.c_str(), O_RDWR | O_NOCTTY);
    const int nOut = open(strOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int nIn = open("/dev/null", O_RDONLY);
    // _exit leaves without running the exit handlers copied from the test program. Status 127 then
    // fails the check of the exit status below.
    if (nSlave < 0 || nOut < 0 || nIn < 0) _exit(127);
    dup2(nIn, 0);
    dup2(nOut, 1);
    // Standard error alone is the terminal. Standard output goes to a file, so the totals do not
    // mix with the progress line.
    dup2(nSlave, 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // Read while it runs, so that it can never block on a full terminal.
  std::string strTerminal;
  // The loop ends in two steps: waitpid at the bottom notices the exit, and later turns read what
  // is still in the terminal until nothing more comes. Leaving as soon as the child is gone could
  // lose the final wipe.
  int nWait = 0;
  bool bExited = false;
  while (true) {
    pollfd pfd{nMaster, POLLIN, 0};
    if (poll(&pfd, 1, 50) > 0) {
      char buffer[4096];
      const ssize_t nRead = read(nMaster, buffer, sizeof buffer);
      if (nRead > 0) {
        strTerminal.append(buffer, static_cast<std::size_t>(nRead));
        continue;
      }
      if (bExited) break;  // the terminal is closed and drained
    } else if (bExited) {
      break;
    }
    // WNOHANG keeps the loop reading while the child runs. Once the child has been collected it
    // must not be waited for again, hence the flag.
    if (!bExited && waitpid(pid, &nWait, WNOHANG) == pid) bExited = true;
  }
  close(nMaster);
  ASSERT_TRUE(WIFEXITED(nWait));
  EXPECT_EQ(WEXITSTATUS(nWait), 0);
  EXPECT_EQ(strReadFile(strOut), "20 passed, 0 failed\n");
  // One or more drawings, each of which goes back to the start of the line and clears it. The rate
  // and the time left may be absent, but they come together.
  static const std::regex kProgress(
      "(\r\033\\[K[0-9]+/20 files(, [0-9]+ files/s, [0-9]+ s left)?)+");
  EXPECT_TRUE(std::regex_match(strTerminal.substr(0, strTerminal.size() - 4), kProgress))
      << strTerminal;
  ASSERT_GE(strTerminal.size(), 4u);
  // The last four characters are carriage return, escape, '[' and 'K': the line is cleared and
  // nothing is drawn after it. They are cut off before the pattern above, which wants a count
  // behind each clearing.
  EXPECT_EQ(strTerminal.substr(strTerminal.size() - 4), "\r\033[K") << strTerminal;
}
