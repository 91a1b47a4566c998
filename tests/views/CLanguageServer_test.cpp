// The language server fed messages directly, its answers collected: what
// each request finds on one grammar, the diagnostics and their timing, and
// what malformed messages get.

#include "views/CLanguageServer.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

using nlohmann::json;
using Clock = CLanguageServer::Clock;

namespace {

// Keeps each message in the order sent. The body is parsed on arrival, and json::parse throws on
// bad JSON, so a server that sends malformed text fails the test at the moment of sending.
class CCollectingClient final : public CLanguageClient {
 public:
  void vSend(const std::string& strBody) override { messages.push_back(json::parse(strBody)); }
  std::vector<json> messages;
};

// The one document that vChange, atPosition and strLocations work on. Tests that need another name
// pass it to vOpen or build the params themselves.
const std::string kUri = "file:///work/sums.lexo";

// Lines from 0, as the protocol counts them; the comments give them from 1.
const std::vector<std::string> kLines = {
    "' Sums and products",                      // 1
    "[seperators]",                             // 2
    "0:\\x20",                                  // 3
    "1:+",                                      // 4
    "2:*",                                      // 5
    "[rules]",                                  // 6
    "3:numbers",                                // 7
    "[grammar]",                                // 8
    "10:{sum}=0:{sum}{+$}{product}",            // 9
    "11:{sum}=1:{product}",                     // 10
    "-12:C{product}=2:{product}{*$}{number!}",  // 11
    "13:{product}=3:{number!}",                 // 12
    "14:{start}=0:{sum}{#literal#}",            // 13
};

// Ends every line with CRLF, the last one too, so the ranges expected from these documents also
// check that the carriage return is never counted as part of a name or definition.
std::string strJoined(const std::vector<std::string>& lines) {
  std::string str;
  for (const std::string& strLine : lines) str += strLine + "\r\n";
  return str;
}

// A server past its handshake, with a clock that moves only when a test sets now. client has to
// stay declared before server, because members are built in that order and the server is
// constructed from it.
class CSession {
 public:
  // The handshake goes through vRequest, so it takes id 1 and its answer stays in client.messages.
  // Counts of messages in a session must allow for it; vecPublished skips it because it has no
  // matching method.
  CSession() {
    vRequest("initialize", {{"capabilities", json::object()}});
    vNotify("initialized", json::object());
  }

  // Hands the server the session's own time. Setting now before a call is therefore enough to
  // place a change on the clock, without any sleeping.
  void vReceive(const std::string& strBody) { server.vReceive(strBody, now); }
  void vNotify(const std::string& strMethod, const json& params) {
    vReceive(json{{"jsonrpc", "2.0"}, {"method", strMethod}, {"params", params}}.dump());
  }
  // The answer to a request, or null when none came.
  json vRequest(const std::string& strMethod, const json& params) {
    // Ids count up from 1 within a session, so no two requests made through here share one.
    const int nId = ++m_nLastId;
    const std::size_t nBefore = client.messages.size();
    vReceive(
        json{{"jsonrpc", "2.0"}, {"id", nId}, {"method", strMethod}, {"params", params}}.dump());
    // Looks only at messages that came during this call, so an older message with the same id
    // cannot be taken for the answer. Notifications carry no id; for them value() gives null,
    // which equals no number. The answer must be sent before vReceive returns.
    for (std::size_t i = nBefore; i < client.messages.size(); ++i) {
      if (client.messages[i].value("id", json()) == nId) return client.messages[i];
    }
    return nullptr;
  }
  // Opens at version 1, so later changes to the same document count from 2. The default language
  // and the default URI's extension would each be enough to have the document served.
  void vOpen(const std::string& strText, const std::string& strUri = kUri,
             const std::string& strLanguage = "lexorbis") {
    vNotify("textDocument/didOpen",
            {{"textDocument",
              {{"uri", strUri}, {"languageId", strLanguage}, {"version", 1}, {"text", strText}}}});
  }
  // changes is the whole contentChanges array, even for a single change: {{{"text", t}}} builds an
  // array of one object.
  void vChange(int nVersion, const json& changes) {
    vNotify("textDocument/didChange", {{"textDocument", {{"uri", kUri}, {"version", nVersion}}},
                                       {"contentChanges", changes}});
  }
  // The params of every publishDiagnostics since the last call.
  std::vector<json> vecPublished() {
    // m_nSeen marks how far earlier calls have read, so each publication is returned once. A test
    // calls this after a step to see what that step alone published; answers and log messages in
    // between are passed over.
    std::vector<json> published;
    for (std::size_t i = m_nSeen; i < client.messages.size(); ++i) {
      if (client.messages[i].value("method", "") == "textDocument/publishDiagnostics") {
        published.push_back(client.messages[i]["params"]);
      }
    }
    m_nSeen = client.messages.size();
    return published;
  }
  // Line and character count from 0, as in the protocol. extra is taken by value and filled in, so
  // a caller can add members such as context, while textDocument and position are always
  // overwritten.
  json atPosition(const std::string& strMethod, int nLine, int nCharacter,
                  json extra = json::object()) {
    extra["textDocument"] = {{"uri", kUri}};
    extra["position"] = {{"line", nLine}, {"character", nCharacter}};
    return vRequest(strMethod, extra)["result"];
  }

  CCollectingClient client;
  CLanguageServer server{client, "9.9"};
  Clock::time_point now{};

 private:
  int m_nLastId = 0;
  std::size_t m_nSeen = 0;
};

// Where a needle stands in a line of kLines: the character inside it.
int nColumnOf(int nLine, const std::string& strNeedle, int nNth = 0) {
  std::size_t n = kLines[static_cast<std::size_t>(nLine)].find(strNeedle);
  // Searching again from n + 1 finds the next occurrence, so nNth 0 is the first one and 1 the
  // second.
  for (int i = 0; i < nNth; ++i) n = kLines[static_cast<std::size_t>(nLine)].find(strNeedle, n + 1);
  EXPECT_NE(n, std::string::npos) << strNeedle;
  return static_cast<int>(n) + 1;
}

// A range as "LINE:COL:covered text", line and column from 1.
std::string strRange(const json& range, const std::vector<std::string>& lines = kLines) {
  const int nLine = range["start"]["line"];
  const int nStart = range["start"]["character"];
  const int nEnd = range["end"]["character"];
  // at() throws when the server names a line the text does not have, so a wrong line ends the test
  // instead of reading past the vector.
  const std::string& strLine = lines.at(static_cast<std::size_t>(nLine));
  return std::to_string(nLine + 1) + ":" + std::to_string(nStart + 1) + ":" +
         strLine.substr(static_cast<std::size_t>(nStart), static_cast<std::size_t>(nEnd - nStart));
}

// A null result becomes "null" and an empty array an empty string, so the two stay distinguishable
// in a comparison. The order of the result is kept, which makes the order part of what is
// compared.
std::string strLocations(const json& result) {
  if (result.is_null()) return "null";
  std::string str;
  for (const json& location : result) {
    EXPECT_EQ(location["uri"], kUri);
    str += (str.empty() ? "" : " ") + strRange(location["range"]);
  }
  return str;
}

// Each symbol as "name (detail) kind LINE-LINE @selection", its children indented.
std::string strSymbols(const json& symbols, const std::string& strIndent = "") {
  std::string str;
  for (const json& s : symbols) {
    str += strIndent + s["name"].get<std::string>() + " (" + s["detail"].get<std::string>() + ") " +
           std::to_string(s["kind"].get<int>()) + " " +
           std::to_string(s["range"]["start"]["line"].get<int>() + 1) + "-" +
           std::to_string(s["range"]["end"]["line"].get<int>() + 1) + " @" +
           strRange(s["selectionRange"]) + "\n";
    // Only symbols that have children recurse, so the alternatives end the recursion.
    if (s.contains("children")) str += strSymbols(s["children"], strIndent + "  ");
  }
  return str;
}

}  // namespace

TEST(CLanguageServer, AnswersWhatTheNameUnderTheCursorIs) {
  CSession session;
  session.vOpen(strJoined(kLines));
  // A hover text ends each alternative with a line break, so in the expected strings the " @" and
  // the range that the loop appends stand on a line of their own.
  const std::string kSum =
      "sum: grammar rule, 2 alternatives\n"
      "  line 9: id 10, priority 0: {sum}{+$}{product}\n"
      "  line 10: id 11, priority 1: {product}\n";
  const std::string kProduct =
      "product: grammar rule, 2 alternatives\n"
      "  line 11: id -12 (hidden), priority 2, cached: {product}{*$}{number!}\n"
      "  line 12: id 13, priority 3: {number!}\n";
  // An element and its definition need not be spelt alike: {+$} leads to "1:+" and {number!} to
  // "3:numbers". The position counts from the opening brace on: in "11:{sum}=1:{product}"
  // character 11 is the brace, and it finds product. An id, a priority, a header, a comment or a
  // position outside the text gives null from all three requests.
  const struct {
    const char* pszWhat;
    int nLine;
    int nCharacter;
    std::string strHover;  // text @ range, or "null"
    std::string strDefinition;
    std::string strReferences;  // without the declarations
  } kCases[] = {
      // Grammar rules, from an element and from the name before "=".
      {"rule element", 8, nColumnOf(8, "{product}"), kProduct + " @9:21:{product}",
       "11:6:{product} 12:4:{product}", "9:21:{product} 10:12:{product} 11:18:{product}"},
      {"rule name of a line", 8, nColumnOf(8, "{sum}"), kSum + " @9:4:{sum}",
       "9:4:{sum} 10:4:{sum}", "9:12:{sum} 13:14:{sum}"},
      {"name after cache flag", 10, nColumnOf(10, "{product}"), kProduct + " @11:6:{product}",
       "11:6:{product} 12:4:{product}", "9:21:{product} 10:12:{product} 11:18:{product}"},
      {"the brace itself counts", 9, 11, kProduct + " @10:12:{product}",
       "11:6:{product} 12:4:{product}", "9:21:{product} 10:12:{product} 11:18:{product}"},
      // Tokens, from an element and from their definition.
      {"separator element", 8, nColumnOf(8, "{+$}"), "+$: separator\n  line 4: 1:+\n @9:17:{+$}",
       "4:3:+", "9:17:{+$}"},
      {"token rule element", 11, nColumnOf(11, "{number!}"),
       "number!: token rule\n  line 7: 3:numbers\n @12:16:{number!}", "7:3:numbers",
       "11:31:{number!} 12:16:{number!}"},
      {"token definition", 3, 2, "+$: separator\n  line 4: 1:+\n @4:3:+", "4:3:+", "9:17:{+$}"},
      {"a word no definition produced", 12, nColumnOf(12, "{#literal#}"),
       "#literal#: a word that no definition produced\n @13:19:{#literal#}", "null",
       "13:19:{#literal#}"},
      // Nothing there.
      {"the id", 8, 1, "null", "null", "null"},
      {"the priority", 8, nColumnOf(8, "=0") + 1, "null", "null", "null"},
      {"a header", 1, 3, "null", "null", "null"},
      {"a comment", 0, 3, "null", "null", "null"},
      {"past the end of the line", 8, 200, "null", "null", "null"},
      {"past the last line", 40, 0, "null", "null", "null"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszWhat);
    const json hover = session.atPosition("textDocument/hover", c.nLine, c.nCharacter);
    // A null hover has no contents or range to read. Comparing "null" with the expected text fails
    // the case if a hover was due.
    if (hover.is_null()) {
      EXPECT_EQ("null", c.strHover);
    } else {
      EXPECT_EQ(hover["contents"]["kind"], "plaintext");
      EXPECT_EQ(hover["contents"]["value"].get<std::string>() + " @" + strRange(hover["range"]),
                c.strHover);
    }
    EXPECT_EQ(strLocations(session.atPosition("textDocument/definition", c.nLine, c.nCharacter)),
              c.strDefinition);
    // With includeDeclaration false the names before "=" are left out, so this list shares no
    // place with the definitions. #literal# shows the difference: it has a reference but no
    // definition.
    EXPECT_EQ(strLocations(session.atPosition("textDocument/references", c.nLine, c.nCharacter,
                                              {{"context", {{"includeDeclaration", false}}}})),
              c.strReferences);
  }
}

// Declarations are merged by position, not put in front: the one at 11:6 comes after the use at
// 10:12 and before the use at 11:18 on its own line.
TEST(CLanguageServer, ReferencesWithTheDeclarationsAreInDocumentOrder) {
  CSession session;
  session.vOpen(strJoined(kLines));
  EXPECT_EQ(strLocations(session.atPosition("textDocument/references", 8, nColumnOf(8, "{product}"),
                                            {{"context", {{"includeDeclaration", true}}}})),
            "9:21:{product} 10:12:{product} 11:6:{product} 11:18:{product} 12:4:{product}");
}

TEST(CLanguageServer, AHoverListsTwentyAlternativesAtMost) {
  CSession session;
  std::string strText = "[seperators]\n1:+\n[grammar]\n";
  for (int i = 0; i < 25; ++i)
    strText += std::to_string(10 + i) + ":{r}=" + std::to_string(i) + ":{+$}\n";
  session.vOpen(strText);
  const std::string strHover =
      session.atPosition("textDocument/hover", 3, 4)["contents"]["value"].get<std::string>();
  // The heading gives the full count, not the number of alternatives listed.
  EXPECT_EQ(strHover.substr(0, strHover.find('\n')), "r: grammar rule, 25 alternatives");
  EXPECT_NE(strHover.find("  line 23: id 29, priority 19: {+$}\n  ... and 5 more\n"),
            std::string::npos)
      << strHover;
}

// A rule spans from its first alternative to its last, as sum does with 9-10, and is selected by
// the name on its first line. Each child selects its whole right-hand side. Separators and token
// rules get no symbol of their own.
TEST(CLanguageServer, DocumentSymbolsAreTheRulesWithTheirAlternatives) {
  CSession session;
  session.vOpen(strJoined(kLines));
  EXPECT_EQ(strSymbols(session.vRequest("textDocument/documentSymbol",
                                        {{"textDocument", {{"uri", kUri}}}})["result"]),
            "sum (2 alternatives) 12 9-10 @9:4:{sum}\n"
            "  {sum}{+$}{product} (id 10, priority 0) 22 9-9 @9:12:{sum}{+$}{product}\n"
            "  {product} (id 11, priority 1) 22 10-10 @10:12:{product}\n"
            "product (2 alternatives) 12 11-12 @11:6:{product}\n"
            "  {product}{*$}{number!} (id -12, priority 2, cached) 22 11-11 "
            "@11:18:{product}{*$}{number!}\n"
            "  {number!} (id 13, priority 3) 22 12-12 @12:16:{number!}\n"
            "start (1 alternative) 12 13-13 @13:4:{start}\n"
            "  {sum}{#literal#} (id 14, priority 0) 22 13-13 @13:14:{sum}{#literal#}\n");
}

// The edit replaces what stands between the opening brace and the cursor, and adds a closing brace
// only if the element has none. With "{pr" at character 21 it replaces "pr" by "number!}"; at
// character 16 in {sum} it replaces "su" by "number!", since the brace is already there.
TEST(CLanguageServer, CompletesNamesInsideBracesOnTheLineBeingWritten) {
  CSession session;
  std::vector<std::string> lines = kLines;
  lines.push_back("15:{start}=0:{sum}{pr");  // 14: an element being written, no valid line yet
  lines.push_back("16:{start}=0:{}");        // 15: between empty braces
  lines.push_back("' {sum");                 // 16: a comment
  session.vOpen(strJoined(lines));
  // Names are offered in sorted order and not narrowed by what is already typed: "pr" still gets
  // all four. The separators + and * are not among them.
  const std::string kAll = "number! product start sum";
  const struct {
    const char* pszWhat;
    int nLine;
    int nCharacter;
    std::string strLabels;
    std::string strEdit;  // the first item's edit: range and new text
  } kCases[] = {
      {"after an open brace", 13, 21, kAll, "14:20:pr -> number!}"},
      {"right after the brace", 13, 19, kAll, "14:20: -> number!}"},
      {"between empty braces", 14, 14, kAll, "15:15: -> number!"},
      {"inside a closed element", 13, 16, kAll, "14:15:su -> number!"},
      {"before any brace", 13, 2, "", ""},
      {"after a closed element", 13, 18, "", ""},
      {"in a comment", 15, 6, "", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszWhat);
    const json items = session.atPosition("textDocument/completion", c.nLine, c.nCharacter);
    std::string strLabels;
    for (const json& item : items)
      strLabels += (strLabels.empty() ? "" : " ") + item["label"].get<std::string>();
    EXPECT_EQ(strLabels, c.strLabels);
    // The cases without labels expect no items, and indexing an empty const array is undefined, so
    // the checks below must not be reached.
    if (items.empty()) continue;
    // Needs the extended lines: the ones being completed come after the end of kLines, where
    // strRange's default would throw.
    EXPECT_EQ(strRange(items[0]["textEdit"]["range"], lines) + " -> " +
                  items[0]["textEdit"]["newText"].get<std::string>(),
              c.strEdit);
    EXPECT_EQ(items[0]["detail"], "token rule, 1 definition");
    EXPECT_EQ(items[1]["detail"], "grammar rule, 2 alternatives");
  }
}

// Columns count from 0 here, with the end exclusive: in "5:{a}=0:{+$}{x$}" the element {x$} covers
// 12-16. Ids are shared between sections, so grammar id 1 clashes with the separator's. All three
// grammar lines name {+$}, but each is in error, so the lint still reports it as unused.
TEST(CLanguageServer, DiagnosticsAreTheDefinitionErrorsWithTheirColumns) {
  CSession session;
  session.vOpen("[seperators]\n1:+\n[grammar]\n1:{a}=0:{+$}\n5:{a}=0:{+$}{x$}\n6:{b}=q:{+$}\n");
  const std::vector<json> published = session.vecPublished();
  // ASSERT, because published[0] is read next and does not exist if nothing was published.
  ASSERT_EQ(published.size(), 1u);
  EXPECT_EQ(published[0]["uri"], kUri);
  EXPECT_EQ(published[0]["version"], 1);
  std::string str;
  for (const json& d : published[0]["diagnostics"]) {
    str += std::to_string(d["range"]["start"]["line"].get<int>() + 1) + ":" +
           std::to_string(d["range"]["start"]["character"].get<int>()) + "-" +
           std::to_string(d["range"]["end"]["character"].get<int>()) + " " +
           std::to_string(d["severity"].get<int>()) + " " + d["source"].get<std::string>() + " " +
           d["code"].get<std::string>() + " | " + d["message"].get<std::string>() + "\n";
  }
  // The message is what lexo check --format=gnu says after "error: "; the
  // lint's warnings follow as warnings (severity 2), over their whole line.
  EXPECT_EQ(
      str,
      "4:0-1 1 lexo ANERR_DUPLICATE_CUSTID | ANERR_DUPLICATE_CUSTID: duplicate id 1; line 2 holds "
      "it first\n"
      "5:12-16 1 lexo ANERR_RULEDEF_PART_UNDEFINED | ANERR_RULEDEF_PART_UNDEFINED: undefined "
      "element {x$}: no separator or token is 'x'\n"
      "6:6-7 1 lexo ANERR_RULEDEF_WRONG | ANERR_RULEDEF_WRONG: the priority 'q' is not a number\n"
      "2:0-3 2 lexo unused-token | no grammar rule mentions {+$}, so a sample that holds this "
      "token can never match\n");
}

TEST(CLanguageServer, ColumnsAreInTheClientsUnits) {
  // "\xC3\xBC" (u with diaeresis) is two bytes and one UTF-16 unit;
  // "\xF0\x9D\x84\x9E" (a G clef) four bytes and two units.
  const std::string kName = "{\xC3\xBC\xF0\x9D\x84\x9E}";
  const std::string kText = "[grammar]\n5:" + kName + "=0:{#literal#}\n6:{b}=0:" + kName + "{x$}\n";
  const struct {
    const char* pszWhat;
    json capabilities;
    int nNameEnd;  // of the rule name on line 2
    int nStart;    // of {x$} on line 3
    int nEnd;
  } kCases[] = {
      {"UTF-16 by default", json::object(), 7, 13, 17},
      {"UTF-8 when offered",
       {{"general", {{"positionEncodings", {"utf-8", "utf-16"}}}}},
       10,
       16,
       20},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszWhat);
    // Each case needs its own server, because the encoding is settled by initialize and a second
    // initialize is refused. CSession will not do, as it always sends empty capabilities.
    CCollectingClient client;
    CLanguageServer server(client, "9.9");
    server.vReceive(json{{"jsonrpc", "2.0"},
                         {"id", 1},
                         {"method", "initialize"},
                         {"params", {{"capabilities", c.capabilities}}}}
                        .dump(),
                    {});
    // nNameEnd also tells the cases apart: 7 occurs only in the UTF-16 one.
    EXPECT_EQ(client.messages.back()["result"]["capabilities"]["positionEncoding"],
              c.nNameEnd == 7 ? "utf-16" : "utf-8");
    server.vReceive(
        json{{"jsonrpc", "2.0"},
             {"method", "textDocument/didOpen"},
             {"params",
              {{"textDocument",
                {{"uri", kUri}, {"languageId", "lexorbis"}, {"version", 1}, {"text", kText}}}}}}
            .dump(),
        {});
    // Exactly the initialize answer and the diagnostics of the opened text, so messages[1] is the
    // publication.
    ASSERT_EQ(client.messages.size(), 2u);
    const json& range = client.messages[1]["params"]["diagnostics"][0]["range"];
    EXPECT_EQ(range["start"], json({{"line", 2}, {"character", c.nStart}}));
    EXPECT_EQ(range["end"], json({{"line", 2}, {"character", c.nEnd}}));
    // And back: a hover in the client's units finds the rule name.
    server.vReceive(
        json{{"jsonrpc", "2.0"},
             {"id", 2},
             {"method", "textDocument/hover"},
             {"params",
              {{"textDocument", {{"uri", kUri}}}, {"position", {{"line", 1}, {"character", 3}}}}}}
            .dump(),
        {});
    EXPECT_EQ(client.messages.back()["result"]["range"]["end"]["character"], c.nNameEnd);
  }
}

TEST(CLanguageServer, AByteOrderMarkIsNoPartOfTheFirstLine) {
  CSession session;
  // The escape \xBF ends at the "x" because that is no hexadecimal digit; a letter from a to f
  // there would be read into the escape. The error covers just that "x", at 1-2, so the mark is
  // left out of the definition but still counted in the columns.
  session.vOpen("\xEF\xBB\xBFx:+\n");
  const json d = session.vecPublished().at(0)["diagnostics"].at(0);
  EXPECT_EQ(d["code"], "ERR_INVALID_RULE");
  EXPECT_EQ(d["range"]["start"]["character"], 1);  // the mark is one unit
  EXPECT_EQ(d["range"]["end"]["character"], 2);
}

// Walks the clock through two changes 150 ms apart. The second one restarts the pause, so version
// 2 is never published, and only version 3 appears once the pause after it has run out.
TEST(CLanguageServer, ChangesPublishOnceThePauseAfterTheLastHasPassed) {
  CSession session;
  const std::string kBroken = "[grammar]\n5:{a}=0:{x$}\n";
  session.vOpen(kBroken);
  ASSERT_EQ(session.vecPublished().size(), 1u);  // on open, without a pause
  // nextDue is empty while no publication is waiting, and opening has already published its own.
  EXPECT_FALSE(session.server.nextDue());

  const Clock::time_point t0 = session.now;
  session.vChange(2, {{{"text", "[tokens]\n1:x\n" + kBroken}}});
  session.now = t0 + std::chrono::milliseconds(150);
  session.vChange(3, {{{"text", "[tokens]\n1:x\n" + kBroken + "6:{b}=0:{y$}\n"}}});
  // Counted from the second change; had the first kept its due time, this would be 150 ms earlier.
  EXPECT_EQ(session.server.nextDue(), session.now + CLanguageServer::kDebounce);
  session.server.vPublishDue(session.now + CLanguageServer::kDebounce -
                             std::chrono::milliseconds(1));
  EXPECT_TRUE(session.vecPublished().empty());

  // An answer in the pause is about the text as it is now.
  EXPECT_FALSE(session.atPosition("textDocument/hover", 3, 8).is_null());
  EXPECT_TRUE(session.vecPublished().empty());

  // The due time itself already counts as passed; the call 1 ms earlier published nothing.
  session.server.vPublishDue(session.now + CLanguageServer::kDebounce);
  const std::vector<json> published = session.vecPublished();
  ASSERT_EQ(published.size(), 1u);
  EXPECT_EQ(published[0]["version"], 3);
  ASSERT_EQ(published[0]["diagnostics"].size(), 1u);
  EXPECT_EQ(published[0]["diagnostics"][0]["range"]["start"]["line"], 4);
  EXPECT_FALSE(session.server.nextDue());
}

TEST(CLanguageServer, RangedChangesAreAppliedInOrder) {
  CSession session;
  session.vOpen("[tokens]\r\n1:x\r\n[grammar]\r\n5:{a}=0:{y$}\r\n");
  // y -> x on line 4, then a new line after it.
  session.vChange(
      2,
      {{{"range",
         {{"start", {{"line", 3}, {"character", 9}}}, {"end", {{"line", 3}, {"character", 10}}}}},
        {"text", "x"}},
       {{"range",
         {{"start", {{"line", 4}, {"character", 0}}}, {"end", {{"line", 4}, {"character", 0}}}}},
        {"text", "6:{b}=0:{z$}\r\n"}}});
  session.server.vPublishDue(session.now + CLanguageServer::kDebounce);
  const std::vector<json> published = session.vecPublished();
  // One publication from opening and one from the change, so index 1 is the state after both
  // edits.
  ASSERT_EQ(published.size(), 2u);
  ASSERT_EQ(published[1]["diagnostics"].size(), 1u);
  EXPECT_EQ(published[1]["diagnostics"][0]["range"]["start"]["line"], 4);
  EXPECT_EQ(published[1]["diagnostics"][0]["message"],
            "ANERR_RULEDEF_PART_UNDEFINED: undefined element {z$}: no separator or token is 'z'");
}

TEST(CLanguageServer, ServesGrammarsOnlyAndClearsWhatItClosed) {
  CSession session;
  session.vOpen("x\n", "file:///notes.txt", "plaintext");
  EXPECT_TRUE(session.vecPublished().empty());
  session.vOpen("x\n", "file:///g.lexo", "plaintext");  // by its extension
  session.vOpen("x\n", "file:///g", "lexorbis");        // by its language
  EXPECT_EQ(session.vecPublished().size(), 2u);
  // Closing publishes an empty list, which is what makes a client remove the marks it still shows.
  // A later hover on the closed document gets a null result.
  session.vNotify("textDocument/didClose", {{"textDocument", {{"uri", "file:///g"}}}});
  const std::vector<json> published = session.vecPublished();
  ASSERT_EQ(published.size(), 1u);
  EXPECT_EQ(published[0]["uri"], "file:///g");
  EXPECT_TRUE(published[0]["diagnostics"].empty());
  EXPECT_TRUE(
      session
          .vRequest("textDocument/hover", {{"textDocument", {{"uri", "file:///g"}}},
                                           {"position", {{"line", 0}, {"character", 0}}}})["result"]
          .is_null());
}

TEST(CLanguageServer, MalformedMessagesGetAnErrorAnswerAndChangeNothing) {
  // The opening brackets alone are broken JSON, -32700. With as many closing ones the text is
  // valid JSON but an array and no message, so it gets -32600. The depth would be hard on the
  // stack of code that recursed for every level.
  const std::string strDeep(200000, '[');
  // id is what the answer must repeat: the request's own where it could be read as a number or
  // string, else null. The text cut short does contain an id, but as it does not parse, its answer
  // carries null.
  const struct {
    const char* pszWhat;
    std::string strBody;
    json id;    // of the answer
    int nCode;  // 0: no answer but a log message
  } kCases[] = {
      // Not JSON, or not a message.
      {"not JSON", "hello", nullptr, -32700},
      {"empty", "", nullptr, -32700},
      {"cut short", "{\"jsonrpc\":\"2.0\",\"id\":1,", nullptr, -32700},
      {"not UTF-8", "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"\xFF\"}", nullptr, -32700},
      {"nested without end", strDeep, nullptr, -32700},
      {"nested deeply", strDeep + std::string(200000, ']'), nullptr, -32600},
      {"a number", "42", nullptr, -32600},
      {"a batch", "[{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"shutdown\"}]", nullptr, -32600},
      {"no jsonrpc", "{\"id\":1,\"method\":\"shutdown\"}", 1, -32600},
      {"wrong jsonrpc", "{\"jsonrpc\":\"1.0\",\"id\":1,\"method\":\"shutdown\"}", 1, -32600},
      {"an object as id", "{\"jsonrpc\":\"2.0\",\"id\":{},\"method\":\"shutdown\"}", nullptr,
       -32600},
      {"no method", "{\"jsonrpc\":\"2.0\",\"id\":\"a\"}", "a", -32600},
      {"a number as method", "{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":5}", 2, -32600},
      // Requests the server cannot carry out.
      {"unknown method", "{\"jsonrpc\":\"2.0\",\"id\":3,\"method\":\"no/such\"}", 3, -32601},
      {"initialize again", "{\"jsonrpc\":\"2.0\",\"id\":4,\"method\":\"initialize\",\"params\":{}}",
       4, -32600},
      {"params a string",
       "{\"jsonrpc\":\"2.0\",\"id\":5,\"method\":\"textDocument/hover\",\"params\":\"x\"}", 5,
       -32602},
      {"params missing", "{\"jsonrpc\":\"2.0\",\"id\":6,\"method\":\"textDocument/hover\"}", 6,
       -32602},
      {"uri a number",
       R"({"jsonrpc":"2.0","id":7,"method":"textDocument/definition",)"
       R"("params":{"textDocument":{"uri":7},"position":{"line":0,"character":0}}})",
       7, -32602},
      {"position a string",
       R"({"jsonrpc":"2.0","id":8,"method":"textDocument/hover",)"
       R"("params":{"textDocument":{"uri":")" +
           kUri + R"("},"position":"x"}})",
       8, -32602},
      // Notifications cannot be answered; the client's log hears of them.
      {"open without text",
       "{\"jsonrpc\":\"2.0\",\"method\":\"textDocument/didOpen\",\"params\":{\"textDocument\":{}}}",
       nullptr, 0},
      {"change with a bad range",
       R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":")" +
           kUri + R"(","version":9},)" +
           R"("contentChanges":[{"text":"lost"},{"range":{"start":1},"text":"x"}]}})",
       nullptr, 0},
  };
  // One session serves all cases, so harm done by one message would show in the next. Several
  // bodies name shutdown; had one been carried out, later requests would be refused.
  CSession session;
  session.vOpen(strJoined(kLines));
  session.vecPublished();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszWhat);
    const std::size_t nBefore = session.client.messages.size();
    session.vReceive(c.strBody);
    // Exactly one message per case also rules out diagnostics sent alongside the answer or log
    // message.
    ASSERT_EQ(session.client.messages.size(), nBefore + 1);
    const json& answer = session.client.messages.back();
    if (c.nCode == 0) {
      EXPECT_EQ(answer["method"], "window/logMessage");
      EXPECT_EQ(answer["params"]["type"], 1);
      continue;
    }
    EXPECT_EQ(answer["jsonrpc"], "2.0");
    EXPECT_EQ(answer["id"], c.id);
    EXPECT_EQ(answer["error"]["code"], c.nCode);
    EXPECT_FALSE(answer["error"]["message"].get<std::string>().empty());
  }
  // The grammar is as it was opened, and the server goes on answering.
  EXPECT_FALSE(session.server.nextDue());
  EXPECT_EQ(strLocations(session.atPosition("textDocument/definition", 8, nColumnOf(8, "{+$}"))),
            "4:3:+");
  EXPECT_FALSE(session.server.bExitRequested());
}

TEST(CLanguageServer, FollowsTheLifecycle) {
  CCollectingClient client;
  CLanguageServer server(client, "9.9");
  // Returns a copy of the newest message, which is an old one if the server kept silent. Where
  // silence is expected, the test compares the number of messages instead.
  const auto send = [&](const std::string& strBody) {
    server.vReceive(strBody, {});
    return client.messages.empty() ? json() : client.messages.back();
  };
  // Before initialize: requests are refused, notifications dropped.
  EXPECT_EQ(
      send(
          R"({"jsonrpc":"2.0","id":1,"method":"textDocument/documentSymbol","params":{}})")["error"]
                                                                                           ["code"],
      -32002);
  send(
      R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"file:///a.lexo","languageId":"lexorbis","version":1,"text":"x"}}})");
  // Still only the refusal above: the early didOpen brought neither an answer nor diagnostics.
  EXPECT_EQ(client.messages.size(), 1u);

  const json init =
      send(R"({"jsonrpc":"2.0","id":2,"method":"initialize","params":{"capabilities":{}}})");
  EXPECT_EQ(init["result"]["serverInfo"], json({{"name", "lexo"}, {"version", "9.9"}}));
  const json& capabilities = init["result"]["capabilities"];
  EXPECT_EQ(capabilities["textDocumentSync"], json({{"openClose", true}, {"change", 1}}));
  EXPECT_EQ(capabilities["completionProvider"]["triggerCharacters"], json({"{"}));
  for (const char* pszProvider :
       {"hoverProvider", "definitionProvider", "referencesProvider", "documentSymbolProvider"}) {
    EXPECT_EQ(capabilities[pszProvider], true) << pszProvider;
  }
  // An answer to a request of its own it never sent is let pass.
  const std::size_t nBefore = client.messages.size();
  // The result member is what marks this as an answer. A message with an id but neither method nor
  // result gets -32600 in the malformed cases.
  send(R"({"jsonrpc":"2.0","id":99,"result":null})");
  EXPECT_EQ(client.messages.size(), nBefore);

  EXPECT_TRUE(send(R"({"jsonrpc":"2.0","id":3,"method":"shutdown"})")["result"].is_null());
  // The empty params would be an error of their own, but the state is checked first, so the code
  // is that of a refused request and not -32602.
  EXPECT_EQ(
      send(
          R"({"jsonrpc":"2.0","id":4,"method":"textDocument/hover","params":{}})")["error"]["code"],
      -32600);
  // shutdown alone does not ask the process to end; only the exit notification does, and the
  // shutdown before it makes the status 0.
  EXPECT_FALSE(server.bExitRequested());
  send(R"({"jsonrpc":"2.0","method":"exit"})");
  EXPECT_TRUE(server.bExitRequested());
  EXPECT_EQ(server.nExitStatus(), 0);

  // Never initialized, so this also shows that exit is obeyed at a stage where other notifications
  // are dropped.
  CLanguageServer abrupt(client, "9.9");
  abrupt.vReceive(R"({"jsonrpc":"2.0","method":"exit"})", {});
  EXPECT_TRUE(abrupt.bExitRequested());
  EXPECT_EQ(abrupt.nExitStatus(), 1);  // exit without shutdown
}
