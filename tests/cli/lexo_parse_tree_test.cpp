// `lexo parse` prints the whole parse tree: every token as a leaf, in input
// order, and every branch of the tree `--json` prints, as parsed and after
// rebalancing. Run as the real binary on the reference workload.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "LexoRunner.h"

namespace {

// The 199 tokens that `lexorbis-workload 199` writes: long rows of sums and
// products in parentheses, which the parser gives as rows of sibling branches.
const std::string kWorkload = strFixture("workload-199.txt");

struct PrintedTree {
  std::vector<std::string> leaves;  // labels, without their brackets
  std::size_t nBranches = 0;
};

PrintedTree treeOf(const std::string& strOut) {
  PrintedTree tree;
  std::istringstream in(strOut);
  for (std::string strLine; std::getline(in, strLine);) {
    const std::size_t nStart = strLine.find_first_not_of(' ');
    if (nStart == std::string::npos) continue;
    if (strLine[nStart] == '[' && strLine.back() == ']') {
      tree.leaves.push_back(strLine.substr(nStart + 1, strLine.size() - nStart - 2));
    } else {
      ++tree.nBranches;
    }
  }
  return tree;
}

// The texts of the token stream, from "... Text: [TEXT]" lines.
std::vector<std::string> vecTokenTexts(const std::string& strOut) {
  std::vector<std::string> texts;
  std::istringstream in(strOut);
  for (std::string strLine; std::getline(in, strLine);) {
    const std::size_t nStart = strLine.find("Text: [") + 7;
    texts.push_back(strLine.substr(nStart, strLine.size() - nStart - 1));
  }
  return texts;
}

std::size_t nOccurrences(const std::string& strText, const std::string& strWhat) {
  std::size_t n = 0;
  for (std::size_t i = strText.find(strWhat); i != std::string::npos;
       i = strText.find(strWhat, i + 1)) {
    ++n;
  }
  return n;
}

}  // namespace

TEST(lexoParse, PrintsEveryTokenAndBranchOfTheWorkloadSampleBeforeAndAfterRebalance) {
  const std::string strGrammar = strExample("arithmetic.lexo");
  const LexoResult tokens = runLexo({"tokens", strGrammar, kWorkload});
  ASSERT_EQ(tokens.nStatus, 0) << tokens.strErr;
  const std::vector<std::string> texts = vecTokenTexts(tokens.strOut);
  ASSERT_EQ(texts.size(), 199u);

  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, std::vector<std::string>{"--rebalance"}}) {
    SCOPED_TRACE(options.empty() ? "as parsed" : "rebalanced");
    std::vector<std::string> args{"parse", strGrammar, "--rule", "expr", kWorkload};
    args.insert(args.end(), options.begin(), options.end());
    const LexoResult printed = runLexo(args);
    ASSERT_EQ(printed.nStatus, 0) << printed.strErr;
    const PrintedTree tree = treeOf(printed.strOut);
    EXPECT_EQ(tree.leaves.size(), 199u);
    EXPECT_EQ(tree.leaves, texts);

    args.push_back("--json");
    const LexoResult json = runLexo(args);
    ASSERT_EQ(json.nStatus, 0) << json.strErr;
    // The JSON's root is not printed.
    EXPECT_EQ(tree.nBranches + 1, nOccurrences(json.strOut, R"("kind":"branch")"));
  }
}
