// Each example grammar with any bytes as the sample: evaluate, rebalance,
// build the display tree, write the JSON.

#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzSupport.h"

namespace {

// A fixed cap keeps every run short; longer samples find nothing new.
constexpr std::size_t kMaxSample = 512;

struct CExample {
  std::unique_ptr<CFuzzGrammar> pGrammar;
  const char* pszRule;
};

std::vector<CExample>& examples() {
  static std::vector<CExample> list = [] {
    std::vector<CExample> v;
    v.push_back({pLoadGrammar(strReadExample("arithmetic.lexo")), "expr"});
    v.push_back({pLoadGrammar(strReadExample("json.lexo")), "value"});
    v.push_back({pLoadGrammar(strReadExample("statements.lexo")), "program"});
    return v;
  }();
  return list;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
  if (nSize > kMaxSample) return 0;
  const std::string_view sample(reinterpret_cast<const char*>(pData), nSize);
  for (CExample& example : examples()) {
    // Rebalanced or not by the sample's length, so both paths are covered.
    vEvaluate(example.pGrammar->doc.compiler(), example.pszRule, sample, nSize % 2 == 1);
  }
  return 0;
}
