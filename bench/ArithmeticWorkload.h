#pragma once
// The reference workload: arithmetic over integers 0..99999 with + - * /,
// parentheses nested up to depth 8, a blank between most tokens and a line
// feed every 15 to 25 tokens. Deterministic for a given seed and size.

#include <cstdint>
#include <random>
#include <string>

struct ArithmeticText {
  std::string strText;
  std::int64_t nTokens = 0;
};

inline ArithmeticText makeArithmetic(std::int64_t nTokens, std::uint32_t nSeed = 20261222) {
  std::mt19937 rng(nSeed);
  const auto nPick = [&](int nLow, int nHigh) {
    return std::uniform_int_distribution<int>(nLow, nHigh)(rng);
  };
  ArithmeticText out;
  out.strText.reserve(static_cast<std::size_t>(nTokens) * 4);
  int nDepth = 0;
  int nUntilLineFeed = nPick(15, 25);
  const auto vEmit = [&](const std::string& strToken) {
    out.strText += strToken;
    ++out.nTokens;
    if (--nUntilLineFeed == 0) {
      out.strText += '\n';
      nUntilLineFeed = nPick(15, 25);
    } else if (nPick(0, 9) != 0) {
      out.strText += ' ';
    }
  };
  static const char* const kOperators[] = {"+", "-", "*", "/"};
  // operand (op operand)*, where an operand may open a parenthesis.
  while (true) {
    while (nDepth < 8 && nPick(0, 5) == 0) {
      vEmit("(");
      ++nDepth;
    }
    vEmit(std::to_string(nPick(0, 99999)));
    while (nDepth > 0 && nPick(0, 3) == 0) {
      vEmit(")");
      --nDepth;
    }
    if (out.nTokens + nDepth + 2 > nTokens) break;
    vEmit(kOperators[nPick(0, 3)]);
  }
  while (nDepth-- > 0) vEmit(")");
  return out;
}
