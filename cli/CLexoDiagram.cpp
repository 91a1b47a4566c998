/*
 * Looks up one rule of an opened grammar, prints its outline to standard output and, given a path,
 * writes the same diagram as SVG.
 */
#include <iostream>

#include "cli/CLexoCommands.h"
#include "cli/CLexoInsight.h"
#include "cli/COpenGrammar.h"
#include "compiler/cxCompiler.h"
#include "document/CGrammarFile.h"
#include "views/CAtomNames.h"
#include "views/CRuleDiagram.h"

int nRunDiagram(const CDiagramOptions& options) {
  const auto pGrammar = pOpen(options.strGrammar, true);
  if (!pGrammar) return LEXO_USAGE;
  const cxCompiler& compiler = pGrammar->doc.compiler();
  const std::int32_t nRule = nGrammarRuleAtom(compiler.atoms(), options.strRule);
  // Atom 0 means the name is no rule, so no diagram is built for it.
  if (nRule == 0) return nNoSuchRule(compiler.atoms(), options.strRule);
  const CRuleDiagram diagram(compiler, pGrammar->doc.lines(), nRule);
  std::cout << diagram.strOutline();
  if (!options.strSvg) return LEXO_OK;
  std::string strReason;
  // The outline has already gone to standard output, so a failed write still returns status 2
  // after it.
  if (!bWriteFileReplacing(*options.strSvg, diagram.strSvg(), strReason)) {
    return nUsageError("Could not write the file '" + *options.strSvg + "': " + strReason + ".");
  }
  return LEXO_OK;
}
