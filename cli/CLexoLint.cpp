#include <iostream>

#include "cli/CLexoCommands.h"
#include "cli/CLexoInsight.h"
#include "cli/COpenGrammar.h"
#include "compiler/cxCompiler.h"
#include "views/CAtomNames.h"
#include "views/CGrammarLint.h"

// Definition errors go to standard error as for the other subcommands; the
// lint then looks at what the grammar's other lines make, and only its
// warnings decide the status.
int nRunLint(const CLintOptions& options) {
  const auto pGrammar = pOpen(options.strGrammar, true);
  if (!pGrammar) return LEXO_USAGE;
  const cxCompiler& compiler = pGrammar->doc.compiler();
  std::int32_t nStart = 0;
  if (!options.strRule.empty()) {
    nStart = nGrammarRuleAtom(compiler.atoms(), options.strRule);
    if (nStart == 0) return nNoSuchRule(compiler.atoms(), options.strRule);
  }
  const std::vector<CLintWarning> warnings =
      vecLintGrammar(compiler, pGrammar->doc.lines(), nStart);
  std::cout << strGnuLintList(options.strGrammar, warnings);
  return warnings.empty() ? LEXO_OK : LEXO_FAILED;
}
