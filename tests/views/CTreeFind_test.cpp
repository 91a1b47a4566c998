/*
 * Checks the label search on display trees built from short texts, where round brackets make an
 * expanded branch and square ones a collapsed branch. The tests run vSearch, then compare the
 * matches held by the CTreeFind with expected positions, step through them, or hand the current
 * one to bRevealBox to open the branches above it. Matches are plain pointers into the tree, so
 * the tree has to outlive their use. The last test needs no tree and compares bLabelContains with
 * std::string::find.
 */
#include "views/CTreeFind.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/views/DisplayTreeText.h"
#include "views/CDisplayTree.h"

namespace {

// The matches as "label@n", n counting the boxes in tree order from 0.
std::string strMatches(CDisplayBranch& root, const CTreeFind& find) {
  // A depth-first walk with its own stack: next[i] is the index of the child of stack[i] to visit
  // next, so both vectors grow and shrink together. A box is recorded before its children, and
  // bExpanded is not looked at, so hidden boxes and the empty G take a number too.
  std::vector<const CDisplayNode*> order;
  std::vector<const CDisplayBranch*> stack{&root};
  std::vector<std::size_t> next{0};
  while (!stack.empty()) {
    if (next.back() == stack.back()->children.size()) {
      stack.pop_back();
      next.pop_back();
      continue;
    }
    const CDisplayNode* const pNode = stack.back()->children[next.back()++].get();
    order.push_back(pNode);
    if (!pNode->bLeaf) {
      stack.push_back(static_cast<const CDisplayBranch*>(pNode));
      next.push_back(0);
    }
  }
  std::string strOut;
  for (const CDisplayNode* const pMatch : find.matches()) {
    // A match outside the tree would get the number order.size(), one past the last box, and so
    // fail the comparison.
    const auto it = std::find(order.begin(), order.end(), pMatch);
    if (!strOut.empty()) strOut += ' ';
    strOut += std::string(pMatch->strLabel()) + '@' + std::to_string(it - order.begin());
  }
  return strOut;
}

}  // namespace

TEST(CTreeFind, FindsLabelsInTreeOrderInsideCollapsedBranchesToo) {
  // Boxes in tree order: 0 E, 1 T, 2 1, 3 *, 4 2, 5 +, 6 x1, 7 F, 8 1, 9 e, 10 G, 11 H, 12 Ee
  const auto pRoot = pTree("E( T( 1 * 2 ) + x1 ) F[ 1 e ] G( ) H[ ] Ee");
  struct Case {
    const char* pszText;
    bool bCaseSensitive;
    const char* pszMatches;
  };
  const Case cases[] = {
      {"1", true, "1@2 x1@6 1@8"},
      // An expanded branch without children never shows and is not found;
      // collapsed, it is a box like any other.
      {"G", true, ""},
      {"H", true, "H@11"},
      {"e", true, "e@9 Ee@12"},
      {"e", false, "E@0 e@9 Ee@12"},
      {"EE", false, "Ee@12"},
      {"EE", true, ""},
      {"", false, ""},
  };
  CTreeFind find;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pszText) + (c.bCaseSensitive ? " (case)" : ""));
    find.vSearch(pRoot.get(), c.pszText, c.bCaseSensitive);
    EXPECT_EQ(strMatches(*pRoot, find), c.pszMatches);
  }
  find.vSearch(nullptr, "1", true);
  EXPECT_EQ(find.nCount(), 0u);
}

TEST(CTreeFind, StepsAroundTheMatchesAndSaysWhereItIs) {
  const auto pRoot = pTree("a b( a ) c a");
  CTreeFind find;
  EXPECT_EQ(find.strStatus(), "");
  find.vSearch(pRoot.get(), "a", true);
  ASSERT_EQ(find.nCount(), 3u);
  const std::vector<CDisplayNode*> matches = find.matches();
  // The first match is current right after the search; pNext and pPrevious move first and return
  // the box they arrive at.
  EXPECT_EQ(find.pCurrent(), matches[0]);
  EXPECT_EQ(find.strStatus(), "1 of 3");
  EXPECT_EQ(find.pNext(), matches[1]);
  EXPECT_EQ(find.pNext(), matches[2]);
  EXPECT_EQ(find.strStatus(), "3 of 3");
  EXPECT_EQ(find.pNext(), matches[0]);  // around the end
  EXPECT_EQ(find.pPrevious(), matches[2]);
  EXPECT_EQ(find.pPrevious(), matches[1]);
  EXPECT_EQ(find.strStatus(), "2 of 3");

  // A text without matches gives "0 of 0", while an empty text gives an empty status, as before
  // the first search.
  find.vSearch(pRoot.get(), "z", true);
  EXPECT_EQ(find.strStatus(), "0 of 0");
  EXPECT_EQ(find.pNext(), nullptr);
  EXPECT_EQ(find.pPrevious(), nullptr);
  EXPECT_EQ(find.pCurrent(), nullptr);
  find.vSearch(pRoot.get(), "", true);
  EXPECT_EQ(find.strStatus(), "");
}

TEST(CTreeFind, RevealingABoxExpandsTheBranchesAboveIt) {
  const auto pRoot = pTree("A[ B( C[ x ] ) ] D[ y ]");
  auto& a = static_cast<CDisplayBranch&>(*pRoot->children[0]);
  auto& b = static_cast<CDisplayBranch&>(*a.children[0]);
  auto& c = static_cast<CDisplayBranch&>(*b.children[0]);
  auto& d = static_cast<CDisplayBranch&>(*pRoot->children[1]);
  // True means that a branch had to be opened: A and C were collapsed, B was open already. The
  // same call below finds nothing left to open.
  EXPECT_TRUE(bRevealBox(*pRoot, c.children[0].get()));
  EXPECT_TRUE(a.bExpanded);
  EXPECT_TRUE(b.bExpanded);
  EXPECT_TRUE(c.bExpanded);
  EXPECT_FALSE(d.bExpanded);  // not on the way
  EXPECT_FALSE(bRevealBox(*pRoot, c.children[0].get()));
  // The collapsed branch itself shows already.
  EXPECT_FALSE(bRevealBox(*pRoot, &d));
  const auto pOther = pTree("z");
  // False also stands for a box of another tree, so it does not prove that the box shows.
  EXPECT_FALSE(bRevealBox(*pRoot, pOther->children[0].get()));
}

TEST(CTreeFind, ADeepChainIsSearchedWithoutRecursion) {
  constexpr int kDepth = 200000;
  auto pRoot = CDisplayBranch::pNew("", nullptr);
  CDisplayBranch* pBottom = pRoot.get();
  for (int n = 0; n < kDepth; ++n) {
    auto pBranch = CDisplayBranch::pNew(n == kDepth / 2 ? "middle" : "B", nullptr);
    // Odd n are collapsed, which leaves 100,000 branches for bRevealBox to open. The flag is set
    // before the move below empties pBranch.
    pBranch->bExpanded = n % 2 == 0;
    pBottom = static_cast<CDisplayBranch*>(pBottom->pAppend(std::move(pBranch)));
  }
  pBottom->pAppend(CDisplayNode::pNew("leaf", nullptr));
  CTreeFind find;
  find.vSearch(pRoot.get(), "leaf", true);
  ASSERT_EQ(find.nCount(), 1u);
  EXPECT_TRUE(bRevealBox(*pRoot, find.pCurrent()));
  find.vSearch(pRoot.get(), "MIDDLE", false);
  EXPECT_EQ(find.nCount(), 1u);
}

TEST(CTreeFind, ShortAndLongLabelsAreSearchedAlike) {
  // Every label of up to 40 bytes over a three-letter alphabet against
  // every text of up to 4, compared with the library's search: the loop for
  // short labels must find exactly what it finds, on both sides of the limit.
  std::mt19937 random(16);
  // With "a" twice among the letters, false starts are frequent: "aab" fails at the first byte of
  // "aaab" and matches at the second.
  const std::string strLetters = "aab";
  const auto strRandom = [&](std::size_t nLength) {
    std::string str;
    for (std::size_t i = 0; i < nLength; ++i) str += strLetters[random() % strLetters.size()];
    return str;
  };
  for (std::size_t nLabel = 0; nLabel <= 40; ++nLabel) {
    for (int nTry = 0; nTry < 40; ++nTry) {
      const std::string strLabel = strRandom(nLabel);
      // Lengths 1 to 4, so an empty text is left to the last check below.
      const std::string strText = strRandom(1 + random() % 4);
      SCOPED_TRACE(strLabel + " / " + strText);
      EXPECT_EQ(bLabelContains(strLabel, strText, true),
                strLabel.find(strText) != std::string::npos);
    }
  }
  EXPECT_TRUE(bLabelContains("ab", "ab", true));
  EXPECT_FALSE(bLabelContains("a", "ab", true));
  EXPECT_TRUE(bLabelContains("", "", true));
}
