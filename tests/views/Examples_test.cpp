// The grammars in examples/ are what a new user opens first: each must open
// without definition errors and match its whole sample with its start rule.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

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
