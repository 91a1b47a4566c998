#pragma once
// The subcommands that look at a grammar itself rather than at a sample:
// `lexo lint` and `lexo diagram`. Output conventions as in CLexoCommands.h.

#include <optional>
#include <string>

struct CLintOptions {
  std::string strGrammar;
  std::string strRule;  // the start rule; empty for none
};

struct CDiagramOptions {
  std::string strGrammar;
  std::string strRule;
  std::optional<std::string> strSvg;  // --svg FILE
};

// The lint warnings in the GNU form; status 1 when there are any.
int nRunLint(const CLintOptions& options);
// The rule as an indented outline, and as an SVG railroad diagram with --svg.
int nRunDiagram(const CDiagramOptions& options);
