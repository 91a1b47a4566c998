// Trees in an arena against trees made item by item on the heap: the same
// parses must give the same trees, before and after rebalancing, and trees
// that mix both kinds of item must stay whole and free what they hold.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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
  EXPECT_NE(pBeside->nGetStore(), TREE_STORE_HEAP);
  static_cast<cxaParseBranch*>(pBeside)->pAppendChild(std::make_unique<cxaParseNode>(nullptr));
  EXPECT_EQ(strLinkFault(pRoot.get()), "");
  EXPECT_EQ(strCompactTree(pRoot.get(), names.fnName()), "R{E{a T{x} T{b} c} T{d} E{_}}");

  // Exchanging a heap leaf with an arena leaf, and taking out subtrees of
  // both kinds, keeps every link; deleting what was taken frees its heap items.
  cxaParseBranch::vExchange(static_cast<cxaParseBranch*>(pHeap)->pFirst, pE->pLast());
  EXPECT_EQ(strCompactTree(pRoot.get(), names.fnName()), "R{E{a T{c} T{b} x} T{d} E{_}}");
  pE->pTakeChild(pHeap);
  { cxaItemRun run = pE->takeRun(pE->pFirst, pE->pFirst->pNext()); }
  EXPECT_EQ(strLinkFault(pRoot.get()), "");
  EXPECT_EQ(strCompactTree(pRoot.get(), names.fnName()), "R{E{x} T{d} E{_}}");
  // The root frees the rest, heap leaf and all (a leak or double free shows
  // under the sanitizers).
  pRoot.reset();

  // The same on a tree made on the heap throughout.
  cxaParseTree heapTree(false);
  heapTree.pOpenBranch(1, 0, 5, false, false);
  heapTree.pAddLeaf(pool.pMake("y"));
  EXPECT_EQ(heapTree.pRoot->nGetStore(), TREE_STORE_HEAP);
  EXPECT_EQ(cxaParseBranch::pMakeBeside(*heapTree.pRoot, 1, 0, 5, false, false)->nGetStore(),
            TREE_STORE_HEAP);
  EXPECT_EQ(strCompactTree(heapTree.pRoot.get(), names.fnName()), "R{E{y}}");
}

// The packed word against the plain one: every kind, store and target, with
// the store set after the target as the arena does it, and set again.
TEST(cxaParseTreeArena, PackedItemWordAnswersAsThePlainOne) {
  cxToken token;
  const cxaBranchShape* const pShape = cxaBranchShape::pIntern(3, 4, 5, true, false);
  const void* const apTargets[] = {nullptr, &token, pShape};
  for (const std::uint8_t nKind : {TREE_ITEM_BRANCH, TREE_ITEM_LEAF}) {
    for (const void* const pTarget : apTargets) {
      for (const std::uint8_t nStore : {TREE_STORE_HEAP, TREE_STORE_ARENA, TREE_STORE_OWNER}) {
        SCOPED_TRACE(std::to_string(nKind) + " " + std::to_string(nStore));
        cxaPackedItemWord packed(nKind, pTarget);
        cxaPlainItemWord plain(nKind, pTarget);
        EXPECT_EQ(packed.nStore(), TREE_STORE_HEAP);
        const std::uint8_t anSets[] = {nStore, TREE_STORE_OWNER, nStore};
        for (const std::uint8_t nSet : anSets) {
          packed.vSetStore(nSet);
          plain.vSetStore(nSet);
          EXPECT_EQ(packed.nKind(), plain.nKind());
          EXPECT_EQ(packed.nStore(), plain.nStore());
          EXPECT_EQ(packed.pTarget(), plain.pTarget());
        }
        EXPECT_EQ(packed.nKind(), nKind);
        EXPECT_EQ(packed.nStore(), nStore);
        EXPECT_EQ(packed.pTarget(), pTarget);
      }
    }
  }
}

// Items in many arena blocks keep their store beside their token or shape:
// the root owns the arena, every other item sits in it, and every leaf still
// holds the token it was made with; the heap build has the same tree.
TEST(cxaParseTreeArena, ArenaItemsKeepTheirStoreBesideTheirTokenOrShape) {
  TokenPool pool;
  std::vector<cxToken*> tokens;
  for (int i = 0; i < 3000; ++i) tokens.push_back(pool.pMake(std::to_string(i)));
  for (const bool bArena : {true, false}) {
    SCOPED_TRACE(bArena ? "arena" : "heap");
    cxaParseTree tree(bArena);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      const auto n = static_cast<std::int32_t>(i);
      tree.pOpenBranch(n % 5, n % 3 - 2, n % 7, i % 2 == 0, i % 3 == 0);
      tree.pAddLeaf(tokens[i]);
      tree.pAddLeaf(nullptr);
      if (i % 4 == 3) tree.vCloseBranch();
    }
    const std::unique_ptr<cxaParseBranch> pRoot = std::move(tree.pRoot);
    ASSERT_EQ(strLinkFault(pRoot.get()), "");
    EXPECT_EQ(pRoot->nGetStore(), bArena ? TREE_STORE_OWNER : TREE_STORE_HEAP);
    std::size_t nLeaf = 0;
    std::size_t nBranch = 0;
    std::vector<const cxaTreeItem*> todo{pRoot->pFirst};
    while (!todo.empty()) {
      const cxaTreeItem* const pItem = todo.back();
      todo.pop_back();
      if (pItem == nullptr) continue;
      todo.push_back(pItem->pNext());
      EXPECT_EQ(pItem->nGetStore(), bArena ? TREE_STORE_ARENA : TREE_STORE_HEAP);
      if (pItem->bIsBranch()) {
        const auto* const pBranch = static_cast<const cxaParseBranch*>(pItem);
        const auto n = static_cast<std::int32_t>(nBranch++);
        EXPECT_EQ(pBranch->nGetAtmType(), n % 5);
        EXPECT_EQ(pBranch->nGetIDValue(), n % 3 - 2);
        EXPECT_EQ(pBranch->nGetPrio(), n % 7);
        EXPECT_EQ(pBranch->bIsLeftRec(), n % 2 == 0);
        EXPECT_EQ(pBranch->bIsRightRec(), n % 3 == 0);
        todo.push_back(pBranch->pFirst);
        continue;
      }
      const auto* const pLeaf = static_cast<const cxaParseNode*>(pItem);
      EXPECT_EQ(pLeaf->pGetToken(), nLeaf % 2 == 0 ? tokens[nLeaf / 2] : nullptr);
      ++nLeaf;
    }
    EXPECT_EQ(nBranch, tokens.size());
    EXPECT_EQ(nLeaf, 2 * tokens.size());
  }
}
