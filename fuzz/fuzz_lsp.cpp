// Any bytes as what a language client sends: the part before the first NUL
// is a grammar the client opens, the rest the framed messages that follow.
// Then every request that takes a position is asked at a few places in the
// grammar; none may throw, crash or send a message that is no JSON.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "views/CLanguageServer.h"
#include "views/CLspFraming.h"

namespace {

class CCheckingClient final : public CLanguageClient {
 public:
  void vSend(const std::string& strBody) override { (void)nlohmann::json::parse(strBody); }
};

std::string strMessage(const nlohmann::json& message) { return message.dump(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
  if (nSize > 16 * 1024) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(pData), nSize);
  const std::size_t nSplit = bytes.find('\0');
  const std::string_view strGrammar = bytes.substr(0, nSplit);
  const std::string_view strStream =
      nSplit == std::string_view::npos ? std::string_view() : bytes.substr(nSplit + 1);

  CCheckingClient client;
  CLanguageServer server(client, "0");
  const CLanguageServer::Clock::time_point now{};
  const std::string kUri = "file:///f.lexo";
  server.vReceive(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"capabilities":{}}})",
                  now);
  // The grammar goes in as JSON text, which holds only UTF-8: other bytes
  // are replaced, as a client would have to.
  server.vReceive(nlohmann::json{{"jsonrpc", "2.0"},
                                 {"method", "textDocument/didOpen"},
                                 {"params",
                                  {{"textDocument",
                                    {{"uri", kUri},
                                     {"languageId", "lexorbis"},
                                     {"version", 1},
                                     {"text", std::string(strGrammar)}}}}}}
                      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                  now);
  CLspMessageReader reader;
  reader.vFeed(strStream);
  CLspFrame frame;
  while (reader.bNext(frame) && !server.bExitRequested()) {
    if (frame.bFault) {
      server.vReceiveFault(frame.strText);
    } else {
      server.vReceive(frame.strText, now);
    }
  }
  server.vPublishDue(now + CLanguageServer::kDebounce);
  // A few places per request, moved about by the input's size: asking at
  // every place of every input made each run a hundred requests long and
  // the target too slow to find anything.
  int nMethod = 0;
  for (const char* pszMethod : {"textDocument/hover", "textDocument/definition",
                                "textDocument/references", "textDocument/completion"}) {
    ++nMethod;
    for (int nProbe = 0; nProbe < 3; ++nProbe) {
      const int nLine = static_cast<int>((nSize + 5 * nProbe + 3 * nMethod) % 16);
      const int nCharacter = static_cast<int>((nSize + 7 * nProbe + nMethod) % 24);
      server.vReceive(strMessage({{"jsonrpc", "2.0"},
                                  {"id", 1},
                                  {"method", pszMethod},
                                  {"params",
                                   {{"textDocument", {{"uri", kUri}}},
                                    {"position", {{"line", nLine}, {"character", nCharacter}}},
                                    {"context", {{"includeDeclaration", true}}}}}}),
                      now);
    }
  }
  server.vReceive(strMessage({{"jsonrpc", "2.0"},
                              {"id", 2},
                              {"method", "textDocument/documentSymbol"},
                              {"params", {{"textDocument", {{"uri", kUri}}}}}}),
                  now);
  return 0;
}
