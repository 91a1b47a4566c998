// A grammar and a sample both from the input, split at the first NUL byte;
// the sample is evaluated against each of the grammar's first rules.

#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzSupport.h"

namespace {

// A grammar without caching may take exponential time by its author's
// choice; short samples keep such runs quick, so that only real stalls time out.
constexpr std::size_t kMaxSample = 24;
constexpr std::size_t kMaxGrammar = 4096;
constexpr std::size_t kMaxRules = 4;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
  const std::string_view input(reinterpret_cast<const char*>(pData), nSize);
  const std::size_t nNul = input.find('\0');
  if (nNul == std::string_view::npos) return 0;
  const std::string_view grammar = input.substr(0, nNul);
  const std::string_view sample = input.substr(nNul + 1);
  if (grammar.size() > kMaxGrammar || sample.size() > kMaxSample) return 0;
  const auto pCompiler = pCompileGrammar(grammar);
  if (!pCompiler) return 0;
  cxCompiler& compiler = *pCompiler;
  for (const std::string& strRule : vecRules(compiler, kMaxRules)) {
    vEvaluate(compiler, strRule, sample);
  }
  return 0;
}
