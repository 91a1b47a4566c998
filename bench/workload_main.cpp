// Writes the reference arithmetic workload to standard output, for stress
// runs of the command-line tool: lexorbis-workload TOKENS [SEED]

#include <cstdio>
#include <cstdlib>

#include "bench/ArithmeticWorkload.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: lexorbis-workload TOKENS [SEED]\n", stderr);
    return 2;
  }
  const long long nTokens = std::atoll(argv[1]);
  const auto nSeed = argc > 2 ? static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10))
                              : std::uint32_t{20261222};
  const ArithmeticText text = makeArithmetic(nTokens, nSeed);
  return std::fwrite(text.strText.data(), 1, text.strText.size(), stdout) == text.strText.size()
             ? 0
             : 1;
}
