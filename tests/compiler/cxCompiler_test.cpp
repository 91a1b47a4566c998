/*
 * Compiles small grammars from text and drives the engine in the order its callers need: set a
 * stream, tokenize all of it, detach the stream, then parse from the atom of a rule. The token
 * list stays in the compiler between these calls, so a new sample needs vReset first. A parse that
 * returns a tree may still have stopped early, which is why the stop token is checked against the
 * end of the list. Other tests cover the errors thrown during construction, the nesting limit, and
 * the tree being the same with and without an event dump.
 */
#include "compiler/cxCompiler.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <sstream>
#include <string>

#include "analyzer/cxAtomTable.h"
#include "analyzer/cxaParseTree.h"
#include "tests/analyzer/TreeHelpers.h"
#include "foundation/ctkErrors.h"
#include "foundation/cxCharStream.h"
#include "tests/CompiledGrammar.h"

namespace {

// Blanks have id 0 and so never reach the token list, and '+' has id 10, which a test below
// watches for. {E} is left recursive, and {T} leads back to {E} through parentheses, which lets a
// sample nest as deep as it likes.
const char* const kArithmetic =
    "[seperators]\n0: \n10:+\n12:(\n13:)\n[tokens]\n14:skip\n[rules]\n11:numbers\n[grammar]\n"
    "1:{E}=10:{E}{+$}{T}\n2:{E}=20:{T}\n3:{T}=0:{number!}\n4:{T}=0:{($}{E}{)$}\n[end]\n";

// Gives the caught error back by value so a test can look at its code, text and line. Code 0 means
// that the grammar compiled without an error, which then shows up as a wrong code in the caller.
ctkExceptionBase constructionError(const std::string& strText) {
  try {
    pCompile(strText);
  } catch (const ctkExceptionBase& e) {
    return e;
  }
  return ctkExceptionBase(0);
}

}  // namespace

TEST(cxCompiler, TokenizesPushedStreamsAndPopsThemWhenRead) {
  auto compiler = pCompile(kArithmetic);
  EXPECT_EQ(compiler->nTokenizeAll(), 0);  // nothing pushed
  EXPECT_TRUE(compiler->tokenList().bEmpty());

  auto empty = pMakeStringStream("");
  compiler->vSetInput(empty.get());
  EXPECT_EQ(compiler->nTokenizeAll(), 0);
  EXPECT_FALSE(compiler->tokenizer().bHasInput());

  // Pushed twice, read once; the blanks (id 0) are counted but not stored.
  auto sample = pMakeStringStream("1 + 2");
  compiler->vSetInput(sample.get());
  compiler->vSetInput(sample.get());
  const std::int32_t nWatch[] = {10};
  compiler->vSetWatchedIds(nWatch, 1);
  // The five are "1", blank, "+", blank and "2"; without the two blanks, three stay in the list.
  EXPECT_EQ(compiler->nTokenizeAll(), 5);
  EXPECT_EQ(compiler->tokenList().nCount(), 3u);
  EXPECT_TRUE(compiler->bWatchedIdSeen());
  compiler->vSetInput(nullptr);

  compiler->vReset();
  EXPECT_TRUE(compiler->tokenList().bEmpty());
}

TEST(cxCompiler, ParsesFromTheFirstTokenAndHandsOutTheTree) {
  auto compiler = pCompile(kArithmetic);
  cxaParseProgress progress{};
  cxToken* pStop = nullptr;
  EXPECT_EQ(compiler->pParse(compiler->atoms().nAtomByName("E"), &pStop, &progress), nullptr);
  EXPECT_EQ(progress.nFailKind, 4);  // empty list: started at the end marker

  auto sample = pMakeStringStream("(1 + 2) + 3");
  compiler->vSetInput(sample.get());
  compiler->nTokenizeAll();
  compiler->vSetInput(nullptr);
  // The failed parse above has filled this in, so it is cleared before the next one.
  progress = {};
  auto pRoot = compiler->pParse(compiler->atoms().nAtomByName("E"), &pStop, &progress);
  ASSERT_NE(pRoot, nullptr);
  EXPECT_TRUE(compiler->tokenList().bIsEnd(pStop));
  EXPECT_EQ(pRoot->nGetAtmType(), 0);
  EXPECT_EQ(pRoot->nGetIDValue(), -1);
  EXPECT_EQ(pRoot->nGetPrio(), 32767);
  EXPECT_NE(pRoot->pFirst, nullptr);
  compiler->vRebalance(pRoot.get(), compiler->atoms().nAtomByName("E"));

  // An atom number without a rule is a mistake of the caller and throws, whereas a sample that
  // does not match only gives a null tree.
  EXPECT_THROW(compiler->pParse(9999, &pStop, &progress), cxAnalyzerException);
}

TEST(cxCompiler, ConstructionErrorsCarryCodeTextAndLine) {
  struct Case {
    std::string strText;
    std::int32_t nCode;
    const char* pszText;
    std::int32_t nLine;
  };
  const Case cases[] = {
      {"[tokens]\n5:a\n5:b\n[grammar]\n", ANERR_DUPLICATE_CUSTID, "5:a", 1},  // the first holder
      {"[tokens]\n5:a\n[grammar]\n'x\n1:{E}={a$}\n", ANERR_RULEDEF_WRONG, "1:{E}={a$}", 4},
      {"[tokens]\n5:a\n[grammar]\n1:{E}=0:{b$}\n", ANERR_RULEDEF_PART_UNDEFINED, "{b$}", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.strText);
    const ctkExceptionBase e = constructionError(c.strText);
    EXPECT_EQ(e.nCode(), c.nCode) << pszErrorName(e.nCode());
    ASSERT_NE(e.pszText(), nullptr);
    EXPECT_NE(std::string(e.pszText()).find(c.pszText), std::string::npos) << e.pszText();
    if (c.nLine >= 0) {
      EXPECT_EQ(e.nLine(), c.nLine);
    }
  }
}

TEST(cxCompiler, DeepNestingIsAnErrorNotACrash) {
  auto compiler = pCompile(kArithmetic);
  const std::int32_t nE = compiler->atoms().nAtomByName("E");
  // The stream lives only as long as this call, while the compiler holds a plain pointer to it, so
  // it is detached before returning. The tokens stay in the compiler for the parse that follows.
  const auto vLoad = [&](const std::string& strSample) {
    compiler->vReset();
    auto stream = pMakeStringStream(strSample);
    compiler->vSetInput(stream.get());
    compiler->nTokenizeAll();
    compiler->vSetInput(nullptr);
  };

  // Well inside the default limit: each parenthesis costs three levels.
  vLoad(std::string(2000, '(') + "1" + std::string(2000, ')'));
  cxaParseProgress progress{};
  cxToken* pStop = nullptr;
  EXPECT_NE(compiler->pParse(nE, &pStop, &progress), nullptr);

  // At three levels each, the 2000 parentheses above need about 6000 levels, below the limit of
  // 10000 that the error text must name. These 100000 would need about 300000, so the parse has to
  // give up with an exception before the call stack runs out.
  vLoad(std::string(100000, '(') + "1" + std::string(100000, ')'));
  progress = {};
  try {
    compiler->pParse(nE, &pStop, &progress);
    FAIL() << "no exception";
  } catch (const cxAnalyzerException& e) {
    EXPECT_EQ(e.nCode(), ANERR_NESTING_TOO_DEEP);
    EXPECT_STREQ(pszErrorName(e.nCode()), "ANERR_NESTING_TOO_DEEP");
    ASSERT_NE(e.pszText(), nullptr);
    EXPECT_NE(std::string(e.pszText()).find("10000"), std::string::npos);
  }
}

// A grammar names the newer rule kinds by their kind, as it does the older
// ones: an INI file with line values after "=" and comments after "#" and ";".
TEST(cxCompiler, LineKindsAreNamedByTheirKindAndParseAnIniFile) {
  auto compiler = pCompile(
      "[seperators]\n0: \n0:\\n\n1:[\n2:]\n[rules]\n3:linecomments,#\n0:linecomments,;\n"
      "4:linevalues,=,trim\n5:jsonstrings\n6:jsonnumbers\n[grammar]\n"
      "10:{ini}=0:{ini}{section}\n11:{ini}=0:{section}\n"
      "12:{section}=0:{[$}{#literal#}{]$}{entries}\n13:{section}=0:{[$}{#literal#}{]$}\n"
      "14:{entries}=0:{entries}{entry}\n15:{entries}=0:{entry}\n"
      "16:{entry}=0:{#literal#}{linevalue!}\n17:{entry}=0:{linecomment!}\n"
      "18:{json}=0:{jsonstring!}\n19:{json}=0:{jsonnumber!}\n[end]\n");
  // The atom name is the singular of the rule kind with "!" after it, and 0 is what an unknown
  // name would give.
  for (const char* pszName : {"linecomment!", "linevalue!", "jsonstring!", "jsonnumber!"}) {
    EXPECT_NE(compiler->atoms().nAtomByName(pszName), 0) << pszName;
  }

  auto sample = pMakeStringStream(
      "[server]\nhost = example.org\n# the port\nport=8080 ; kept\n[empty]\n; dropped\n");
  compiler->vSetInput(sample.get());
  compiler->nTokenizeAll();
  compiler->vSetInput(nullptr);
  std::string strValues;
  for (cxToken* p = compiler->tokenList().pFirst(); !compiler->tokenList().bIsEnd(p);
       p = cxTokenList::pNext(p)) {
    if (p->nIDValue == 4) strValues += std::string("[") + p->pszText + "]";
  }
  // The value starts after "=" and runs to the end of the line with its outer blanks trimmed, so
  // "; kept" belongs to it. A ";" comment is recognised only on a line of its own, and there id 0
  // drops it.
  EXPECT_EQ(strValues, "[example.org][8080 ; kept]");
  cxaParseProgress progress{};
  cxToken* pStop = nullptr;
  const auto pRoot = compiler->pParse(compiler->atoms().nAtomByName("ini"), &pStop, &progress);
  ASSERT_NE(pRoot, nullptr);
  EXPECT_TRUE(compiler->tokenList().bIsEnd(pStop));
}

TEST(cxCompiler, TheTreeBuiltWhileParsingIsTheTreeBuiltAfterwards) {
  // Long samples, whose events fill several chunks: a sum of products with
  // parentheses (left recursion), a list (right recursion, placeholders
  // the simplification joins) and both broken at the very end. A parse that
  // dumps its events builds the tree after the parse.
  const char* const kGrammars[] = {
      "[seperators]\n0: \n0:\\n\n1:+\n2:*\n3:(\n4:)\n[rules]\n7:numbers\n[grammar]\n"
      "10:{E}=10:{E}{+$}{T}\n11:{E}=20:{T}\n12:{T}=30:{T}{*$}{F}\n13:{T}=40:{F}\n"
      "14:{F}=50:{number!}\n15:{F}=50:{($}{E}{)$}\n[end]\n",
      "[seperators]\n0: \n1:,\n2:(\n3:)\n[rules]\n7:numbers\n[grammar]\n"
      "10:{L}=10:{I}{,$}{L}\n11:{L}=20:{I}\n12:{I}=30:{number!}\n13:{I}=30:{($}{L}{)$}\n[end]\n",
  };
  // The fixed seed gives the same samples on every run, so a failure can be repeated.
  std::mt19937 rng(25);
  for (const char* pszGrammar : kGrammars) {
    const bool bList = std::string(pszGrammar).find("{L}") != std::string::npos;
    std::string strSample;
    std::int32_t nOpen = 0;
    // A parenthesis closes only after a number and opens only after an operator, so the sample
    // stays valid at every step. At most six are open at once, which keeps the nesting far from
    // the limit.
    while (strSample.size() < 120000) {
      strSample += std::to_string(rng() % 1000);
      if (nOpen > 0 && rng() % 4 == 0) {
        strSample += ")";
        --nOpen;
      }
      strSample += bList ? "," : (rng() % 2 == 0 ? " + " : "*");
      if (nOpen < 6 && rng() % 5 == 0) {
        strSample += "(";
        ++nOpen;
      }
    }
    // The loop leaves off after an operator or an opening parenthesis, so one more number is
    // needed before the open parentheses can be closed.
    strSample += "1" + std::string(static_cast<std::size_t>(nOpen), ')');
    for (const bool bBroken : {false, true}) {
      const std::string strText = bBroken ? strSample + (bList ? "," : "+") : strSample;
      SCOPED_TRACE(std::string(pszGrammar) + (bBroken ? " broken" : ""));
      auto compiler = pCompile(pszGrammar);
      const std::int32_t nRule = compiler->atoms().nAtomByName(bList ? "L" : "E");
      const AtomName fnName = [&](std::int32_t n) { return compiler->atoms().strAtomName(n); };
      std::string strTrees[2];
      std::string strStops[2];
      for (const bool bDump : {false, true}) {
        vTokenize(*compiler, strText);
        std::FILE* const pDump = bDump ? std::tmpfile() : nullptr;
        compiler->vSetDumpSink(pDump);
        cxaParseProgress progress{};
        cxToken* pStop = nullptr;
        const auto pRoot = compiler->pParse(nRule, &pStop, &progress);
        // The sink is taken away before the file is closed, so that the compiler never holds a
        // closed file.
        compiler->vSetDumpSink(nullptr);
        if (pDump != nullptr) std::fclose(pDump);
        if (pRoot != nullptr) EXPECT_EQ(strLinkFault(pRoot.get()), "");
        strTrees[bDump] = strDetailedTree(pRoot.get(), fnName);
        strStops[bDump] = compiler->tokenList().bIsEnd(pStop) ? "end" : std::to_string(pStop->nStart);
      }
      EXPECT_EQ(strTrees[0], strTrees[1]);
      EXPECT_EQ(strStops[0], strStops[1]);
      // Two empty trees would also be equal. The size rules that out, and shows that the broken
      // sample still gives a large tree for the part before its last operator.
      EXPECT_GT(strTrees[0].size(), 100000u);
    }
  }
}
