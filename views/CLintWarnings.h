#pragma once
// The lint's warnings on a grammar document, in the form the language server
// publishes them. This is the one place where the server asks for them.

#include <cstdint>
#include <string>
#include <vector>

class CLexorbisDoc;

struct CLspWarning {
  std::int32_t nLine = -1;  // document line; -1 for the grammar as a whole
  // Byte offsets in the line of what the warning is about, [nColumn,
  // nColumnEnd); both -1 for the whole line.
  std::int32_t nColumn = -1;
  std::int32_t nColumnEnd = -1;
  std::string strName;     // what kind of warning, a short fixed name
  std::string strMessage;  // what is wrong, in words
};

// The document's warnings in line order.
std::vector<CLspWarning> vecLintWarnings(const CLexorbisDoc& doc);
