#pragma once
// Definition errors one at a time, as the editor's tooltip and
// `lexo check --format=gnu` show them; the report blocks are the document's.

#include <string>
#include <string_view>

struct CDefinitionError;
class CLexorbisDoc;

// "NAME: DETAIL".
std::string strErrorSummary(const CDefinitionError& error);

// The errors of the document's last collection, one line each sorted by
// line, in the form editors and CI problem matchers read:
// "FILE:LINE: error: NAME: DETAIL". An error without a line comes first as
// "FILE: error: NAME: DETAIL"; when the collection used up its passes, a
// last line "FILE: note: ..." says so. Every line ends with a line feed.
std::string strGnuErrorList(std::string_view strFile, const CLexorbisDoc& doc);
