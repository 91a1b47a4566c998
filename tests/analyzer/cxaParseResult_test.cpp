#include "analyzer/cxaParseResult.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <sstream>

#include "analyzer/cxAtomTable.h"
#include "analyzer/cxaParseTree.h"
#include "analyzer/cxaRuleDef.h"
#include "foundation/ctkErrors.h"
#include "tests/analyzer/TreeHelpers.h"
#include "tokenizer/cxToken.h"

namespace {

constexpr std::int32_t kAtomE = 1;
constexpr std::int32_t kAtomT = 2;
constexpr std::int32_t kAtomPlus = 5;

const AtomNames kNames{"R", "E", "T"};

// The alternative 4:{E}=10:{E}{+$}{T}, left-recursive, filled in by hand.
struct LeftRecursiveRule {
  LeftRecursiveRule() : def(atoms) {
    def.strExpr = std::make_unique<std::string>("{E}{+$}{T}");
    def.nPrio = 10;
    def.nRuleAtom = kAtomE;
    def.nCustId = 4;
    def.nCount = 3;
    def.apElements = std::make_unique<const cxAtomInfo*[]>(3);
    def.apElements[0] = &infoE;
    def.apElements[1] = &infoPlus;
    def.apElements[2] = &infoT;
  }
  cxAtomTable atoms;
  cxAtomInfo infoE{kAtomE, ATM_MTYPE_RULE, ATM_SUBT_RULE_OPEN};
  cxAtomInfo infoPlus{kAtomPlus, ATM_MTYPE_TOKEN, 0};
  cxAtomInfo infoT{kAtomT, ATM_MTYPE_RULE, ATM_SUBT_RULE_FINITE};
  cxaRuleDef def;
};

// Events in a one-line notation: "B" begins E with the rule above, "b"
// begins E without a definition, "E" ends a rule, "_" is a placeholder,
// "~" a removed event, any other word a token of that text.
class EventScript {
 public:
  void vRecord(cxaParseResult& result, const std::string& strEvents) {
    std::istringstream in(strEvents);
    std::string word;
    while (in >> word) {
      if (word == "B") {
        result.vBeginRule(kAtomE, 4, &m_rule.def);
      } else if (word == "b") {
        result.vBeginRule(kAtomE, 4, nullptr);
      } else if (word == "E") {
        result.vEndRule();
      } else if (word == "_") {
        result.vToken(kAtomE, -1, nullptr, 0);
      } else {
        result.vToken(kAtomT, -1, m_pool.pMake(word), 0);
      }
    }
  }

  template <typename Events>
  static std::string strEvents(const Events& vec) {
    std::string out;
    for (const cxaParseEvent& e : vec) {
      if (!out.empty()) out += " ";
      switch (e.nKind) {
        case PEV_RULE_BEGIN:
          out += e.pDef ? "B" : "b";
          break;
        case PEV_RULE_END:
          out += "E";
          break;
        case PEV_TOKEN:
          out += e.pToken ? e.pToken->pszText : "_";
          break;
        case PEV_REMOVED:
          out += "~";
          break;
        default:
          out += "?";
      }
    }
    return out;
  }

  TokenPool& pool() { return m_pool; }
  const cxaRuleDef& def() const { return m_rule.def; }

 private:
  LeftRecursiveRule m_rule;
  TokenPool m_pool;
};

// What pBuildTree writes, captured through a temporary file.
std::string strDumpOf(cxaParseResult& result) {
  std::FILE* const pFile = std::tmpfile();
  if (pFile == nullptr) return "<no temporary file>";
  result.pBuildTree(pFile);
  std::rewind(pFile);
  std::string out;
  for (int c = std::fgetc(pFile); c != EOF; c = std::fgetc(pFile)) out += static_cast<char>(c);
  std::fclose(pFile);
  return out;
}

bool bCommitThrows(cxaParseResult& result) {
  try {
    result.vCommit();
  } catch (const cxAnalyzerException&) {
    return true;
  }
  return false;
}

}  // namespace

TEST(cxaParseResult, MarksAreWrittenOnlyWhenSomethingIsRecordedBehindThem) {
  // Operations: M mark, C commit, R rollback, A append copies of two events,
  // any other word records that token. The mark stack must be empty at the
  // end: a further commit finds no open mark.
  const struct {
    const char* pszOps;
    const char* pszEvents;
  } kCases[] = {
      // Two marks written together, both at count 0.
      {"M M t R R", ""},
      // A mark with nothing behind it leaves earlier events alone.
      {"t M R", "t"},
      {"M A R", ""},
      {"M t C", "t"},
      // Nested: the inner rollback keeps what the outer mark covers.
      {"M a M b R M c C C", "a c"},
      {"a M b M c R R d", "a d"},
      {"M a M M R b C R", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszOps);
    EventScript script;
    cxaParseResult result;
    std::vector<cxaParseEvent> two;
    two.push_back(cxaParseEvent::token(kAtomT, -1, script.pool().pMake("x"), 0));
    two.push_back(cxaParseEvent::token(kAtomT, -1, script.pool().pMake("y"), 0));
    std::istringstream in(c.pszOps);
    std::string op;
    while (in >> op) {
      if (op == "M") {
        result.vMark();
      } else if (op == "C") {
        result.vCommit();
      } else if (op == "R") {
        result.vRollback();
      } else if (op == "A") {
        result.vAppendEvents(two);
      } else {
        script.vRecord(result, op);
      }
    }
    EXPECT_EQ(EventScript::strEvents(result.events()), c.pszEvents);
    EXPECT_EQ(result.nSize(), static_cast<std::int32_t>(result.events().size()));
    EXPECT_TRUE(bCommitThrows(result));
    EXPECT_THROW(result.vRollback(), cxAnalyzerException);
  }
}

TEST(cxaParseResult, CopyRangeReplacesTheTargetAndRejectsRangesOutsideTheEvents) {
  EventScript script;
  cxaParseResult result;
  script.vRecord(result, "B 1 + 2 E");
  std::vector<cxaParseEvent> vec;
  result.vCopyRange(1, 3, vec);
  EXPECT_EQ(EventScript::strEvents(vec), "1 +");
  result.vCopyRange(3, 0, vec);  // 0: up to the present size
  EXPECT_EQ(EventScript::strEvents(vec), "2 E");
  result.vCopyRange(5, 0, vec);
  EXPECT_TRUE(vec.empty());

  // Appending the copies reproduces the events, in order.
  result.vCopyRange(0, 0, vec);
  result.vAppendEvents(vec);
  EXPECT_EQ(EventScript::strEvents(result.events()), "B 1 + 2 E B 1 + 2 E");

  for (const auto& [nFirst, nEnd] : {std::pair{3, 2}, {-1, 2}, {0, 11}, {11, 0}}) {
    SCOPED_TRACE(std::to_string(nFirst) + ".." + std::to_string(nEnd));
    vec.assign(1, cxaParseEvent{});
    try {
      result.vCopyRange(nFirst, nEnd, vec);
      ADD_FAILURE() << "no exception";
    } catch (const cxAnalyzerException& e) {
      EXPECT_EQ(e.nCode(), ERR_COMPILER_UNSPECIFIED);
      EXPECT_STREQ(e.pszText(), ("event range " + std::to_string(nFirst) + ".." +
                                 std::to_string(nEnd) + " outside 0..10")
                                    .c_str());
    }
    EXPECT_EQ(vec.size(), 1u);  // the target is left alone
  }
}

TEST(cxaParseResult, SimplificationRewritesRecursionLeftovers) {
  const struct {
    const char* pszIn;
    const char* pszOut;
    const char* pszTree;
  } kCases[] = {
      // The window at the fourth-last event is never examined...
      {"B 1 + _ E 2", "B 1 + _ E 2", "R{E{1 + _} 2}"},
      // ...one more event and the placeholder takes the following token.
      {"B 1 + _ E 2 x", "B 1 + 2 E ~ x", "R{E{1 + 2} x}"},
      // An empty rule around a placeholder goes, at the start or after any event.
      {"B _ E 1", "~ ~ ~ 1", "R{1}"},
      {"x B _ E", "x ~ ~ ~", "R{x}"},
      // Two placeholders go; the step of three skips the window at index 2.
      {"_ _ _ _ 1 2", "~ ~ _ _ 1 2", "R{_ _ 1 2}"},
      // A rule end followed by a begin without definition becomes two placeholders.
      {"B 1 E b 2 E", "B 1 _ _ 2 E", "R{E{1 _ _ 2}}"},
      // Three events or fewer are never rewritten.
      {"B _ E", "B _ E", "R{E{_}}"},
      {"_ _", "_ _", "R{_ _}"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszIn);
    EventScript script;
    cxaParseResult result;
    script.vRecord(result, c.pszIn);
    const auto pTree = result.pBuildTree(nullptr);
    EXPECT_EQ(EventScript::strEvents(result.events()), c.pszOut);
    EXPECT_EQ(strCompactTree(pTree->pRoot.get(), kNames.fnName()), c.pszTree);
  }
}

TEST(cxaParseResult, DumpOfNoEventsIsTheTwoRulers) {
  cxaParseResult result;
  EXPECT_EQ(strDumpOf(result),
            "******************************\n"
            "^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^\n");
}

TEST(cxaParseResult, DumpListsEveryEventByIndex) {
  EventScript script;
  cxaParseResult result;
  script.vRecord(result, "B 1 + b 2 E _ E");
  EXPECT_EQ(strDumpOf(result),
            "******************************\n"
            "0 -- << RULE: {E}{+$}{T}\n"
            "1 -- TOKEN: 1\n"
            "2 -- TOKEN: +\n"
            "3 -- << RULE: NULL\n"
            "4 -- TOKEN: 2\n"
            "5 -- RULE ENDS >>\n"
            "6 -- TOKEN: NULL\n"
            "7 -- RULE ENDS >>\n"
            "^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^\n");
}

TEST(cxaParseResult, DumpOfRemovedEventsContinuesOnTheSameLine) {
  EventScript script;
  cxaParseResult result;
  script.vRecord(result, "x B _ E");
  EXPECT_EQ(strDumpOf(result),
            "******************************\n"
            "0 -- TOKEN: x\n"
            "1 -- 2 -- 3 -- ^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^\n");
}

TEST(cxaParseResult, BuildingTakesPriorityAndRecursionFromTheDefinition) {
  EventScript script;
  cxaParseResult result;
  script.vRecord(result, "B 1 b 2 E E");
  const auto pTree = result.pBuildTree(nullptr);
  const cxaParseBranch* const pRoot = pTree->pRoot.get();
  EXPECT_EQ(strDetailedTree(pRoot, kNames.fnName()), "R{E@10<{1 E{2}}}");
  const auto* const pE = static_cast<const cxaParseBranch*>(pRoot->pFirst);
  EXPECT_EQ(pE->nGetIDValue(), 4);
  EXPECT_EQ(static_cast<const cxaParseBranch*>(pE->pLast())->nGetIDValue(), 4);

  cxaParseResult empty;
  const auto pEmpty = empty.pBuildTree(nullptr);
  EXPECT_EQ(strDetailedTree(pEmpty->pRoot.get(), kNames.fnName()), "R{}");
  EXPECT_EQ(pEmpty->pRoot->nGetIDValue(), -1);
}

TEST(cxaParseResult, BuildingWritesANonzeroExtraValueBackIntoTheToken) {
  TokenPool pool;
  cxToken* const pMatched = pool.pMake("begin", ATM_LITERAL, -1);
  cxToken* const pPlain = pool.pMake("x", 7, 70);
  cxaParseResult result;
  result.vToken(9, 3, pMatched, 42);
  result.vToken(8, -1, pPlain, 0);
  const auto pTree = result.pBuildTree(nullptr);
  EXPECT_EQ(pMatched->nAtmType, 9);
  EXPECT_EQ(pMatched->nIDValue, 3);
  EXPECT_EQ(pMatched->nExtra, 42);
  // Without an extra value the token keeps what the tokenizer gave it.
  EXPECT_EQ(pPlain->nAtmType, 7);
  EXPECT_EQ(pPlain->nIDValue, 70);
  const auto* const pLeaf = static_cast<const cxaParseItem*>(pTree->pRoot->pFirst);
  EXPECT_EQ(pLeaf->nGetAtmType(), 9);
  EXPECT_EQ(pLeaf->nGetExtra(), 42);
}

TEST(cxaParseResult, BuildingRejectsARuleEndWithoutBegin) {
  EventScript script;
  cxaParseResult result;
  script.vRecord(result, "B 1 E E");
  try {
    result.pBuildTree(nullptr);
    ADD_FAILURE() << "no exception";
  } catch (const cxAnalyzerException& e) {
    EXPECT_EQ(e.nCode(), ERR_COMPILER_UNSPECIFIED);
    EXPECT_STREQ(e.pszText(), "rule end without an open rule");
  }
}

TEST(cxaParseResult, BuildsAVeryDeepTree) {
  EventScript script;
  cxaParseResult result;
  constexpr int kDepth = 200000;
  for (int i = 0; i < kDepth; ++i) result.vBeginRule(kAtomE, i, &script.def());
  script.vRecord(result, "x");
  for (int i = 0; i < kDepth; ++i) result.vEndRule();
  const auto pTree = result.pBuildTree(nullptr);
  int nDepth = 0;
  const cxaTreeItem* p = pTree->pRoot->pFirst;
  while (p != nullptr && p->bIsBranch()) {
    ++nDepth;
    p = static_cast<const cxaParseBranch*>(p)->pFirst;
  }
  EXPECT_EQ(nDepth, kDepth);
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(static_cast<const cxaParseItem*>(p)->pszGetText(), "x");
}

// Without a dump the simplification runs inside the tree's one pass over the
// events; with one it runs first, as a pass of its own. Random event runs,
// rich in the patterns it rewrites, long enough to cross event chunks that
// building gives back, must give the same tree, the same events left
// behind, the same values written into tokens and the same error either way.
TEST(cxaParseResult, SimplifyingWhileBuildingGivesWhatASeparatePassGives) {
  struct Outcome {
    std::string strTree;
    std::string strEvents;
    std::string strTokens;
    std::string strError;
    std::string strTokensBefore;  // building ahead: before the tree is asked for
  };
  const auto strTokensOf = [](const std::vector<cxToken*>& tokens) {
    std::string str;
    for (const cxToken* p : tokens) {
      str += std::to_string(p->nAtmType) + "/" + std::to_string(p->nIDValue) + "/" +
             std::to_string(p->nExtra) + " ";
    }
    return str;
  };
  // bAhead: the tree is built ahead wherever a cycle of the outermost
  // recognition could end, here after any word now and then.
  const auto outcome = [&](const std::vector<std::string>& words, bool bDump, bool bKeep,
                           bool bAhead = false) {
    EventScript script;
    cxaParseResult result;
    result.vSetBuildAhead(bAhead);
    std::vector<cxToken*> tokens;
    std::minstd_rand ends(static_cast<unsigned>(words.size()));
    for (const std::string& word : words) {
      if (word == "L") {
        // A literal with its matcher's verdict, written into the token by building.
        tokens.push_back(script.pool().pMake("lit", ATM_LITERAL, -1));
        result.vToken(9, static_cast<std::int32_t>(tokens.size()), tokens.back(), 7);
      } else {
        script.vRecord(result, word);
      }
      if (ends() % 4 == 0) result.vBuildAhead();
    }
    Outcome out;
    if (bAhead) out.strTokensBefore = strTokensOf(tokens);
    std::FILE* const pDump = bDump ? std::tmpfile() : nullptr;
    try {
      const auto pTree = result.pBuildTree(pDump, bKeep);
      out.strTree = strDetailedTree(pTree->pRoot.get(), kNames.fnName());
    } catch (const cxAnalyzerException& e) {
      out.strError = e.pszText();
    }
    if (pDump != nullptr) std::fclose(pDump);
    if (bKeep) out.strEvents = EventScript::strEvents(result.events());
    out.strTokens = strTokensOf(tokens);
    return out;
  };
  // Words weighted towards begins, ends and placeholders, so that windows
  // overlap and chain; ends a little rarer than begins, with the odd excess.
  const char* const kWords[] = {"B", "B", "b", "E", "E", "_", "_", "_", "1", "2", "L"};
  std::mt19937 rng(20261224);
  for (int nCase = 0; nCase < 600; ++nCase) {
    // The long runs cross two chunk boundaries, whatever a chunk holds.
    const std::size_t nLength =
        nCase % 50 == 0 ? 2 * cxaEventStore::kChunk + 300 + rng() % 300 : rng() % 40;
    std::vector<std::string> words;
    std::int32_t nOpen = 0;
    for (std::size_t i = 0; i < nLength; ++i) {
      std::string word = kWords[rng() % std::size(kWords)];
      if (word == "E" && nOpen == 0 && rng() % 8 != 0) word = "_";
      nOpen += word == "B" || word == "b" ? 1 : word == "E" ? -1 : 0;
      words.push_back(word);
    }
    for (; nOpen > 0 && rng() % 4 != 0; --nOpen) words.push_back("E");
    const bool bKeep = nCase % 3 != 0;
    SCOPED_TRACE("case " + std::to_string(nCase) + (bKeep ? ", events kept" : ""));
    const Outcome plain = outcome(words, true, bKeep);
    const Outcome fused = outcome(words, false, bKeep);
    EXPECT_EQ(fused.strError, plain.strError);
    EXPECT_EQ(fused.strTree, plain.strTree);
    EXPECT_EQ(fused.strEvents, plain.strEvents);
    EXPECT_EQ(fused.strTokens, plain.strTokens);
    if (bKeep) continue;
    // Built ahead: the same tree, error and tokens; until the tree is asked
    // for, the tokens are as recorded, as after a parse that failed.
    const Outcome ahead = outcome(words, false, false, true);
    EXPECT_EQ(ahead.strError, plain.strError);
    EXPECT_EQ(ahead.strTree, plain.strTree);
    EXPECT_EQ(ahead.strTokens, plain.strTokens);
    std::string strRecorded;
    for (const std::string& word : words) {
      if (word == "L") strRecorded += std::to_string(ATM_LITERAL) + "/-1/0 ";
    }
    EXPECT_EQ(ahead.strTokensBefore, strRecorded);
  }
}
