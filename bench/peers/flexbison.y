/* Peer 2: flex + bison (LALR(1) tables), building the tree in an arena.
   The lexer (flexbison.l) makes the number nodes, the actions here the
   operation nodes; precedence comes from the layering of the rules.
   Exit status: 0 parsed, 1 syntax error, 2 usage or unreadable file. */

%code requires {
#include <cstdint>
}

%code {
#include <cstdio>
#include <string>

#include "PeerArena.h"

PeerArena g_arena;            // the tree, shared with the lexer's number nodes
const char* g_pszBase = nullptr;  // start of the scanned text, for offsets

int yylex();
void yyerror(const char* pszMessage);

namespace {
std::uint32_t g_nRoot = 0;
}
}

%define api.value.type {std::uint32_t}
%define parse.error detailed
%token NUMBER "number"
%token BAD "invalid character"

%%

input
  : expr                 { g_nRoot = $1; }
  ;

expr
  : expr '+' term        { $$ = g_arena.nOperation('+', $1, $3); }
  | expr '-' term        { $$ = g_arena.nOperation('-', $1, $3); }
  | term
  ;

term
  : term '*' factor      { $$ = g_arena.nOperation('*', $1, $3); }
  | term '/' factor      { $$ = g_arena.nOperation('/', $1, $3); }
  | factor
  ;

factor
  : NUMBER
  | '(' expr ')'         { $$ = $2; }
  ;

%%

// Defined in flexbison.l: scans strText in place (it ends in two zero bytes)
// and says where the current token starts.
void vScanInPlace(std::string& strText);
std::size_t nTokenOffset();

void yyerror(const char* pszMessage) {
  std::fprintf(stderr, "offset %zu: %s\n", nTokenOffset(), pszMessage);
}

int main(int argc, char** argv) {
  PeerArgs args;
  if (!bParsePeerArgs(argc, argv, args)) return 2;
  std::string strText;
  if (!bReadWholeFile(args.pszPath, strText, 2)) return 2;
  g_arena.vReserve(strText.size() / 4 + 16);  // about one node per token
  vScanInPlace(strText);
  if (yyparse() != 0) return 1;
  if (args.bDump) {
    strText.resize(strText.size() - 2);
    vDumpTree(stdout, strText, g_arena, g_nRoot);
  }
  return 0;
}
