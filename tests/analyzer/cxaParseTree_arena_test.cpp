// Trees in an arena against trees made item by item on the heap: the same
// parses must give the same trees, before and after rebalancing, and trees
// that mix both kinds of item must stay whole and free what they hold.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "analyzer/cxAnalyzer.h"
#include "analyzer/cxAtomTable.h"
#include "analyzer/cxaParseResult.h"
#include "analyzer/cxaParseTree.h"
#include "analyzer/cxaRebalance.h"
#include "compiler/cxCompiler.h"
#include "foundation/cxCharStream.h"
#include "tests/ExampleGrammars.h"
#include "tests/analyzer/TreeHelpers.h"

namespace {

std::string strExample(const std::string& strName) {
  std::ifstream in(std::string(LEXORBIS_SOURCE_DIR) + "/examples/" + strName, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::string s = text.str();
  std::erase(s, '\r');
  return s;
}

// A sum of products with parentheses, long enough to fill many arena blocks.
std::string strArithmetic(int nTerms) {
  std::string s;
  for (int i = 0; i < nTerms; ++i) {
    if (i > 0) s += "+-*/"[i % 4];
    s += i % 7 == 0 ? "(" + std::to_string(i) + "*3-1)" : std::to_string(i);
  }
  return s;
}

// The tree of one parse, as text, its items in the arena or on the heap;
// bRebalance rebalances it by the start rule first.
std::string strParsed(cxCompiler& compiler, const std::string& strRule, bool bArena,
                      bool bRebalance) {
  const std::int32_t nRule = compiler.atoms().nAtomByName(strRule);
  cxTokenList& list = compiler.tokenList();
  cxaParseResult result;
  result.vSetTreeArena(bArena);
  cxaParseProgress progress{};
  cxToken* pStop = nullptr;
  if (!compiler.analyzer().bParse(nRule, list, &progress, list.pFirst(), &pStop, &result)) {
    return "<no parse>";
  }
  const std::unique_ptr<cxaParseBranch> pRoot = std::move(result.pBuildTree(nullptr, false)->pRoot);
  if (bRebalance) vRebalance(pRoot.get(), nRule);
  const std::string strFault = strLinkFault(pRoot.get());
  if (!strFault.empty()) return "<" + strFault + ">";
  const cxAtomTable& atoms = compiler.atoms();
  return strDetailedTree(pRoot.get(), [&atoms](std::int32_t n) { return atoms.strAtomName(n); });
}

}  // namespace

TEST(cxaParseTreeArena, GivesTheTreesOfTheHeapBuild) {
  struct Sample {
    std::string strGrammar;
    std::string strSample;
    std::string strRule;
  };
  std::vector<Sample> samples;
  for (const ExampleGrammar& e : kExampleGrammars) {
    samples.push_back({strExample(e.pszGrammar), strExample(e.pszSample), e.pszRule});
  }
  samples.push_back({strExample("arithmetic.lexo"), strArithmetic(3000), "expr"});
  for (const Sample& s : samples) {
    SCOPED_TRACE(s.strSample.substr(0, 40));
    std::istringstream in(s.strGrammar);
    cxCompiler compiler(in);
    compiler.vSetDumpSink(nullptr);
    compiler.vReset();
    auto stream = pMakeStringStream(s.strSample);
    compiler.vSetInput(stream.get());
    compiler.nTokenizeAll();
    compiler.vSetInput(nullptr);
    for (const bool bRebalance : {false, true}) {
      const std::string strHeap = strParsed(compiler, s.strRule, false, bRebalance);
      EXPECT_NE(strHeap.front(), '<');
      EXPECT_EQ(strParsed(compiler, s.strRule, true, bRebalance), strHeap);
    }
  }
}

TEST(cxaParseTreeArena, HeapItemsJoinAnArenaTreeAndLeaveItAgain) {
  const AtomNames names{"R", "E", "T"};
  TokenPool pool;
  // Made in the holder's arena; then heap items go in among the arena items.
  auto pRoot = pTreeFromText("E{a T{b} c} T{d}", pool, names.fnAtom());
  auto* const pE = static_cast<cxaParseBranch*>(pRoot->pFirst);
  auto pHeapBranch = std::make_unique<cxaParseBranch>(2, 0, 5, false, false);
  pHeapBranch->pAppendChild(std::make_unique<cxaParseNode>(pool.pMake("x")));
  cxaTreeItem* const pHeap = pE->pInsertAfter(pE->pFirst, std::move(pHeapBranch));
  // An arena branch made beside the tree takes a heap leaf.
  cxaTreeItem* const pBeside =
      pRoot->pAppendChild(cxaParseBranch::pMakeBeside(*pE, 1, 0, 7, false, false));
  EXPECT_NE(pBeside->nStore, TREE_STORE_HEAP);
  static_cast<cxaParseBranch*>(pBeside)->pAppendChild(std::make_unique<cxaParseNode>(nullptr));
  EXPECT_EQ(strLinkFault(pRoot.get()), "");
  EXPECT_EQ(strCompactTree(pRoot.get(), names.fnName()), "R{E{a T{x} T{b} c} T{d} E{_}}");

  // Exchanging a heap leaf with an arena leaf, and taking out subtrees of
  // both kinds, keeps every link; deleting what was taken frees its heap items.
  cxaParseBranch::vExchange(static_cast<cxaParseBranch*>(pHeap)->pFirst, pE->pLast);
  EXPECT_EQ(strCompactTree(pRoot.get(), names.fnName()), "R{E{a T{c} T{b} x} T{d} E{_}}");
  pE->pTakeChild(pHeap);
  { cxaItemRun run = pE->takeRun(pE->pFirst, pE->pFirst->pNext); }
  EXPECT_EQ(strLinkFault(pRoot.get()), "");
  EXPECT_EQ(strCompactTree(pRoot.get(), names.fnName()), "R{E{x} T{d} E{_}}");
  // The root frees the rest, heap leaf and all (a leak or double free shows
  // under the sanitizers).
  pRoot.reset();

  // The same on a tree made on the heap throughout.
  cxaParseTree heapTree(false);
  heapTree.pOpenBranch(1, 0, 5, false, false);
  heapTree.pAddLeaf(pool.pMake("y"));
  EXPECT_EQ(heapTree.pRoot->nStore, TREE_STORE_HEAP);
  EXPECT_EQ(cxaParseBranch::pMakeBeside(*heapTree.pRoot, 1, 0, 5, false, false)->nStore,
            TREE_STORE_HEAP);
  EXPECT_EQ(strCompactTree(heapTree.pRoot.get(), names.fnName()), "R{E{y}}");
}
