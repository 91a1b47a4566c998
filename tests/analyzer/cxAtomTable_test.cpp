#include "analyzer/cxAtomTable.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "foundation/ctkErrors.h"
#include "tokenizer/cxTokenizerMap.h"

namespace {

std::unique_ptr<cxTokenizerMap> pMap(const std::string& strSections) {
  auto map = std::make_unique<cxTokenizerMap>();
  std::istringstream in(strSections);
  map->vLoadFromStream(in);
  return map;
}

// Every atom from 1 up to the first id without a record, as the views list
// them: "id:name:main type".
std::string strAtoms(const cxAtomTable& atoms) {
  std::string out;
  for (std::int32_t n = 1; atoms.pAtomInfo(n) != nullptr; ++n) {
    if (!out.empty()) out += " ";
    out += std::to_string(n) + ":" + atoms.strAtomName(n) + ":" +
           std::to_string(atoms.pAtomInfo(n)->nMType);
  }
  return out;
}

struct RecordingDumpSink : cxAtomDumpSink {
  void vBegin() override { lines.push_back("begin"); }
  void vLine(std::int32_t nIndex, const char* pszText) override {
    lines.push_back(std::to_string(nIndex) + " " + pszText);
  }
  void vEnd() override { lines.push_back("end"); }
  std::vector<std::string> lines;
};

struct Clash {
  std::int32_t nCode = 0;
  std::string strText;
  std::int32_t nValue = 0;
};

Clash enterError(const std::string& strSections) {
  auto map = pMap(strSections);
  cxAtomTable atoms;
  try {
    atoms.vEnterTokenMap(*map);
  } catch (const cxAnalyzerException& e) {
    return {e.nCode(), e.pszText() ? e.pszText() : "<none>", e.nValue()};
  }
  return {};
}

}  // namespace

TEST(cxAtomTable, FreshTableHoldsOnlyTheFixedAtoms) {
  cxAtomTable atoms;
  EXPECT_EQ(atoms.nAtomByName("#literal#", false), ATM_LITERAL);
  EXPECT_EQ(atoms.strAtomName(ATM_NIL), "#nil#");
  EXPECT_EQ(atoms.strAtomName(0), "");
  EXPECT_EQ(atoms.pAtomInfo(1), nullptr);
  EXPECT_EQ(atoms.nAtomByRule(nullptr), ATM_LITERAL);
  ASSERT_NE(atoms.pAtomInfo(ATM_NIL), nullptr);
  EXPECT_EQ(atoms.pAtomInfo(ATM_NIL)->nMType, ATM_MTYPE_COMP_TOKEN);
  EXPECT_EQ(atoms.pAtomInfo(ATM_LITERAL)->nSubType, ATM_SUBT_RULE_FINITE);
  EXPECT_EQ(atoms.nCustIdByAtom(ATM_LITERAL), 0);
  EXPECT_EQ(atoms.nAtomByCustId(0), 0);

  // An absent name without the create flag leaves the counter alone.
  EXPECT_EQ(atoms.nAtomByName("E", false), 0);
  EXPECT_EQ(atoms.nAtomByName("E", true), 1);
  EXPECT_EQ(atoms.nAtomByName("F", true), 2);
  EXPECT_EQ(atoms.nAtomByName("E", true), 1);
  EXPECT_EQ(atoms.nNextId(), 3);
}

// Token trie first, then the separator trie; in each, a node's whole subtree
// before its own rule, and rule entries (key 0) before the characters.
TEST(cxAtomTable, TokenMapAtomsFollowTrieOrderLongerLiteralsFirst) {
  auto map = pMap(
      "[seperators]\n10:+\n11:++\n[tokens]\n20:a\n21:ab\n0:zz\n"
      "[rules]\n30:numbers\n31:identifier\n32:cppmultilinecomments\n");
  cxAtomTable atoms;
  atoms.vEnterTokenMap(*map);
  EXPECT_EQ(strAtoms(atoms),
            "1:identifier!:1 2:ab$:0 3:a$:0 4:number!:1 5:++$:0 6:+$:0 "
            "7:multilinecomment!:1");

  const struct {
    std::int32_t nCustId;
    std::int32_t nAtom;
  } ids[] = {{31, 1}, {21, 2}, {20, 3}, {30, 4}, {11, 5}, {10, 6}, {32, 7}};
  for (const auto& c : ids) {
    SCOPED_TRACE(c.nCustId);
    EXPECT_EQ(atoms.nAtomByCustId(c.nCustId), c.nAtom);
    EXPECT_EQ(atoms.nCustIdByAtom(c.nAtom), c.nCustId);
    EXPECT_EQ(atoms.nAtomByRule(map->pFindRule(static_cast<std::uint32_t>(c.nCustId))), c.nAtom);
    EXPECT_EQ(atoms.pAtomInfo(c.nAtom)->nSubType, ATM_SUBT_RULE_FINITE);
  }
  // Id 0 (a token line and the comment's start literal) gets nothing.
  EXPECT_EQ(atoms.nAtomByName("zz$", false), 0);
  EXPECT_EQ(atoms.nAtomByName("/*$", false), 0);
  for (const auto& pRule : map->vecRules) {
    if (pRule->nId == 0) {
      EXPECT_EQ(atoms.nAtomByRule(pRule.get()), 0);
    }
  }
  EXPECT_EQ(atoms.nAtomByCustId(0), 0);
  EXPECT_EQ(atoms.nNextId(), 8);
}

TEST(cxAtomTable, SameTextInBothSectionsSharesOneAtom) {
  auto map = pMap("[seperators]\n10:ab\n[tokens]\n20:ab\n");
  cxAtomTable atoms;
  atoms.vEnterTokenMap(*map);
  EXPECT_EQ(strAtoms(atoms), "1:ab$:0");
  EXPECT_EQ(atoms.nAtomByCustId(10), 1);
  EXPECT_EQ(atoms.nAtomByCustId(20), 1);
  EXPECT_EQ(atoms.nCustIdByAtom(1), 20);  // the token trie is entered first
  EXPECT_EQ(atoms.nAtomByRule(map->pFindRule(10)), 1);
  EXPECT_EQ(atoms.nAtomByRule(map->pFindRule(20)), 1);
}

// The text names the definition that held the id first, in the order the
// table enters them, not the order of the document.
TEST(cxAtomTable, DuplicateCustomIdNamesTheFirstHolder) {
  const struct {
    const char* pszSections;
    std::int32_t nValue;
    const char* pszText;
  } cases[] = {
      {"[tokens]\n5:x\n5:y\n", 5, "5:x"},
      {"[seperators]\n5:+\n[tokens]\n5:w\n", 5, "5:w"},
      {"[tokens]\n5:ab\n5:a\n", 5, "5:ab"},  // the longer literal is entered first
      {"[rules]\n5:strings\n[tokens]\n5:x\n", 5, "5:x"},
      // The same atom does not excuse a second holder.
      {"[tokens]\n7:same\n[seperators]\n7:same\n", 7, "7:same"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszSections);
    const Clash e = enterError(c.pszSections);
    EXPECT_EQ(e.nCode, ANERR_DUPLICATE_CUSTID);
    EXPECT_EQ(e.nValue, c.nValue);
    EXPECT_EQ(e.strText, c.pszText);
  }
}

TEST(cxAtomTable, RegisterCustIdRefusesEveryTakenId) {
  auto map = pMap("[seperators]\n10:+\n");
  cxAtomTable atoms;
  atoms.vEnterTokenMap(*map);
  const std::int32_t nRule = atoms.nAtomByName("E", true);

  atoms.vRegisterCustId(100, nRule);
  atoms.vRegisterCustId(101, nRule);  // one atom, several ids
  atoms.vRegisterCustId(0, nRule);    // a line without an id
  EXPECT_EQ(atoms.nAtomByCustId(100), nRule);
  EXPECT_EQ(atoms.nAtomByCustId(101), nRule);
  EXPECT_EQ(atoms.nCustIdByAtom(nRule), 100);

  for (const std::int32_t nTaken : {100, 0, 10}) {
    SCOPED_TRACE(nTaken);
    try {
      atoms.vRegisterCustId(nTaken, nRule);  // even for the atom that holds it
      ADD_FAILURE() << "no exception";
    } catch (const cxAnalyzerException& e) {
      EXPECT_EQ(e.nCode(), ANERR_DUPLICATE_CUSTID);
      EXPECT_EQ(e.nValue(), nTaken);
      EXPECT_EQ(e.pszText(), nullptr);
    }
  }
  EXPECT_EQ(atoms.nAtomByCustId(10), atoms.nAtomByName("+$", false));
}

// A rule named like a token atom shares it and keeps the token's record.
TEST(cxAtomTable, RuleNamedLikeATokenSharesItsAtomAndRecord) {
  auto map = pMap("[seperators]\n10:+\n");
  cxAtomTable atoms;
  atoms.vEnterTokenMap(*map);
  const std::int32_t nPlus = atoms.nAtomByName("+$", true);
  EXPECT_EQ(nPlus, 1);
  EXPECT_EQ(atoms.pAddAtomInfo(nPlus, ATM_MTYPE_RULE, ATM_SUBT_RULE_UNDEF), nullptr);
  EXPECT_EQ(atoms.pAtomInfo(nPlus)->nMType, ATM_MTYPE_TOKEN);
  EXPECT_EQ(atoms.pAtomInfo(nPlus)->nSubType, ATM_SUBT_RULE_FINITE);

  const std::int32_t nRule = atoms.nAtomByName("E", true);
  cxAtomInfo* pInfo = atoms.pAddAtomInfo(nRule, ATM_MTYPE_RULE, ATM_SUBT_RULE_UNDEF);
  ASSERT_NE(pInfo, nullptr);
  EXPECT_EQ(pInfo, atoms.pAtomInfo(nRule));
  EXPECT_EQ(pInfo->nAtmType, nRule);
  EXPECT_EQ(pInfo->nSubType, ATM_SUBT_RULE_UNDEF);
}

TEST(cxAtomTable, DumpListsNamesByAscendingIdWithTheCallersCounter) {
  cxAtomTable fresh;
  RecordingDumpSink sink;
  fresh.vDump(sink);
  EXPECT_EQ(sink.lines, (std::vector<std::string>{"begin", "0 AtmID#:   -2, string='#nil#'",
                                                  "1 AtmID#:   -1, string='#literal#'", "end"}));

  // Names sort differently from ids; a name too long for a line is cut at 255.
  auto map = pMap("[tokens]\n1:b\n2:a\n");
  cxAtomTable atoms;
  atoms.vEnterTokenMap(*map);
  const std::string strLong(300, 'L');
  atoms.nAtomByName(strLong, true);
  RecordingDumpSink counted;
  std::int32_t nCounter = 5;
  atoms.vDumpTo(counted, &nCounter);
  const std::string strCut = ("AtmID#:    3, string='" + strLong).substr(0, 255);
  EXPECT_EQ(counted.lines,
            (std::vector<std::string>{"begin", "5 AtmID#:   -2, string='#nil#'",
                                      "6 AtmID#:   -1, string='#literal#'",
                                      "7 AtmID#:    1, string='a$'", "8 AtmID#:    2, string='b$'",
                                      "9 " + strCut, "end"}));
  EXPECT_EQ(nCounter, 10);
}
