// The properties dialog's texts in their three forms, without the dialog.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>

#include "analyzer/cxAtomTable.h"
#include "analyzer/cxaParseTree.h"
#include "compiler/cxCompiler.h"
#include "foundation/cxCharStream.h"
#include "tests/CompiledGrammar.h"
#include "tokenizer/cxToken.h"
#include "views/CPropertiesText.h"

namespace {

// Space and + are the separators, and {sum} has two definitions: one that ends in {sum} again and
// one of a single number. The tests look atom numbers up by name, as these depend on how the text
// is compiled.
const char* const kGrammar =
    "[seperators]\n0: \n1:+\n[rules]\n7:numbers\n[grammar]\n"
    "10:{sum}=10:{number!}{+$}{sum}\n11:{sum}=20:{number!}\n";

}  // namespace

// The leaf wraps a token filled in by hand, so its values are shown as set, with nothing
// tokenized.
TEST(CPropertiesText, LeafShowsIdValueAtomAndText) {
  const auto pEngine = pCompile(kGrammar);
  cxToken token;
  token.nIDValue = 7;
  token.nAtmType = 3;
  token.pszText = "42";
  const cxaParseNode leaf(&token);
  const CPropertiesText texts = propertiesOfParseItem(*pEngine, &leaf);
  EXPECT_EQ(texts.strCaption, std::string("cxaParseNode Properties"));
  EXPECT_EQ(texts.strText, std::string("ID-Value:\t\t7\r\nAtmType:\t\t3\r\nText:\t\t42\r\n"));
}

TEST(CPropertiesText, LeafWithoutTextShowsNull) {
  const auto pEngine = pCompile(kGrammar);
  cxToken token;
  token.nIDValue = -1;
  token.nAtmType = -1;
  const cxaParseNode leaf(&token);
  EXPECT_EQ(propertiesOfParseItem(*pEngine, &leaf).strText,
           std::string("ID-Value:\t\t-1\r\nAtmType:\t\t-1\r\nText:\t\tNULL\r\n"));
  // A leaf made without a token shows 0 for both numbers, not the -1 of the token above, and the
  // same NULL for its text.
  const cxaParseNode placeholder(nullptr);
  EXPECT_EQ(propertiesOfParseItem(*pEngine, &placeholder).strText,
           std::string("ID-Value:\t\t0\r\nAtmType:\t\t0\r\nText:\t\tNULL\r\n"));
}

// The branch is given only numbers and flags; the Init line is the right side of the grammar
// definition, which the engine has to supply.
TEST(CPropertiesText, BranchShowsTheExpressionOfItsDefinition) {
  const auto pEngine = pCompile(kGrammar);
  const std::int32_t nSum = pEngine->atoms().nAtomByName("sum");
  const cxaParseBranch branch(nSum, 10, 10, false, true);
  const CPropertiesText texts = propertiesOfParseItem(*pEngine, &branch);
  EXPECT_EQ(texts.strCaption, std::string("cxaParseBranch Properties"));
  EXPECT_EQ(texts.strText, "ID-Value:\t\t10\r\nAtmType:\t\t" + std::to_string(nSum) +
                              "\r\nPrec.Prio:\t\t10\r\nInit:\t\t{number!}{+$}{sum}\r\n");

  // The root and rebalanced branches have no definition of their own.
  const cxaParseBranch root(0, BRANCH_ID_ROOT, BRANCH_PRIO_NONE, false, false);
  EXPECT_EQ(propertiesOfParseItem(*pEngine, &root).strText,
           std::string("ID-Value:\t\t-1\r\nAtmType:\t\t0\r\nPrec.Prio:\t\t32767\r\nInit:\t\tNULL\r\n"));
  // The same branch against an engine compiled from an empty grammar keeps its own three numbers
  // but loses the expression: Init is looked up in the engine passed in and falls back to NULL.
  const auto pEmpty = pCompile("");
  EXPECT_EQ(propertiesOfParseItem(*pEmpty, &branch).strText,
           "ID-Value:\t\t10\r\nAtmType:\t\t" + std::to_string(nSum) +
               "\r\nPrec.Prio:\t\t10\r\nInit:\t\tNULL\r\n");
}

TEST(CPropertiesText, AtomShowsItsTypeNames) {
  const auto pEngine = pCompile(kGrammar);
  const std::int32_t nSum = pEngine->atoms().nAtomByName("sum");
  const CPropertiesText texts = propertiesOfAtom(*pEngine, nSum);
  EXPECT_EQ(texts.strCaption, std::string("Analyzer Expression Class Properties"));
  // {sum} recurses on its right: an open rule.
  EXPECT_EQ(texts.strText, "nAtmType:\t" + std::to_string(nSum) +
                              "\r\nMType:\t\tATM_MTYPE_RULE\r\nSubType:\t\tATM_SUBT_RULE_OPEN\r\n");
  const std::int32_t nPlus = pEngine->atoms().nAtomByName("+$");
  EXPECT_TRUE(propertiesOfAtom(*pEngine, nPlus).strText.find("MType:\t\tATM_MTYPE_TOKEN\r\n") !=
          std::string::npos);
}

// Both 0 and a number far past the atoms of this small grammar give the placeholder text, while
// the caption stays the same as for a known atom.
TEST(CPropertiesText, AtomWithoutInformationShowsNull) {
  const auto pEngine = pCompile(kGrammar);
  EXPECT_EQ(propertiesOfAtom(*pEngine, 0).strText, std::string("<NULL>"));
  EXPECT_EQ(propertiesOfAtom(*pEngine, 9999).strText, std::string("<NULL>"));
  EXPECT_EQ(propertiesOfAtom(*pEngine, 0).strCaption,
           std::string("Analyzer Expression Class Properties"));
}

// Values just outside each range give the text NULL, not a null pointer, so the result can go into
// a string directly. The subtype -1 is the exception, with a name of its own.
TEST(CPropertiesText, TypeNamesCoverEveryValue) {
  EXPECT_EQ(std::string(pszMainTypeName(0)), std::string("ATM_MTYPE_TOKEN"));
  EXPECT_EQ(std::string(pszMainTypeName(1)), std::string("ATM_MTYPE_COMP_TOKEN"));
  EXPECT_EQ(std::string(pszMainTypeName(2)), std::string("ATM_MTYPE_RULE"));
  EXPECT_EQ(std::string(pszMainTypeName(3)), std::string("NULL"));
  EXPECT_EQ(std::string(pszMainTypeName(-1)), std::string("NULL"));
  EXPECT_EQ(std::string(pszSubTypeName(0)), std::string("ATM_SUBT_RULE_FINITE"));
  EXPECT_EQ(std::string(pszSubTypeName(1)), std::string("ATM_SUBT_RULE_OPEN"));
  EXPECT_EQ(std::string(pszSubTypeName(-1)), std::string("ATM_SUBT_RULE_UNDEF"));
  EXPECT_EQ(std::string(pszSubTypeName(2)), std::string("NULL"));
}

TEST(CPropertiesText, TokenStreamHasOneAlignedLinePerToken) {
  const auto pEngine = pCompile(kGrammar);
  // Before tokenizing, the list is empty, which gives empty text under the usual caption.
  EXPECT_EQ(propertiesOfTokens(pEngine->tokenList()).strText, std::string());
  EXPECT_EQ(propertiesOfTokens(pEngine->tokenList()).strCaption, std::string("Raw token stream"));

  vTokenize(*pEngine, "12 + 345");
  const CPropertiesText texts = propertiesOfTokens(pEngine->tokenList());
  const cxToken* const p1 = pEngine->tokenList().pFirst();
  const cxToken* const p2 = cxTokenList::pNext(p1);
  const cxToken* const p3 = cxTokenList::pNext(p2);
  // The blanks in the sample yield no tokens, so the list must end after the third.
  EXPECT_TRUE(pEngine->tokenList().bIsEnd(cxTokenList::pNext(p3)));
  char szExpected[512];
  // The expected numbers are read from the tokens themselves, so this pins the layout and not the
  // values; the field widths 3, 5 and 4 are minimums that keep the columns aligned.
  std::snprintf(szExpected, sizeof szExpected,
                "AtmType:%3d, IDValue:%5d, TOID:%4d, Text: [12]\r\n"
                "AtmType:%3d, IDValue:%5d, TOID:%4d, Text: [+]\r\n"
                "AtmType:%3d, IDValue:%5d, TOID:%4d, Text: [345]\r\n",
                p1->nAtmType, p1->nIDValue, p1->nTOID, p2->nAtmType, p2->nIDValue, p2->nTOID,
                p3->nAtmType, p3->nIDValue, p3->nTOID);
  EXPECT_EQ(texts.strText, std::string(szExpected));
  // The id value of "+" is 1, right-aligned in five places.
  EXPECT_TRUE(texts.strText.find("IDValue:    1,") != std::string::npos);
}
