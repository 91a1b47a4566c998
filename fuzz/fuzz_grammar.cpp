// Any bytes as a grammar file: open, collect errors, dump the atoms, build
// the outline, renumber weakly and strictly.

#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzSupport.h"

namespace {

class CNullDump final : public cxAtomDumpSink {
 public:
  void vBegin() override {}
  void vLine(std::int32_t, const char*) override {}
  void vEnd() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
  if (nSize > 64 * 1024) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(pData), nSize);
  auto pGrammar = pLoadGrammar(bytes);
  CNullDump sink;
  pGrammar->doc.compiler().atoms().vDump(sink);
  CGrammarOutline outline(pGrammar->doc.compiler());
  (void)outline.strPrint();

  std::string strText;
  for (const CDocLine& line : pGrammar->doc.lines()) strText += line.strLine + "\n";
  for (const bool bStrict : {false, true}) {
    CMemoryEditor editor(strText);
    vRenumberIds(editor, bStrict);
  }
  return 0;
}
