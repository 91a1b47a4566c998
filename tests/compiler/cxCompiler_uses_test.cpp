// What an evaluation used of the grammar: the alternatives of the parse it
// kept, those that leave no branch included, and the tokens of each token
// rule, dropped ones included. Noting uses must never change the tree.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "analyzer/cxaParseTree.h"
#include "analyzer/cxaRuleDef.h"
#include "compiler/cxCompiler.h"
#include "tests/CompiledGrammar.h"
#include "tests/ExampleGrammars.h"
#include "tokenizer/cxTokenRule.h"

namespace {

// The custom ids of the alternatives the parse of strSample kept.
std::set<std::int32_t> usedIds(cxCompiler& engine, const std::string& strRule,
                               const std::string& strSample, bool* pbParsed = nullptr) {
  cxUseRecord record;
  engine.vSetUseRecord(&record);
  vTokenize(engine, strSample);
  cxToken* pStop = nullptr;
  cxaParseProgress progress{};
  const auto pTree = engine.pParse(engine.atoms().nAtomByName(strRule), &pStop, &progress);
  engine.vSetUseRecord(nullptr);
  if (pbParsed != nullptr) *pbParsed = pTree != nullptr && engine.tokenList().bIsEnd(pStop);
  std::set<std::int32_t> ids;
  for (const cxaRuleDef* pDef : record.alternatives) ids.insert(pDef->nCustId);
  return ids;
}

// The event dump of a parse, after the simplification, and whether it matched.
std::string strDumpOf(cxCompiler& engine, const std::string& strRule, const std::string& strSample,
                      bool bNoteUses) {
  cxUseRecord record;
  engine.vSetUseRecord(bNoteUses ? &record : nullptr);
  vTokenize(engine, strSample);
  std::FILE* const pFile = std::tmpfile();
  engine.vSetDumpSink(pFile);
  cxToken* pStop = nullptr;
  cxaParseProgress progress{};
  const auto pTree = engine.pParse(engine.atoms().nAtomByName(strRule), &pStop, &progress);
  engine.vSetDumpSink(nullptr);
  engine.vSetUseRecord(nullptr);
  std::string strDump = pTree != nullptr ? "tree\n" : "no tree\n";
  std::rewind(pFile);
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pFile)) > 0) strDump.append(buffer, n);
  std::fclose(pFile);
  return strDump;
}

// As the document hands an example to the engine: without carriage returns.
std::string strReadExample(const std::string& strName) {
  std::ifstream in(std::string(LEXORBIS_SOURCE_DIR) + "/examples/" + strName, std::ios::binary);
  std::string strText{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  strText.erase(std::remove(strText.begin(), strText.end(), '\r'), strText.end());
  return strText;
}

// b is read again by the second alternative of s to be tried; with C it
// comes from the memo, whose events must still say that h matched.
std::string strAlikeGrammar(bool bCached) {
  const std::string c = bCached ? "C" : "";
  return "[seperators]\n0:\\x20\n1:x\n2:y\n3:z\n4:w\n[rules]\n5:numbers\n[grammar]\n"
         "10:{s}=0:{b}{y$}\n"
         "11:{s}=0:{b}{z$}\n"
         "12:" +
         c +
         "{b}=0:{x$}{h}\n"
         "-13:{h}=0:{w$}{w$}\n"
         "14:{s}=0:{n}\n"
         "15:{n}=0:{number!}\n"
         "16:{n}=0:{x$}{x$}\n";
}

}  // namespace

TEST(cxCompilerUses, AlternativesOfTheKeptParseCountThoseWithoutABranchToo) {
  const struct {
    const char* pszSample;
    std::set<std::int32_t> expected;
  } rows[] = {
      // 11 is tried first (the later of two equal lengths) and rolled back.
      {"x w w y", {10, 12, 13}},
      {"x w w z", {11, 12, 13}},
      // A unit rule onto a rule of one token: neither makes a branch.
      {"7", {14, 15}},
      {"x x", {14, 16}},
  };
  for (const bool bCached : {false, true}) {
    auto engine = pCompile(strAlikeGrammar(bCached));
    for (const auto& r : rows) {
      SCOPED_TRACE(std::string(r.pszSample) + (bCached ? " cached" : ""));
      bool bParsed = false;
      EXPECT_EQ(usedIds(*engine, "s", r.pszSample, &bParsed), r.expected);
      EXPECT_TRUE(bParsed);
    }
  }
}

TEST(cxCompilerUses, AFailedParseUsesNoAlternativeButItsTokensCount) {
  auto engine = pCompile(strAlikeGrammar(false));
  cxUseRecord record;
  engine->vSetUseRecord(&record);
  vTokenize(*engine, "x w w w");
  cxToken* pStop = nullptr;
  cxaParseProgress progress{};
  EXPECT_EQ(engine->pParse(engine->atoms().nAtomByName("s"), &pStop, &progress), nullptr);
  engine->vSetUseRecord(nullptr);
  EXPECT_TRUE(record.alternatives.empty());
  // Per rule, the blanks of id 0 included, though the list dropped them.
  std::map<std::string, std::int64_t> byText;
  for (const auto& [pRule, nCount] : record.tokens) {
    byText[pRule == nullptr ? "<none>" : pRule->strSource] += nCount;
  }
  EXPECT_EQ(byText, (std::map<std::string, std::int64_t>{{"0:\\x20", 3}, {"1:x", 1}, {"4:w", 3}}));
}

TEST(cxCompilerUses, NotingUsesLeavesTheTreeAsItWas) {
  struct Run {
    std::string strGrammar;
    std::string strRule;
    std::string strSample;
  };
  std::vector<Run> runs;
  for (const ExampleGrammar& example : kExampleGrammars) {
    runs.push_back(
        {strReadExample(example.pszGrammar), example.pszRule, strReadExample(example.pszSample)});
  }
  for (const bool bCached : {false, true}) {
    for (const char* pszSample : {"x w w y", "x w w z", "7", "x x", "x w w"}) {
      runs.push_back({strAlikeGrammar(bCached), "s", pszSample});
    }
  }
  // Right recursion leaves placeholders for the simplification to tidy.
  runs.push_back(
      {"[seperators]\n0:\\x20\n1:+\n[rules]\n2:numbers\n[grammar]\n"
       "10:{e}=0:{t}{+$}{e}\n-11:{e}=0:{t}\n12:{t}=0:{number!}\n",
       "e", "1 + 2 + 3"});
  for (const Run& run : runs) {
    SCOPED_TRACE(run.strRule + ": " + run.strSample);
    auto engine = pCompile(run.strGrammar);
    const std::string strPlain = strDumpOf(*engine, run.strRule, run.strSample, false);
    EXPECT_EQ(strDumpOf(*engine, run.strRule, run.strSample, true), strPlain);
  }
}
