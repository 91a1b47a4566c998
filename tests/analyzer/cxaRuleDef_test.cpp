/*
 * Checks how one line of grammar text becomes a rule definition, and how a whole stream of such
 * lines is loaded and filed. Each test builds a small vocabulary in memory, because a definition
 * finds its elements by atom name. Parsing enters the rule's own atom and keeps the expression as
 * text; validation then turns that text into elements, so a line may name a rule that is defined
 * further down. The last two tests go through cxAnalyzer, which takes a stream through both steps
 * and throws when a line is refused.
 */
#include "analyzer/cxaRuleDef.h"

#include <gtest/gtest.h>

#include <sstream>

#include "analyzer/cxAnalyzer.h"
#include "analyzer/cxAtomTable.h"
#include "foundation/ctkErrors.h"
#include "tokenizer/cxTokenizerMap.h"

namespace {

// Atoms of a small token vocabulary: "+$" (id 10) and "number!" (id 11).
struct Vocabulary {
  // The map must be filled before it is entered into the atom table. Rules share the ids entered
  // here: a rule numbered 10 is refused as a duplicate of "+$".
  Vocabulary() {
    std::istringstream in("[seperators]\n10:+\n[rules]\n11:numbers\n[grammar]\n");
    map.vLoadFromStream(in);
    atoms.vEnterTokenMap(map);
  }
  cxTokenizerMap map;
  cxAtomTable atoms;
};

// The defaults stand for a load that did not throw: code 0 and line -1.
struct Failure {
  std::int32_t nCode = 0;
  std::string strText;
  std::int32_t nValue = 0;
  std::int32_t nLine = -1;
};

Failure loadFailure(const std::string& strGrammar) {
  Vocabulary v;
  cxAnalyzer analyzer(v.atoms);
  std::istringstream in(strGrammar);
  try {
    analyzer.bLoadGrammar(in, 5);
  } catch (const cxAnalyzerException& e) {
    return {e.nCode(), e.pszText() ? e.pszText() : "<none>", e.nValue(), e.nLine()};
  }
  return {};
}

}  // namespace

TEST(cxaRuleDef, ParsesEveryPartOfALine) {
  Vocabulary v;
  cxaRuleDef term(v.atoms);
  ASSERT_TRUE(term.bParseLine("6:{term}=0:{number!}"));
  cxaRuleDef def(v.atoms);
  // Read from the left: id 5, flag C for caching, rule name expr, priority 10, then the
  // expression. The rule atom exists from here on, but its subtype stays undefined until
  // validation.
  ASSERT_TRUE(def.bParseLine("5:C{expr}=10:{term}{+$}{expr}"));
  EXPECT_EQ(def.nCustId, 5);
  EXPECT_TRUE(def.bCache);
  EXPECT_FALSE(def.bHidden);
  EXPECT_EQ(def.nPrio, 10);
  EXPECT_EQ(*def.strExpr, "{term}{+$}{expr}");
  EXPECT_EQ(v.atoms.strAtomName(def.nRuleAtom), "expr");
  EXPECT_EQ(v.atoms.nAtomByCustId(5), def.nRuleAtom);
  EXPECT_EQ(v.atoms.pAtomInfo(def.nRuleAtom)->nSubType, ATM_SUBT_RULE_UNDEF);

  // Validation resolves {term} to the atom entered by the first line and the trailing {expr} to
  // the rule itself. That last element makes the rule right recursive and its atom open, while
  // term, built from a token alone, is finite.
  ASSERT_TRUE(term.bValidate());
  ASSERT_TRUE(def.bValidate());
  ASSERT_EQ(def.nCount, 3);
  EXPECT_EQ(def.apElements[0]->nAtmType, term.nRuleAtom);
  EXPECT_EQ(def.apElements[1]->nAtmType, v.atoms.nAtomByName("+$"));
  EXPECT_EQ(def.apElements[2]->nAtmType, def.nRuleAtom);
  EXPECT_TRUE(def.bIsRightRecursive(def.nRuleAtom));
  EXPECT_FALSE(def.bIsLeftRecursive(def.nRuleAtom));
  EXPECT_EQ(v.atoms.pAtomInfo(def.nRuleAtom)->nSubType, ATM_SUBT_RULE_OPEN);
  EXPECT_EQ(v.atoms.pAtomInfo(term.nRuleAtom)->nSubType, ATM_SUBT_RULE_FINITE);
}

// A minus sign before the id marks the rule hidden and the id is stored positive, so -7 gives 7.
// Without digits the id is 0. Of the letters before the brace, only a capital C turns caching on:
// "xyzC" does, "c" does not.
TEST(cxaRuleDef, FlagsIdsPrioritiesAndElementNames) {
  struct Case {
    const char* pszLine;
    std::int32_t nCustId;
    bool bHidden;
    bool bCache;
    std::int32_t nPrio;
    const char* pszFirstElement;
  };
  const Case cases[] = {
      {"-7:{list}=0:{number!}", 7, true, false, 0, "number!"},
      {"xyzC{a}=1:{+$}", 0, false, true, 1, "+$"},
      {"c{a}=1:{+$}", 0, false, false, 1, "+$"},
      {"12:{a}= -3 :{+$}", 12, false, false, -3, "+$"},  // blanks around the priority
      {"-2147483647:{a}=+5:{+$}", 2147483647, true, false, 5, "+$"},
      {"4:{a}=1:{number!", 4, false, false, 1, "number!"},  // unterminated element
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszLine);
    Vocabulary v;
    cxaRuleDef def(v.atoms);
    ASSERT_TRUE(def.bParseLine(c.pszLine));
    ASSERT_TRUE(def.bValidate());
    EXPECT_EQ(def.nCustId, c.nCustId);
    EXPECT_EQ(def.bHidden, c.bHidden);
    EXPECT_EQ(def.bCache, c.bCache);
    EXPECT_EQ(def.nPrio, c.nPrio);
    ASSERT_EQ(def.nCount, 1);
    EXPECT_EQ(v.atoms.strAtomName(def.apElements[0]->nAtmType), c.pszFirstElement);
  }
}

TEST(cxaRuleDef, EscapedBraceBelongsToTheElementName) {
  Vocabulary v;
  cxaRuleDef odd(v.atoms);
  ASSERT_TRUE(odd.bParseLine("3:{x}y}=0:{+$}"));  // the rule name is taken literally
  cxaRuleDef def(v.atoms);
  // After C++ unescaping the element reads {x\}y}. The backslash keeps the first brace from
  // closing the element and is dropped from the name, which then matches the atom x}y entered by
  // the line above.
  ASSERT_TRUE(def.bParseLine("4:{a}=0:{x\\}y}{+$}"));
  ASSERT_TRUE(def.bValidate());
  ASSERT_EQ(def.nCount, 2);
  EXPECT_EQ(v.atoms.strAtomName(def.apElements[0]->nAtmType), "x}y");
}

// Offsets count the characters as written, backslash included: in {x\}y}{b} the first element
// closes at 5 and the second opens at 6. Scanning ends at the first character outside an element,
// so "{a} {b}" stops at the blank at 3 and {b} is not reported. nStop is npos when the whole text
// was consumed.
TEST(cxaRuleDef, ScansElementsWhereTheyStandInTheExpression) {
  const struct {
    const char* pszExpr;
    const char* pszSpans;  // open-close=name, "-" for no closing brace
    std::size_t nStop;
  } cases[] = {
      {"{a}{+$}", "0-2=a 3-6=+$", std::string::npos},
      {"{x\\}y}{b}", "0-5=x}y 6-8=b", std::string::npos},
      {"{a}{b", "0-2=a 3-=b", std::string::npos},
      {"{a} {b}", "0-2=a", 3},
      {"x{a}", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszExpr);
    std::size_t nStop = 0;
    std::string strSpans;
    for (const cxaElementSpan& span : vecScanElements(c.pszExpr, nStop)) {
      if (!strSpans.empty()) strSpans += " ";
      strSpans += std::to_string(span.nOpen) + "-" +
                  (span.nClose == std::string::npos ? "" : std::to_string(span.nClose)) + "=" +
                  span.strName;
    }
    EXPECT_EQ(strSpans, c.pszSpans);
    EXPECT_EQ(nStop, c.nStop);
  }
}

TEST(cxAnalyzer, LoaderReportsEachErrorWithCodeTextAndLine) {
  struct Case {
    const char* pszGrammar;
    std::int32_t nCode;
    const char* pszText;
    // The zero-based element position for an undefined part, the id for a duplicate, otherwise 0.
    // Two rules without an id clash as well, both having id 0.
    std::int32_t nValue;
    std::int32_t nLine;  // 5 is the index of the stream's first line
  };
  const Case cases[] = {
      {"1:{a}=0\n", ANERR_RULEDEF_WRONG, "1:{a}=0", 0, 5},
      {"1:{a}0:{+$}\n", ANERR_RULEDEF_WRONG, "1:{a}0:{+$}", 0, 5},
      {"'c\n1:{a} =0:{+$}\n", ANERR_RULEDEF_EXPR_WRONG, "1:{a} =0:{+$}", 0, 6},
      {"1:{}=0:{+$}\n", ANERR_RULEDEF_EXPR_WRONG, "1:{}=0:{+$}", 0, 5},
      {"1:{a}=0:{+$} {+$}\n", ANERR_RULEDEF_EXPR_WRONG, "{+$} {+$}", 0, 5},
      {"\n1:{a}=0:\n", ANERR_RULEDEF_EXPR_EMPTY, "", 0, 6},
      // Ids and priorities are numbers as written: atoi would read each of
      // these as some number all the same.
      {"x:{a}=0:{+$}\n", ANERR_RULEDEF_WRONG, "x:{a}=0:{+$}", 0, 5},
      {":{a}=0:{+$}\n", ANERR_RULEDEF_WRONG, ":{a}=0:{+$}", 0, 5},
      {"2 :{a}=0:{+$}\n", ANERR_RULEDEF_WRONG, "2 :{a}=0:{+$}", 0, 5},
      {" 2:{a}=0:{+$}\n", ANERR_RULEDEF_WRONG, " 2:{a}=0:{+$}", 0, 5},
      {"--2:{a}=0:{+$}\n", ANERR_RULEDEF_WRONG, "--2:{a}=0:{+$}", 0, 5},
      {"+2:{a}=0:{+$}\n", ANERR_RULEDEF_WRONG, "+2:{a}=0:{+$}", 0, 5},
      {"2147483648:{a}=0:{+$}\n", ANERR_RULEDEF_WRONG, "2147483648:{a}=0:{+$}", 0, 5},
      {"-2147483648:{a}=0:{+$}\n", ANERR_RULEDEF_WRONG, "-2147483648:{a}=0:{+$}", 0, 5},
      {"4:{a}=x:{+$}\n", ANERR_RULEDEF_WRONG, "4:{a}=x:{+$}", 0, 5},
      {"4:{a}=:{+$}\n", ANERR_RULEDEF_WRONG, "4:{a}=:{+$}", 0, 5},
      {"4:{a}=1 2:{+$}\n", ANERR_RULEDEF_WRONG, "4:{a}=1 2:{+$}", 0, 5},
      {"{a}=99999999999:{+$}\n", ANERR_RULEDEF_WRONG, "{a}=99999999999:{+$}", 0, 5},
      // The value of an undefined element is its place in the expression.
      {"1:{a}=0:{b}\n", ANERR_RULEDEF_PART_UNDEFINED, "{b}", 0, 5},
      {"1:{a}=0:{+$}{+$}{b}\n", ANERR_RULEDEF_PART_UNDEFINED, "{+$}{+$}{b}", 2, 5},
      {"{a}=1:{+$}\n{b}=1:{+$}\n", ANERR_DUPLICATE_CUSTID, "{b}=1:{+$}", 0, 6},
      {"10:{a}=1:{+$}\n", ANERR_DUPLICATE_CUSTID, "10:{a}=1:{+$}", 10, 5},
      // Validation runs after all lines are parsed: the failing line is the second.
      {"1:{a}=0:{+$}\n2:{a}=0:{zz}\n3:{b}=0:{a}\n", ANERR_RULEDEF_PART_UNDEFINED, "{zz}", 0, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszGrammar);
    const Failure f = loadFailure(c.pszGrammar);
    EXPECT_EQ(f.nCode, c.nCode) << pszErrorName(f.nCode);
    EXPECT_EQ(f.strText, c.pszText);
    EXPECT_EQ(f.nValue, c.nValue);
    EXPECT_EQ(f.nLine, c.nLine);
  }
}

TEST(cxAnalyzer, FilesDefinitionsInTrialOrderAndUnitRules) {
  Vocabulary v;
  cxAnalyzer analyzer(v.atoms);
  std::istringstream in(
      "' the rule b is named before its first line\n"
      "1:{a}=0:{b}\n"
      "2:{a}=0:{b}{+$}{b}\n"
      "3:{a}=0:{b}{+$}{a}\n"
      "-4:{b}=0:{number!}\n"
      "[END]\n"
      "5:{never}=0:{+$}\n");
  // The load succeeds although b is used two lines before it is defined. Reading ends at [END],
  // which leaves four definitions and no atom for "never"; looking up an unknown name gives 0.
  ASSERT_TRUE(analyzer.bLoadGrammar(in));
  ASSERT_EQ(analyzer.definitions().size(), 4u);
  EXPECT_EQ(v.atoms.nAtomByName("never"), 0);

  const std::int32_t a = v.atoms.nAtomByName("a");
  const std::int32_t b = v.atoms.nAtomByName("b");
  const auto* pAlternatives = analyzer.pAlternatives(a);
  ASSERT_NE(pAlternatives, nullptr);
  ASSERT_EQ(pAlternatives->size(), 3u);
  EXPECT_EQ((*pAlternatives)[0]->nCustId, 3);
  EXPECT_EQ((*pAlternatives)[1]->nCustId, 2);
  EXPECT_EQ((*pAlternatives)[2]->nCustId, 1);
  // One recursive definition is enough to make the atom open: only rule 3 ends in {a}.
  EXPECT_EQ(v.atoms.pAtomInfo(a)->nSubType, ATM_SUBT_RULE_OPEN);
  EXPECT_EQ(v.atoms.pAtomInfo(b)->nSubType, ATM_SUBT_RULE_FINITE);

  // A unit rule has a single element and is looked up by element atom first, rule atom second. The
  // hidden one keeps its positive id 4 but carries no definition pointer, so pDef must be tested
  // before use.
  const cxaUnitRule* pVisible = analyzer.pUnitRule(b, a);
  ASSERT_NE(pVisible, nullptr);
  EXPECT_EQ(pVisible->nCustId, 1);
  EXPECT_NE(pVisible->pDef, nullptr);
  const cxaUnitRule* pHidden = analyzer.pUnitRule(v.atoms.nAtomByName("number!"), b);
  ASSERT_NE(pHidden, nullptr);
  EXPECT_EQ(pHidden->nCustId, 4);
  EXPECT_EQ(pHidden->pDef, nullptr);
}
