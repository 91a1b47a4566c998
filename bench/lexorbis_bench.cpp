// Throughput of the engine on the reference arithmetic workload, on a JSON
// workload, and on the inputs that stress the tokenizer's re-reading;
// `lexo match` on a corpus of JSON files with 1 to 8 workers. Reported per
// byte and per token so that a loss of linearity shows at once across the
// sizes.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "analyzer/cxAnalyzer.h"
#include "analyzer/cxaParseResult.h"
#include "analyzer/cxaParseTree.h"
#include "bench/ArithmeticWorkload.h"
#include "bench/JsonWorkload.h"
#include "compiler/cxCompiler.h"
#include "document/CLexorbisDoc.h"
#include "document/CRecordingPrompter.h"
#include "foundation/ctkText.h"
#include "foundation/cxCharStream.h"
#include "views/CDisplayTree.h"
#include "views/CDisplayTreeBuilder.h"
#include "views/CEvaluation.h"
#include "views/CParseTreeLayout.h"
#include "views/CTreeChanges.h"
#include "views/CTreeFind.h"
#include "views/CTreeLabel.h"
#include "views/CTreeSvg.h"

namespace {

std::string strReadFile(const std::string& strPath) {
  std::ifstream in(strPath, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + strPath);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// An example grammar as the document hands it to the engine: lines joined
// with line feeds.
std::string strExampleText(const std::string& strName) {
  return strCrLfToLf(strReadFile(LEXORBIS_SOURCE_DIR "/examples/" + strName));
}

std::string strGrammarText() { return strExampleText("arithmetic.lexo"); }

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

const JsonText& jsonWorkload(std::int64_t nTokens) {
  static std::map<std::int64_t, JsonText> cache;
  auto it = cache.find(nTokens);
  if (it == cache.end()) it = cache.emplace(nTokens, makeJson(nTokens)).first;
  return it->second;
}

void BM_JsonTokenize(benchmark::State& state) {
  const JsonText& w = jsonWorkload(state.range(0));
  auto compiler = pCompile(strExampleText("json.lexo"));
  vTokenize(*compiler, w.strText);
  if (static_cast<std::int64_t>(compiler->tokenList().nCount()) != w.nTokens) {
    state.SkipWithError("the JSON workload does not give the tokens it counted");
    return;
  }
  for (auto _ : state) vTokenize(*compiler, w.strText);
  vCount(state, static_cast<std::int64_t>(w.strText.size()), w.nTokens);
}

// What `lexo match` does for each file once it is read: the whole
// evaluation, with its verdict, and no display tree.
void BM_JsonEvaluate(benchmark::State& state) {
  const JsonText& w = jsonWorkload(state.range(0));
  auto compiler = pCompile(strExampleText("json.lexo"));
  const std::int32_t nValue = compiler->atoms().nAtomByName("value");
  CEvaluation eval(*compiler);
  for (auto _ : state) {
    eval.vRun(nValue, w.strText, CEvaluationOptions{});
    if (!eval.bMatched()) {
      state.SkipWithError("the JSON workload does not match");
      return;
    }
  }
  vCount(state, static_cast<std::int64_t>(w.strText.size()), w.nTokens);
}

// A few hundred JSON documents of 200 to 20,000 tokens (1 to 110 KB) in a
// folder of their own, and the list of their names; removed at exit.
class JsonCorpusFolder {
 public:
  JsonCorpusFolder() {
    std::random_device random;
    m_path = std::filesystem::temp_directory_path() /
             ("lexorbis-bench-" + std::to_string(getpid()) + "-" + std::to_string(random()));
    std::filesystem::create_directories(m_path);
    std::mt19937 rng(20270102);
    std::string strList;
    for (int i = 0; i < kFiles; ++i) {
      const std::int64_t nTokens = std::uniform_int_distribution<std::int64_t>(200, 20000)(rng);
      const JsonText w = makeJson(nTokens, static_cast<std::uint32_t>(i + 1));
      const std::string strPath = (m_path / ("doc-" + std::to_string(i) + ".json")).string();
      std::ofstream(strPath, std::ios::binary) << w.strText;
      strList += strPath + "\n";
      m_nBytes += static_cast<std::int64_t>(w.strText.size());
      m_nTokens += w.nTokens;
    }
    m_strList = (m_path / "files.list").string();
    std::ofstream(m_strList, std::ios::binary) << strList;
  }
  ~JsonCorpusFolder() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
  }
  JsonCorpusFolder(const JsonCorpusFolder&) = delete;
  JsonCorpusFolder& operator=(const JsonCorpusFolder&) = delete;

  static constexpr int kFiles = 400;
  const std::string& strList() const { return m_strList; }
  std::int64_t nBytes() const { return m_nBytes; }
  std::int64_t nTokens() const { return m_nTokens; }

 private:
  std::filesystem::path m_path;
  std::string m_strList;
  std::int64_t m_nBytes = 0;
  std::int64_t m_nTokens = 0;
};

// The real lexo, as a person runs it, its output thrown away; its status.
int nRunLexo(std::vector<std::string> vecArgs) {
  vecArgs.insert(vecArgs.begin(), LEXO_BINARY);
  std::vector<char*> argv;
  for (std::string& strArg : vecArgs) argv.push_back(strArg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int nError = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (nError != 0) return -1;
  int nWait = 0;
  if (waitpid(pid, &nWait, 0) != pid || !WIFEXITED(nWait)) return -1;
  return WEXITSTATUS(nWait);
}

// `lexo match -j N` over the corpus, start-up and all. Each run after the
// one with a single worker reports how many times faster it was (speedup).
void BM_MatchJsonCorpus(benchmark::State& state) {
  static const JsonCorpusFolder corpus;
  static double s_dOneWorkerSeconds = 0;
  const std::vector<std::string> vecArgs{"match", LEXORBIS_SOURCE_DIR "/examples/json.lexo",
                                         "--rule", "value", "-j", std::to_string(state.range(0)),
                                         "--files-from", corpus.strList()};
  const auto tStart = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (nRunLexo(vecArgs) != 0) {
      state.SkipWithError("lexo match did not find every file matching");
      return;
    }
  }
  const double dSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count() /
      static_cast<double>(state.iterations());
  if (state.range(0) == 1) {
    s_dOneWorkerSeconds = dSeconds;
  } else if (s_dOneWorkerSeconds > 0) {
    state.counters["speedup"] = s_dOneWorkerSeconds / dSeconds;
  }
  state.counters["files/s"] = benchmark::Counter(JsonCorpusFolder::kFiles,
                                                 benchmark::Counter::kIsIterationInvariantRate);
  vCount(state, corpus.nBytes(), corpus.nTokens());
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
  auto pRoot = CDisplayBranch::pNew("root", nullptr);
  for (int b = 0; b < 1000; ++b) {
    auto pBranch = CDisplayBranch::pNew("rule", nullptr);
    for (int l = 0; l < 100; ++l) {
      pBranch->pAppend(CDisplayNode::pNew(std::to_string(l), nullptr));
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

// The display tree of the reference workload as the evaluation dialog builds
// it, made once per size: a box per token and per branch.
struct WorkloadTree {
  std::unique_ptr<cxCompiler> pCompiler;
  std::unique_ptr<cxaParseBranch> pParse;
  std::unique_ptr<CDisplayBranch> pDisplay;
};

WorkloadTree& workloadTree(std::int64_t nTokens) {
  static std::map<std::int64_t, WorkloadTree> cache;
  auto it = cache.find(nTokens);
  if (it != cache.end()) return it->second;
  WorkloadTree tree;
  tree.pCompiler = pCompile(strGrammarText());
  vTokenize(*tree.pCompiler, workload(nTokens).strText);
  tree.pParse = pParse(*tree.pCompiler);
  tree.pDisplay = pBuildDisplayTree(tree.pParse.get(), tree.pCompiler->atoms(), true);
  return cache.emplace(nTokens, std::move(tree)).first->second;
}

constexpr std::int32_t kBenchClientWidth = 1200;
constexpr std::int32_t kBenchClientHeight = 800;

// What a paint of the parse tree window computes before it draws: the boxes
// that show, the grid it leaves behind and every label's place (measured
// with the fixed metrics in place of the font's).
std::size_t nPaintWork(const CParseTreeLayout& layout, const CTreeOrigin& origin,
                       const CPlacedBox* pHot, const CLabelMetrics& metrics,
                       std::vector<CVisibleBox>& visible, CBoxGrid& grid) {
  layout.vCollectVisible(origin, kBenchClientWidth, kBenchClientHeight, pHot, visible);
  vRecordPaint(visible, origin, kBenchClientWidth, kBenchClientHeight, grid);
  std::size_t nChars = 0;
  if (!bZoomShowsLabels(origin.nZoom)) return nChars;
  for (const CVisibleBox& box : visible) {
    nChars += placeLabel(box.rc, 0, kBenchClientWidth, strLabelText(box.place.pNode->strLabel()),
                         metrics)
                  .strText.size();
  }
  return nChars;
}

// Laying out the tree of 10^6 tokens, as after Evaluate: placing every box and
// fitting the tree to the window.
void BM_TreeWindowLayoutWorkload(benchmark::State& state) {
  WorkloadTree& tree = workloadTree(state.range(0));
  CParseTreeLayout layout;
  for (auto _ : state) {
    layout.vLayout(tree.pDisplay.get(), kBenchClientWidth, kBenchClientHeight);
    benchmark::DoNotOptimize(layout.boxes().data());
  }
  state.counters["boxes"] = static_cast<double>(layout.boxes().size());
}

// A repaint while scrolling, at the zoom given in percent: each iteration a
// page further along the tree of 10^6 tokens, through every level.
void BM_TreeWindowRepaint(benchmark::State& state) {
  WorkloadTree& tree = workloadTree(1000000);
  const auto nZoom = static_cast<std::int32_t>(state.range(0));
  CParseTreeLayout layout;
  layout.vLayout(tree.pDisplay.get(), kBenchClientWidth, kBenchClientHeight, nZoom);
  const CFixedLabelMetrics metrics(nZoom);
  std::vector<CVisibleBox> visible;
  CBoxGrid grid;
  CTreeOrigin origin{layout.horizontal().nOffset, layout.vertical().nOffset, 0, 0, nZoom};
  std::size_t nBoxes = 0;
  for (auto _ : state) {
    origin.nScrollX = (origin.nScrollX + nScrollPage(kBenchClientWidth)) %
                      std::max(layout.horizontal().nScrollMax, 1);
    origin.nScrollY = (origin.nScrollY + kTreeScrollLine) % std::max(layout.vertical().nScrollMax, 1);
    benchmark::DoNotOptimize(nPaintWork(layout, origin, nullptr, metrics, visible, grid));
    nBoxes += visible.size();
  }
  state.counters["boxes/paint"] = static_cast<double>(nBoxes) / static_cast<double>(state.iterations());
}

// Hover moving from box to box: finding where the new hot box stands, then
// the repaint with it and everything below it tinted.
void BM_TreeWindowHover(benchmark::State& state) {
  WorkloadTree& tree = workloadTree(1000000);
  CParseTreeLayout layout;
  layout.vLayout(tree.pDisplay.get(), kBenchClientWidth, kBenchClientHeight);
  const CFixedLabelMetrics metrics;
  std::vector<CVisibleBox> visible;
  CBoxGrid grid;
  const CTreeOrigin origin{0, layout.vertical().nOffset, layout.horizontal().nScrollMax / 2, 0};
  nPaintWork(layout, origin, nullptr, metrics, visible, grid);
  const std::vector<CVisibleBox> candidates = visible;
  std::size_t n = 0;
  for (auto _ : state) {
    const CPlacedBox* const pHot = layout.pFind(candidates[n++ % candidates.size()].place.pNode);
    benchmark::DoNotOptimize(nPaintWork(layout, origin, pHot, metrics, visible, grid));
  }
}

// A zoom step about the mouse: fitting again at the new zoom, keeping the
// point under the mouse, and the repaint. Steps between 90 % and 110 %.
void BM_TreeWindowZoomStep(benchmark::State& state) {
  WorkloadTree& tree = workloadTree(1000000);
  CParseTreeLayout layout;
  layout.vLayout(tree.pDisplay.get(), kBenchClientWidth, kBenchClientHeight);
  std::vector<CVisibleBox> visible;
  CBoxGrid grid;
  CTreeOrigin origin{0, 0, layout.horizontal().nScrollMax / 2, 0};
  for (auto _ : state) {
    const std::int32_t nZoom = origin.nZoom == 110 ? nZoomStepOut(origin.nZoom) : nZoomStepIn(origin.nZoom);
    const CTreeOrigin before = origin;
    layout.vFit(kBenchClientWidth, kBenchClientHeight, nZoom);
    origin.nZoom = nZoom;
    origin.nOffsetX = layout.horizontal().nOffset;
    origin.nOffsetY = layout.vertical().nOffset;
    origin.nScrollX = std::clamp(nScrollKeeping(600, before.nScrollX, before.nOffsetX, before.nZoom,
                                                origin.nOffsetX, nZoom),
                                 0, layout.horizontal().nScrollMax);
    const CFixedLabelMetrics metrics(nZoom);
    benchmark::DoNotOptimize(nPaintWork(layout, origin, nullptr, metrics, visible, grid));
  }
}

// Find on the tree of 10^6 tokens: every box whose label holds "77".
void BM_TreeFind(benchmark::State& state) {
  WorkloadTree& tree = workloadTree(state.range(0));
  CTreeFind find;
  for (auto _ : state) {
    find.vSearch(tree.pDisplay.get(), "77", true);
    benchmark::DoNotOptimize(find.pCurrent());
  }
  state.counters["matches"] = static_cast<double>(find.nCount());
}

// What changed, as every Evaluate asks after building the display tree.
void BM_TreeChanges(benchmark::State& state) {
  WorkloadTree& tree = workloadTree(state.range(0));
  const std::string& strSample = workload(state.range(0)).strText;
  CTreeHistory history;
  history.markChanges(*tree.pDisplay, strSample, "expr", false);
  for (auto _ : state) {
    benchmark::DoNotOptimize(history.markChanges(*tree.pDisplay, strSample, "expr", false));
  }
}

// `lexo parse --svg`: the picture of the whole tree, written to nowhere.
void BM_TreeSvg(benchmark::State& state) {
  WorkloadTree& tree = workloadTree(state.range(0));
  CParseTreeLayout layout;
  layout.vPlace(tree.pDisplay.get());
  struct CountingBuffer : std::streambuf {
    std::int64_t nBytes = 0;
    int_type overflow(int_type c) override {
      ++nBytes;
      return c;
    }
    std::streamsize xsputn(const char*, std::streamsize n) override {
      nBytes += n;
      return n;
    }
  } buffer;
  std::ostream out(&buffer);
  const CFixedLabelMetrics metrics;
  for (auto _ : state) vWriteTreeSvg(out, layout, kTreeZoomNone, metrics, false);
  state.SetBytesProcessed(buffer.nBytes);
}

// Bytes in a file of their own, for a child process; removed at exit.
class ScratchFile {
 public:
  ScratchFile(const std::string& strBytes, const std::string& strName) {
    m_path = std::filesystem::temp_directory_path() /
             ("lexorbis-bench-" + std::to_string(getpid()) + "-" + strName + "-" +
              std::to_string(s_nNext++));
    std::ofstream(m_path, std::ios::binary) << strBytes;
  }
  ~ScratchFile() {
    std::error_code ec;
    std::filesystem::remove(m_path, ec);
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  std::string strPath() const { return m_path.string(); }

 private:
  static inline int s_nNext = 0;
  std::filesystem::path m_path;
};

// lexorbis-peak's peak for the arguments, in kilobytes; negative when the
// run failed or did not match.
double dPeakKilobytes(const std::vector<std::string>& vecArgs) {
  std::string strCommand = PEAK_BINARY;
  for (const std::string& strArg : vecArgs) strCommand += " '" + strArg + "'";
  FILE* pPipe = popen(strCommand.c_str(), "r");
  if (pPipe == nullptr) return -1;
  int nStatus = -1;
  long nKilobytes = -1;
  const int nRead = std::fscanf(pPipe, "%d %ld", &nStatus, &nKilobytes);
  pclose(pPipe);
  if (nRead != 2 || nStatus != 0 || nKilobytes < 0) return -1;
  return static_cast<double>(nKilobytes);
}

// Limits and pathological inputs: each must cost time and memory in
// proportion to its size. peak_MB is what one run needs at its peak, read
// by lexorbis-peak in a fresh process.
void vBoundedCase(benchmark::State& state, const std::string& strGrammar, const std::string& strRule,
                  const std::string& strSample) {
  const ScratchFile grammar(strGrammar, "grammar");
  const ScratchFile sample(strSample, "sample");
  state.counters["peak_MB"] =
      dPeakKilobytes({"evaluate", grammar.strPath(), strRule, sample.strPath()}) / 1024.0;
  auto compiler = pCompile(strGrammar);
  CEvaluation eval(*compiler);
  const std::int32_t nAtom = compiler->atoms().nAtomByName(strRule);
  for (auto _ : state) {
    eval.vRun(nAtom, strSample, CEvaluationOptions{});
    benchmark::DoNotOptimize(eval.pTree());
  }
}

// Alternatives that begin alike, marked C: linear once failures are cached.
void BM_AlikeAlternativesCached(benchmark::State& state) {
  std::string strSample;
  for (std::int64_t i = 0; i < state.range(0); ++i) strSample += "a ";
  strSample += "b";
  vBoundedCase(state,
               "[seperators]\n0:\\x20\n1:a\n2:b\n3:c\n[grammar]\n10:C{s}=0:{a$}{s}{b$}\n"
               "11:C{s}=0:{a$}{s}{c$}\n12:C{s}=0:{a$}\n",
               "s", strSample);
}

// Right recursion inside 4,999 parentheses, cached: memory must grow with
// the depth, not its square.
void BM_DeepCachedNesting(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  vBoundedCase(state,
               "[seperators]\n0:\\x20\n1:+\n2:-\n3:(\n4:)\n[rules]\n5:numbers\n[grammar]\n"
               "10:C{expr}=0:{term}{+$}{expr}\n11:C{expr}=0:{term}{-$}{expr}\n"
               "12:C{expr}=0:{term}\n13:C{term}=0:{number!}\n14:C{term}=0:{($}{expr}{)$}\n",
               "expr", std::string(n, '(') + "1" + std::string(n, ')'));
}

// 3,300 nested while loops of the statements example.
void BM_DeepStatements(benchmark::State& state) {
  std::string strSample;
  for (std::int64_t i = 0; i < state.range(0); ++i) strSample += "while (x) {";
  strSample += "print x;";
  for (std::int64_t i = 0; i < state.range(0); ++i) strSample += "}";
  vBoundedCase(state, strCrLfToLf(strReadFile(LEXORBIS_SOURCE_DIR "/examples/statements.lexo")),
               "program", strSample);
}

// One rule with many alternatives: loading must not scan per line.
void BM_ManyAlternatives(benchmark::State& state) {
  std::string s = "[seperators]\n0:\\x20\n1:x\n2:y\n[grammar]\n";
  for (std::int64_t i = 0; i < state.range(0); ++i) {
    s += std::to_string(10 + i) + ":{r}=0:{x$}";
    for (std::int64_t k = 0; k < i % 5; ++k) s += "{y$}";
    s += "\n";
  }
  const ScratchFile grammar(s, "grammar");
  state.counters["peak_MB"] = dPeakKilobytes({"compile", grammar.strPath()}) / 1024.0;
  for (auto _ : state) {
    auto compiler = pCompile(s);
    benchmark::DoNotOptimize(compiler.get());
  }
}

// A grammar line of the rule r with a definition error of the kind given.
std::string strBadRuleLine(std::int64_t nKind, const std::string& strId) {
  switch (nKind) {
    case 0: return "{r}0:{x$}";                        // no "=": ANERR_RULEDEF_WRONG
    case 1: return "x7:{r}=0:{x$}";                    // the id, ANERR_RULEDEF_WRONG
    case 2: return strId + ":{r}=z:{x$}";              // the priority, ANERR_RULEDEF_WRONG
    case 3: return strId + ":r=0:{x$}";                // the name, ANERR_RULEDEF_EXPR_WRONG
    case 4: return "10:{r}=0:{x$}";                    // ANERR_DUPLICATE_CUSTID
    case 5: return strId + ":{r}=0:";                  // ANERR_RULEDEF_EXPR_EMPTY
    case 6: return strId + ":{r}=0:{x$}{nosuch$}";     // ANERR_RULEDEF_PART_UNDEFINED
    default: return strId + ":{r}=0:{x$}tail";         // ANERR_RULEDEF_EXPR_WRONG
  }
}

// A rule of that many alternatives with 100 bad lines spread through it, of
// every kind the grammar loader reports, opened as a document: the error
// collection uses up its 100 passes. The second argument 0 runs the plain
// passes, which compile every unmarked line each time.
void BM_ErrorPasses(benchmark::State& state) {
  const std::int64_t nLines = state.range(0);
  const std::int64_t nStep = nLines / 100;
  std::string s = "[seperators]\n0:\\x20\n1:x\n2:y\n[grammar]\n";
  std::int64_t nBad = 0;
  for (std::int64_t i = 0; i < nLines; ++i) {
    if (i % nStep == nStep / 2 && nBad < 100) {
      s += strBadRuleLine(nBad++ % 8, std::to_string(10 + i)) + "\n";
      continue;
    }
    s += std::to_string(10 + i) + ":{r}=0:{x$}";
    for (std::int64_t k = 0; k < i % 5; ++k) s += "{y$}";
    s += "\n";
  }
  const bool bIncremental = state.range(1) != 0;
  const auto collect = [&] {
    CRecordingPrompter prompter;
    CLexorbisDoc doc(prompter);
    doc.vSetIncrementalPasses(bIncremental);
    doc.vLoadBytes(s);
    benchmark::DoNotOptimize(prompter.vecReports.data());
    return doc.bPassLimitReached();
  };
  for (auto _ : state) {
    if (!collect()) state.SkipWithError("the collection should use up its passes");
  }
}

// A separator as long as the sample.
void BM_LongSeparator(benchmark::State& state) {
  const std::string strSeparator(static_cast<std::size_t>(state.range(0)), 's');
  const std::string strGrammar = "[seperators]\n0:\\x20\n1:" + strSeparator + "\n[grammar]\n10:{r}=0:{" +
                                 strSeparator + "$}\n";
  vBoundedCase(state, strGrammar, "r", strSeparator);
}

// The project's speed and memory goals, each as a case of its own: the
// evaluation every front end runs (tokens, parse, parse tree), lexo parse
// --quiet in a fresh process (start-up and all), and the peak memory per
// token beyond the sample of each, and of the dialog's evaluation with its
// display tree, measured in a fresh process by lexorbis-peak.

const std::string kArithmetic = LEXORBIS_SOURCE_DIR "/examples/arithmetic.lexo";

// Peak kilobytes as bytes per token of the workload, less the sample's own
// bytes where the process holds it besides.
double dBytesPerToken(double dKilobytes, const ArithmeticText& w, bool bLessSample) {
  if (dKilobytes < 0) return -1;
  return (dKilobytes * 1024.0 - (bLessSample ? static_cast<double>(w.strText.size()) : 0.0)) /
         static_cast<double>(w.nTokens);
}

void BM_EvaluateTree(benchmark::State& state) {
  const ArithmeticText& w = workload(state.range(0));
  auto compiler = pCompile(strGrammarText());
  CEvaluation eval(*compiler);
  for (auto _ : state) {
    eval.vRun(nRule(*compiler), w.strText, CEvaluationOptions{});
    if (!eval.bMatched()) throw std::runtime_error("the workload does not parse");
    benchmark::DoNotOptimize(eval.pTree());
  }
  vCount(state, static_cast<std::int64_t>(w.strText.size()), w.nTokens);
  const ScratchFile file(w.strText, "workload");
  state.counters["peak_B/token"] =
      dBytesPerToken(dPeakKilobytes({"evaluate", kArithmetic, "expr", file.strPath()}), w, false);
  state.counters["dialog_peak_B/token"] = dBytesPerToken(
      dPeakKilobytes({"evaluate", kArithmetic, "expr", file.strPath(), "--display"}), w, false);
}

void BM_LexoParseFresh(benchmark::State& state) {
  const ArithmeticText& w = workload(state.range(0));
  const ScratchFile file(w.strText, "workload");
  const std::vector<std::string> vecArgs{"parse", kArithmetic, "--rule", "expr", file.strPath(),
                                         "--quiet"};
  for (auto _ : state) {
    if (nRunLexo(vecArgs) != 0) {
      state.SkipWithError("lexo parse did not match the workload");
      return;
    }
  }
  vCount(state, static_cast<std::int64_t>(w.strText.size()), w.nTokens);
  std::vector<std::string> vecPeak{"run", LEXO_BINARY};
  vecPeak.insert(vecPeak.end(), vecArgs.begin(), vecArgs.end());
  const double dPeak = dPeakKilobytes(vecPeak);
  state.counters["peak_B/token"] = dBytesPerToken(dPeak, w, true);
  // The same less what the program takes on a sample of one token (its
  // code, libraries and allocator, some 9 MB): what the sample costs.
  const ScratchFile one("1", "workload");
  vecPeak[vecPeak.size() - 2] = one.strPath();
  const double dProgram = dPeakKilobytes(vecPeak);
  state.counters["growth_B/token"] =
      dPeak < 0 || dProgram < 0 ? -1 : dBytesPerToken(dPeak - dProgram, w, true);
}

// The parse's events turned into the parse tree, alone: the simplification
// and the tree holder's one pass over the events of the arithmetic workload,
// which BM_Parse counts together with the search.
void BM_TreeFromEvents(benchmark::State& state) {
  const ArithmeticText& w = workload(state.range(0));
  auto compiler = pCompile(strGrammarText());
  vTokenize(*compiler, w.strText);
  cxTokenList& list = compiler->tokenList();
  for (auto _ : state) {
    state.PauseTiming();
    auto pResult = std::make_unique<cxaParseResult>();
    cxaParseProgress progress{};
    cxToken* pStop = nullptr;
    if (!compiler->analyzer().bParse(nRule(*compiler), list, &progress, list.pFirst(), &pStop,
                                     pResult.get())) {
      state.SkipWithError("the workload does not parse");
      return;
    }
    state.ResumeTiming();
    auto pTree = pResult->pBuildTree(nullptr, false);
    benchmark::DoNotOptimize(pTree->pRoot.get());
    state.PauseTiming();
    pTree.reset();
    pResult.reset();
    state.ResumeTiming();
  }
  vCount(state, static_cast<std::int64_t>(w.strText.size()), w.nTokens);
}

// What the token list holds per stored token, tokens and texts, after the
// arithmetic workload (0) and the JSON one (1) of 10^6 tokens; the time is
// that of tokenizing, as BM_Tokenize and BM_JsonTokenize measure it.
void BM_TokenStorage(benchmark::State& state) {
  const bool bJson = state.range(0) == 1;
  const std::string& strText =
      bJson ? jsonWorkload(1000000).strText : workload(1000000).strText;
  auto compiler = pCompile(bJson ? strExampleText("json.lexo") : strGrammarText());
  for (auto _ : state) vTokenize(*compiler, strText);
  const cxTokenList& list = compiler->tokenList();
  state.counters["B/token"] =
      static_cast<double>(list.nBytesHeld()) / static_cast<double>(list.nCount());
}

}  // namespace

BENCHMARK(BM_AlikeAlternativesCached)->Arg(3000)->Arg(30000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DeepCachedNesting)->Arg(1000)->Arg(4999)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DeepStatements)->Arg(3300)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ManyAlternatives)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ErrorPasses)->Args({100000, 1})->Args({100000, 0})->ArgNames({"lines", "incremental"})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LongSeparator)->Arg(4096)->Arg(16384)->Arg(65536)->Arg(1048576)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TreeWindowLayout)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TreeWindowVisible)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_TreeWindowLayoutWorkload)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TreeWindowRepaint)->Arg(25)->Arg(100)->Arg(400)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_TreeWindowHover)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_TreeWindowZoomStep)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_TreeFind)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TreeChanges)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TreeSvg)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
// The stages at 10^7 tokens run several times (a run takes about a second):
// the first runs of a process at that size also pay for taking the memory
// from the system, page by page, before it is reused, which on a virtual
// machine costs as much again as the stage (BM_LexoParseFresh measures a
// fresh process, that cost and all).
constexpr double kLongRun = 8;
BENCHMARK(BM_Tokenize)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Tokenize)->Arg(10000000)->MinTime(kLongRun)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Parse)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Parse)->Arg(10000000)->MinTime(kLongRun)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Evaluate)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EvaluateTree)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EvaluateTree)->Arg(10000000)->MinTime(kLongRun)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LexoParseFresh)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Rebalance)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DisplayTree)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DisplayTree)->Arg(10000000)->MinTime(kLongRun)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JsonTokenize)->Arg(20000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JsonEvaluate)->Arg(20000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MatchJsonCorpus)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->MinTime(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CompileLargeGrammar)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TokenizeDenseOperators)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TokenizeBlankRun)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TreeFromEvents)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TokenStorage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
