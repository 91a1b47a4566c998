// Peak memory of one run in a fresh process, for the benchmarks' memory
// goals (a process started from a big one inherits its peak, so the
// benchmark cannot read a child's own):
//   lexorbis-peak run PROGRAM ARGS...        runs the program, output thrown away
//   lexorbis-peak compile GRAMMAR            compiling the grammar
//   lexorbis-peak evaluate GRAMMAR RULE FILE [--display]
//                                            the evaluation as the front ends run
//                                            it, with the dialog's display tree
// Prints "STATUS KILOBYTES": the program's exit status (0 for compile and
// evaluate, whatever the verdict) and the peak resident memory
// beyond what the process held before the run (for evaluate, the sample
// already read).

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/cxCompiler.h"
#include "foundation/ctkText.h"
#include "views/CDisplayTree.h"
#include "views/CDisplayTreeBuilder.h"
#include "views/CEvaluation.h"

namespace {

long nStatusKilobytes(const char* pszField) {
  std::ifstream in("/proc/self/status");
  std::string strLine;
  const std::size_t nLength = std::strlen(pszField);
  while (std::getline(in, strLine)) {
    if (strLine.compare(0, nLength, pszField) == 0 && strLine.size() > nLength &&
        strLine[nLength] == ':') {
      return std::stol(strLine.substr(nLength + 1));
    }
  }
  return -1;
}

// Read at its exact size: a string stream's doublings would leave freed
// megabytes resident, which the run measured after it would take up unseen.
std::string strReadFile(const char* pszPath) {
  std::ifstream in(pszPath, std::ios::binary | std::ios::ate);
  std::string strBytes(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
  in.seekg(0);
  in.read(strBytes.data(), static_cast<std::streamsize>(strBytes.size()));
  strBytes.resize(static_cast<std::size_t>(in.gcount()));
  return strBytes;
}

int nRun(char** argv) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open("/dev/null", O_RDWR);
    dup2(fd, 0);
    dup2(fd, 1);
    dup2(fd, 2);
    execv(argv[0], argv);
    _exit(127);
  }
  int nStatus = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &nStatus, 0, &usage) != pid || !WIFEXITED(nStatus)) {
    std::puts("-1 -1");
    return 1;
  }
  std::printf("%d %ld\n", WEXITSTATUS(nStatus), usage.ru_maxrss);
  return 0;
}

// Forgets the peak so far (Linux's clear_refs), and returns what the process holds.
long nResetPeak() {
  { std::ofstream("/proc/self/clear_refs") << "5"; }
  return nStatusKilobytes("VmRSS");
}

int nCompile(const char* pszGrammar) {
  const std::string strGrammar = strCrLfToLf(strReadFile(pszGrammar));
  const long nBefore = nResetPeak();
  {
    std::istringstream grammar(strGrammar);
    cxCompiler compiler(grammar);
  }
  std::printf("0 %ld\n", nStatusKilobytes("VmHWM") - nBefore);
  return 0;
}

int nEvaluate(const char* pszGrammar, const char* pszRule, const char* pszSample, bool bDisplay) {
  std::istringstream grammar(strCrLfToLf(strReadFile(pszGrammar)));
  cxCompiler compiler(grammar);
  compiler.vSetDumpSink(nullptr);
  const std::string strSample = strReadFile(pszSample);
  const long nBefore = nResetPeak();
  CEvaluation eval(compiler);
  eval.vRun(compiler.atoms().nAtomByName(pszRule), strSample, CEvaluationOptions{});
  std::unique_ptr<CDisplayBranch> pDisplay;
  if (bDisplay && eval.pTree() != nullptr) {
    pDisplay = pBuildDisplayTree(eval.pTree(), compiler.atoms(), true);
  }
  std::printf("0 %ld\n", nStatusKilobytes("VmHWM") - nBefore);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "run") == 0) return nRun(argv + 2);
  if (argc == 3 && std::strcmp(argv[1], "compile") == 0) return nCompile(argv[2]);
  if ((argc == 5 || argc == 6) && std::strcmp(argv[1], "evaluate") == 0) {
    return nEvaluate(argv[2], argv[3], argv[4], argc == 6 && std::strcmp(argv[5], "--display") == 0);
  }
  std::fputs(
      "usage: lexorbis-peak run PROGRAM ARGS...\n"
      "       lexorbis-peak compile GRAMMAR\n"
      "       lexorbis-peak evaluate GRAMMAR RULE FILE [--display]\n",
      stderr);
  return 2;
}
