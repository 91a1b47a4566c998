#pragma once
// The document line of each line of the text a document compiled: the
// document compiles its lines without errors, in order, so an engine's line
// index k is the k-th of them.

#include <cstdint>
#include <vector>

#include "document/CDocLine.h"

inline std::vector<std::int32_t> vecCompiledLines(const std::vector<CDocLine>& lines) {
  std::vector<std::int32_t> vecDoc;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].bError) vecDoc.push_back(static_cast<std::int32_t>(i));
  }
  return vecDoc;
}

// The document line of the engine's line nCompiled, or -1.
inline std::int32_t nDocumentLine(const std::vector<std::int32_t>& compiled,
                                  std::int32_t nCompiled) {
  if (nCompiled < 0 || static_cast<std::size_t>(nCompiled) >= compiled.size()) return -1;
  return compiled[static_cast<std::size_t>(nCompiled)];
}
