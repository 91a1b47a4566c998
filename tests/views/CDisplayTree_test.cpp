#include "views/CDisplayTree.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "analyzer/cxAtomTable.h"
#include "analyzer/cxaParseTree.h"
#include "analyzer/cxaRebalance.h"
#include "tests/CompiledGrammar.h"
#include "tests/analyzer/TreeHelpers.h"
#include "tests/views/ParseTreeText.h"
#include "views/CDisplayTreeBuilder.h"
#include "views/CEvaluation.h"
#include "views/CParseTreeLayout.h"

namespace {

std::string strDisplay(ParseTreeText& text, const std::string& strTree) {
  const auto pRoot = text.pBuild(strTree);
  const auto pDisplay = pBuildDisplayTree(pRoot.get(), text.atoms, true);
  return pDisplay ? strPrintDisplayTree(*pDisplay) : "<none>";
}

// The root's children on one line: a branch as its label with its children
// in braces, a leaf as its label, as in «E{1 + T{2}} 5».
std::string strCompactDisplay(const CDisplayBranch& root) {
  std::string out;
  struct Frame {
    const CDisplayBranch* pBranch;
    std::size_t nNext;
  };
  std::vector<Frame> stack{{&root, 0}};
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.nNext == frame.pBranch->children.size()) {
      stack.pop_back();
      if (!stack.empty()) out += "}";
      continue;
    }
    if (frame.nNext > 0) out += " ";
    const CDisplayNode& node = *frame.pBranch->children[frame.nNext++];
    out += node.strLabel();
    if (node.bLeaf) continue;
    out += "{";
    stack.push_back({&static_cast<const CDisplayBranch&>(node), 0});  // invalidates frame
  }
  return out;
}

}  // namespace

TEST(CDisplayTreeBuilder, ShowsEveryBranchWithAllItsChildrenInOrder) {
  struct Case {
    const char* pszName;
    const char* pszTree;
    const char* pszDisplay;
  };
  const Case cases[] = {
      // Plain nesting: branches print their atom name, leaves their text in brackets.
      {"nested", "E( 1 + T( 2 ) )", "E\n  [1]\n  [+]\n  T\n    [2]\n"},
      {"leaves under the root", "1 + 2", "[1]\n[+]\n[2]\n"},
      // Sibling branches are boxes of their own, whatever follows them.
      {"sibling rows", "E( 1 + 2 ) E( 3 * 4 )", "E\n  [1]\n  [+]\n  [2]\nE\n  [3]\n  [*]\n  [4]\n"},
      {"branch, branch, leaf", "A( a ) B( b ) 5", "A\n  [a]\nB\n  [b]\n[5]\n"},
      {"branch, leaf, branch", "A( a ) 5 B( b )", "A\n  [a]\n[5]\nB\n  [b]\n"},
      {"nested siblings", "S( A( a ) B( b ) c ) d", "S\n  A\n    [a]\n  B\n    [b]\n  [c]\n[d]\n"},
      // Placeholders are left out wherever they stand.
      {"placeholders", "E( _ + _ ) _ 7", "E\n  [+]\n[7]\n"},
      {"placeholder in a sibling", "E( 1 ) E( _ 2 )", "E\n  [1]\nE\n  [2]\n"},
      {"only placeholders", "E( _ _ )", "E\n"},
      // A branch without children is a box without children.
      {"empty branch", "E( ) 1", "E\n[1]\n"},
      {"empty branches in a row", "E( ) E( ) F( E( ) )", "E\nE\nF\n  E\n"},
      {"token without text", "~", "[<NULL>]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    ParseTreeText text;
    EXPECT_EQ(strDisplay(text, c.pszTree), c.pszDisplay);
  }
}

// Recursion comes out of the parser as rows of sibling branches of one rule,
// and rebalancing regroups them; these are the shapes whose branches went
// missing when the display followed cxaChildIterator, which runs on into the
// children of a following sibling branch and passes over the sibling
// branches after a branch.
TEST(CDisplayTreeBuilder, ShowsRowsOfSiblingBranchesBeforeAndAfterRebalance) {
  struct Case {
    const char* pszTree;  // the root's children, in the notation of TreeHelpers.h
    const char* pszBefore;
    const char* pszAfter;  // after rebalancing for E
  };
  const Case cases[] = {
      // 1 + 2 - 3 as the parser gives it: left recursion leaves a placeholder
      // first in each following branch.
      {"E@20{1} E@10<{_ + 2} E@10<{_ - 3}", "E{1} E{+ 2} E{- 3}", "E{E{1 + 2} E{- 3}}"},
      // 1 + 2 * 3: the product's branch stands inside the sum's.
      {"E@20{1} E@10<{_ + 2 T@30<{_ * 3}}", "E{1} E{+ 2 T{* 3}}", "E{1 + 2 T{* 3}}"},
      // Right recursion leaves the placeholder last.
      {"E@10>{a + _} E@20{b * c}", "E{a +} E{b * c}", "E{E{a + b} E{* c}}"},
      {"E@10>{a + _} E@20{b}", "E{a +} E{b}", "E{a + b}"},
      // Equal priorities are grouped under a new branch.
      {"E@5{a} E@5{b} E@5{c}", "E{a} E{b} E{c}", "E{E{a} E{b} E{c}}"},
      // A row inside a branch, and a branch of another rule between rows.
      {"F{( E@20{1} E@10<{_ + 2} )} E@10<{_ - 3}", "F{( E{1} E{+ 2} )} E{- 3}",
       "F{( E{1 + 2} )} E{- 3}"},
      {"E@10{a} T{x} E@10{b} E@10{c}", "E{a} T{x} E{b} E{c}", "E{a} T{x} E{E{b} E{c}}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszTree);
    cxAtomTable atoms;
    TokenPool pool;
    const auto pRoot = pTreeFromText(c.pszTree, pool, [&atoms](std::string_view name) {
      return atoms.nAtomByName(std::string(name), true);
    });
    EXPECT_EQ(strCompactDisplay(*pBuildDisplayTree(pRoot.get(), atoms, true)), c.pszBefore);
    vRebalance(pRoot.get(), atoms.nAtomByName("E"));
    EXPECT_EQ(strCompactDisplay(*pBuildDisplayTree(pRoot.get(), atoms, true)), c.pszAfter);
  }
}

TEST(CDisplayTreeBuilder, BoxesReferToTheirParseItemsWithDefaultLooks) {
  ParseTreeText text;
  const auto pRoot = text.pBuild("E( 1 ) x");
  const auto pDisplay = pBuildDisplayTree(pRoot.get(), text.atoms, true);
  ASSERT_NE(pDisplay, nullptr);
  EXPECT_EQ(pDisplay->pParseNode, pRoot.get());
  EXPECT_EQ(pDisplay->strLabel(), "");  // atom 0 has no name
  ASSERT_EQ(pDisplay->children.size(), 2u);

  const auto& e = static_cast<const CDisplayBranch&>(*pDisplay->children[0]);
  EXPECT_FALSE(e.bLeaf);
  EXPECT_TRUE(e.bExpanded);
  EXPECT_EQ(e.pParseNode, pRoot->pFirst);
  EXPECT_EQ(e.crFill, (CRgb{204, 204, 204}));
  EXPECT_EQ(e.crFrame, (CRgb{170, 170, 170}));
  EXPECT_EQ(e.nColumn + e.nLevel + e.nSpan, 0);

  const CDisplayNode& x = *pDisplay->children[1];
  EXPECT_TRUE(x.bLeaf);
  EXPECT_EQ(x.pParseNode, pRoot->pLast());
  ASSERT_EQ(e.children.size(), 1u);
  EXPECT_EQ(e.children[0]->pParseNode, static_cast<cxaParseBranch*>(pRoot->pFirst)->pFirst);
}

TEST(CDisplayTreeBuilder, GivesNoTreeWithTheOptionOffOrWithoutParseTree) {
  ParseTreeText text;
  const auto pRoot = text.pBuild("E( 1 )");
  EXPECT_EQ(pBuildDisplayTree(pRoot.get(), text.atoms, false), nullptr);
  EXPECT_EQ(pBuildDisplayTree(nullptr, text.atoms, true), nullptr);
}

TEST(CDisplayTreeBuilder, LabelsABranchWithoutAtomNameEmpty) {
  ParseTreeText text;
  cxaParseTree holder;
  holder.pOpenBranch(99, 1, 1, false, false);  // no name has id 99
  holder.pAddLeaf(text.pToken("a"));
  const auto pDisplay = pBuildDisplayTree(holder.pRoot.get(), text.atoms, true);
  EXPECT_EQ(strPrintDisplayTree(*pDisplay), "\n  [a]\n");
}

TEST(CDisplayTreePrinter, LeavesOutTheChildrenOfCollapsedBranches) {
  ParseTreeText text;
  const auto pRoot = text.pBuild("E( 1 T( 2 ) ) F( 3 ) 4");
  const auto pDisplay = pBuildDisplayTree(pRoot.get(), text.atoms, true);
  auto& e = static_cast<CDisplayBranch&>(*pDisplay->children[0]);
  static_cast<CDisplayBranch&>(*e.children[1]).bExpanded = false;
  EXPECT_EQ(strPrintDisplayTree(*pDisplay), "E\n  [1]\n  T\nF\n  [3]\n[4]\n");
  pDisplay->bExpanded = false;
  EXPECT_EQ(strPrintDisplayTree(*pDisplay), "");
}

TEST(CDisplayTreePrinter, WritesLabelsByteForByte) {
  const auto pRoot = CDisplayBranch::pNew("", nullptr);
  pRoot->pAppend(CDisplayNode::pNew("a\nb\x80]", nullptr));
  EXPECT_EQ(strPrintDisplayTree(*pRoot), "[a\nb\x80]]\n");
}

// Rebalancing can nest a tree as deeply as the input is long; building,
// printing and destroying must not recurse on that depth.
TEST(CDisplayTree, HandlesTreesTwoHundredThousandLevelsDeep) {
  constexpr int kDepth = 200000;
  ParseTreeText text;
  const std::int32_t nAtom = text.atoms.nAtomByName("E", true);
  cxaParseTree holder;
  for (int i = 0; i < kDepth; ++i) {
    holder.pOpenBranch(nAtom, 1, 10, false, false);
    holder.pAddLeaf(text.pToken("x"));
  }
  auto pDisplay = pBuildDisplayTree(holder.pRoot.get(), text.atoms, true);
  ASSERT_NE(pDisplay, nullptr);

  int nDepth = 0;
  const CDisplayNode* pNode = pDisplay.get();
  while (!pNode->bLeaf) {
    const auto& branch = static_cast<const CDisplayBranch&>(*pNode);
    ASSERT_FALSE(branch.children.empty());
    pNode = branch.children.back().get();
    ++nDepth;
  }
  EXPECT_EQ(nDepth, kDepth + 1);

  // The full text would be quadratic in the depth; a stream in a failed
  // state takes the whole walk without storing it.
  std::ostream discard(nullptr);
  vPrintDisplayTree(discard, *pDisplay);
  pDisplay.reset();
}

namespace {

std::string strExampleText(const std::string& strName) {
  std::ifstream in(std::string(LEXORBIS_SOURCE_DIR) + "/examples/" + strName, std::ios::binary);
  std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::erase(s, '\r');
  return s;
}

// Collapses every third branch, then places the tree and records a paint of
// its top left corner, as the window does: what the window leaves in boxes.
// Returns the places of the layout, each box named by its rank depth first.
std::string strLaidOut(CDisplayBranch& root) {
  std::unordered_map<const CDisplayNode*, std::size_t> rank;
  int nBranch = 0;
  vVisitBoxes(root, [&](CDisplayNode& node, const auto&) {
    rank.emplace(&node, rank.size());
    if (!node.bLeaf && ++nBranch % 3 == 0) static_cast<CDisplayBranch&>(node).bExpanded = false;
    return EBoxVisit::Enter;
  });
  constexpr std::int32_t kWidth = 1200;
  constexpr std::int32_t kHeight = 900;
  CParseTreeLayout layout;
  layout.vLayout(&root, kWidth, kHeight);
  const CTreeOrigin origin{layout.horizontal().nOffset, layout.vertical().nOffset, 0, 0};
  std::vector<CVisibleBox> visible;
  layout.vCollectVisible(origin, kWidth, kHeight, nullptr, visible);
  CBoxGrid grid;
  vRecordPaint(visible, origin, kWidth, kHeight, grid);
  std::ostringstream out;
  for (const CPlacedBox& box : layout.boxes()) {
    out << rank.at(box.pNode) << '@' << box.nColumn << ',' << box.nLevel << '+' << box.nSpan << ' ';
  }
  return out.str();
}

// Every box of a tree, depth first, with what the views read of it: depth,
// kind, label, parse item, child count, expanded state and the place the
// last paint recorded.
std::string strBoxes(const CDisplayBranch& root) {
  std::ostringstream out;
  out << root.strLabel() << '/' << root.pParseNode;
  vVisitBoxes(const_cast<CDisplayBranch&>(root), [&out](CDisplayNode& node, const auto& path) {
    out << '\n' << path.size() << (node.bLeaf ? " [" : " ") << node.strLabel() << '/'
        << node.pParseNode << ' ' << node.nColumn << ',' << node.nLevel << '+' << node.nSpan;
    if (node.bLeaf) return EBoxVisit::Enter;
    const auto& branch = static_cast<const CDisplayBranch&>(node);
    out << '#' << branch.children.size() << (branch.bExpanded ? "" : " collapsed");
    return EBoxVisit::Enter;
  });
  return out.str();
}

// Builds the display tree of pTree from the heap and from the arena, lays
// both out and checks that they agree in everything the views see.
void vExpectArenaBoxesMatch(const cxaParseBranch* pTree, const cxAtomTable& atoms) {
  const auto pHeap = pBuildDisplayTree(pTree, atoms, true, false);
  const auto pArena = pBuildDisplayTree(pTree, atoms, true, true);
  ASSERT_EQ(pHeap->nStore, BOX_STORE_HEAP);
  ASSERT_EQ(pArena->nStore, BOX_STORE_OWNER);
  EXPECT_EQ(strBoxes(*pArena), strBoxes(*pHeap));
  // Both kinds keep short labels alike, so each label is also checked
  // against what it shows.
  std::size_t nWrong = 0;
  vVisitBoxes(*pArena, [&](CDisplayNode& node, const auto&) {
    std::string strShown;
    if (node.bLeaf) {
      const char* const pszText = static_cast<const cxaParseNode*>(node.pParseNode)->pszGetText();
      strShown = pszText != nullptr ? pszText : "<NULL>";
    } else {
      strShown = atoms.strAtomName(static_cast<const cxaParseBranch*>(node.pParseNode)->nGetAtmType());
    }
    if (node.strLabel() != strShown) ++nWrong;
    return EBoxVisit::Enter;
  });
  EXPECT_EQ(nWrong, 0u);
  EXPECT_EQ(strLaidOut(*pArena), strLaidOut(*pHeap));
  EXPECT_EQ(strBoxes(*pArena), strBoxes(*pHeap));
  EXPECT_EQ(strPrintDisplayTree(*pArena), strPrintDisplayTree(*pHeap));
}

}  // namespace

// The boxes from the arena are the boxes made one by one on the heap, for
// trees wide, deep, rebalanced and with labels too long to sit in a box, and
// stay so once laid out, painted and partly collapsed.
TEST(CDisplayTreeArena, BuildsTheBoxesOfTheHeapBuild) {
  // Labels of every length the boxes store differently: empty, the longest
  // that sits in a box and one byte more, ones that do not fit in what is
  // left of a block, ones too long for any block; and many rules whose boxes
  // share their names.
  {
    SCOPED_TRACE("labels");
    ParseTreeText text;
    cxaParseTree holder;
    constexpr std::size_t kLengths[] = {0, 1, 8, 9, 4095, 4096, 4097, 9000, 30000, 3};
    for (int i = 0; i < 900; ++i) {
      const std::string strRule = "R" + std::to_string(i % 70) + std::string(i % 5 * 3, '_');
      const std::int32_t nAtom = text.atoms.nAtomByName(strRule, true);
      holder.pOpenBranch(nAtom, 1, 10, false, false);
      const std::size_t nLength = kLengths[static_cast<std::size_t>(i) % std::size(kLengths)];
      holder.pAddLeaf(text.pToken(std::string(nLength, static_cast<char>('a' + i % 26)).c_str()));
      if (i % 3 != 0) holder.vCloseBranch();
    }
    vExpectArenaBoxesMatch(holder.pRoot.get(), text.atoms);
  }

  std::string strWide;
  for (int i = 0; i < 5000; ++i) strWide += "E( " + std::to_string(i) + " T( x _ y ) ) ";
  std::string strDeep;
  for (int i = 0; i < 3000; ++i) strDeep += "E( a ";
  for (int i = 0; i < 3000; ++i) strDeep += ") ";
  const std::string strLong = "E( a-label-much-longer-than-any-small-string T( ~ ) ) " +
                              std::string(70000, 'z') + " F( )";
  for (const std::string& strTree : {strWide, strDeep, strLong}) {
    SCOPED_TRACE(strTree.substr(0, 30));
    ParseTreeText text;
    const auto pRoot = text.pBuild(strTree);
    vExpectArenaBoxesMatch(pRoot.get(), text.atoms);
    vRebalance(pRoot.get(), text.atoms.nAtomByName("E"));
    vExpectArenaBoxesMatch(pRoot.get(), text.atoms);
  }

  // A real grammar's trees, as the dialog gets them: before and after
  // rebalancing, with the branches rebalancing makes.
  const auto pEngine = pCompile(strExampleText("arithmetic.lexo"));
  std::string strSample;
  for (int i = 0; i < 2000; ++i) {
    if (i > 0) strSample += "+-*/"[i % 4];
    const std::string strNumber = std::to_string(i);
    if (i % 7 != 0) {
      strSample += strNumber;
      continue;
    }
    strSample += '(';
    strSample += strNumber;
    strSample += "*3-1)";
  }
  for (const bool bRebalance : {false, true}) {
    SCOPED_TRACE(bRebalance ? "rebalanced" : "as parsed");
    CEvaluationOptions options;
    options.bRebalance = bRebalance;
    CEvaluation eval(*pEngine);
    eval.vRun(pEngine->atoms().nAtomByName("expr"), strSample, options);
    ASSERT_TRUE(eval.bMatched());
    vExpectArenaBoxesMatch(eval.pTree(), pEngine->atoms());
  }
}

// A leaf box keeps the length of its token's text in 24 bits: texts from
// 16 MB on are counted when asked, in arena and heap trees alike.
TEST(CDisplayTreeArena, TokenTextsLongerThanTheBoxCountsAreLabelledWhole) {
  ParseTreeText text;
  cxaParseTree holder;
  const std::vector<std::size_t> lengths = {(std::size_t{1} << 24) - 2, (std::size_t{1} << 24) - 1,
                                            (std::size_t{1} << 24) + 3, 5};
  for (const std::size_t nLength : lengths) {
    holder.pAddLeaf(text.pToken(std::string(nLength, 'q').c_str()));
  }
  for (const bool bArena : {true, false}) {
    SCOPED_TRACE(bArena ? "arena" : "heap");
    const auto pDisplay = pBuildDisplayTree(holder.pRoot.get(), text.atoms, true, bArena);
    ASSERT_EQ(pDisplay->children.size(), lengths.size());
    for (std::size_t i = 0; i < lengths.size(); ++i) {
      const CDisplayNode& box = *pDisplay->children[i];
      EXPECT_EQ(box.nLabelSize(), lengths[i]);
      EXPECT_EQ(box.strLabel().size(), lengths[i]);
      EXPECT_EQ(box.strLabel().data(),
                static_cast<const cxaParseNode*>(box.pParseNode)->pszGetText());
    }
  }
}

// Heap boxes appended to an arena tree, and arena boxes appended to it
// later, are freed with the tree (a leak or double free shows under the
// sanitizers); an arena tree with boxes appended after the build stays the
// heap tree with the same boxes appended.
TEST(CDisplayTreeArena, TakesHeapBoxesAndLateBoxes) {
  ParseTreeText text;
  const auto pRoot = text.pBuild("E( 1 2 ) F( )");
  const auto vAppendLate = [](CDisplayBranch& root) {
    auto& e = static_cast<CDisplayBranch&>(*root.children[0]);
    auto pHeapBranch = CDisplayBranch::pNew("H", nullptr);
    pHeapBranch->pAppend(CDisplayNode::pNew("h", nullptr));
    e.pAppend(std::move(pHeapBranch));
    // Into the empty list of a built branch, and shared labels on new boxes.
    auto& f = static_cast<CDisplayBranch&>(*root.children[1]);
    f.pAppend(root.pMakeBranch(e, nullptr));
    f.pAppend(root.pMakeLeaf("", nullptr));
    auto* const pLate =
        static_cast<CDisplayBranch*>(root.pAppend(root.pMakeBranch("L", nullptr)));
    for (int i = 0; i < 1000; ++i) pLate->pAppend(root.pMakeLeaf(std::to_string(i), nullptr));
    pLate->pAppend(CDisplayNode::pNew(std::string(100, 'q'), nullptr));
    return pLate;
  };
  auto pDisplay = pBuildDisplayTree(pRoot.get(), text.atoms, true);
  const auto pHeap = pBuildDisplayTree(pRoot.get(), text.atoms, true, false);
  const CDisplayBranch* const pLate = vAppendLate(*pDisplay);
  vAppendLate(*pHeap);
  EXPECT_EQ(pLate->nStore, BOX_STORE_ARENA);
  EXPECT_EQ(strPrintDisplayTree(*pDisplay).substr(0, 51),
            "E\n  [1]\n  [2]\n  H\n    [h]\nF\n  E\n  []\nL\n  [0]\n  [1]\n");
  EXPECT_EQ(pLate->children.size(), 1001u);
  EXPECT_EQ(strBoxes(*pDisplay), strBoxes(*pHeap));
  EXPECT_EQ(strPrintDisplayTree(*pDisplay), strPrintDisplayTree(*pHeap));
  pDisplay.reset();
}

// Boxes made from parse items keep no label of their own but read their
// token's text or their rule's name; a branch labelled like such a box, in
// either store, copies or shares that text rather than a label slot the box
// does not have.
TEST(CDisplayTreeArena, BranchesLabelledLikeBoxesOfParseItems) {
  ParseTreeText text;
  const auto pRoot = text.pBuild("E( 1 a-token-text-longer-than-a-box ~ )");
  for (const bool bArena : {true, false}) {
    SCOPED_TRACE(bArena ? "arena" : "heap");
    auto pDisplay = pBuildDisplayTree(pRoot.get(), text.atoms, true, bArena);
    auto& e = static_cast<CDisplayBranch&>(*pDisplay->children[0]);
    ASSERT_EQ(e.children.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      const std::string strLeaf(e.children[i]->strLabel());
      auto* const pCopy = pDisplay->pAppend(pDisplay->pMakeBranch(*e.children[i], nullptr));
      EXPECT_EQ(pCopy->strLabel(), strLeaf);
    }
    pDisplay->pAppend(pDisplay->pMakeBranch(e, nullptr));
    EXPECT_EQ(strPrintDisplayTree(*pDisplay),
              "E\n  [1]\n  [a-token-text-longer-than-a-box]\n  [<NULL>]\n1\n"
              "a-token-text-longer-than-a-box\n<NULL>\nE\n");
  }
}
