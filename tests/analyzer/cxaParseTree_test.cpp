/*
 * Builds small parse trees, edits or walks them, and compares the result with a one-line text
 * form. Trees come either from the holder's open, add and close calls or from a text that is
 * parsed into one; after list edits the links are checked before the tree is printed, so a damaged
 * list shows as a fault and not as a plausible tree. Where a test uses a token pool, the pool is
 * declared ahead of the tree and so is destroyed after the leaves that point at its tokens. The
 * iterator tests walk such trees, and the closing tests add a very deep chain and random edits
 * checked against plain vectors.
 */
#include "analyzer/cxaParseTree.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <vector>

#include "foundation/ctkErrors.h"
#include "tests/analyzer/TreeHelpers.h"
#include "tokenizer/cxToken.h"

namespace {

// The place in the list is the atom number: E is 1, T is 2, A is 3, B is 4. A holder's root has
// atom type 0 and therefore prints as R.
const AtomNames kNames{"R", "E", "T", "A", "B"};

// The items at the top level of the text become children of the root, so "E{b}" prints back as
// "R{E{b}}".
std::unique_ptr<cxaParseBranch> pTree(std::string_view text, TokenPool& pool) {
  return pTreeFromText(text, pool, kNames.fnAtom());
}

// A fault comes back in angle brackets, which no expected tree text starts with, so a comparison
// with a tree fails and shows the fault.
std::string strTree(const cxaParseBranch* pRoot) {
  const std::string strFault = strLinkFault(pRoot);
  if (!strFault.empty()) return "<" + strFault + ">";
  return strCompactTree(pRoot, kNames.fnName());
}

// The n-th child (from 0) of a branch.
cxaTreeItem* pChild(const cxaParseBranch* pBranch, int n) {
  // Position 0 takes no step. A position behind the last child gives nullptr.
  cxaTreeItem* p = pBranch->pFirst;
  while (p != nullptr && n-- > 0) p = p->pNext();
  return p;
}

// The cast is not checked, so the child at this position must be a branch.
cxaParseBranch* pBranchChild(const cxaParseBranch* pBranch, int n) {
  return static_cast<cxaParseBranch*>(pChild(pBranch, n));
}

}  // namespace

TEST(cxaParseTree, FreshHolderHasAnEmptyRootWithoutRule) {
  cxaParseTree tree;
  const cxaParseBranch* const pRoot = tree.pRoot.get();
  ASSERT_NE(pRoot, nullptr);
  EXPECT_EQ(tree.pCurrentBranch(), pRoot);
  EXPECT_EQ(pRoot->pFirst, nullptr);
  EXPECT_EQ(pRoot->pLast(), nullptr);
  EXPECT_EQ(pRoot->pParent(), nullptr);
  EXPECT_EQ(pRoot->nGetAtmType(), 0);
  EXPECT_EQ(pRoot->nGetIDValue(), -1);
  EXPECT_EQ(pRoot->nGetPrio(), 32767);
  EXPECT_FALSE(pRoot->bIsLeftRec());
  EXPECT_FALSE(pRoot->bIsRightRec());
  EXPECT_TRUE(pRoot->bIsBranch());
  EXPECT_FALSE(pRoot->bIsLeaf());
  EXPECT_FALSE(pRoot->bIsPlaceholder());
  EXPECT_EQ(pRoot->pszGetText(), nullptr);
  // With no children there is nothing to look at, and both questions are answered with false.
  EXPECT_FALSE(pRoot->bFirstChildIsPlaceholder());
  EXPECT_FALSE(pRoot->bLastChildIsPlaceholder());
}

// Opening appends a branch to the current one and makes it current, leaves go into the current
// branch, and closing goes back to its parent. The order of calls alone therefore decides the
// nesting: T is opened inside E because E has not been closed yet.
TEST(cxaParseTree, HolderBuildsTopDownAndClosesBackToTheParent) {
  TokenPool pool;
  cxaParseTree tree;
  cxaParseBranch* const pE = tree.pOpenBranch(1, 7, 10, true, false);
  EXPECT_EQ(tree.pCurrentBranch(), pE);
  tree.pAddLeaf(pool.pMake("1"));
  tree.pAddLeaf(pool.pMake("+"));
  tree.pOpenBranch(2, 8, 20, false, false);
  tree.pAddLeaf(pool.pMake("2"));
  tree.vCloseBranch();
  EXPECT_EQ(tree.pCurrentBranch(), pE);
  // A null token makes a placeholder, printed as "_". It lands behind T and not inside it, because
  // T was closed just before.
  tree.pAddLeaf(nullptr);
  tree.vCloseBranch();
  EXPECT_EQ(tree.pCurrentBranch(), tree.pRoot.get());
  EXPECT_EQ(strTree(tree.pRoot.get()), "R{E{1 + T{2} _}}");
  EXPECT_EQ(pE->pParent(), tree.pRoot.get());
  EXPECT_EQ(pE->nGetIDValue(), 7);
  EXPECT_EQ(pE->nGetPrio(), 10);
  EXPECT_TRUE(pE->bIsLeftRec());
  EXPECT_FALSE(pE->bIsRightRec());

  // More ends than begins cannot climb out of the tree.
  EXPECT_THROW(tree.vCloseBranch(), cxAnalyzerException);
  // The refused close leaves the root as the current branch.
  EXPECT_EQ(tree.pCurrentBranch(), tree.pRoot.get());

  // The caller takes the root out and owns it beyond the holder.
  std::unique_ptr<cxaParseBranch> pRoot = std::move(tree.pRoot);
  EXPECT_EQ(strTree(pRoot.get()), "R{E{1 + T{2} _}}");
}

// The leaf is given only the token's address and takes its answers from there. A placeholder has
// no token to ask: its numbers are 0 and its text is nullptr. Its ID value is thus 0, unlike the
// -1 of a root without a rule.
TEST(cxaParseTree, LeavesAnswerFromTheirTokenAndPlaceholdersWithZeros) {
  cxToken token;
  token.nAtmType = 12;
  token.nIDValue = 34;
  token.pszText = "while";
  token.nExtra = 5;
  const cxaParseNode leaf(&token);
  EXPECT_TRUE(leaf.bIsLeaf());
  EXPECT_FALSE(leaf.bIsBranch());
  EXPECT_FALSE(leaf.bIsPlaceholder());
  EXPECT_EQ(leaf.nGetAtmType(), 12);
  EXPECT_EQ(leaf.nGetIDValue(), 34);
  EXPECT_STREQ(leaf.pszGetText(), "while");
  EXPECT_EQ(leaf.nGetExtra(), 5);

  const cxaParseNode placeholder(nullptr);
  EXPECT_TRUE(placeholder.bIsLeaf());
  EXPECT_TRUE(placeholder.bIsPlaceholder());
  EXPECT_EQ(placeholder.nGetAtmType(), 0);
  EXPECT_EQ(placeholder.nGetIDValue(), 0);
  EXPECT_EQ(placeholder.pszGetText(), nullptr);
  EXPECT_EQ(placeholder.nGetExtra(), 0);
}

// Branches keep their rule values in a shared shape: equal values, from any
// tree or thread, give the one shape; any value that differs gives another.
TEST(cxaParseTree, BranchesWithEqualValuesShareOneShape) {
  cxaParseTree arenaTree;
  cxaParseTree heapTree(false);
  const cxaParseBranch* const pArena = arenaTree.pOpenBranch(4, 9, 12, true, false);
  const cxaParseBranch* const pHeap = heapTree.pOpenBranch(4, 9, 12, true, false);
  const cxaBranchShape* const pShape = &pArena->shape();
  // This compares addresses, not values: the arena tree and the heap tree must refer to the same
  // shape object.
  EXPECT_EQ(&pHeap->shape(), pShape);
  EXPECT_EQ(&cxaParseBranch(4, 9, 12, true, false).shape(), pShape);
  const cxaBranchShape* pFromThread = nullptr;
  // The join comes before the result is read, so the write made in the thread is complete and
  // visible by then.
  std::thread([&pFromThread] {
    pFromThread = cxaBranchShape::pIntern(4, 9, 12, true, false);
  }).join();
  EXPECT_EQ(pFromThread, pShape);

  // Each entry differs from 4, 9, 12, true, false in exactly one value. A lookup that ignored one
  // of the five would hand back the first shape for that entry and fail the address check.
  const cxaBranchShape kOthers[] = {
      {5, 9, 12, true, false},  {4, 8, 12, true, false}, {4, 9, 11, true, false},
      {4, 9, 12, false, false}, {4, 9, 12, true, true},
  };
  for (const cxaBranchShape& other : kOthers) {
    // None of these branches is closed, so each opens inside the one before. That does not matter
    // here, as only their shapes are compared.
    const cxaParseBranch* const pOther = arenaTree.pOpenBranch(
        other.nAtmType, other.nIDValue, other.nPrio, other.bLeftRec, other.bRightRec);
    EXPECT_NE(&pOther->shape(), pShape);
    EXPECT_EQ(pOther->shape(), other);
  }
  // Read again after five more shapes were made, which must not disturb the shape an earlier
  // branch refers to.
  EXPECT_EQ(pArena->nGetAtmType(), 4);
  EXPECT_EQ(pArena->nGetIDValue(), 9);
}

// Only the direct child counts. In "E{_}" the single child is first and last at once, so both
// answers are true.
TEST(cxaParseTree, FirstAndLastChildPlaceholderTests) {
  const struct {
    const char* pszChildren;
    bool bFirst;
    bool bLast;
  } kCases[] = {
      {"E{}", false, false},
      {"E{_}", true, true},
      {"E{_ 1}", true, false},
      {"E{1 _}", false, true},
      {"E{T{_} 1 T{_}}", false, false},  // a branch child is no placeholder
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszChildren);
    TokenPool pool;
    const auto pRoot = pTree(c.pszChildren, pool);
    const cxaParseBranch* const pE = pBranchChild(pRoot.get(), 0);
    EXPECT_EQ(pE->bFirstChildIsPlaceholder(), c.bFirst);
    EXPECT_EQ(pE->bLastChildIsPlaceholder(), c.bLast);
  }
}

TEST(cxaParseTree, InsertingKeepsAllLinksConsistent) {
  TokenPool pool;
  auto pRoot = pTree("E{b}", pool);
  cxaParseBranch* const pE = pBranchChild(pRoot.get(), 0);
  // The pointer to b stays usable as an anchor while items are put before and behind it.
  cxaTreeItem* const pB = pE->pFirst;
  pE->pInsertFirst(std::make_unique<cxaParseNode>(pool.pMake("a")));
  pE->pAppendChild(std::make_unique<cxaParseNode>(pool.pMake("d")));
  pE->pInsertAfter(pB, std::make_unique<cxaParseNode>(pool.pMake("c")));
  // Inserting behind the last child must also move the end of the list. The steps give a b, then a
  // b d, then a b c d, then a b c d _.
  pE->pInsertAfter(pE->pLast(), std::make_unique<cxaParseNode>(nullptr));
  EXPECT_EQ(strTree(pRoot.get()), "R{E{a b c d _}}");

  // Inserting into an empty branch sets both ends.
  cxaParseBranch* const pT = static_cast<cxaParseBranch*>(
      pRoot->pAppendChild(std::make_unique<cxaParseBranch>(2, 0, 1, false, false)));
  pT->pInsertFirst(std::make_unique<cxaParseNode>(pool.pMake("x")));
  EXPECT_EQ(pT->pFirst, pT->pLast());
  EXPECT_EQ(strTree(pRoot.get()), "R{E{a b c d _} T{x}}");
}

// Both ends of a run are included, so 1 to 2 takes b and c. The cases cover a run in the middle,
// one at each end, and the whole list, which must leave E with neither a first nor a last child.
TEST(cxaParseTree, TakingARunUnlinksItAndAppendingItMovesItWhole) {
  const struct {
    int nFrom;
    int nTo;
    const char* pszLeft;
    const char* pszMoved;
  } kCases[] = {
      {1, 2, "R{E{a d} T{x b c}}", "b c"},
      {0, 0, "R{E{b c d} T{x a}}", "a"},
      {3, 3, "R{E{a b c} T{x d}}", "d"},
      {0, 3, "R{E{} T{x a b c d}}", "a b c d"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszMoved);
    TokenPool pool;
    auto pRoot = pTree("E{a b c d} T{x}", pool);
    cxaParseBranch* const pE = pBranchChild(pRoot.get(), 0);
    cxaParseBranch* const pT = pBranchChild(pRoot.get(), 1);
    cxaItemRun run = pE->takeRun(pChild(pE, c.nFrom), pChild(pE, c.nTo));
    // Inside a list the first child's back link leads to the last child, but pPrev must still
    // answer nullptr for the head of a run.
    EXPECT_EQ(run.pFirst()->pPrev(), nullptr);
    EXPECT_EQ(run.pLast()->pNext(), nullptr);
    for (const cxaTreeItem* p = run.pFirst(); p != nullptr; p = p->pNext()) {
      EXPECT_EQ(p->pParent(), nullptr);
    }
    pT->vAppendRun(std::move(run));
    // Appending has to empty the run. A run destroys what it still holds, and these items now
    // belong to T.
    EXPECT_TRUE(run.bEmpty());
    EXPECT_EQ(strTree(pRoot.get()), c.pszLeft);
  }
}

TEST(cxaParseTree, ARunThatIsNotPutBackIsDestroyedWithItsSubtrees) {
  TokenPool pool;
  auto pRoot = pTree("E{a T{b T{c}} d}", pool);
  cxaParseBranch* const pE = pBranchChild(pRoot.get(), 0);
  { cxaItemRun run = pE->takeRun(pE->pFirst, pChild(pE, 1)); }
  // The run went out of scope at the end of the block and took a and the nested T branches with
  // it.
  EXPECT_EQ(strTree(pRoot.get()), "R{E{d}}");
  // The returned unique_ptr is dropped at once, which destroys d and leaves E empty.
  pE->pTakeChild(pE->pFirst);
  EXPECT_EQ(strTree(pRoot.get()), "R{E{}}");
}

TEST(cxaParseTree, ExchangeSwapsPlacesBetweenTwoLists) {
  TokenPool pool;
  auto pRoot = pTree("E{a b} T{c} A{x y z}", pool);
  cxaParseBranch* const pE = pBranchChild(pRoot.get(), 0);
  cxaParseBranch* const pT = pBranchChild(pRoot.get(), 1);
  cxaParseBranch* const pA = pBranchChild(pRoot.get(), 2);

  // Last child of one with the only child of another.
  cxaTreeItem* const pB = pE->pLast();
  cxaTreeItem* const pC = pT->pFirst;
  // The leaf c is first and last child of T at the same time, so both ends of T have to change to
  // b, while in E only the last child changes.
  cxaParseBranch::vExchange(pB, pC);
  EXPECT_EQ(strTree(pRoot.get()), "R{E{a c} T{b} A{x y z}}");
  EXPECT_EQ(pB->pParent(), pT);
  EXPECT_EQ(pC->pParent(), pE);
  EXPECT_EQ(pT->pFirst, pB);
  EXPECT_EQ(pT->pLast(), pB);

  // First child with a middle child; a branch with its subtree travels too.
  cxaParseBranch::vExchange(pE->pFirst, pChild(pA, 1));
  EXPECT_EQ(strTree(pRoot.get()), "R{E{y c} T{b} A{x a z}}");
  // T is a child of the root and z a child of A, so the two lists lie on different levels. T
  // arrives in A with its leaf b still below it, and z takes its place between E and A.
  cxaParseBranch::vExchange(pT, pA->pLast());
  EXPECT_EQ(strTree(pRoot.get()), "R{E{y c} z A{x a T{b}}}");
}

TEST(cxaChildIterator, AdvancePassesOverFollowingSiblingBranchesUpToALeaf) {
  TokenPool pool;
  const auto pRoot = pTree("A{1} B{2} 5", pool);
  cxaChildIterator it;
  it.vBegin(pRoot.get());
  ASSERT_EQ(it.pCurrentChild(), pRoot->pFirst);
  // The walk starts on the branch A. Advancing passes over B as well and stops at the leaf 5.
  ASSERT_TRUE(it.bAdvance());
  EXPECT_STREQ(static_cast<const cxaParseItem*>(it.pCurrentChild())->pszGetText(), "5");
  EXPECT_FALSE(it.bAdvance());
  // At the end the iterator shows the walked branch's first child again.
  EXPECT_EQ(it.pCurrentChild(), pRoot->pFirst);
}

// A step moves before it reports, so the leaf 1 on which the walk begins is not seen. The first
// step passes the placeholder and gives 2 without leaving E; the second goes through the empty T
// into the next E, passes its placeholder and gives 3, with the moved flag set.
TEST(cxaChildIterator, StepSkipsPlaceholdersAndWalksOnIntoTheNextSiblingBranch) {
  TokenPool pool;
  const auto pRoot = pTree("E{1 _ 2} T{} E{_ 3} 4", pool);
  const cxaParseBranch* const pFirstE = pBranchChild(pRoot.get(), 0);
  cxaChildIterator it;
  it.vBegin(pFirstE);
  std::vector<std::string> seen;
  std::vector<bool> moved;
  bool bMoved = true;
  while (it.bStep(bMoved)) {
    // Placeholders must have been skipped by now, since their text is nullptr and a string cannot
    // be made from that.
    seen.push_back(static_cast<const cxaParseItem*>(it.pCurrentChild())->pszGetText());
    moved.push_back(bMoved);
  }
  // The step before had set the flag to true, so false here shows that the failing step writes it
  // too.
  EXPECT_FALSE(bMoved);
  // The empty T is passed through; the walk stops at the leaf 4, which is no branch.
  EXPECT_EQ(seen, (std::vector<std::string>{"2", "3"}));
  EXPECT_EQ(moved, (std::vector<bool>{false, true}));
  // The failed step leaves the walk in the second E, where 3 was found.
  EXPECT_EQ(it.pWalkedBranch(), pBranchChild(pRoot.get(), 2));
}

TEST(cxaChildIterator, AdvanceFromABranchStopsWhenTheWalkMoves) {
  TokenPool pool;
  // From the branch T inside the first E the walk moves into the next E and
  // stops at its first child, although that is a branch too.
  const auto pRoot = pTree("E{1 T{x}} E{T{y} 2}", pool);
  const cxaParseBranch* const pSecondE = pBranchChild(pRoot.get(), 1);
  cxaChildIterator it;
  it.vBegin(pBranchChild(pRoot.get(), 0));
  ASSERT_TRUE(it.bAdvance());  // 1 -> T
  EXPECT_TRUE(it.pCurrentChild()->bIsBranch());
  ASSERT_TRUE(it.bAdvance());  // T -> into the next E
  EXPECT_EQ(it.pCurrentChild(), pSecondE->pFirst);
  EXPECT_EQ(it.pWalkedBranch(), pSecondE);
  // This time the walk stays in the same branch, so it goes on to the leaf behind T.
  ASSERT_TRUE(it.bAdvance());  // T{y} -> 2
  EXPECT_STREQ(static_cast<const cxaParseItem*>(it.pCurrentChild())->pszGetText(), "2");
}

TEST(cxaChildIterator, EqualityComparesCurrentChildren) {
  TokenPool pool;
  const auto pRoot = pTree("E{1 2} T{}", pool);
  cxaChildIterator a;
  cxaChildIterator b;
  a.vBegin(pBranchChild(pRoot.get(), 0));
  b.vBegin(pBranchChild(pRoot.get(), 0));
  EXPECT_TRUE(a == b);
  a.bAdvance();
  EXPECT_FALSE(a == b);
  b.bAdvance();
  EXPECT_TRUE(a == b);
  // Both at the end of different branches: no current child on either side.
  a.bAdvance();
  // Iterator a has left 2, the last child of E, and found nothing further because T is empty.
  // Iterator b begins on that empty T.
  b.vBegin(pBranchChild(pRoot.get(), 1));
  EXPECT_TRUE(a == b);
}

TEST(cxaParseTree, DestroysAVeryDeepChainWithoutRecursing) {
  TokenPool pool;
  constexpr int kDepth = 200000;
  // This local variable hides the helper function of the same name.
  auto pTree = std::make_unique<cxaParseTree>();
  for (int i = 0; i < kDepth; ++i) pTree->pOpenBranch(1, i, 10, false, false);
  pTree->pAddLeaf(pool.pMake("x"));
  for (int i = 0; i < kDepth; ++i) pTree->vCloseBranch();
  EXPECT_EQ(pTree->pCurrentBranch(), pTree->pRoot.get());
  // The link check also has to get through all 200000 levels.
  EXPECT_EQ(strLinkFault(pTree->pRoot.get()), "");
  // Destruction is what is being tested: one nested call per level could exhaust the stack at this
  // depth.
  pTree.reset();
}

// Every list edit, at random places in two lists, leaves the links as a plain
// sequence of the same edits would have them: a first child's back link names
// the last child, so an edit at either end that forgets it shows here.
TEST(cxaParseTree, RandomListEditsAgreeWithASequenceModel) {
  TokenPool pool;
  for (unsigned nSeed = 1; nSeed <= 40; ++nSeed) {
    SCOPED_TRACE(nSeed);
    std::mt19937 rng(nSeed);
    // Gives an index from 0 to n - 1. The count must be at least 1, because 0 - 1 wraps round to
    // the largest size_t.
    const auto nPick = [&rng](std::size_t n) {
      return static_cast<std::size_t>(std::uniform_int_distribution<std::size_t>(0, n - 1)(rng));
    };
    auto pRoot = pTree("E{} T{}", pool);
    cxaParseBranch* const apList[2] = {pBranchChild(pRoot.get(), 0), pBranchChild(pRoot.get(), 1)};
    // Plain pointers in list order, owning nothing. An item's pointer is erased from the model
    // before the item can be destroyed.
    std::vector<cxaTreeItem*> model[2];
    // Leaves and branches mixed: a leaf finds its parent through the
    // siblings after it, a branch keeps its own.
    const auto pNewLeaf = [&]() -> std::unique_ptr<cxaTreeItem> {
      // About one item in three is a branch. Its atom type 5 has no entry in kNames, which does no
      // harm as this test never prints the tree.
      if (nPick(3) == 0) return std::make_unique<cxaParseBranch>(5, 1, 1, false, false);
      return std::make_unique<cxaParseNode>(pool.pMake("x"));
    };
    for (int nStep = 0; nStep < 300; ++nStep) {
      const std::size_t k = nPick(2);
      cxaParseBranch* const pList = apList[k];
      cxaParseBranch* const pOther = apList[1 - k];
      std::vector<cxaTreeItem*>& items = model[k];
      std::vector<cxaTreeItem*>& others = model[1 - k];
      // An empty list draws only from cases 0 to 2, so the later cases can pick an index from it
      // without a check of their own.
      switch (items.empty() ? nPick(3) : nPick(6)) {
        case 0:
          items.push_back(pList->pAppendChild(pNewLeaf()));
          break;
        case 1:
          items.insert(items.begin(), pList->pInsertFirst(pNewLeaf()));
          break;
        case 2: {
          if (items.empty()) break;
          const std::size_t i = nPick(items.size());
          items.insert(items.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                       pList->pInsertAfter(items[i], pNewLeaf()));
          break;
        }
        case 3: {
          const std::size_t i = nPick(items.size());
          cxaTreeItem* const pTaken = items[i];
          // The pointer was saved first, because after the erase index i names the following item
          // or the end.
          items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
          std::unique_ptr<cxaTreeItem> pItem = pList->pTakeChild(pTaken);
          ASSERT_EQ(pItem->pParent(), nullptr);
          ASSERT_EQ(pItem->pNext(), nullptr);
          ASSERT_EQ(pItem->pPrev(), nullptr);
          // In the other half of the draws the item is destroyed at the end of this case.
          if (nPick(2) == 0) others.push_back(pOther->pAppendChild(std::move(pItem)));
          break;
        }
        case 4: {
          std::size_t i = nPick(items.size());
          std::size_t j = nPick(items.size());
          // A run goes from an earlier item to a later one, so the two draws are put in order.
          // Equal draws give a run of one item.
          if (i > j) std::swap(i, j);
          const auto from = items.begin() + static_cast<std::ptrdiff_t>(i);
          const auto to = items.begin() + static_cast<std::ptrdiff_t>(j) + 1;
          others.insert(others.end(), from, to);
          // The erase has to wait until after this call, which still reads both ends of the run
          // from the model. With a b c d and the draws 1 and 2, the other list gains b c and this
          // one keeps a d.
          pOther->vAppendRun(pList->takeRun(items[i], items[j]));
          items.erase(from, to);
          break;
        }
        default: {
          // An exchange needs a partner in the other list; without one the step changes nothing.
          if (others.empty()) break;
          const std::size_t i = nPick(items.size());
          const std::size_t j = nPick(others.size());
          cxaParseBranch::vExchange(items[i], others[j]);
          std::swap(items[i], others[j]);
          break;
        }
      }
      // Checking after each edit, and stopping at the first fault, makes the reported step the one
      // that caused it.
      ASSERT_EQ(strLinkFault(pRoot.get()), "") << "step " << nStep;
      for (std::size_t n = 0; n < 2; ++n) {
        std::vector<cxaTreeItem*> seen;
        // Both lists are compared, so an edit that disturbs the list it should not touch is
        // noticed as well.
        for (cxaTreeItem* p = apList[n]->pFirst; p != nullptr; p = p->pNext()) seen.push_back(p);
        ASSERT_EQ(seen, model[n]) << "step " << nStep;
        ASSERT_EQ(apList[n]->pLast(), model[n].empty() ? nullptr : model[n].back());
        if (!model[n].empty()) ASSERT_EQ(model[n].front()->pPrev(), nullptr);
      }
    }
  }
}
