/*
 * Serves grammar files to an editor over the Language Server Protocol. vReceive parses a message,
 * vDispatch checks its envelope and hands it to request or vNotification, and answers leave
 * through vSend. An edit only changes the text, marks the document stale and sets a due time; the
 * next question or due publication reloads it, which renews its lines, symbols and diagnostics
 * together. The caller supplies the time: it asks nextDue how long to wait and then calls
 * vPublishDue. initialize must come before other requests and fixes the unit in which columns are
 * counted.
 */
#include "views/CLanguageServer.h"

#include <algorithm>
#include <new>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "document/CErrorDetail.h"
#include "document/CLexorbisDoc.h"
#include "document/CRecordingPrompter.h"
#include "foundation/ctkText.h"
#include "views/CErrorListing.h"
#include "views/CGrammarSymbols.h"
#include "views/CLintWarnings.h"

using nlohmann::json;

namespace {

// JSON-RPC's and the protocol's error codes.
enum : int {
  RPC_PARSE_ERROR = -32700,
  RPC_INVALID_REQUEST = -32600,
  RPC_METHOD_NOT_FOUND = -32601,
  RPC_INVALID_PARAMS = -32602,
  RPC_INTERNAL_ERROR = -32603,
  RPC_SERVER_NOT_INITIALIZED = -32002,
};

// The protocol's numbers for what the server hands out.
enum : int {
  SEVERITY_ERROR = 1,
  SEVERITY_WARNING = 2,
  SEVERITY_INFORMATION = 3,
  COMPLETION_FUNCTION = 3,   // a grammar rule
  COMPLETION_CONSTANT = 21,  // a token rule
  SYMBOL_FUNCTION = 12,      // a grammar rule
  SYMBOL_ENUM_MEMBER = 22,   // one of its alternatives
  // Asks the client to send the whole text with a change; vApplyChanges can apply ranges all the
  // same.
  SYNC_FULL = 1,
};

constexpr const char* kLanguageId = "lexorbis";
constexpr std::string_view kExtension = ".lexo";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A fault that has its own error code, thrown by the handlers.
struct CRpcError {
  // The struct does not derive from std::exception, so only its own handler in vDispatch catches
  // it. Throw it just from code that runs below request().
  int nCode;
  std::string strMessage;
};

bool bEndsWith(std::string_view str, std::string_view strEnd) {
  // The size test comes first because the subtraction would wrap around for a text shorter than
  // the ending.
  return str.size() >= strEnd.size() && str.substr(str.size() - strEnd.size()) == strEnd;
}

// The client's lines, as it counts them: split at LF, a CR before it dropped.
std::vector<std::string> vecClientLines(std::string_view strText) {
  // A text always has at least one line: an empty one gives a single empty line, and "a\n" gives
  // "a" and an empty line. The document's positions index this list, so it must split as the
  // client does.
  std::vector<std::string> lines;
  std::size_t nStart = 0;
  for (;;) {
    const std::size_t nEnd = strText.find('\n', nStart);
    std::string_view strLine =
        strText.substr(nStart, nEnd == std::string_view::npos ? nEnd : nEnd - nStart);
    if (!strLine.empty() && strLine.back() == '\r') strLine.remove_suffix(1);
    lines.emplace_back(strLine);
    if (nEnd == std::string_view::npos) return lines;
    nStart = nEnd + 1;
  }
}

// The units of the line's first nBytes bytes.
std::int64_t nUnitsOf(std::string_view strLine, std::size_t nBytes, bool bUtf8) {
  // Columns are bytes with UTF-8 and UTF-16 code units otherwise. A one-byte, a two-byte and a
  // four-byte character together are 7 bytes but 1 + 1 + 2 = 4 units. An nBytes inside a character
  // counts that character in full.
  nBytes = std::min(nBytes, strLine.size());
  if (bUtf8) return static_cast<std::int64_t>(nBytes);
  std::int64_t nUnits = 0;
  std::size_t i = 0;
  while (i < nBytes) {
    const std::size_t n = nUtf8SequenceLength(strLine.substr(i));
    nUnits += n == 4 ? 2 : 1;  // beyond U+FFFF a character takes a surrogate pair
    // Moves on by at least one byte, so that a sequence length of 0 cannot hold the loop in place.
    i += std::max<std::size_t>(n, 1);
  }
  return nUnits;
}

// The byte at which nUnits units of the line end; the line's length when it
// is shorter, and the end of a character that the count falls into.
std::size_t nBytesOf(std::string_view strLine, std::int64_t nUnits, bool bUtf8) {
  // Negative counts are treated as the start of the line, which also keeps the cast below from
  // wrapping.
  if (nUnits <= 0) return 0;
  if (bUtf8) return std::min(static_cast<std::size_t>(nUnits), strLine.size());
  std::size_t i = 0;
  while (i < strLine.size() && nUnits > 0) {
    const std::size_t n = nUtf8SequenceLength(strLine.substr(i));
    // May go below zero: one unit into a surrogate pair leaves 1 - 2 = -1, the loop ends, and the
    // result is the end of that character.
    nUnits -= n == 4 ? 2 : 1;
    i += std::max<std::size_t>(n, 1);
  }
  return i;
}

}  // namespace

// One open grammar: the client's text and what its last load found.
struct CLanguageServer::CServedDocument {
  // The text, the version and the stale flag follow the client at once. The members after due
  // describe the last load, so they match the text only while bStale is false; pDocument and
  // vPublish see to that before using them.
  std::string strUri;
  json version;  // the client's, returned with the diagnostics
  std::string strText;
  bool bStale = true;                    // changed since it was last loaded
  // Empty when nothing is scheduled; vDidChange sets it and vPublish clears it.
  std::optional<Clock::time_point> due;  // diagnostics scheduled for then

  std::vector<std::string> vecLines;  // the client's lines at the last load
  std::size_t nBomBytes = 0;          // not part of the document's first line
  CGrammarSymbols symbols;
  json diagnostics = json::array();

  // The client's position of a byte of a document line.
  json position(std::int32_t nLine, std::int64_t nByte, bool bUtf8) const {
    // A line the client does not have still yields a valid position, at column 0, with negative
    // lines moved to the first.
    if (nLine < 0 || static_cast<std::size_t>(nLine) >= vecLines.size()) {
      return {{"line", std::max(nLine, 0)}, {"character", 0}};
    }
    // The document's columns leave out the byte-order mark, but the client's line contains it.
    // Byte 0 of the first line thus becomes raw byte 3 after a mark, which is character 1 in
    // UTF-16 and 3 in UTF-8.
    const std::size_t nRaw =
        static_cast<std::size_t>(std::max<std::int64_t>(nByte, 0)) + (nLine == 0 ? nBomBytes : 0);
    return {{"line", nLine},
            {"character", nUnitsOf(vecLines[static_cast<std::size_t>(nLine)], nRaw, bUtf8)}};
  }
  json range(std::int32_t nLine, std::int64_t nStart, std::int64_t nEnd, bool bUtf8) const {
    return {{"start", position(nLine, nStart, bUtf8)}, {"end", position(nLine, nEnd, bUtf8)}};
  }
  // The whole of a line, byte-order mark and all.
  json lineRange(std::int32_t nLine, bool bUtf8) const {
    // For an unknown line the range is empty, both ends at column 0.
    const bool bKnown = nLine >= 0 && static_cast<std::size_t>(nLine) < vecLines.size();
    const std::string_view strLine =
        bKnown ? vecLines[static_cast<std::size_t>(nLine)] : std::string_view();
    const std::int32_t nAt = std::max(nLine, 0);
    return {{"start", {{"line", nAt}, {"character", 0}}},
            {"end", {{"line", nAt}, {"character", nUnitsOf(strLine, strLine.size(), bUtf8)}}}};
  }
  // The document line and byte of a client position; false when the line
  // does not exist or the position is in the byte-order mark.
  bool bDocumentPlace(const json& pos, bool bUtf8, std::int32_t& nLine, std::int32_t& nByte) const {
    // A missing or wrongly typed member throws a json exception here, which vDispatch reports as
    // invalid params.
    const std::int64_t nClientLine = pos.at("line").get<std::int64_t>();
    const std::int64_t nCharacter = pos.at("character").get<std::int64_t>();
    if (nClientLine < 0 || static_cast<std::size_t>(nClientLine) >= vecLines.size()) return false;
    nLine = static_cast<std::int32_t>(nClientLine);
    // A character beyond the end of the line is cut to the line's length, so nByte may equal the
    // length but not exceed it.
    std::size_t nRaw = nBytesOf(vecLines[static_cast<std::size_t>(nLine)], nCharacter, bUtf8);
    const std::size_t nBom = nLine == 0 ? nBomBytes : 0;
    if (nRaw < nBom) return false;
    nByte = static_cast<std::int32_t>(nRaw - nBom);
    return true;
  }
  json location(const CSymbolOccurrence& o, bool bUtf8) const {
    return {{"uri", strUri}, {"range", range(o.nLine, o.nStart, o.nEnd, bUtf8)}};
  }
};

namespace {

using CServedDocument = CLanguageServer::CServedDocument;

// A negative nColumn means that no place within the line is known, and the whole line is marked
// instead.
json diagnostic(const CServedDocument& doc, std::int32_t nLine, std::int32_t nColumn,
                std::int32_t nColumnEnd, int nSeverity, const std::string& strCode,
                const std::string& strMessage, bool bUtf8) {
  json d = {{"range", nColumn >= 0 ? doc.range(nLine, nColumn, nColumnEnd, bUtf8)
                                   : doc.lineRange(std::max(nLine, 0), bUtf8)},
            {"severity", nSeverity},
            {"source", "lexo"},
            {"message", strMessage}};
  if (!strCode.empty()) d["code"] = strCode;
  return d;
}

// The definition errors in line order, as lexo check --format=gnu lists
// them, then the lint's warnings.
json diagnosticsOf(const CServedDocument& doc, const CLexorbisDoc& grammar,
                   const std::vector<CLspWarning>& warnings, bool bUtf8) {
  // Sorts pointers instead of copies; they are used only while grammar is alive. The stable sort
  // keeps errors on one line in the order in which they were collected.
  std::vector<const CDefinitionError*> errors;
  for (const CDefinitionError& error : grammar.errors()) errors.push_back(&error);
  std::stable_sort(
      errors.begin(), errors.end(),
      [](const CDefinitionError* a, const CDefinitionError* b) { return a->nLine < b->nLine; });
  json list = json::array();
  for (const CDefinitionError* p : errors) {
    list.push_back(diagnostic(doc, p->nLine, p->nColumn, p->nColumnEnd, SEVERITY_ERROR, p->strName,
                              strErrorSummary(*p), bUtf8));
  }
  // The note concerns the whole grammar, so it is pinned to the first line, with -1 for the
  // columns.
  if (grammar.bPassLimitReached()) {
    list.push_back(
        diagnostic(doc, 0, -1, -1, SEVERITY_INFORMATION, "", std::string(kPassLimitNote), bUtf8));
  }
  for (const CLspWarning& w : warnings) {
    list.push_back(diagnostic(doc, w.nLine, w.nColumn, w.nColumnEnd, SEVERITY_WARNING, w.strName,
                              w.strMessage, bUtf8));
  }
  return list;
}

// Loads the text into a grammar document as opening the file would, and
// keeps what the answers need; the document itself goes again.
void vLoad(CServedDocument& doc, bool bUtf8) {
  CRecordingPrompter prompter;
  CLexorbisDoc grammar(prompter);
  grammar.vLoadBytes(doc.strText);
  // The lines and the size of the mark have to be in place before diagnosticsOf runs, because it
  // converts byte columns with them.
  doc.vecLines = vecClientLines(doc.strText);
  doc.nBomBytes = grammar.bByteOrderMark() ? kByteOrderMark.size() : 0;
  // The symbols are a snapshot that keeps no reference to grammar, so they outlive it.
  doc.symbols = CGrammarSymbols(grammar);
  doc.diagnostics = diagnosticsOf(doc, grammar, vecLintWarnings(grammar), bUtf8);
  // Cleared last: if anything above throws, the document stays stale and the next use loads it
  // again.
  doc.bStale = false;
}

// The byte offset in the text of a client position.
std::size_t nTextOffset(std::string_view strText, const json& pos, bool bUtf8) {
  std::int64_t nLine = pos.at("line").get<std::int64_t>();
  const std::int64_t nCharacter = pos.at("character").get<std::int64_t>();
  std::size_t nStart = 0;
  for (; nLine > 0; --nLine) {
    const std::size_t nEnd = strText.find('\n', nStart);
    // A line beyond the last one means the end of the text.
    if (nEnd == std::string_view::npos) return strText.size();
    nStart = nEnd + 1;
  }
  std::string_view strLine = strText.substr(nStart);
  strLine = strLine.substr(0, strLine.find('\n'));
  if (!strLine.empty() && strLine.back() == '\r') strLine.remove_suffix(1);
  return nStart + nBytesOf(strLine, nCharacter, bUtf8);
}

// contentChanges -> { { "text" } | { "range", "text" } }, applied in order.
void vApplyChanges(std::string& strText, const json& changes, bool bUtf8) {
  // A change's positions refer to the text that the changes before it left, so offsets are worked
  // out anew in each round.
  for (const json& change : changes) {
    const std::string& strNew = change.at("text").get_ref<const std::string&>();
    const auto itRange = change.find("range");
    // Without a range the new text replaces the whole document.
    if (itRange == change.end()) {
      strText = strNew;
      continue;
    }
    const std::size_t nStart = nTextOffset(strText, itRange->at("start"), bUtf8);
    // An end that lies before the start is moved up to it, which turns the change into a plain
    // insertion.
    const std::size_t nEnd = std::max(nStart, nTextOffset(strText, itRange->at("end"), bUtf8));
    strText.replace(nStart, nEnd - nStart, strNew);
  }
}

// Where the name being written between braces starts, or npos when the
// byte is not inside braces: the last unescaped "{" before it not yet closed.
std::size_t nOpenBrace(std::string_view strLine, std::size_t nByte) {
  std::size_t nOpen = std::string_view::npos;
  for (std::size_t i = 0; i < std::min(nByte, strLine.size()); ++i) {
    if (strLine[i] == '\\') {
      // Skips the escaped character too, so "\{" neither opens nor closes. In "a\{b{ex" with the
      // cursor at byte 7 the result is 4, the second brace.
      ++i;
    } else if (strLine[i] == '{') {
      nOpen = i;
    } else if (strLine[i] == '}') {
      nOpen = std::string_view::npos;
    }
  }
  return nOpen;
}

std::string strAlternativeDetail(const CAlternativeSymbol& alt) {
  return "id " + std::to_string(alt.nId) + ", priority " + std::to_string(alt.nPrio) +
         (alt.bCache ? ", cached" : "");
}

// Follows the path to the client's list of encodings. A missing key or another shape anywhere on
// it counts as not offered, and the server stays with UTF-16, the protocol's default.
bool bOfferedUtf8(const json& params) {
  const json* p = &params;
  for (const char* pszKey : {"capabilities", "general", "positionEncodings"}) {
    if (!p->is_object()) return false;
    const auto it = p->find(pszKey);
    if (it == p->end()) return false;
    p = &*it;
  }
  return p->is_array() && std::find(p->begin(), p->end(), json("utf-8")) != p->end();
}

}  // namespace

CLanguageServer::CLanguageServer(CLanguageClient& client, std::string strVersion)
    : m_client(client), m_strVersion(std::move(strVersion)) {}

// Defined here because destroying the owned documents needs the complete CServedDocument, which
// only this file has above.
CLanguageServer::~CLanguageServer() = default;

void CLanguageServer::vSend(const json& message) {
  // Texts from the grammar may hold bytes that are not UTF-8; they go out
  // replaced rather than failing the whole answer.
  m_client.vSend(message.dump(-1, ' ', false, json::error_handler_t::replace));
}

// The id is null when the fault cannot be tied to a request.
void CLanguageServer::vSendError(const json& id, int nCode, const std::string& strMessage) {
  vSend({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", nCode}, {"message", strMessage}}}});
}

// Notifications get no answer in JSON-RPC, so their faults go to the client's log; type 1 is the
// protocol's error level.
void CLanguageServer::vLog(const std::string& strMessage) {
  vSend({{"jsonrpc", "2.0"},
         {"method", "window/logMessage"},
         {"params", {{"type", 1}, {"message", "lexo: " + strMessage}}}});
}

// Gives the same answer as a body that is not JSON and leaves the server's state alone.
void CLanguageServer::vReceiveFault(const std::string& strWhat) {
  vSendError(nullptr, RPC_PARSE_ERROR, "Parse error: " + strWhat);
}

// The last stop for exceptions. Requests handle theirs in vDispatch, where the id is known; what
// arrives here comes mainly from notifications and is reported with a null id.
void CLanguageServer::vReceive(std::string_view strBody, Clock::time_point now) {
  try {
    json message;
    try {
      message = json::parse(strBody);
    } catch (const json::parse_error& e) {
      vSendError(nullptr, RPC_PARSE_ERROR, std::string("Parse error: ") + e.what());
      return;
    }
    vDispatch(message, now);
  } catch (const std::bad_alloc&) {
    vSendError(nullptr, RPC_INTERNAL_ERROR, "out of memory");
  } catch (const std::exception& e) {
    vSendError(nullptr, RPC_INTERNAL_ERROR, std::string("internal error: ") + e.what());
  }
}

/* message -> request { jsonrpc, id, method, params? } | notification { jsonrpc, method, params? }
              | response { jsonrpc, id, result | error } */
void CLanguageServer::vDispatch(const json& message, Clock::time_point now) {
  // The checks run from the outside in: shape, id, version, method, params, then the server's
  // state. The id is read early so that later errors can carry it.
  if (message.is_array()) {
    vSendError(nullptr, RPC_INVALID_REQUEST,
               "Invalid request: batches are not part of the protocol");
    return;
  }
  if (!message.is_object()) {
    vSendError(nullptr, RPC_INVALID_REQUEST, "Invalid request: a message is a JSON object");
    return;
  }
  const auto itId = message.find("id");
  const bool bHasId = itId != message.end();
  // A null id or a fraction is refused as well, so from here on a null id means that the message
  // had none.
  if (bHasId && !itId->is_string() && !itId->is_number_integer()) {
    vSendError(nullptr, RPC_INVALID_REQUEST, "Invalid request: the id is a number or a string");
    return;
  }
  const json id = bHasId ? *itId : json(nullptr);
  const auto itVersion = message.find("jsonrpc");
  if (itVersion == message.end() || *itVersion != "2.0") {
    vSendError(id, RPC_INVALID_REQUEST, "Invalid request: \"jsonrpc\" must be \"2.0\"");
    return;
  }
  const auto itMethod = message.find("method");
  if (itMethod == message.end()) {
    // An answer to the client's own request: the server sends none, so
    // there is nothing to match it with.
    if (bHasId && (message.contains("result") || message.contains("error"))) return;
    vSendError(id, RPC_INVALID_REQUEST, "Invalid request: no method");
    return;
  }
  if (!itMethod->is_string()) {
    vSendError(id, RPC_INVALID_REQUEST, "Invalid request: the method is a string");
    return;
  }
  const std::string& strMethod = itMethod->get_ref<const std::string&>();
  const auto itParams = message.find("params");
  // Absent params become null. A handler that needs a member then fails in at() with a json
  // exception, which ends as invalid params.
  const json params = itParams == message.end() ? json(nullptr) : *itParams;
  if (!params.is_null() && !params.is_object() && !params.is_array()) {
    // A notification with such params is dropped in silence, as it may not be answered.
    if (bHasId)
      vSendError(id, RPC_INVALID_PARAMS, "Invalid params: params is an object or an array");
    return;
  }

  if (!bHasId) {
    try {
      vNotification(strMethod, params, now);
    } catch (const json::exception& e) {
      vLog(strMethod + ": invalid params: " + e.what());
    }
    return;
  }
  // Even an unknown method gets this answer before initialize, since the method is not looked up
  // yet.
  if (m_eState == EState::Uninitialized && strMethod != "initialize") {
    vSendError(id, RPC_SERVER_NOT_INITIALIZED, "the server is not initialized yet");
    return;
  }
  // Also refuses a second initialize after shutdown; from then on only the exit notification has
  // an effect.
  if (m_bShutdown) {
    vSendError(id, RPC_INVALID_REQUEST, "Invalid request: the server is shut down");
    return;
  }
  try {
    const json result = request(strMethod, params);
    // A null result is sent too: a successful answer must have a result member.
    vSend({{"jsonrpc", "2.0"}, {"id", id}, {"result", result}});
  } catch (const CRpcError& e) {
    vSendError(id, e.nCode, e.strMessage);
  } catch (const json::exception& e) {
    // Comes before the handler for std::exception, from which json exceptions derive; otherwise
    // bad params would be reported as an internal error.
    vSendError(id, RPC_INVALID_PARAMS, std::string("Invalid params: ") + e.what());
  } catch (const std::bad_alloc&) {
    vSendError(id, RPC_INTERNAL_ERROR, "out of memory");
  } catch (const std::exception& e) {
    vSendError(id, RPC_INTERNAL_ERROR, std::string("internal error: ") + e.what());
  }
}

json CLanguageServer::request(const std::string& strMethod, const json& params) {
  if (strMethod == "initialize") return initialize(params);
  if (strMethod == "shutdown") {
    // Only sets the flag; the open documents stay until the server object goes.
    m_bShutdown = true;
    return nullptr;
  }
  if (strMethod == "textDocument/hover") return hover(params);
  if (strMethod == "textDocument/definition") return definition(params);
  if (strMethod == "textDocument/references") return references(params);
  if (strMethod == "textDocument/completion") return completion(params);
  if (strMethod == "textDocument/documentSymbol") return documentSymbols(params);
  throw CRpcError{RPC_METHOD_NOT_FOUND, "Method not found: " + strMethod};
}

void CLanguageServer::vNotification(const std::string& strMethod, const json& params,
                                    Clock::time_point now) {
  // Tested before the state, so that exit works even without initialize or shutdown.
  if (strMethod == "exit") {
    m_eState = EState::Exited;
    return;
  }
  // Before initialize and after shutdown only exit counts.
  if (m_eState != EState::Running || m_bShutdown) return;
  if (strMethod == "textDocument/didOpen") return vDidOpen(params);
  if (strMethod == "textDocument/didChange") return vDidChange(params, now);
  if (strMethod == "textDocument/didClose") return vDidClose(params);
  // Everything else ("initialized", saves, "$/" notifications) needs nothing.
}

json CLanguageServer::initialize(const json& params) {
  if (m_eState != EState::Uninitialized) {
    throw CRpcError{RPC_INVALID_REQUEST, "Invalid request: initialize was sent already"};
  }
  // Fixed once, as a repeated initialize is refused above. Stored diagnostics contain columns
  // already converted to this unit, so a later change would make them disagree with new answers.
  m_bUtf8 = bOfferedUtf8(params);
  m_eState = EState::Running;
  return {{"capabilities",
           {{"positionEncoding", m_bUtf8 ? "utf-8" : "utf-16"},
            {"textDocumentSync", {{"openClose", true}, {"change", SYNC_FULL}}},
            {"hoverProvider", true},
            {"definitionProvider", true},
            {"referencesProvider", true},
            {"completionProvider", {{"triggerCharacters", {"{"}}}},
            {"documentSymbolProvider", true}}},
          {"serverInfo", {{"name", "lexo"}, {"version", m_strVersion}}}};
}

// Returns nullptr for a document not served, a position outside it and a place without a name. The
// result and pDoc point into the document and are good until it is loaded again or closed.
const CSymbolOccurrence* CLanguageServer::pSymbolAt(const json& params,
                                                   const CServedDocument*& pDoc) {
  pDoc = pDocument(params);
  std::int32_t nLine = 0;
  std::int32_t nByte = 0;
  if (pDoc == nullptr || !pDoc->bDocumentPlace(params.at("position"), m_bUtf8, nLine, nByte)) {
    return nullptr;
  }
  return pDoc->symbols.pAt(nLine, nByte);
}

CLanguageServer::CServedDocument* CLanguageServer::pDocument(const json& params) {
  const std::string& strUri = params.at("textDocument").at("uri").get_ref<const std::string&>();
  const auto it = m_documents.find(strUri);
  // Not an error: the client may ask about a file that vDidOpen passed over, and the handlers
  // answer with null or an empty list.
  if (it == m_documents.end()) return nullptr;
  // An answer describes the text the client shows, pause or no pause.
  if (it->second->bStale) vLoad(*it->second, m_bUtf8);
  // The load leaves due as it was. Scheduled diagnostics still go out later, and vPublish then
  // finds the document fresh and does not load it twice.
  return it->second.get();
}

void CLanguageServer::vPublish(CServedDocument& doc) {
  if (doc.bStale) vLoad(doc, m_bUtf8);
  // Without this vPublishDue would send the same diagnostics again on its next call.
  doc.due.reset();
  json params = {{"uri", doc.strUri}, {"diagnostics", doc.diagnostics}};
  // The version tells the client which text the diagnostics belong to; it is left out when the
  // client gave none.
  if (!doc.version.is_null()) params["version"] = doc.version;
  vSend({{"jsonrpc", "2.0"}, {"method", "textDocument/publishDiagnostics"}, {"params", params}});
}

void CLanguageServer::vPublishDue(Clock::time_point now) {
  for (auto& [strUri, pDoc] : m_documents) {
    // A due time equal to now counts as reached, so a caller that wakes exactly at nextDue gets
    // its publication.
    if (pDoc->due && *pDoc->due <= now) vPublish(*pDoc);
  }
}

// The earliest due time over all documents, or empty when nothing is scheduled and the caller need
// not wake for it.
std::optional<CLanguageServer::Clock::time_point> CLanguageServer::nextDue() const {
  std::optional<Clock::time_point> next;
  for (const auto& [strUri, pDoc] : m_documents) {
    if (pDoc->due && (!next || *pDoc->due < *next)) next = pDoc->due;
  }
  return next;
}

/* didOpen -> { textDocument: { uri, languageId, version, text } } */
void CLanguageServer::vDidOpen(const json& params) {
  const json& item = params.at("textDocument");
  const std::string& strUri = item.at("uri").get_ref<const std::string&>();
  const std::string& strLanguage = item.at("languageId").get_ref<const std::string&>();
  // A client may send every file it opens; only grammars are served.
  if (strLanguage != kLanguageId && !bEndsWith(strUri, kExtension)) return;
  auto pDoc = std::make_unique<CServedDocument>();
  pDoc->strUri = strUri;
  pDoc->version = item.value("version", json(nullptr));
  pDoc->strText = item.at("text").get<std::string>();
  // Taken before the move below; the object stays where it is on the heap, so the reference holds.
  // Opening a URI again replaces the earlier document.
  CServedDocument& doc = *pDoc;
  m_documents[strUri] = std::move(pDoc);
  // An opened file is checked at once, without the pause that follows an edit.
  vPublish(doc);
}

/* didChange -> { textDocument: { uri, version }, contentChanges: [ ... ] } */
void CLanguageServer::vDidChange(const json& params, Clock::time_point now) {
  const json& item = params.at("textDocument");
  const auto it = m_documents.find(item.at("uri").get_ref<const std::string&>());
  // Changes to a file that is not served are ignored.
  if (it == m_documents.end()) return;
  CServedDocument& doc = *it->second;
  // Applied to a copy: a bad change in the list leaves the text as it was.
  std::string strText = doc.strText;
  vApplyChanges(strText, params.at("contentChanges"), m_bUtf8);
  doc.strText = std::move(strText);
  doc.version = item.value("version", json(nullptr));
  // The load is put off, so fast typing does not compile the grammar for each key.
  doc.bStale = true;
  // Each change moves the time back. If a second one arrives before the first is due, only the
  // second time remains and one publication covers both.
  doc.due = now + kDebounce;
}

void CLanguageServer::vDidClose(const json& params) {
  const std::string strUri = params.at("textDocument").at("uri").get<std::string>();
  // Nothing was published for a file that is not served, so there is nothing to clear.
  if (m_documents.erase(strUri) == 0) return;
  // What the client shows of a closed file would otherwise stay.
  vSend({{"jsonrpc", "2.0"},
         {"method", "textDocument/publishDiagnostics"},
         {"params", {{"uri", strUri}, {"diagnostics", json::array()}}}});
}

// The range covers the whole name and not just the cursor's byte, so the client can keep the hover
// open while the pointer moves within it.
json CLanguageServer::hover(const json& params) {
  const CServedDocument* pDoc = nullptr;
  const CSymbolOccurrence* const p = pSymbolAt(params, pDoc);
  if (p == nullptr) return nullptr;
  const std::string strText = pDoc->symbols.strDescription(p->nAtom);
  if (strText.empty()) return nullptr;
  return {{"contents", {{"kind", "plaintext"}, {"value", strText}}},
          {"range", pDoc->range(p->nLine, p->nStart, p->nEnd, m_bUtf8)}};
}

json CLanguageServer::definition(const json& params) {
  const CServedDocument* pDoc = nullptr;
  const CSymbolOccurrence* const p = pSymbolAt(params, pDoc);
  if (p == nullptr) return nullptr;
  json locations = json::array();
  // A rule is defined by each of its lines, so one with three recorded alternatives gives three
  // locations.
  for (const CSymbolOccurrence& o : pDoc->symbols.vecDefinitions(p->nAtom)) {
    locations.push_back(pDoc->location(o, m_bUtf8));
  }
  // Null when the name has no recorded definition.
  return locations.empty() ? json(nullptr) : locations;
}

json CLanguageServer::references(const json& params) {
  const CServedDocument* pDoc = nullptr;
  const CSymbolOccurrence* const p = pSymbolAt(params, pDoc);
  if (p == nullptr) return nullptr;
  const auto itContext = params.find("context");
  // Definitions are added only on request; a missing context or flag counts as false.
  const bool bDeclarations =
      itContext != params.end() && itContext->value("includeDeclaration", false);
  std::vector<CSymbolOccurrence> found = pDoc->symbols.vecReferences(p->nAtom);
  if (bDeclarations) {
    const std::vector<CSymbolOccurrence> definitions = pDoc->symbols.vecDefinitions(p->nAtom);
    found.insert(found.end(), definitions.begin(), definitions.end());
    // Both lists are in document order, but one was appended to the other, so they are sorted
    // together by line and start.
    std::sort(found.begin(), found.end(),
              [](const CSymbolOccurrence& a, const CSymbolOccurrence& b) {
                return a.nLine != b.nLine ? a.nLine < b.nLine : a.nStart < b.nStart;
              });
  }
  json locations = json::array();
  for (const CSymbolOccurrence& o : found) locations.push_back(pDoc->location(o, m_bUtf8));
  // A known name that nothing uses gives an empty array, unlike a place without a name, which
  // gives null.
  return locations;
}

// Offers names only inside an open brace. A position outside the lines, a comment line or a cursor
// outside braces gives an empty list.
json CLanguageServer::completion(const json& params) {
  const CServedDocument* const pDoc = pDocument(params);
  std::int32_t nLine = 0;
  std::int32_t nByte = 0;
  json items = json::array();
  if (pDoc == nullptr || !pDoc->bDocumentPlace(params.at("position"), m_bUtf8, nLine, nByte))
    return items;
  const std::string& strClientLine = pDoc->vecLines[static_cast<std::size_t>(nLine)];
  const std::size_t nBom = nLine == 0 ? pDoc->nBomBytes : 0;
  // nByte does not count the byte-order mark, so the mark is cut off before the line is indexed
  // with it.
  const std::string_view strLine = std::string_view(strClientLine).substr(nBom);
  if (!strLine.empty() && strLine.front() == '\'') return items;  // a comment line
  const std::size_t nOpen = nOpenBrace(strLine, static_cast<std::size_t>(nByte));
  if (nOpen == std::string_view::npos) return items;
  // A brace that closes the element already is not written again.
  const std::size_t nNext = strLine.find_first_of("{}", static_cast<std::size_t>(nByte));
  // Looks at the first brace after the cursor: a "}" closes this element, while a "{" belongs to
  // the next one and means that this one is still open.
  const bool bClosed = nNext != std::string_view::npos && strLine[nNext] == '}';
  // Runs from behind the brace to the cursor. With "{ex" typed, "ex" is replaced by "expr}", and
  // text after the cursor stays.
  const json range = pDoc->range(nLine, static_cast<std::int64_t>(nOpen + 1), nByte, m_bUtf8);
  // The whole list goes out whatever has been typed; narrowing it is left to the client.
  for (const CElementName& name : pDoc->symbols.elementNames()) {
    items.push_back(
        {{"label", name.strName},
         {"kind", name.eKind == ENameKind::GrammarRule ? COMPLETION_FUNCTION : COMPLETION_CONSTANT},
         {"detail", name.strDetail},
         {"textEdit", {{"range", range}, {"newText", name.strName + (bClosed ? "" : "}")}}}});
  }
  return items;
}

// Lists each rule with its alternatives as children, in the order the engine read them.
json CLanguageServer::documentSymbols(const json& params) {
  const CServedDocument* const pDoc = pDocument(params);
  json symbols = json::array();
  if (pDoc == nullptr) return symbols;
  for (const CRuleSymbol& rule : pDoc->symbols.rules()) {
    json children = json::array();
    // front() needs a non-empty list, which holds because CGrammarSymbols enters a rule together
    // with its first alternative.
    std::int32_t nFirst = rule.alternatives.front().nLine;
    std::int32_t nLast = nFirst;
    for (const CAlternativeSymbol& alt : rule.alternatives) {
      nFirst = std::min(nFirst, alt.nLine);
      nLast = std::max(nLast, alt.nLine);
      const json lineRange = pDoc->lineRange(alt.nLine, m_bUtf8);
      // The expression is the tail of its line, so its start follows from the lengths: 18 bytes
      // with an expression of 6 give [12, 18). The mark is taken off here because range() adds it
      // again.
      const std::int64_t nExprEnd =
          static_cast<std::int64_t>(pDoc->vecLines[static_cast<std::size_t>(alt.nLine)].size()) -
          (alt.nLine == 0 ? static_cast<std::int64_t>(pDoc->nBomBytes) : 0);
      const std::int64_t nExprStart = nExprEnd - static_cast<std::int64_t>(alt.strExpr.size());
      children.push_back(
          {{"name", alt.strExpr},
           {"detail", strAlternativeDetail(alt)},
           {"kind", SYMBOL_ENUM_MEMBER},
           {"range", lineRange},
           {"selectionRange", pDoc->range(alt.nLine, nExprStart, nExprEnd, m_bUtf8)}});
    }
    const CAlternativeSymbol& first = rule.alternatives.front();
    symbols.push_back(
        {{"name", rule.strName},
         {"detail", std::to_string(rule.alternatives.size()) +
                        (rule.alternatives.size() == 1 ? " alternative" : " alternatives")},
         {"kind", SYMBOL_FUNCTION},
         {"range",
          {{"start", pDoc->lineRange(nFirst, m_bUtf8)["start"]},
           {"end", pDoc->lineRange(nLast, m_bUtf8)["end"]}}},
         {"selectionRange", pDoc->range(first.nLine, first.nNameStart, first.nNameEnd, m_bUtf8)},
         {"children", children}});
  }
  return symbols;
}
