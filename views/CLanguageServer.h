#pragma once
// The language server for grammar files: JSON-RPC messages in, answers and
// notifications out, with no input or output of its own, so that `lexo lsp`
// and the tests drive the same code. It keeps the text of every grammar the
// client opened (full-text sync; ranged changes are applied as well), loads
// it into a grammar document as the workbench would, and answers from that:
// diagnostics (definition errors, lint warnings), hover, definition,
// references, completion inside braces and document symbols.
//
// Time is given, never read: a change only schedules its diagnostics, and
// the caller publishes them when nextDue() has passed. That way typing does
// not recompile the grammar at every key, and the tests need no clock.
//
// Positions are in UTF-16 code units unless the client offers UTF-8; a byte
// that is not part of a UTF-8 sequence counts as one unit.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

// Where the server's messages go: one JSON text each, without framing.
struct CSymbolOccurrence;

class CLanguageClient {
 public:
  virtual ~CLanguageClient() = default;
  virtual void vSend(const std::string& strBody) = 0;
};

class CLanguageServer {
 public:
  using Clock = std::chrono::steady_clock;
  // The pause after a change before its diagnostics go out.
  static constexpr std::chrono::milliseconds kDebounce{200};

  // Does not take ownership; the client must outlive the server.
  // strVersion is the one initialize reports.
  CLanguageServer(CLanguageClient& client, std::string strVersion);
  ~CLanguageServer();
  CLanguageServer(const CLanguageServer&) = delete;
  CLanguageServer& operator=(const CLanguageServer&) = delete;

  // One message's body. Anything malformed is answered with a JSON-RPC
  // error (or, for a notification, logged to the client); nothing throws.
  void vReceive(std::string_view strBody, Clock::time_point now);
  // A message whose framing could not be read: answered as a parse error.
  void vReceiveFault(const std::string& strWhat);
  // Publishes the diagnostics whose pause has ended by now.
  void vPublishDue(Clock::time_point now);
  // When vPublishDue next has work; none while nothing is pending.
  std::optional<Clock::time_point> nextDue() const;

  // The client sent exit; stop reading.
  bool bExitRequested() const { return m_eState == EState::Exited; }
  // 0 when shutdown came before exit, 1 otherwise, as the protocol asks.
  int nExitStatus() const { return m_bShutdown ? 0 : 1; }

  struct CServedDocument;  // one open grammar, private to the server

 private:
  enum class EState { Uninitialized, Running, Exited };

  void vDispatch(const nlohmann::json& message, Clock::time_point now);
  nlohmann::json request(const std::string& strMethod, const nlohmann::json& params);
  void vNotification(const std::string& strMethod, const nlohmann::json& params,
                     Clock::time_point now);
  nlohmann::json initialize(const nlohmann::json& params);

  void vDidOpen(const nlohmann::json& params);
  void vDidChange(const nlohmann::json& params, Clock::time_point now);
  void vDidClose(const nlohmann::json& params);
  nlohmann::json hover(const nlohmann::json& params);
  nlohmann::json definition(const nlohmann::json& params);
  nlohmann::json references(const nlohmann::json& params);
  nlohmann::json completion(const nlohmann::json& params);
  nlohmann::json documentSymbols(const nlohmann::json& params);

  CServedDocument* pDocument(const nlohmann::json& params);
  // The name at the request's position and its document (set whenever the
  // document is known); nullptr where there is none.
  const CSymbolOccurrence* pSymbolAt(const nlohmann::json& params, const CServedDocument*& pDoc);
  void vPublish(CServedDocument& doc);
  void vSend(const nlohmann::json& message);
  void vSendError(const nlohmann::json& id, int nCode, const std::string& strMessage);
  void vLog(const std::string& strMessage);

  CLanguageClient& m_client;
  const std::string m_strVersion;
  EState m_eState = EState::Uninitialized;
  bool m_bShutdown = false;
  bool m_bUtf8 = false;  // positions in bytes instead of UTF-16 units
  std::map<std::string, std::unique_ptr<CServedDocument>> m_documents;  // by URI
};
