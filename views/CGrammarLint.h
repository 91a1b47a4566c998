#pragma once
// A static check of a compiled grammar for faults that the loaders accept
// and a sample shows late or never: rules that can never end, cycles on the
// left that end in the nesting limit, definitions nothing uses or the start
// rule never reaches, literals no token definition produces, alternatives
// that are never used, and alternatives that begin alike and read the same
// text again without C. Shared by `lexo lint` and the workbench's editor,
// which underlines the lines; warnings never stop a grammar from loading.
//
// Grammars can have 10^5 alternatives: every analysis is iterative and
// costs about the grammar's size, times a logarithm where it sorts.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "document/CDocLine.h"

class cxCompiler;

// Keep in step with kLintNames in CGrammarLint.cpp.
enum class ELintKind {
  NeverFinite,           // every alternative needs a rule that never ends
  LeftCycle,             // rules that call each other first, without a token
  UnreachableRule,       // the start rule never reaches the rule
  UnreachableToken,      // only rules the start rule never reaches mention it
  UnusedToken,           // no grammar rule mentions the token
  UnproducedLiteral,     // no token definition produces the literal element
  NeverTried,            // a rule line named like a token: the name is the token's
  DuplicateAlternative,  // the same line again
  ShadowedAlternative,   // the same elements as an alternative tried first
  UncachedAlike,         // begins like another and reads a recursive rule again
};

struct CLintWarning {
  std::int32_t nLine = -1;  // index in the document's lines; -1 when none
  ELintKind eKind = ELintKind::NeverFinite;
  std::string strDetail;  // what is wrong, in words
};

// The kind as the warnings name it: "never-finite", "left-cycle", ...
const char* pszLintName(ELintKind eKind);
// "NAME: DETAIL", as the editor's tooltip shows a warning.
std::string strLintSummary(const CLintWarning& warning);

// The warnings of the compiled grammar, sorted by line. lines are the
// document's lines that the compiler was built from: those with bError set
// were left out of it, and the others give the line numbers. nStartRule, a
// rule atom, adds what it cannot reach; 0 leaves that out.
std::vector<CLintWarning> vecLintGrammar(const cxCompiler& compiler,
                                         const std::vector<CDocLine>& lines,
                                         std::int32_t nStartRule = 0);

// One line per warning, "FILE:LINE: warning: NAME: DETAIL" ("FILE: warning:
// ..." without a line), each ending with a line feed.
std::string strGnuLintList(std::string_view strFile, const std::vector<CLintWarning>& warnings);
