#pragma once
// A program run with pipes to its standard input and output, for a
// conversation rather than one input and one output, and waited for with a
// deadline: a server that fails to stop fails its test instead of hanging it.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

class ChildProcess {
 public:
  using Clock = std::chrono::steady_clock;

  // strStdin and strStdout "" for pipes, else files to read or write.
  // vecEnv entries ("NAME=value") are added to the environment.
  ChildProcess(std::vector<std::string> vecArgv, const std::vector<std::string>& vecEnv = {},
               const std::string& strStdin = "", const std::string& strStdout = "") {
    int aIn[2] = {-1, -1};
    int aOut[2] = {-1, -1};
    if (strStdin.empty() && pipe(aIn) != 0) return;
    if (strStdout.empty() && pipe(aOut) != 0) return;
    std::vector<char*> argv;
    for (std::string& str : vecArgv) argv.push_back(str.data());
    argv.push_back(nullptr);
    m_pid = fork();
    if (m_pid == 0) {
      const int nIn = strStdin.empty() ? aIn[0] : open(strStdin.c_str(), O_RDONLY);
      const int nOut =
          strStdout.empty() ? aOut[1] : open(strStdout.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (nIn < 0 || nOut < 0) _exit(127);
      dup2(nIn, 0);
      dup2(nOut, 1);
      for (const std::string& str : vecEnv) putenv(const_cast<char*>(str.c_str()));
      execvp(argv[0], argv.data());
      _exit(127);
    }
    if (strStdin.empty()) {
      close(aIn[0]);
      m_nIn = aIn[1];
    }
    if (strStdout.empty()) {
      close(aOut[1]);
      m_nOut = aOut[0];
    }
  }
  ~ChildProcess() {
    vCloseInput();
    if (m_nOut >= 0) close(m_nOut);
    if (m_pid > 0 && m_nStatus == -2) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool bStarted() const { return m_pid > 0; }

  bool bWrite(const std::string& strBytes) {
    std::size_t nDone = 0;
    while (nDone < strBytes.size()) {
      const ssize_t n = write(m_nIn, strBytes.data() + nDone, strBytes.size() - nDone);
      if (n <= 0) return false;
      nDone += static_cast<std::size_t>(n);
    }
    return true;
  }
  void vCloseInput() {
    if (m_nIn >= 0) close(m_nIn);
    m_nIn = -1;
  }

  // Appends what arrives on the child's output until bDone(output) holds or
  // the deadline passes; true when it held.
  template <typename Done>
  bool bReadUntil(std::string& strOutput, Clock::time_point deadline, Done bDone) {
    while (!bDone(strOutput)) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return false;
      pollfd out{m_nOut, POLLIN, 0};
      if (poll(&out, 1, static_cast<int>(left.count())) <= 0) continue;
      char buffer[65536];
      const ssize_t n = read(m_nOut, buffer, sizeof buffer);
      if (n <= 0) return bDone(strOutput);
      strOutput.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
  }

  // The exit status, or -1 when the child was still running at the deadline
  // (it is killed then) or did not exit normally.
  int nWait(Clock::time_point deadline) {
    for (;;) {
      int nWaited = 0;
      const pid_t pid = waitpid(m_pid, &nWaited, WNOHANG);
      if (pid == m_pid) {
        m_nStatus = WIFEXITED(nWaited) ? WEXITSTATUS(nWaited) : -1;
        return m_nStatus;
      }
      if (Clock::now() >= deadline) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_nStatus = -1;
        return -1;
      }
      usleep(10000);
    }
  }

 private:
  pid_t m_pid = -1;
  int m_nIn = -1;
  int m_nOut = -1;
  int m_nStatus = -2;  // -2 while not waited for
};
