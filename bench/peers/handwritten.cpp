// Peer 1: a hand-written lexer and recursive-descent parser for the
// arithmetic workload, building its tree in an arena.
//   expr   -> term { ('+' | '-') term }
//   term   -> factor { ('*' | '/') factor }
//   factor -> NUMBER | '(' expr ')'
// Blanks, tabs, carriage returns and line feeds separate tokens.
// Exit status: 0 parsed, 1 syntax error, 2 usage or unreadable file.

#include <cstdint>
#include <cstdio>
#include <string>

#include "PeerArena.h"

namespace {

// Parentheses are the only recursion; a bound keeps hostile input from
// overflowing the stack.
constexpr int kMaxNesting = 10000;

enum class Tok : std::uint8_t { Number, Plus, Minus, Times, Divide, Open, Close, End, Bad };

class Parser {
 public:
  explicit Parser(const std::string& strText) : m_strText(strText) {
    m_arena.vReserve(strText.size() / 4 + 16);  // about one node per token
    vAdvance();
  }

  // input -> expr END; false after printing the error.
  bool bParse(std::uint32_t& nRoot) {
    nRoot = nExpr();
    if (m_bFailed) return false;
    if (m_tok != Tok::End) return bFail("an operator or the end of the input");
    return true;
  }
  const PeerArena& arena() const { return m_arena; }

 private:
  void vAdvance() {
    const char* const pszText = m_strText.data();
    const std::size_t nSize = m_strText.size();
    std::size_t n = m_nPos;
    while (n < nSize && (pszText[n] == ' ' || pszText[n] == '\n' || pszText[n] == '\t' ||
                         pszText[n] == '\r')) {
      ++n;
    }
    m_nTokBegin = n;
    if (n == nSize) {
      m_tok = Tok::End;
      m_nPos = n;
      return;
    }
    const char c = pszText[n];
    if (c >= '0' && c <= '9') {
      do ++n;
      while (n < nSize && pszText[n] >= '0' && pszText[n] <= '9');
      m_tok = Tok::Number;
      m_nPos = n;
      return;
    }
    m_nPos = n + 1;
    switch (c) {
      case '+': m_tok = Tok::Plus; return;
      case '-': m_tok = Tok::Minus; return;
      case '*': m_tok = Tok::Times; return;
      case '/': m_tok = Tok::Divide; return;
      case '(': m_tok = Tok::Open; return;
      case ')': m_tok = Tok::Close; return;
      default: m_tok = Tok::Bad; return;
    }
  }

  // expr -> term { ('+' | '-') term }
  std::uint32_t nExpr() {
    std::uint32_t nLeft = nTerm();
    while (!m_bFailed && (m_tok == Tok::Plus || m_tok == Tok::Minus)) {
      const char cOp = m_tok == Tok::Plus ? '+' : '-';
      vAdvance();
      const std::uint32_t nRight = nTerm();
      nLeft = m_arena.nOperation(cOp, nLeft, nRight);
    }
    return nLeft;
  }

  // term -> factor { ('*' | '/') factor }
  std::uint32_t nTerm() {
    std::uint32_t nLeft = nFactor();
    while (!m_bFailed && (m_tok == Tok::Times || m_tok == Tok::Divide)) {
      const char cOp = m_tok == Tok::Times ? '*' : '/';
      vAdvance();
      const std::uint32_t nRight = nFactor();
      nLeft = m_arena.nOperation(cOp, nLeft, nRight);
    }
    return nLeft;
  }

  // factor -> NUMBER | '(' expr ')'
  std::uint32_t nFactor() {
    if (m_bFailed) return 0;
    if (m_tok == Tok::Number) {
      const std::uint32_t n = m_arena.nNumber(static_cast<std::uint32_t>(m_nTokBegin),
                                              static_cast<std::uint32_t>(m_nPos));
      vAdvance();
      return n;
    }
    if (m_tok != Tok::Open) {
      bFail("a number or '('");
      return 0;
    }
    if (++m_nNesting > kMaxNesting) {
      bFail("fewer nested parentheses");
      return 0;
    }
    vAdvance();
    const std::uint32_t nInner = nExpr();
    if (m_bFailed) return 0;
    if (m_tok != Tok::Close) {
      bFail("an operator or ')'");
      return 0;
    }
    --m_nNesting;
    vAdvance();
    return nInner;
  }

  bool bFail(const char* pszExpected) {
    if (!m_bFailed) {
      std::fprintf(stderr, "syntax error at offset %zu: expected %s\n", m_nTokBegin, pszExpected);
    }
    m_bFailed = true;
    return false;
  }

  const std::string& m_strText;
  PeerArena m_arena;
  std::size_t m_nPos = 0;       // just past the current token
  std::size_t m_nTokBegin = 0;  // first byte of the current token
  Tok m_tok = Tok::End;
  int m_nNesting = 0;
  bool m_bFailed = false;
};

}  // namespace

int main(int argc, char** argv) {
  PeerArgs args;
  if (!bParsePeerArgs(argc, argv, args)) return 2;
  std::string strText;
  if (!bReadWholeFile(args.pszPath, strText)) return 2;
  Parser parser(strText);
  std::uint32_t nRoot = 0;
  if (!parser.bParse(nRoot)) return 1;
  if (args.bDump) vDumpTree(stdout, strText, parser.arena(), nRoot);
  return 0;
}
