#include "views/CLintWarnings.h"

#include "document/CLexorbisDoc.h"
#include "views/CGrammarLint.h"

// The lint of `lexo lint` and the editor, on the grammar as the document
// compiled it; a warning covers its whole line.
std::vector<CLspWarning> vecLintWarnings(const CLexorbisDoc& doc) {
  std::vector<CLspWarning> out;
  for (const CLintWarning& w : vecLintGrammar(doc.compiler(), doc.lines())) {
    CLspWarning warning;
    warning.nLine = w.nLine;
    warning.strName = pszLintName(w.eKind);
    warning.strMessage = w.strDetail;
    out.push_back(std::move(warning));
  }
  return out;
}
