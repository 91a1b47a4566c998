// Any bytes as a grammar text: compile it once, dump the atoms, build the
// outline; renumber its lines weakly and strictly. The document's error
// collection, which compiles once per bad line, has a target of its own
// (fuzz_errors), so that this one stays fast.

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
  if (const auto pCompiler = pCompileGrammar(bytes)) {
    CNullDump sink;
    pCompiler->atoms().vDump(sink);
    CGrammarOutline outline(*pCompiler);
    (void)outline.strPrint();
  }

  std::string strText;
  for (const std::string& strLine : vecSplitGrammarText(bytes)) strText += strLine + "\n";
  for (const bool bStrict : {false, true}) {
    CMemoryEditor editor(strText);
    vRenumberIds(editor, bStrict);
  }
  return 0;
}
