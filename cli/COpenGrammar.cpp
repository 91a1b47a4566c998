/*
 * Opens a grammar or reads standard input for a subcommand and turns what goes wrong into usage
 * errors. A document's messages gather in the prompter beside it, and pOpen passes them on once
 * OnOpenDocument has returned.
 */
#include "cli/COpenGrammar.h"

#include <cstdio>
#include <iostream>
#include <utility>
#include <vector>

#include "cli/CLexoCommands.h"
#include "document/CGrammarFile.h"
#include "foundation/ctkText.h"
#include "views/CAtomNames.h"

namespace {

std::vector<std::string> vecRuleNames(const cxAtomTable& atoms) {
  std::vector<std::string> names;
  for (auto& [strName, nAtom] : vecGrammarRules(atoms)) names.push_back(std::move(strName));
  return names;
}

}  // namespace

std::unique_ptr<COpenGrammar> pOpen(const std::string& strPath, bool bReport) {
  auto pGrammar = std::make_unique<COpenGrammar>();
  if (!pGrammar->doc.OnOpenDocument(strPath)) {
    const std::string strMessage = pGrammar->prompter.strFileErrors();
    nUsageError(strMessage.empty() ? "Could not open the file '" + strPath + "'." : strMessage);
    return nullptr;
  }
  if (bReport) std::cerr << strCrLfToLf(pGrammar->prompter.strReports());
  return pGrammar;
}

int nNoSuchRule(const cxAtomTable& atoms, const std::string& strName) {
  const std::vector<std::string> names = vecRuleNames(atoms);
  std::string strList;
  // The comma goes before each name but the first: rules a and b give "a, b".
  for (const std::string& strRule : names) strList += (strList.empty() ? "" : ", ") + strRule;
  nUsageError("no grammar rule named '" + strName + "'");
  return nUsageError(names.empty() ? std::string("the grammar has no rules")
                                   : "the grammar's rules: " + strList);
}

bool bReadStandardInput(std::string& strText) {
  char buffer[65536];
  std::size_t nRead = 0;
  while ((nRead = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) {
    // Tested before the append, so a refused block is not added; text the caller left in strText
    // counts towards the limit.
    if (strText.size() + nRead > kMaxReadBytes) {
      nUsageError("Could not read standard input: " + strTooLargeReason() + ".");
      return false;
    }
    strText.append(buffer, nRead);
  }
  // fread returns 0 at the end of input and on an error alike; only ferror tells them apart.
  if (!std::ferror(stdin)) return true;
  nUsageError("Could not read standard input.");
  return false;
}
