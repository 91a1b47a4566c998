#pragma once
// `lexo match`: many sample files against one rule of one grammar, each
// evaluated as `lexo parse --quiet` evaluates it, on several threads. An
// engine serves one evaluation at a time, so every worker compiles its own
// from the text the grammar document's engine was compiled from. What the workers find is printed in
// the order the files were named, whatever order they finish in.

#include <string>
#include <vector>

#include "cli/CLexoCommands.h"

namespace CLI {
class App;
}

struct CMatchOptions {
  std::string strGrammar;
  std::string strRule;
  // The files in order; "-" stands for the names read from standard input.
  std::vector<std::string> vecFiles;
  // A file of further names, one a line ("-": standard input); none when empty.
  std::string strFilesFrom;
  int nJobs = 0;  // 0: one worker per processor
  bool bJson = false;
  CEngineLimits limits;
};

// Adds the subcommand to app; options is filled in when the command line
// is parsed, and must outlive that.
CLI::App* pAddMatchCommand(CLI::App& app, CMatchOptions& options);

// Status 0 when every file matches, 1 when any does not, 2 for a usage
// error or when a named file could not be read (the others are still run).
int nRunMatch(const CMatchOptions& options);
