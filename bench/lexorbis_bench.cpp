// Throughput of the engine on the reference arithmetic workload, and on the
// inputs that stress the tokenizer's re-reading. Reported per byte and per
// token so that a loss of linearity shows at once across the sizes.

#include <benchmark/benchmark.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "analyzer/cxaParseTree.h"
#include "bench/ArithmeticWorkload.h"
#include "compiler/cxCompiler.h"
#include "foundation/ctkText.h"
#include "foundation/cxCharStream.h"
#include "views/CDisplayTree.h"
#include "views/CDisplayTreeBuilder.h"
#include "views/CEvaluation.h"
#include "views/CParseTreeLayout.h"

namespace {

std::string strReadFile(const std::string& strPath) {
  std::ifstream in(strPath, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + strPath);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The example grammar as the document hands it to the engine: lines joined
// with line feeds.
std::string strGrammarText() {
  return strCrLfToLf(strReadFile(LEXORBIS_SOURCE_DIR "/examples/arithmetic.lexo"));
}

std::unique_ptr<cxCompiler> pCompile(const std::string& strGrammar) {
  std::istringstream in(strGrammar);
  auto p = std::make_unique<cxCompiler>(in);
  p->vSetDumpSink(nullptr);
  return p;
}

const ArithmeticText& workload(std::int64_t nTokens) {
  static std::map<std::int64_t, ArithmeticText> cache;
  auto it = cache.find(nTokens);
  if (it == cache.end()) it = cache.emplace(nTokens, makeArithmetic(nTokens)).first;
  return it->second;
}

std::int32_t nRule(const cxCompiler& compiler) {
  return compiler.atoms().nAtomByName("expr");
}

void vTokenize(cxCompiler& compiler, const std::string& strText) {
  compiler.vReset();
  auto stream = pMakeStringStream(strText);
  compiler.vSetInput(stream.get());
  compiler.vSetWatchedIds(nullptr, 0);
  compiler.nTokenizeAll();
  compiler.vSetInput(nullptr);
}

std::unique_ptr<cxaParseBranch> pParse(cxCompiler& compiler) {
  cxaParseProgress progress{};
  cxToken* pStop = nullptr;
  auto pRoot = compiler.pParse(nRule(compiler), &pStop, &progress);
  if (!pRoot) throw std::runtime_error("the workload does not parse");
  return pRoot;
}

void vCount(benchmark::State& state, std::int64_t nBytes, std::int64_t nTokens) {
  state.SetBytesProcessed(state.iterations() * nBytes);
  state.counters["tokens/s"] = benchmark::Counter(static_cast<double>(nTokens),
                                                  benchmark::Counter::kIsIterationInvariantRate);
  state.counters["ns/token"] = benchmark::Counter(
      static_cast<double>(nTokens) * 1e-9,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Tokenize(benchmark::State& state) {
  const ArithmeticText& w = workload(state.range(0));
  auto compiler = pCompile(strGrammarText());
  for (auto _ : state) vTokenize(*compiler, w.strText);
  vCount(state, static_cast<std::int64_t>(w.strText.size()), w.nTokens);
}

void BM_Parse(benchmark::State& state) {
  const ArithmeticText& w = workload(state.range(0));
  auto compiler = pCompile(strGrammarText());
  vTokenize(*compiler, w.strText);
  for (auto _ : state) {
    auto pRoot = pParse(*compiler);
    benchmark::DoNotOptimize(pRoot.get());
  }
  vCount(state, static_cast<std::int64_t>(w.strText.size()), w.nTokens);
}

// What the evaluation dialog does on Evaluate, dump off: the evaluation every
// front end runs, then the display tree.
void BM_Evaluate(benchmark::State& state) {
  const ArithmeticText& w = workload(state.range(0));
  auto compiler = pCompile(strGrammarText());
  CEvaluation eval(*compiler);
  for (auto _ : state) {
    eval.vRun(nRule(*compiler), w.strText, CEvaluationOptions{});
    if (!eval.bMatched()) throw std::runtime_error("the workload does not parse");
    auto pDisplay = pBuildDisplayTree(eval.pTree(), compiler->atoms(), true);
    benchmark::DoNotOptimize(pDisplay.get());
  }
  vCount(state, static_cast<std::int64_t>(w.strText.size()), w.nTokens);
}

void BM_Rebalance(benchmark::State& state) {
  const ArithmeticText& w = workload(state.range(0));
  auto compiler = pCompile(strGrammarText());
  vTokenize(*compiler, w.strText);
  for (auto _ : state) {
    state.PauseTiming();
    auto pRoot = pParse(*compiler);
    state.ResumeTiming();
    compiler->vRebalance(pRoot.get(), nRule(*compiler));
    state.PauseTiming();
    pRoot.reset();
    state.ResumeTiming();
  }
  vCount(state, static_cast<std::int64_t>(w.strText.size()), w.nTokens);
}

void BM_DisplayTree(benchmark::State& state) {
  const ArithmeticText& w = workload(state.range(0));
  auto compiler = pCompile(strGrammarText());
  vTokenize(*compiler, w.strText);
  auto pRoot = pParse(*compiler);
  for (auto _ : state) {
    auto pDisplay = pBuildDisplayTree(pRoot.get(), compiler->atoms(), true);
    benchmark::DoNotOptimize(pDisplay.get());
  }
  vCount(state, static_cast<std::int64_t>(w.strText.size()), w.nTokens);
}

// 300 token definitions and 1,000 rule lines.
std::string strLargeGrammar() {
  std::string s = "[seperators]\n0:\\x20\n0:\\n\n";
  for (int i = 0; i < 100; ++i) s += std::to_string(1000 + i) + ":op" + std::to_string(i) + "\n";
  s += "[tokens]\n";
  for (int i = 0; i < 198; ++i) s += std::to_string(2000 + i) + ":kw" + std::to_string(i) + "\n";
  s += "[rules]\n3000:numbers\n3001:strings\n[grammar]\n";
  for (int i = 0; i < 1000; ++i) {
    const std::string strRule = "r" + std::to_string(i / 4);
    const std::string strNext = "r" + std::to_string(i / 4 + 1);
    s += std::to_string(5000 + i) + ":{" + strRule + "}=" + std::to_string(i % 50) + ":";
    if (i / 4 == 249) {
      s += "{number!}\n";
    } else if (i % 4 == 0) {
      s += "{" + strNext + "}\n";
    } else {
      s += "{" + strRule + "}{op" + std::to_string(i % 100) + "$}{" + strNext + "}{kw" +
           std::to_string(i % 198) + "$}\n";
    }
  }
  return s;
}

void BM_CompileLargeGrammar(benchmark::State& state) {
  const std::string strGrammar = strLargeGrammar();
  for (auto _ : state) {
    auto compiler = pCompile(strGrammar);
    benchmark::DoNotOptimize(compiler.get());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(strGrammar.size()));
}

// Inputs where every character starts a separator attempt.
void vTokenizeText(benchmark::State& state, const std::string& strText) {
  auto compiler = pCompile(strGrammarText());
  for (auto _ : state) vTokenize(*compiler, strText);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(strText.size()));
  state.counters["ns/char"] = benchmark::Counter(
      static_cast<double>(strText.size()) * 1e-9,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_TokenizeDenseOperators(benchmark::State& state) {
  std::string s;
  static const char kOps[] = "+-*/";
  for (std::int64_t i = 0; static_cast<std::int64_t>(s.size()) < state.range(0); ++i) {
    s += static_cast<char>('1' + i % 9);
    s += kOps[i % 4];
  }
  vTokenizeText(state, s);
}

void BM_TokenizeBlankRun(benchmark::State& state) {
  vTokenizeText(state, "1" + std::string(static_cast<std::size_t>(state.range(0)), ' ') + "2");
}

// The parse tree window on a wide tree: 1,000 branches of 100 leaves each.
std::unique_ptr<CDisplayBranch> pWideDisplayTree() {
  auto pRoot = std::make_unique<CDisplayBranch>("root", nullptr);
  for (int b = 0; b < 1000; ++b) {
    auto pBranch = std::make_unique<CDisplayBranch>("rule", nullptr);
    for (int l = 0; l < 100; ++l) {
      pBranch->pAppend(std::make_unique<CDisplayNode>(std::to_string(l), nullptr));
    }
    pRoot->pAppend(std::move(pBranch));
  }
  return pRoot;
}

void BM_TreeWindowLayout(benchmark::State& state) {
  auto pRoot = pWideDisplayTree();
  CParseTreeLayout layout;
  for (auto _ : state) {
    layout.vLayout(pRoot.get(), 1200, 800);
    benchmark::DoNotOptimize(layout.boxes().data());
  }
  state.counters["leaves"] = 100000;
}

// One paint's worth of work: the boxes inside an 1200 x 800 client area.
void BM_TreeWindowVisible(benchmark::State& state) {
  auto pRoot = pWideDisplayTree();
  CParseTreeLayout layout;
  layout.vLayout(pRoot.get(), 1200, 800);
  std::vector<CVisibleBox> visible;
  CTreeOrigin origin;
  origin.nScrollX = layout.nFittedWidth() / 2;
  for (auto _ : state) {
    visible.clear();
    layout.vCollectVisible(origin, 1200, 800, nullptr, visible);
    benchmark::DoNotOptimize(visible.data());
  }
}

}  // namespace

BENCHMARK(BM_TreeWindowLayout)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TreeWindowVisible)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Tokenize)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Parse)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Evaluate)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Rebalance)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DisplayTree)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CompileLargeGrammar)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TokenizeDenseOperators)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TokenizeBlankRun)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
