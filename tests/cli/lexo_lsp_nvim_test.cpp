// lexo lsp with a real client: Neovim's built-in one, started headless with
// a configuration a user could write (fixtures/lsp-attach.lua), reports the
// grammar's diagnostics on their lines, and follows an edit.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "tests/cli/ChildProcess.h"
#include "tests/cli/LexoRunner.h"

namespace {

std::string strOnPath(const std::string& strProgram) {
  const char* const pszPath = std::getenv("PATH");
  std::stringstream path(pszPath != nullptr ? pszPath : "");
  std::string strDir;
  while (std::getline(path, strDir, ':')) {
    const std::filesystem::path candidate = std::filesystem::path(strDir) / strProgram;
    if (!strDir.empty() && access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return {};
}

}  // namespace

TEST(LexoLspNeovim, ShowsTheErrorsOnTheirLinesAndFollowsAnEdit) {
  const std::string strNvim = strOnPath("nvim");
  if (strNvim.empty()) {
    GTEST_SKIP() << "nvim is not installed, so lexo lsp is not tried with a real client here; "
                    "scripts/bootstrap.sh installs Debian's neovim";
  }
  const TempFolder folder;
  const std::string strGrammar = folder.strFile("lsp.lexo");
  vWriteFile(strGrammar, strReadFile(strFixture("lsp.lexo")));
  const std::string strDiagnostics = folder.strFile("diagnostics.txt");
  const std::string strXdg = folder.strFile("xdg");
  // Neovim keeps its state and its client's log away from the user's.
  ChildProcess nvim({strNvim, "--headless", "--clean", "-i", "NONE", "-n", strGrammar, "-c",
                     "luafile " + strFixture("lsp-attach.lua")},
                    {"LEXO=" + std::string(LEXO_BINARY), "LEXO_DIAGNOSTICS=" + strDiagnostics,
                     "LEXO_CHANGE_LINE=11", "LEXO_CHANGE_TEXT=12:{sum}=0:{sum}{-$}{number!}",
                     "XDG_CONFIG_HOME=" + strXdg, "XDG_DATA_HOME=" + strXdg,
                     "XDG_STATE_HOME=" + strXdg, "XDG_CACHE_HOME=" + strXdg},
                    "/dev/null", folder.strFile("nvim-output"));
  ASSERT_TRUE(nvim.bStarted());
  EXPECT_EQ(nvim.nWait(ChildProcess::Clock::now() + std::chrono::seconds(60)), 0)
      << strReadFile(folder.strFile("nvim-output"));
  // LINE:SEVERITY:MESSAGE, severity 1 an error, 2 a warning.
  const std::string kIdError =
      "13:1:ANERR_RULEDEF_WRONG: the id 'x' is not a number; an id is written as digits right "
      "before the colon, with a minus sign to hide the alternative\n";
  // Before the change the lint warns that no rule uses the token of line 5;
  // the changed line 11 uses it.
  EXPECT_EQ(
      strReadFile(strDiagnostics),
      "11:1:ANERR_RULEDEF_PART_UNDEFINED: undefined element {*$}: no separator or token is '*'\n" +
          kIdError +
          "5:2:no grammar rule mentions {-$}, so a sample that holds this token can never match\n"
          "--- after the change\n" +
          kIdError);
}
