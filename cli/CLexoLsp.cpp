#include "cli/CLexoLsp.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <iostream>
#include <string>

#include "cli/CLexoCommands.h"
#include "views/CLanguageServer.h"
#include "views/CLspFraming.h"

namespace {

using Clock = CLanguageServer::Clock;

// Writes each message framed to a file descriptor; once a write fails (the
// client went away) it writes nothing more.
class CDescriptorClient final : public CLanguageClient {
 public:
  explicit CDescriptorClient(int nFd) : m_nFd(nFd) {}

  void vSend(const std::string& strBody) override {
    const std::string strFrame = strLspFrame(strBody);
    std::size_t nDone = 0;
    while (!m_bFailed && nDone < strFrame.size()) {
      const ssize_t n = write(m_nFd, strFrame.data() + nDone, strFrame.size() - nDone);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        m_bFailed = true;
        break;
      }
      nDone += static_cast<std::size_t>(n);
    }
  }
  bool bFailed() const { return m_bFailed; }

 private:
  int m_nFd;
  bool m_bFailed = false;
};

// How long poll may wait: until the next diagnostics are due, or for ever.
int nTimeoutMs(const CLanguageServer& server) {
  const auto due = server.nextDue();
  if (!due) return -1;
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*due - Clock::now());
  return static_cast<int>(std::clamp<std::int64_t>(wait.count(), 0, 60000));
}

}  // namespace

int nRunLsp() {
  // A client that closes its end must not kill the server in mid-write.
  std::signal(SIGPIPE, SIG_IGN);
  // Standard output carries the protocol alone: anything else that prints
  // there would break the framing, so it goes to standard error instead.
  std::cout.flush();
  const int nProtocol = dup(STDOUT_FILENO);
  if (nProtocol < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
    return nUsageError("lsp: could not set up standard output");
  }
  CDescriptorClient client(nProtocol);
  CLanguageServer server(client, kLexoVersion);
  CLspMessageReader reader;
  // Reading blocks, so one thread waits in poll for input or for the end of
  // the pause after a change, whichever comes first.
  char buffer[65536];
  for (;;) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    const int nReady = poll(&input, 1, nTimeoutMs(server));
    if (nReady < 0 && errno != EINTR) {
      std::cerr << "lexo: lsp: could not wait for input\n";
      return LEXO_FAILED;
    }
    if (nReady > 0) {
      const ssize_t nRead = read(STDIN_FILENO, buffer, sizeof buffer);
      if (nRead < 0 && errno != EINTR && errno != EAGAIN) {
        std::cerr << "lexo: lsp: could not read standard input\n";
        return LEXO_FAILED;
      }
      if (nRead == 0) {
        if (reader.bPartial()) std::cerr << "lexo: lsp: the input ended inside a message\n";
        return LEXO_OK;
      }
      if (nRead > 0) reader.vFeed(std::string_view(buffer, static_cast<std::size_t>(nRead)));
      CLspFrame frame;
      while (reader.bNext(frame)) {
        if (frame.bFault) {
          server.vReceiveFault(frame.strText);
        } else {
          server.vReceive(frame.strText, Clock::now());
        }
        if (server.bExitRequested()) return server.nExitStatus();
      }
    }
    server.vPublishDue(Clock::now());
    if (client.bFailed()) {
      std::cerr << "lexo: lsp: the client stopped reading\n";
      return LEXO_FAILED;
    }
  }
}
