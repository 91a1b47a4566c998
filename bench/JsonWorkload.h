/*
 * Text and token count grow together in one shared buffer: document() clears it, writes records
 * until the count is reached, then moves it out. Every token goes through vToken(), which counts
 * it, while blanks and line feeds are appended directly and stay uncounted. The random generator
 * and the id counter live in the writer, so the order of the random draws decides the output.
 */
#pragma once
// A JSON workload shaped like the files people keep: an array of records,
// indented by two blanks, with keys, integers, decimals with exponents,
// strings with escapes, raw UTF-8 and surrogate pairs, the three literals,
// nested arrays and objects. Deterministic for a given seed and size, and
// valid for examples/json.lexo.

#include <cstdint>
#include <random>
#include <string>

struct JsonText {
  std::string strText;
  std::int64_t nTokens = 0;  // as examples/json.lexo makes them
};

class JsonWriter {
 public:
  explicit JsonWriter(std::uint32_t nSeed) : m_rng(nSeed) {}

  // An array of records of at least nTokens tokens in all.
  JsonText document(std::int64_t nTokens) {
    m_out = JsonText{};
    m_out.strText.reserve(static_cast<std::size_t>(nTokens) * 6);
    vToken("[");
    // The + 1 is the closing bracket still to come. At least one record is written, even for
    // nTokens = 0; a record takes 26 to 46 tokens, so the total usually overshoots.
    for (bool bFirst = true; bFirst || m_out.nTokens + 1 < nTokens; bFirst = false) {
      if (!bFirst) vToken(",");
      vNewLine(1);
      vRecord(1);
    }
    vNewLine(0);
    vToken("]");
    m_out.strText += '\n';
    // A member is not moved implicitly on return; without std::move the whole text would be
    // copied.
    return std::move(m_out);
  }

 private:
  int nPick(int nLow, int nHigh) { return std::uniform_int_distribution<int>(nLow, nHigh)(m_rng); }

  // One call must be exactly one token, because BM_JsonTokenize compares this count with the
  // tokenizer's.
  void vToken(const std::string& strToken) {
    m_out.strText += strToken;
    ++m_out.nTokens;
  }

  void vNewLine(int nDepth) {
    m_out.strText += '\n';
    m_out.strText.append(static_cast<std::size_t>(nDepth) * 2, ' ');
  }

  // The comma goes before each key but the first, so no object ends in one. pszKey is written
  // unescaped and must hold no quote or backslash.
  void vKey(const char* pszKey, int nDepth, bool bFirst) {
    if (!bFirst) vToken(",");
    vNewLine(nDepth);
    vToken(std::string("\"") + pszKey + "\"");
    vToken(":");
    m_out.strText += ' ';
  }

  std::string strNumber() {
    switch (nPick(0, 3)) {
      case 0:
        return std::to_string(nPick(0, 99999));
      case 1:
        // The integer part starts at 1 and has no leading zero, which JSON forbids; a result is
        // "-12.7".
        return "-" + std::to_string(nPick(1, 999)) + "." + std::to_string(nPick(0, 99));
      case 2:
        return std::to_string(nPick(1, 9)) + "." + std::to_string(nPick(0, 999)) + "e" +
               (nPick(0, 1) ? "-" : "+") + std::to_string(nPick(1, 30));
      default:
        return "0." + std::to_string(nPick(100, 999));
    }
  }

  std::string strString() {
    static const char* const kWords[] = {"alpha", "beta",  "gamma", "delta", "caf\xC3\xA9",
                                         "na\xC3\xAFve", "\xE6\x97\xA5\xE6\x9C\xAC", "omega",
                                         "ready", "stock"};
    std::string s = "\"";
    const int nWords = nPick(1, 4);
    for (int i = 0; i < nWords; ++i) {
      if (i > 0) s += ' ';
      s += kWords[nPick(0, 9)];
    }
    switch (nPick(0, 9)) {
      case 0:
        // The doubled backslashes put JSON escapes in the text; a raw line feed or tab inside a
        // string would be invalid JSON.
        s += "\\n\\t\\\"quoted\\\"";
        break;
      case 1:
        s += " \\u00e9\\u4e2d";
        break;
      case 2:
        s += " \\ud83d\\ude00";
        break;
      case 3:
        s += " C:\\\\path\\/to";
        break;
      default:
        break;
    }
    return s + "\"";
  }

  void vScalar() {
    switch (nPick(0, 5)) {
      case 0:
      case 1:
        vToken(strString());
        return;
      case 2:
      case 3:
        vToken(strNumber());
        return;
      case 4:
        vToken(nPick(0, 1) ? "true" : "false");
        return;
      default:
        vToken("null");
    }
  }

  void vRecord(int nDepth) {
    vToken("{");
    vKey("id", nDepth + 1, true);
    vToken(std::to_string(m_nNextId++));
    vKey("name", nDepth + 1, false);
    vToken(strString());
    vKey("price", nDepth + 1, false);
    vToken(strNumber());
    vKey("tags", nDepth + 1, false);
    vToken("[");
    const int nTags = nPick(0, 4);
    for (int i = 0; i < nTags; ++i) {
      if (i > 0) vToken(",");
      m_out.strText += i > 0 ? " " : "";
      vScalar();
    }
    vToken("]");
    vKey("active", nDepth + 1, false);
    vToken(nPick(0, 1) ? "true" : "false");
    vKey("owner", nDepth + 1, false);
    if (nPick(0, 2) == 0) {
      vToken("null");
    } else {
      vToken("{");
      vKey("login", nDepth + 2, true);
      vToken(strString());
      vKey("rank", nDepth + 2, false);
      vToken(strNumber());
      vNewLine(nDepth + 1);
      vToken("}");
    }
    if (nPick(0, 3) == 0) {
      vKey("empty", nDepth + 1, false);
      vToken(nPick(0, 1) ? "[" : "{");
      // Reads back the bracket just written to choose its partner, which works only while vToken()
      // appends nothing after the token.
      vToken(m_out.strText[m_out.strText.size() - 1] == '[' ? "]" : "}");
    }
    vNewLine(nDepth);
    vToken("}");
  }

  std::mt19937 m_rng;
  JsonText m_out;
  // Not reset by document(), so ids run on across documents of one writer.
  std::int64_t m_nNextId = 1;
};

inline JsonText makeJson(std::int64_t nTokens, std::uint32_t nSeed = 20270101) {
  return JsonWriter(nSeed).document(nTokens);
}
