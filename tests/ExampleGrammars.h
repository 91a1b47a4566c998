#pragma once
// The bundled examples with their samples and start rules, for the tests
// that open and evaluate every one of them.

struct ExampleGrammar {
  const char* pszGrammar;
  const char* pszSample;
  const char* pszRule;
};

inline constexpr ExampleGrammar kExampleGrammars[] = {
    {"arithmetic.lexo", "arithmetic.txt", "expr"},
    {"json.lexo", "json.txt", "value"},
    {"statements.lexo", "statements.txt", "program"},
};
