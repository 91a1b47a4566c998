#include "analyzer/cxaRebalance.h"

#include <gtest/gtest.h>

#include "analyzer/cxaParseTree.h"
#include "tests/analyzer/TreeHelpers.h"

namespace {

const AtomNames kNames{"R", "E", "T"};
constexpr std::int32_t kAtomE = 1;

// Labels: name, "*" for a branch made by rebalancing, "@prio", "<" / ">" for
// left / right recursion; "_" is a placeholder. The text lists the root's
// children; the result shows the root as R.
std::string strRebalanced(std::string_view treeText, std::int32_t nRuleAtom) {
  TokenPool pool;
  const auto pRoot = pTreeFromText(treeText, pool, kNames.fnAtom());
  vRebalance(pRoot.get(), nRuleAtom);
  const std::string strFault = strLinkFault(pRoot.get());
  if (!strFault.empty()) return "<" + strFault + ">";
  return strDetailedTree(pRoot.get(), kNames.fnName());
}

}  // namespace

TEST(cxaRebalance, ReshapesRowsOfRuleBranchesByPriority) {
  const struct {
    const char* pszTree;
    const char* pszExpected;
  } kCases[] = {
      // Runs of a single branch stay, whatever ends them.
      {"E@1{a} T{x} E@2{b} c E@3{d}", "R{E@1{a} T{x} E@2{b} c E@3{d}}"},

      // Equal priorities are grouped under a new branch of the rule where they
      // stood; later equals join that group instead of starting another.
      {"E@5{a} E@5{b}", "R{E*@5{E@5{a} E@5{b}}}"},
      {"E@5{a} E@5{b} E@5{c}", "R{E*@5{E@5{a} E@5{b} E@5{c}}}"},
      {"T{x E@5{a} E@5{b}}", "R{T{x E*@5{E@5{a} E@5{b}}}}"},
      // Inside a group made earlier (rebalancing again) no new group is made.
      {"E*@5{x E@5{a} E@5{b}}", "R{E*@5{x E@5{a} E@5{b}}}"},

      // A lower priority nests inside its predecessor.
      {"E@20{a} E@10{b}", "R{E@20{a E@10{b}}}"},

      // A higher priority wraps its predecessor at that priority and groups
      // with the wrapper; collapsing then flattens the wrapped branch.
      {"E@10{a} E@20{b}", "R{E*@20{E*@20{a} E@20{b}}}"},
      // Lifting climbs to an ancestor of equal priority and joins it...
      {"E@30{a} E@10{b} E@30{c}", "R{E*@30{E@30{a E@10{b}} E@30{c}}}"},
      // ...or wraps the highest ancestor that binds less tightly.
      {"E@30{a} E@20{b} E@10{c} E@25{d}", "R{E@30{a E*@25{E*@25{b E@10{c}} E@25{d}}}}"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszTree);
    EXPECT_EQ(strRebalanced(c.pszTree, kAtomE), c.pszExpected);
  }
}

TEST(cxaRebalance, FillsPlaceholdersFromNeighbouringBranches) {
  const struct {
    const char* pszTree;
    const char* pszExpected;
  } kCases[] = {
      // Right recursion: C's only child fills P's trailing placeholder and C goes.
      {"E@10>{a + _} E@20{b}", "R{E@10>{a + b}}"},
      // C keeps its other children: the exchange happens, then C is placed.
      {"E@10>{a + _} E@20{b * c}", "R{E*@20{E*@20{a + b} E@20{_ * c}}}"},
      // No exchange without the flag, the placeholder or the priority order.
      {"E@10{a + _} E@20{b}", "R{E*@20{E*@20{a + _} E@20{b}}}"},
      {"E@20>{a + _} E@10{b}", "R{E@20>{a + _ E@10{b}}}"},

      // Left recursion: P's only child fills C's leading placeholder, P goes,
      // and the next branch of the run is compared with C.
      {"E@20{a} E@10<{_ + b}", "R{E@10<{a + b}}"},
      {"E@20{a} E@10<{_ + b} E@10<{_ + c}", "R{E*@10{E@10<{a + b} E@10<{_ + c}}}"},
      // P keeps its other children and C then nests inside it.
      {"E@20{x a} E@10<{_ + b}", "R{E@20{x _ E@10<{a + b}}}"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszTree);
    EXPECT_EQ(strRebalanced(c.pszTree, kAtomE), c.pszExpected);
  }
}

TEST(cxaRebalance, CollapsesSingleBranchChildrenBelowTheRoot) {
  const struct {
    const char* pszTree;
    const char* pszExpected;
  } kCases[] = {
      // Nothing of the rule: only collapsing changes the tree.
      {"T@1{T@2{a b}} c", "R{T@1{a b} c}"},
      {"T{E{E{a b}}}", "R{T{a b}}"},
      // The branch keeps its own atom and priority.
      {"E@1{T@2{a}} b", "R{E@1{a} b}"},
      // The root keeps its single branch child.
      {"T{a}", "R{T{a}}"},
      // An only child that is a leaf stays.
      {"T{E{_}}", "R{T{_}}"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszTree);
    EXPECT_EQ(strRebalanced(c.pszTree, kAtomE), c.pszExpected);
  }
}

TEST(cxaRebalance, CollapsesARootThatHasAParent) {
  TokenPool pool;
  const auto pTop = pTreeFromText("T{E{a b}}", pool, kNames.fnAtom());
  auto* const pT = static_cast<cxaParseBranch*>(pTop->pFirst);
  vRebalance(pT, kAtomE);
  EXPECT_EQ(strDetailedTree(pTop.get(), kNames.fnName()), "R{T{a b}}");
}

TEST(cxaRebalance, DeepChainIsRebalancedAndDestroyedWithoutRecursing) {
  TokenPool pool;
  constexpr int kDepth = 200000;
  auto pTree = std::make_unique<cxaParseTree>();
  for (int i = 0; i < kDepth; ++i) pTree->pOpenBranch(kAtomE, i, 10, false, false);
  pTree->pAddLeaf(pool.pMake("x"));
  std::unique_ptr<cxaParseBranch> pRoot = std::move(pTree->pRoot);
  pTree.reset();
  vRebalance(pRoot.get(), kAtomE);
  EXPECT_EQ(strDetailedTree(pRoot.get(), kNames.fnName()), "R{E@10{x}}");
}

TEST(cxaRebalance, LongRowNestsDeeplyAndLiftsBackWithoutRecursing) {
  // Falling priorities nest each branch inside the one before, so the row
  // becomes a chain as deep as it is long; a last, highest branch then
  // climbs the whole chain.
  TokenPool pool;
  constexpr int kLength = 200000;
  cxaParseTree tree;
  for (int i = 0; i < kLength; ++i) {
    tree.pOpenBranch(kAtomE, i, kLength - i, false, false);
    tree.pAddLeaf(pool.pMake("a"));
    tree.vCloseBranch();
  }
  tree.pOpenBranch(kAtomE, kLength, 2 * kLength, false, false);
  tree.pAddLeaf(pool.pMake("z"));
  tree.vCloseBranch();
  std::unique_ptr<cxaParseBranch> pRoot = std::move(tree.pRoot);
  vRebalance(pRoot.get(), kAtomE);
  EXPECT_EQ(strLinkFault(pRoot.get()), "");

  // R{E*{E*{E@n{a E@n-1{a ...}}} E@2n{z}}}: the group, the wrapper, then the chain.
  const auto* const pGroup = static_cast<const cxaParseBranch*>(pRoot->pFirst);
  ASSERT_EQ(pGroup->nChildCount(), 2);
  EXPECT_EQ(pGroup->nGetIDValue(), BRANCH_ID_REBALANCED);
  EXPECT_EQ(pGroup->nGetPrio(), 2 * kLength);
  const auto* const pWrapper = static_cast<const cxaParseBranch*>(pGroup->pFirst);
  EXPECT_EQ(pWrapper->nGetIDValue(), BRANCH_ID_REBALANCED);
  int nDepth = 0;
  for (const cxaTreeItem* p = pWrapper->pLast(); p != nullptr && p->bIsBranch();
       p = static_cast<const cxaParseBranch*>(p)->pLast()) {
    ++nDepth;
  }
  EXPECT_EQ(nDepth, kLength - 1);
}
