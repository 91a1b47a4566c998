// Any bytes as a grammar file opened as the workbench opens it: the error
// collection compiles once per bad line, up to its pass limit, and reports
// each; the outline of the engine it ends with. Slower than fuzz_grammar by
// the nature of the passes.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
  if (nSize > 16 * 1024) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(pData), nSize);
  auto pGrammar = pLoadGrammar(bytes);
  CGrammarOutline outline(pGrammar->doc.compiler());
  (void)outline.strPrint();
  return 0;
}
