/*
 * Turns definition errors into text, either one alone or a document's whole list, which is sorted
 * through pointers so the document's own order stays untouched.
 */
#include "views/CErrorListing.h"

#include <algorithm>
#include <vector>

#include "document/CErrorDetail.h"
#include "document/CLexorbisDoc.h"

std::string strErrorSummary(const CDefinitionError& error) {
  return error.strName + ": " + error.strDetail;
}

std::string strGnuErrorList(std::string_view strFile, const CLexorbisDoc& doc) {
  std::vector<const CDefinitionError*> vecSorted;
  for (const CDefinitionError& error : doc.errors()) vecSorted.push_back(&error);
  // Stable: errors on one line keep the order in which they were found.
  std::stable_sort(vecSorted.begin(), vecSorted.end(),
                   [](const CDefinitionError* a, const CDefinitionError* b) {
                     return a->nLine < b->nLine;
                   });
  const std::string strPrefix(strFile);
  std::string strList;
  for (const CDefinitionError* pError : vecSorted) {
    strList += strPrefix;
    // Stored lines count from 0: 0 prints as ":1", while -1 adds no number.
    if (pError->nLine >= 0) strList += ":" + std::to_string(pError->nLine + 1);
    strList += ": error: " + strErrorSummary(*pError) + "\n";
  }
  // Outside the loop, so the note appears even without errors.
  if (doc.bPassLimitReached()) strList += strPrefix + ": note: " + std::string(kPassLimitNote) + "\n";
  return strList;
}
