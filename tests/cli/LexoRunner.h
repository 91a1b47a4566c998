#pragma once
// Runs the real lexo binary with arguments and a standard input, and
// collects its standard output, standard error and exit status. No shell is
// involved, so paths and bytes reach lexo exactly as given.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

struct LexoResult {
  int nStatus = -1;  // the exit status; -1 when lexo did not exit normally
  std::string strOut;
  std::string strErr;
};

// A folder of its own for each test, removed with everything in it.
class TempFolder {
 public:
  TempFolder() {
    std::random_device random;
    m_path = std::filesystem::temp_directory_path() /
             ("lexo-cli-test-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(m_path);
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(m_path, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string strFile(const std::string& strName) const { return (m_path / strName).string(); }
  const std::filesystem::path& path() const { return m_path; }

 private:
  std::filesystem::path m_path;
};

inline std::string strReadFile(const std::string& strPath) {
  std::ifstream in(strPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void vWriteFile(const std::string& strPath, const std::string& strBytes) {
  std::ofstream out(strPath, std::ios::binary);
  out << strBytes;
}

inline std::string strFixture(const std::string& strName) {
  return std::string(LEXORBIS_SOURCE_DIR) + "/tests/cli/fixtures/" + strName;
}

inline std::string strExample(const std::string& strName) {
  return std::string(LEXORBIS_SOURCE_DIR) + "/examples/" + strName;
}

// Standard input, output and error go through files, so that neither side
// can block on a full pipe.
inline LexoResult runLexo(const std::vector<std::string>& vecArgs, const std::string& strStdin = "") {
  const TempFolder folder;
  const std::string strIn = folder.strFile("stdin");
  const std::string strOut = folder.strFile("stdout");
  const std::string strErr = folder.strFile("stderr");
  vWriteFile(strIn, strStdin);

  std::vector<std::string> vecArgv{LEXO_BINARY};
  vecArgv.insert(vecArgv.end(), vecArgs.begin(), vecArgs.end());
  std::vector<char*> argv;
  for (std::string& strArg : vecArgv) argv.push_back(strArg.data());
  argv.push_back(nullptr);

  LexoResult result;
  const pid_t pid = fork();
  if (pid == 0) {
    const int nIn = open(strIn.c_str(), O_RDONLY);
    const int nOut = open(strOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int nErr = open(strErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (nIn < 0 || nOut < 0 || nErr < 0) _exit(127);
    dup2(nIn, 0);
    dup2(nOut, 1);
    dup2(nErr, 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int nWait = 0;
  if (pid > 0 && waitpid(pid, &nWait, 0) == pid && WIFEXITED(nWait)) {
    result.nStatus = WEXITSTATUS(nWait);
  }
  result.strOut = strReadFile(strOut);
  result.strErr = strReadFile(strErr);
  return result;
}
