// The grammars in examples/ are what a new user opens first: each must open
// without definition errors and match its whole sample with its start rule.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "analyzer/cxaParseTree.h"
#include "compiler/cxCompiler.h"
#include "document/CRecordingPrompter.h"
#include "document/CLexorbisDoc.h"
#include "foundation/cxCharStream.h"
#include "tests/ExampleGrammars.h"
#include "views/CDisplayTree.h"
#include "views/CDisplayTreeBuilder.h"

namespace {

std::string strExample(const std::string& strName) {
  return std::string(LEXORBIS_SOURCE_DIR) + "/examples/" + strName;
}

std::string strRead(const std::string& strPath) {
  std::ifstream in(strPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Evaluation {
  std::unique_ptr<cxaParseBranch> pTree;
  bool bConsumedAll = false;
};

// As the evaluation dialog runs it. The tree refers to the engine's tokens;
// the caller keeps the document alive while it uses the tree.
Evaluation evaluate(cxCompiler& compiler, const std::string& strRule, const std::string& strText) {
  const auto pStream = pMakeStringStream(strText);
  compiler.vSetDumpSink(nullptr);
  compiler.vReset();
  compiler.vSetInput(pStream.get());
  compiler.vSetWatchedIds(nullptr, 0);
  compiler.nTokenizeAll();
  cxToken* pStop = nullptr;
  cxaParseProgress progress{};
  Evaluation result;
  result.pTree = compiler.pParse(compiler.atoms().nAtomByName(strRule), &pStop, &progress);
  result.bConsumedAll = pStop != nullptr && compiler.tokenList().bIsEnd(pStop);
  compiler.vSetInput(nullptr);
  return result;
}

// An item of the parse tree with its depth below the root.
using Placed = std::pair<const cxaTreeItem*, std::size_t>;

// What a faithful display shows, in reading order: every branch and every
// token at its depth, no placeholder.
std::vector<Placed> vecShownItems(const cxaParseBranch& root) {
  std::vector<Placed> shown;
  std::vector<const cxaTreeItem*> next{root.pFirst};  // per open branch
  while (!next.empty()) {
    const cxaTreeItem* const pItem = next.back();
    if (pItem == nullptr) {
      next.pop_back();
      continue;
    }
    next.back() = pItem->pNext();
    if (static_cast<const cxaParseItem*>(pItem)->bIsPlaceholder()) continue;
    shown.emplace_back(pItem, next.size());
    if (pItem->bIsBranch()) next.push_back(static_cast<const cxaParseBranch*>(pItem)->pFirst);
  }
  return shown;
}

// The parse items behind the boxes, in the same order and form.
std::vector<Placed> vecBoxItems(const CDisplayBranch& root) {
  std::vector<Placed> boxes;
  std::vector<std::pair<const CDisplayBranch*, std::size_t>> next{{&root, 0}};
  while (!next.empty()) {
    auto& [pBranch, nIndex] = next.back();
    if (nIndex == pBranch->children.size()) {
      next.pop_back();
      continue;
    }
    const CDisplayNode& node = *pBranch->children[nIndex++];
    boxes.emplace_back(node.pParseNode, next.size());
    if (!node.bLeaf) next.emplace_back(&static_cast<const CDisplayBranch&>(node), 0);
  }
  return boxes;
}

// Where the boxes first differ from what the display should show; "none"
// when they agree.
std::string strFirstDifference(const CDisplayBranch& display, const cxaParseBranch& tree) {
  const std::vector<Placed> boxes = vecBoxItems(display);
  const std::vector<Placed> shown = vecShownItems(tree);
  const auto [itBox, itShown] =
      std::mismatch(boxes.begin(), boxes.end(), shown.begin(), shown.end());
  if (itBox == boxes.end() && itShown == shown.end()) return "none";
  return "at item " + std::to_string(itBox - boxes.begin()) + " of " +
         std::to_string(shown.size()) + " (" + std::to_string(boxes.size()) + " boxes)";
}

}  // namespace

TEST(Examples, OpenWithoutErrorsAndMatchTheirWholeSample) {
  for (const ExampleGrammar& c : kExampleGrammars) {
    SCOPED_TRACE(c.pszGrammar);
    const std::string strBytes = strRead(strExample(c.pszGrammar));
    ASSERT_FALSE(strBytes.empty());
    // The grammar file format: every line, the last included, ends with CR LF.
    for (std::size_t i = 0; i < strBytes.size(); ++i) {
      if (strBytes[i] == '\n') {
        EXPECT_TRUE(i > 0 && strBytes[i - 1] == '\r') << "at byte " << i;
      }
    }
    EXPECT_EQ(strBytes.substr(strBytes.size() - 2), "\r\n");

    CRecordingPrompter prompter;
    CLexorbisDoc doc(prompter);
    ASSERT_TRUE(doc.OnOpenDocument(strExample(c.pszGrammar)));
    EXPECT_EQ(prompter.strShown(), "");

    const Evaluation result =
        evaluate(doc.compiler(), c.pszRule, strRead(strExample(c.pszSample)));
    EXPECT_NE(result.pTree, nullptr);
    EXPECT_TRUE(result.bConsumedAll);
  }
}

TEST(Examples, DisplayTreesShowEveryBranchAndTokenBeforeAndAfterRebalance) {
  for (const ExampleGrammar& c : kExampleGrammars) {
    SCOPED_TRACE(c.pszGrammar);
    CRecordingPrompter prompter;
    CLexorbisDoc doc(prompter);
    ASSERT_TRUE(doc.OnOpenDocument(strExample(c.pszGrammar)));
    cxCompiler& compiler = doc.compiler();
    const Evaluation result = evaluate(compiler, c.pszRule, strRead(strExample(c.pszSample)));
    ASSERT_NE(result.pTree, nullptr);
    const auto pDisplay = pBuildDisplayTree(result.pTree.get(), compiler.atoms(), true);
    EXPECT_EQ(strFirstDifference(*pDisplay, *result.pTree), "none") << "as parsed";

    compiler.vRebalance(result.pTree.get(), compiler.atoms().nAtomByName(c.pszRule));
    const auto pRebalanced = pBuildDisplayTree(result.pTree.get(), compiler.atoms(), true);
    EXPECT_EQ(strFirstDifference(*pRebalanced, *result.pTree), "none") << "rebalanced";
  }
}

// What `make run` shows: the display tree of the arithmetic sample.
TEST(Examples, ArithmeticSampleGroupsProductsUnderTerms) {
  CRecordingPrompter prompter;
  CLexorbisDoc doc(prompter);
  ASSERT_TRUE(doc.OnOpenDocument(strExample("arithmetic.lexo")));
  const Evaluation result = evaluate(doc.compiler(), "expr", "2 * (3 + 4) - 10 / 5\n");
  ASSERT_NE(result.pTree, nullptr);
  const auto pDisplay = pBuildDisplayTree(result.pTree.get(), doc.compiler().atoms(), true);
  EXPECT_EQ(strPrintDisplayTree(*pDisplay),
            "expr\n"
            "  [2]\n"
            "  term\n"
            "    [*]\n"
            "    factor\n"
            "      [(]\n"
            "      expr\n"
            "        [3]\n"
            "      expr\n"
            "        [+]\n"
            "        [4]\n"
            "      [)]\n"
            "expr\n"
            "  [-]\n"
            "  [10]\n"
            "  term\n"
            "    [/]\n"
            "    [5]\n");
}
