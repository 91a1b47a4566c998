// Boxes and the sample: the bytes each box covers, the box a place of the
// sample falls in, and the keyboard's steps through the boxes that show.

#include "views/CTreeSampleLink.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "analyzer/cxaParseTree.h"
#include "tests/CompiledGrammar.h"
#include "tests/views/DisplayTreeText.h"
#include "views/CDisplayTree.h"
#include "views/CDisplayTreeBuilder.h"
#include "views/CEvaluation.h"
#include "views/CTreeNavigation.h"

namespace {

constexpr const char* kGrammar =
    "[seperators]\n0:\\x20\n0:\\n\n1:+\n2:(\n3:)\n[rules]\n4:numbers\n[grammar]\n"
    "10:{e}=0:{e}{+$}{t}\n11:{e}=0:{t}\n12:{t}=0:{($}{e}{)$}\n13:{t}=0:{number!}\n";

// The sample evaluated and its display tree, alive together.
struct Evaluated {
  explicit Evaluated(const std::string& strSample) : pEngine(pCompile(kGrammar)), eval(*pEngine) {
    eval.vRun(pEngine->atoms().nAtomByName("e"), strSample, CEvaluationOptions{});
    pDisplay = pBuildDisplayTree(eval.pTree(), pEngine->atoms(), true);
  }
  std::unique_ptr<cxCompiler> pEngine;
  CEvaluation eval;
  std::unique_ptr<CDisplayBranch> pDisplay;
};

// Every box depth first as "label[start,end)", children in braces.
std::string strSpans(const CDisplayBranch& branch) {
  std::string out;
  for (const auto& pChild : branch.children) {
    CSampleSpan span;
    out += (out.empty() ? "" : " ") + std::string(pChild->strLabel());
    out += bSpanOfBox(*pChild, span)
               ? "[" + std::to_string(span.nStart) + "," + std::to_string(span.nEnd) + ")"
               : "[-]";
    if (!pChild->bLeaf) out += "{" + strSpans(static_cast<const CDisplayBranch&>(*pChild)) + "}";
  }
  return out;
}

std::string strLabelAt(const CDisplayBranch& root, int nOffset) {
  const CDisplayNode* const pBox = pBoxAtOffset(root, nOffset);
  if (pBox == nullptr) return "-";
  CSampleSpan span;
  bSpanOfBox(*pBox, span);
  return std::string(pBox->strLabel()) + "@" + std::to_string(span.nStart);
}

}  // namespace

TEST(CTreeSampleLink, ABranchCoversItsFirstTokenToItsLast) {
  Evaluated e("1 + (22  + 3)");
  ASSERT_TRUE(e.eval.bMatched());
  // The display follows the child iterator, so the left-recursive e shows
  // its first operand beside it.
  EXPECT_EQ(strSpans(*e.pDisplay),
            "1[0,1) e[2,13){+[2,3) t[4,13){([4,5) 22[5,7) e[9,12){+[9,10) 3[11,12)} )[12,13)}}");
  // A branch without leaves and a box without a parse item cover nothing.
  CSampleSpan span;
  EXPECT_FALSE(bSpanOfBox(*CDisplayBranch::pNew("x", nullptr), span));
  EXPECT_FALSE(bSpanOfBox(*CDisplayNode::pNew("1", nullptr), span));
}

TEST(CTreeSampleLink, APlaceFallsInTheDeepestBoxThatShowsThere) {
  Evaluated e("1 + (22  + 3)");
  const struct {
    int nOffset;
    const char* pszBox;
  } rows[] = {
      // On a token: its leaf.
      {0, "1@0"},
      {6, "22@5"},
      // Right behind a token, where no other begins: still that token.
      {7, "22@5"},
      {1, "1@0"},
      {3, "+@2"},
      // Between tokens, with no token ending there: the branch around.
      {8, "t@4"},
      // Right behind "+" and right before "(": the token that begins wins.
      {4, "(@4"},
      // Beyond the last token: nothing.
      {40, "-"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.nOffset);
    EXPECT_EQ(strLabelAt(*e.pDisplay, row.nOffset), row.pszBox);
  }
  // A collapsed branch hides its boxes: the place falls in the branch.
  auto& t = static_cast<CDisplayBranch&>(
      *static_cast<CDisplayBranch&>(*e.pDisplay->children[1]).children[1]);
  t.bExpanded = false;
  EXPECT_EQ(strLabelAt(*e.pDisplay, 6), "t@4");
  EXPECT_EQ(strLabelAt(*e.pDisplay, 13), "t@4");
}

TEST(CTreeSampleLink, ADeepChainIsWalkedWithoutRecursion) {
  // As deep as rebalancing makes a tree of a long sample: 200,000 branches,
  // one token at the bottom.
  cxToken token;
  token.nStart = 40;
  token.nEnd = 42;
  cxaParseNode leaf(&token);
  auto pRoot = CDisplayBranch::pNew("", nullptr);
  CDisplayBranch* pAt = pRoot.get();
  for (int i = 0; i < 200000; ++i) {
    pAt = static_cast<CDisplayBranch*>(pAt->pAppend(CDisplayBranch::pNew("b", nullptr)));
  }
  const CDisplayNode* const pLeaf = pAt->pAppend(CDisplayNode::pNew("7", &leaf));
  EXPECT_EQ(pBoxAtOffset(*pRoot, 41), pLeaf);
  CSampleSpan span;
  ASSERT_TRUE(bSpanOfBox(*pRoot->children[0], span));
  EXPECT_EQ(span, (CSampleSpan{40, 42}));
  EXPECT_EQ(pStepFrom(*pRoot, pRoot->children[0].get(), ETreeStep::NextSibling), nullptr);
  EXPECT_EQ(pStepFrom(*pRoot, pLeaf, ETreeStep::Parent), pAt);
}

// Steps from each box of "A( x B( y C[ z ] ) E( ) w )": the expanded E has
// no children, so it does not show and is passed over.
TEST(CTreeNavigation, StepsMoveAmongTheBoxesThatShow) {
  const auto pRoot = pTree("A( x B( y C[ z ] ) E( ) w ) F");
  auto& a = static_cast<CDisplayBranch&>(*pRoot->children[0]);
  auto& b = static_cast<CDisplayBranch&>(*a.children[1]);
  CDisplayNode* const x = a.children[0].get();
  CDisplayNode* const y = b.children[0].get();
  CDisplayNode* const c = b.children[1].get();
  CDisplayNode* const w = a.children[3].get();
  CDisplayNode* const f = pRoot->children[1].get();
  const auto label = [](const CDisplayNode* p) {
    return p ? std::string(p->strLabel()) : std::string("-");
  };
  const struct {
    CDisplayNode* pFrom;
    const char* pszParent;
    const char* pszChild;
    const char* pszPrevious;
    const char* pszNext;
  } rows[] = {
      {&a, "-", "x", "-", "F"},
      {x, "A", "-", "-", "B"},
      {&b, "A", "y", "x", "w"},
      {y, "B", "-", "-", "C"},
      // Collapsed: its child does not show.
      {c, "B", "-", "y", "-"},
      {w, "A", "-", "B", "-"},
      {f, "-", "-", "A", "-"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.pFrom->strLabel());
    EXPECT_EQ(label(pStepFrom(*pRoot, row.pFrom, ETreeStep::Parent)), row.pszParent);
    EXPECT_EQ(label(pStepFrom(*pRoot, row.pFrom, ETreeStep::FirstChild)), row.pszChild);
    EXPECT_EQ(label(pStepFrom(*pRoot, row.pFrom, ETreeStep::PreviousSibling)), row.pszPrevious);
    EXPECT_EQ(label(pStepFrom(*pRoot, row.pFrom, ETreeStep::NextSibling)), row.pszNext);
  }
  // A box inside a collapsed branch does not show: no step from it.
  const CDisplayNode* const z = static_cast<CDisplayBranch&>(*c).children[0].get();
  EXPECT_EQ(pStepFrom(*pRoot, z, ETreeStep::Parent), nullptr);
  EXPECT_EQ(pStepFrom(*pRoot, nullptr, ETreeStep::NextSibling), nullptr);
}

TEST(CTreeNavigation, ScrollingShowsAStretchMovingAsLittleAsItCan) {
  const struct {
    int nLow, nHigh, nScroll, nClient, nMax, nExpected;
  } rows[] = {
      {10, 20, 0, 100, 500, 0},       // already in view
      {150, 170, 0, 100, 500, 70},    // right of the client: its end at the edge
      {30, 40, 50, 100, 500, 30},     // left of it: its start at the edge
      {100, 400, 0, 100, 500, 100},   // wider than the client: its start
      {100, 400, 150, 100, 500, 150}, // but not while part of it shows
      {480, 600, 0, 100, 450, 450},   // within the range
      {-20, 10, 0, 100, 0, 0},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(nScrollToShow(r.nLow, r.nHigh, r.nScroll, r.nClient, r.nMax), r.nExpected)
        << r.nLow << ".." << r.nHigh;
  }
}
