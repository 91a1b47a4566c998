// The parser on small grammars: which alternative wins, the exact events it
// records, where it stops, and what the progress record says after a failure.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "analyzer/cxAnalyzer.h"
#include "analyzer/cxAtomTable.h"
#include "analyzer/cxaParseResult.h"
#include "analyzer/cxaRuleDef.h"
#include "compiler/cxCompiler.h"
#include "foundation/ctkErrors.h"
#include "foundation/cxCharStream.h"

namespace {

const char* const kTokens = "[seperators]\n0: \n10:+\n[rules]\n11:numbers\n[grammar]\n";
const char* const kLeftRecursive = "1:{E}=10:{E}{+$}{T}\n2:{E}=20:{T}\n3:{T}=0:{number!}\n";
const char* const kRightRecursive = "1:{E}=10:{T}{+$}{E}\n2:{E}=20:{T}\n3:{T}=0:{number!}\n";

struct Fixture {
  explicit Fixture(const std::string& strGrammar) {
    std::istringstream in(std::string(kTokens) + strGrammar);
    compiler = std::make_unique<cxCompiler>(in);
  }
  void vTokenize(const std::string& strSample) {
    compiler->vReset();
    auto stream = pMakeStringStream(strSample);
    compiler->vSetInput(stream.get());
    compiler->nTokenizeAll();
    compiler->vSetInput(nullptr);
  }
  std::int32_t nAtom(const char* pszName) const { return compiler->atoms().nAtomByName(pszName); }
  bool bParse(const char* pszRule) {
    result = std::make_unique<cxaParseResult>();
    progress = cxaParseProgress{};
    cxTokenList& list = compiler->tokenList();
    return compiler->analyzer().bParse(nAtom(pszRule), list, &progress, list.pFirst(), &pStop,
                                       result.get());
  }
  // Events as text: "<E" rule begin, ">" rule end, token text, "_" placeholder.
  std::string strEvents() const {
    std::string out;
    for (const cxaParseEvent& e : result->events()) {
      if (!out.empty()) out += ' ';
      switch (e.nKind) {
        case PEV_RULE_BEGIN: out += "<" + compiler->atoms().strAtomName(e.nAtmType); break;
        case PEV_RULE_END: out += ">"; break;
        case PEV_TOKEN: out += e.pToken ? e.pToken->pszText : "_"; break;
        default: out += "~"; break;
      }
    }
    return out;
  }
  std::string strStop() const {
    return compiler->tokenList().bIsEnd(pStop) ? "<end>" : pStop->pszText;
  }

  std::unique_ptr<cxCompiler> compiler;
  std::unique_ptr<cxaParseResult> result;
  cxaParseProgress progress{};
  cxToken* pStop = nullptr;
};

}  // namespace

TEST(cxAnalyzerParse, RecordsTheEventsOfEachRecursionKind) {
  struct Case {
    const char* pszGrammar;
    const char* pszRule;
    const char* pszEvents;
    const char* pszStop;
  };
  const Case cases[] = {
      // Grown from the left: the recognised E becomes the placeholder.
      {kLeftRecursive, "E", "1 <E _ + 2 >", "<end>"},
      // Iterated to the right: the phrase after "+" follows as a sibling.
      {kRightRecursive, "E", "<E 1 + _ > 2", "<end>"},
      // Trailing tokens are the caller's business.
      {kLeftRecursive, "T", "1", "+"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pszGrammar) + c.pszRule);
    Fixture f(c.pszGrammar);
    f.vTokenize("1 + 2");
    ASSERT_TRUE(f.bParse(c.pszRule));
    EXPECT_EQ(f.strEvents(), c.pszEvents);
    EXPECT_EQ(f.strStop(), c.pszStop);
  }
}

TEST(cxAnalyzerParse, FailuresAreRecordedInTheProgress) {
  Fixture f(kLeftRecursive);
  f.vTokenize("");
  EXPECT_FALSE(f.bParse("E"));
  EXPECT_EQ(f.progress.nFailKind, 4);
  EXPECT_EQ(f.progress.nFailTOID, -1);

  // The input ends inside line 1; that is kept whatever fails later.
  f.vTokenize("1 +");
  EXPECT_TRUE(f.bParse("E"));
  EXPECT_EQ(f.strStop(), "+");
  EXPECT_EQ(f.progress.nFailKind, 1);
  EXPECT_EQ(f.progress.nFailRule, f.nAtom("E"));
  EXPECT_EQ(f.progress.nFailCustId, 1);
  EXPECT_EQ(f.progress.nFailFlag, -1);
  EXPECT_EQ(f.progress.pFailToken, nullptr);

  // A token where a rule element must start.
  f.vTokenize("+ 1");
  EXPECT_FALSE(f.bParse("E"));
  EXPECT_EQ(f.progress.nFailKind, 3);
  ASSERT_NE(f.progress.pFailToken, nullptr);
  EXPECT_STREQ(f.progress.pFailToken->pszText, "+");
}

TEST(cxAnalyzerParse, SelfRecursiveUnitLineEndsInsteadOfLooping) {
  // {E}={E} matches without consuming anything: at the end of the input it is
  // rolled back, before a token it is taken once, and neither loops.
  Fixture f(std::string(kLeftRecursive) + "4:{E}=0:{E}\n");
  f.vTokenize("1");
  ASSERT_TRUE(f.bParse("E"));
  EXPECT_EQ(f.strEvents(), "1");
  f.vTokenize("1 2");
  ASSERT_TRUE(f.bParse("E"));
  EXPECT_EQ(f.strEvents(), "1 <E _ > 2");
  EXPECT_EQ(f.strStop(), "<end>");
}

TEST(cxAnalyzerParse, UnknownRuleOnlyWhenRecognitionReachesIt) {
  Fixture f(kLeftRecursive);
  f.vTokenize("1");
  EXPECT_THROW(f.bParse("+$"), cxAnalyzerException);  // a token atom has no lines

  // A line naming a rule that was read but never filed.
  cxAtomTable& atoms = f.compiler->atoms();
  cxaRuleDef orphan(atoms);
  ASSERT_TRUE(orphan.bParseLine("90:{M}=0:{+$}"));
  ASSERT_TRUE(orphan.bValidate());
  auto pUser = std::make_unique<cxaRuleDef>(atoms);
  ASSERT_TRUE(pUser->bParseLine("91:{U}=0:{T}{+$}{M}"));
  ASSERT_TRUE(pUser->bValidate());
  f.compiler->analyzer().vAddRuleDef(std::move(pUser));

  f.vTokenize("1");
  EXPECT_FALSE(f.bParse("U"));
  f.vTokenize("1 + +");
  try {
    f.bParse("U");
    FAIL() << "no exception";
  } catch (const cxAnalyzerException& e) {
    EXPECT_EQ(e.nCode(), ANERR_UNKNOWN_RULE);
    EXPECT_EQ(e.pszText(), nullptr);
    EXPECT_EQ(e.nValue(), 0);
  }
}

TEST(cxAnalyzerParse, CachedAlternativeIsReplayedFromTheMemo) {
  Fixture f("1:{S}=0:{A}{+$}{+$}\n2:{S}=0:{A}{+$}\n3:C{A}=0:{number!}{number!}\n");
  f.vTokenize("1 2 +");
  ASSERT_TRUE(f.bParse("S"));
  // Line 1 recognised A and then failed; line 2 took A from the memo.
  EXPECT_EQ(f.strEvents(), "<S <A 1 2 > + >");
  EXPECT_EQ(f.compiler->analyzer().nMemoSize(), 1u);
  f.compiler->analyzer().vClearMemo();
  EXPECT_EQ(f.compiler->analyzer().nMemoSize(), 0u);
}

TEST(cxAnalyzerParse, TokensWithoutAtomOrRule) {
  Fixture f(std::string(kLeftRecursive) + "7:{L}=0:{#literal#}\n8:{S}=0:{T}{+$}{T}\n");
  cxTokenList& list = f.compiler->tokenList();
  const cxTokenRule* pNumber = f.compiler->tokenMap().pFindRule(11);
  const cxTokenRule* pPlus = f.compiler->tokenMap().pFindRule(10);
  const auto vFill = [&](std::initializer_list<const char*> texts) {
    list.vClear();
    for (const char* psz : texts) {
      if (psz[0] == '?') {
        list.vAppend(psz, nullptr, 999, 0, nullptr);  // no atom has custom id 999
      } else {
        list.vAppend(psz, psz[0] == '+' ? pPlus : pNumber, psz[0] == '+' ? 10 : 11, 0, nullptr);
      }
    }
  };

  // An atom-0 token is passed over where it would start a rule...
  vFill({"?", "1"});
  ASSERT_EQ(list.pFirst()->nAtmType, 0);
  ASSERT_TRUE(f.bParse("T"));
  EXPECT_EQ(f.strEvents(), "1");
  vFill({"1", "+", "?", "2"});
  ASSERT_TRUE(f.bParse("S"));
  EXPECT_EQ(f.strEvents(), "<S 1 + 2 >");
  // ...but a token element does not take it.
  vFill({"1", "?", "+", "2"});
  EXPECT_FALSE(f.bParse("S"));
  EXPECT_EQ(f.progress.nFailKind, 2);
  ASSERT_NE(f.progress.pFailToken, nullptr);
  EXPECT_STREQ(f.progress.pFailToken->pszText, "?");

  // A token no rule produced matches "#literal#" only.
  list.vClear();
  list.vAppend("zz", nullptr, -1, 0, nullptr);
  EXPECT_TRUE(f.bParse("L"));
  EXPECT_FALSE(f.bParse("T"));
  EXPECT_EQ(f.progress.nFailKind, 2);
}

TEST(cxAnalyzerParse, InstalledLiteralMatcherDecidesForRulelessTokens) {
  struct DigitsOnly : cxaLiteralMatcher {
    bool bMatchLiteral(cxaParseResult*, std::int32_t nElementAtom, cxToken* pToken,
                       std::int32_t& nAtom, std::int32_t& nIDValue,
                       std::int32_t& nExtra) override {
      if (pToken == nullptr || pToken->pszText[0] < '0' || pToken->pszText[0] > '9') return false;
      nAtom = nElementAtom;
      nIDValue = 77;
      nExtra = 5;
      return true;
    }
  } matcher;
  Fixture f(kLeftRecursive);
  f.compiler->analyzer().vSetLiteralMatcher(&matcher);
  cxTokenList& list = f.compiler->tokenList();
  list.vAppend("42", nullptr, -1, 0, nullptr);
  ASSERT_TRUE(f.bParse("T"));
  ASSERT_EQ(f.result->events().size(), 1u);
  const cxaParseEvent& e = f.result->events()[0];
  EXPECT_EQ(e.nAtmType, f.nAtom("number!"));
  EXPECT_EQ(e.nIDValue, 77);
  EXPECT_EQ(e.nExtra, 5);

  // Building the tree writes the matcher's answer into the token.
  f.result->pBuildTree(nullptr);
  EXPECT_EQ(list.pFirst()->nAtmType, f.nAtom("number!"));
  EXPECT_EQ(list.pFirst()->nIDValue, 77);

  list.vClear();
  list.vAppend("x", nullptr, -1, 0, nullptr);
  EXPECT_FALSE(f.bParse("T"));
}
