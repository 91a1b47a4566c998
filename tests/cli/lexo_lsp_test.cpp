// lexo lsp through the binary: a conversation over pipes, with the pause
// before diagnostics of a change, and the ways it stops.

#include <gtest/gtest.h>

#include <csignal>

#include "tests/cli/ChildProcess.h"
#include "tests/cli/LexoRunner.h"
#include "tests/cli/LspMessages.h"

using nlohmann::json;

namespace {

// How many of the diagnostics have the severity (1 error, 2 warning).
std::size_t nSeverity(const nlohmann::json& diagnostics, int nSeverity) {
  std::size_t n = 0;
  // The parameter hides the function of the same name in here. Each diagnostic must hold a
  // severity, since operator[] on a const json object requires the key to exist.
  for (const auto& d : diagnostics) n += d["severity"] == nSeverity ? 1 : 0;
  return n;
}


// The test writes no file of this name: the text reaches the server in didOpen.
const std::string kUri = "file:///work/lsp.lexo";

std::size_t nCount(const std::vector<json>& messages, const std::string& strMethod) {
  std::size_t n = 0;
  // Answers have no method; value puts the empty string in its place, so they do not count.
  for (const json& m : messages) n += m.value("method", "") == strMethod ? 1 : 0;
  return n;
}

// The pointer leads into messages and is good as long as that vector is unchanged; it is null
// while the answer has not come. A message with a method is passed over even if its id fits, since
// a server numbers its own requests.
const json* pAnswer(const std::vector<json>& messages, int nId) {
  for (const json& m : messages) {
    if (m.value("id", json()) == nId && !m.contains("method")) return &m;
  }
  return nullptr;
}

}  // namespace

TEST(LexoLsp, TalksOverPipesAndPublishesChangesAfterAPause) {
  // Writing to a server that has already ended would otherwise kill the whole test program; with
  // the signal ignored, the write fails instead.
  std::signal(SIGPIPE, SIG_IGN);
  ChildProcess lexo({LEXO_BINARY, "lsp"});
  ASSERT_TRUE(lexo.bStarted());
  // One deadline serves the whole conversation, not each step.
  const auto deadline = ChildProcess::Clock::now() + std::chrono::seconds(30);
  const std::string strText = strReadFile(strFixture("lsp.lexo"));
  ASSERT_TRUE(lexo.bWrite(
      strFramed(
          request(1, "initialize", {{"processId", nullptr}, {"capabilities", json::object()}})) +
      strFramed(notification("initialized", json::object())) +
      strFramed(notification(
          "textDocument/didOpen",
          {{"textDocument",
            {{"uri", kUri}, {"languageId", "lexorbis"}, {"version", 1}, {"text", strText}}}})) +
      // Line 9 (from 0: 8), on the element {+$}.
      strFramed(request(
          2, "textDocument/definition",
          {{"textDocument", {{"uri", kUri}}}, {"position", {{"line", 8}, {"character", 17}}}})) +
      "Content-Length: 5\r\n\r\nhello"));
  std::string strOut;
  // The error for "hello" comes after answer 2, so waiting for that answer alone could stop one
  // message short.
  ASSERT_TRUE(lexo.bReadUntil(strOut, deadline, [](const std::string& str) {
    const std::vector<json> messages = vecMessages(str);
    return pAnswer(messages, 2) != nullptr && messages.size() >= 4;
  })) << strOut;
  std::vector<json> messages = vecMessages(strOut);
  ASSERT_EQ(messages.size(), 4u) << strOut;
  EXPECT_EQ(messages[0]["result"]["serverInfo"]["name"], "lexo");
  ASSERT_EQ(messages[1]["method"], "textDocument/publishDiagnostics");
  // Two errors, and the lint's warning about the token no rule uses.
  EXPECT_EQ(nSeverity(messages[1]["params"]["diagnostics"], 1), 2u);
  EXPECT_EQ(nSeverity(messages[1]["params"]["diagnostics"], 2), 1u);
  EXPECT_EQ(messages[2]["result"][0]["range"]["start"]["line"], 3);  // 1:+ on line 4
  // The code JSON-RPC gives to text that is not JSON. The frame itself is in order, five bytes as
  // announced, so it is the body that is refused.
  EXPECT_EQ(messages[3]["error"]["code"], -32700);                   // "hello"

  // Mending line 11 leaves the error on line 13; it comes after the pause.
  ASSERT_TRUE(lexo.bWrite(strFramed(
      notification("textDocument/didChange", {{"textDocument", {{"uri", kUri}, {"version", 2}}},
                                              {"contentChanges",
                                               {{{"range",
                                                  {{"start", {{"line", 10}, {"character", 17}}},
                                                   {"end", {{"line", 10}, {"character", 18}}}}},
                                                 {"text", "+"}}}}}))));
  // strOut still holds the conversation so far, so the diagnostics of didOpen are counted again
  // and the new ones make two.
  ASSERT_TRUE(lexo.bReadUntil(strOut, deadline, [](const std::string& str) {
    return nCount(vecMessages(str), "textDocument/publishDiagnostics") == 2;
  })) << strOut;
  messages = vecMessages(strOut);
  const json& published = messages.back()["params"];
  EXPECT_EQ(published["version"], 2);
  ASSERT_EQ(nSeverity(published["diagnostics"], 1), 1u) << published.dump();
  EXPECT_EQ(published["diagnostics"][0]["range"]["start"]["line"], 12);

  ASSERT_TRUE(lexo.bWrite(strFramed(request(3, "shutdown", nullptr)) +
                          strFramed(notification("exit", nullptr))));
  ASSERT_TRUE(lexo.bReadUntil(strOut, deadline, [](const std::string& str) {
    return pAnswer(vecMessages(str), 3) != nullptr;
  }));
  EXPECT_EQ(lexo.nWait(deadline), 0);
}

TEST(LexoLsp, StopsWhenToldOrWhenItsInputEnds) {
  const std::string kInitialize =
      strFramed(request(1, "initialize", {{"capabilities", json::object()}}));
  const struct {
    const char* pszWhat;
    std::string strInput;
    // After shutdown, exit gives 0, and without it 1; the mere end of the input gives 0, even
    // inside a message.
    int nStatus;
    // A bad header gets an answer, so "only bad frames" expects one message. A message cut short
    // gets none: the one counted in that row answers initialize.
    std::size_t nMessages;  // answers on standard output
  } kCases[] = {
      {"shutdown and exit",
       kInitialize + strFramed(request(2, "shutdown", nullptr)) +
           strFramed(notification("exit", nullptr)) + "left unread",
       0, 2},
      {"exit without shutdown", kInitialize + strFramed(notification("exit", nullptr)), 1, 1},
      {"input ends", kInitialize, 0, 1},
      {"nothing at all", "", 0, 0},
      {"input ends inside a message", kInitialize + "Content-Length: 100\r\n\r\n{", 0, 1},
      {"only bad frames", "Content-Length: x\r\n\r\n{}garbage", 0, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszWhat);
    const TempFolder folder;
    vWriteFile(folder.strFile("in"), c.strInput);
    ChildProcess lexo({LEXO_BINARY, "lsp", "--stdio"}, {}, folder.strFile("in"));
    ASSERT_TRUE(lexo.bStarted());
    const auto deadline = ChildProcess::Clock::now() + std::chrono::seconds(30);
    std::string strOut;
    // The predicate never holds, so the read does not stop at some message but gathers the output
    // for the count below; its result is of no use here.
    lexo.bReadUntil(strOut, deadline, [](const std::string&) { return false; });
    EXPECT_EQ(lexo.nWait(deadline), c.nStatus);
    EXPECT_EQ(vecMessages(strOut).size(), c.nMessages) << strOut;
  }
}
