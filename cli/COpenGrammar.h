#pragma once
// A grammar file opened for a subcommand as the workbench opens it, and the
// usage error for a start rule the grammar does not have.

#include <memory>
#include <string>

#include "document/CLexorbisDoc.h"
#include "document/CRecordingPrompter.h"

class cxAtomTable;

// The prompter outlives the document, as the document requires.
struct COpenGrammar {
  CRecordingPrompter prompter;
  CLexorbisDoc doc{prompter};
};

// Opens the grammar; nullptr after reporting a file that cannot be read.
// bReport writes a non-empty error report to standard error, as every
// subcommand but check and renumber does.
std::unique_ptr<COpenGrammar> pOpen(const std::string& strPath, bool bReport);

// Reads all of standard input, refusing more than the engine can address;
// false after reporting why (LEXO_USAGE is the caller's status then).
bool bReadStandardInput(std::string& strText);

// Says that the grammar has no rule of that name, and which it has;
// returns LEXO_USAGE.
int nNoSuchRule(const cxAtomTable& atoms, const std::string& strName);
