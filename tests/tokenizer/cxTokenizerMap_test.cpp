/*
 * Loads token maps from section text and checks the two tries that result, one for separators and
 * one for tokens, with the rules in them. strTrie writes a trie as one string in child order, so
 * one comparison covers structure, rule ids and sorting; loadError turns a failed load into values
 * a table can hold. Rules such as strings sit under the root with key 0, while comment and line
 * kinds sit at the end of their opening. The last tests step through nodes and tokenize, to show
 * how a character picks its entry.
 */
#include "tokenizer/cxTokenizerMap.h"

#include <gtest/gtest.h>

#include <sstream>

#include "foundation/ctkErrors.h"
#include "tests/tokenizer/TokenizerHarness.h"
#include "tokenizer/cxTokenRuleRestOfLine.h"
#include "tokenizer/cxTokenizerContext.h"

namespace {

// The trie below a root as text: key characters with their rule ids in
// brackets, rule entries as "#id", children in parentheses.
std::string strTrie(const cxTokenMapNode& node) {
  std::string out;
  for (const auto& e : node.vecChildren) {
    if (!out.empty()) out += " ";
    const cxTokenMapNode& c = *e.pChild;
    if (e.chKey == 0) {
      out += "#" + std::to_string(c.pRule->nId);
      continue;
    }
    out += e.chKey;
    // A node without a rule is just a prefix, such as the "w" of "while"; a node may also have
    // both a rule and children, as "+" does beside "+=".
    if (c.pRule) out += "[" + std::to_string(c.pRule->nId) + "]";
    if (!c.vecChildren.empty()) out += "(" + strTrie(c) + ")";
  }
  return out;
}

struct LoadError {
  std::int32_t nCode;
  std::string strText;
};

LoadError loadError(const std::string& strSections) {
  try {
    pLoadMap(strSections);
  } catch (const cxTokenizerException& e) {
    return {e.nCode(), e.pszText() ? e.pszText() : "<none>"};
  }
  return {0, ""};
}

}  // namespace

TEST(cxTokenizerMap, LoadsEverySectionKindIntoItsTrie) {
  auto map = pLoadMap(
      "' operators\n"
      "[seperators]\n10:+\n11:+=\n12:\\n\n"
      "[Tokens]\n20:while\n"
      "[rules]\n30:strings\n31:numbers\n32:cppmultilinecomments,collect\n"
      "33:cppsinglelinecomments\n34:identifier\n"
      "[grammar]\n{E}=1:{T}\n");
  // Rule entries come first because key 0 sorts below the line feed (10), '+' (43) and '/' (47).
  // The two comment kinds share the '/' node, which has no rule of its own here.
  EXPECT_EQ(strTrie(map->rootSeparators), "#30 #31 \n[12] +[10](=[11]) /(*[32] /[33])");
  EXPECT_EQ(strTrie(map->rootTokens), "#34 w(h(i(l(e[20]))))");
  // Start literals and the named rule; source lines kept as read.
  ASSERT_EQ(map->vecRules.size(), 11u);
  EXPECT_EQ(map->pFindRule(32)->strSource, "32:cppmultilinecomments,collect");
  EXPECT_EQ(map->pFindRule(34)->strSource, "");
  EXPECT_EQ(map->pFindRule(34)->strGetName(), "identifier");
  EXPECT_EQ(map->pFindRule(0)->strGetName(), "/*");
  EXPECT_EQ(map->pFindRule(0)->strSource, "32:cppmultilinecomments,collect");
  // Flags follow the kind of definition: 7 for a separator literal, 1 for a token literal, 6 for a
  // built-in rule and 8 for a named one.
  EXPECT_EQ(map->pFindRule(10)->nFlags, 7u);
  EXPECT_EQ(map->pFindRule(20)->nFlags, 1u);
  EXPECT_EQ(map->pFindRule(30)->nFlags, 6u);
  EXPECT_EQ(map->pFindRule(34)->nFlags, 8u);
  EXPECT_EQ(map->pFindRule(99), nullptr);
}

TEST(cxTokenizerMap, StopsAtGrammarOrEndsHeaderLeavingTheRestToTheCaller) {
  for (const char* header : {"[grammar]", "[ENDS]"}) {
    SCOPED_TRACE(header);
    std::istringstream in(std::string("[tokens]\n1:a\n") + header + "\nnext line\n");
    cxTokenizerMap map;
    map.vLoadFromStream(in);
    std::string line;
    // The load must have consumed the header line with its line feed and nothing beyond, since the
    // caller goes on with the same stream.
    std::getline(in, line);
    EXPECT_EQ(line, "next line");
  }
  cxTokenizerMap empty;
  std::istringstream none("");
  empty.vLoadFromStream(none);
  EXPECT_TRUE(empty.rootTokens.bSorted);
  EXPECT_TRUE(empty.rootSeparators.vecChildren.empty());
}

TEST(cxTokenizerMap, ReadsIdsAndEscapesAsWritten) {
  // The first colon ends the id, so "5:::" defines "::" under 5, and 4294967295 is the largest id
  // that fits 32 bits. A backslash before a character without a special meaning is dropped, as is
  // one at the end of the line. \x wants two characters behind it: "\x4" has one, so an ordinary
  // "x" and "4" remain. An empty text adds no entry.
  const struct {
    const char* pszLine;
    const char* pszTrie;
  } cases[] = {
      {"5:::", ":(:[5])"},
      {"12:", ""},
      {"0:x", "x[0]"},
      {"4294967295:y", "y[4294967295]"},
      {"3:a\\tb", "a(t(b[3]))"},
      {"3:\\x41", "A[3]"},
      {"3:\\x4", "x(4[3])"},
      {"3:ab\\", "a(b[3])"},
      {"3:\\\\n", "\\(n[3])"},
      {"3:\\rq", "\r(q[3])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszLine);
    auto map = pLoadMap(std::string("[seperators]\n") + c.pszLine + "\n");
    EXPECT_EQ(strTrie(map->rootSeparators), c.pszTrie);
  }
  // Id 0 keeps a definition out of the token list and may repeat.
  auto blanks = pLoadMap("[seperators]\n0:\\x20\n0:\\n\n");
  EXPECT_EQ(blanks->vecRules.size(), 2u);
}

TEST(cxTokenizerMap, SeparatorsHeaderMayBeSpeltEitherWay) {
  for (const char* pszHeader : {"[seperators]", "[separators]", "[Separators]", "[SEPERATORS]"}) {
    SCOPED_TRACE(pszHeader);
    auto map = pLoadMap(std::string(pszHeader) + "\n1:+\n");
    EXPECT_EQ(strTrie(map->rootSeparators), "+[1]");
    EXPECT_EQ(map->pFindRule(1)->nFlags, 7u);
  }
}

TEST(cxTokenizerMap, ReportsBadDefinitionsWithTheirText) {
  // The text reported is the whole line when no valid id can be read from it, otherwise what
  // follows the id's colon, with a literal's escapes decoded: "7:/\x2f" comes back as "//".
  // Repeats count per trie, not per section, and clash with the openings of comment kinds in
  // either order.
  const struct {
    const char* pszSections;
    std::int32_t nCode;
    const char* pszText;
  } cases[] = {
      // Headers are whole lines: a trailing blank or CR makes a definition line.
      {"[tokens] \n", ERR_INVALID_RULE, "[tokens] "},
      {"[tokens]\r\n1:a\n", ERR_INVALID_RULE, "[tokens]\r"},
      {"[tokens]\n[end]\n", ERR_INVALID_RULE, "[end]"},
      {"1:a\n", ERR_INVALID_RULE, "a"},
      {"[tokens]\n1:ab\n2:ab\n", ERR_INVALID_RULE, "ab"},
      {"[tokens]\n1:ab\n[tokens]\n2:ab\n", ERR_INVALID_RULE, "ab"},
      {"[seperators]\n7:/*\n[rules]\n4:cppmultilinecomments\n", ERR_INVALID_RULE,
       "cppmultilinecomments"},
      {"[rules]\n4:cppsinglelinecomments\n[seperators]\n7:/\\x2f\n", ERR_INVALID_RULE, "//"},
      {"[rules]\n4:cppmultilinecomments\n5:cppmultilinecomments,collect\n", ERR_INVALID_RULE,
       "cppmultilinecomments,collect"},
      // Ids are decimal numbers that fit 32 bits, written right before the
      // colon; strtoul would read each of these as some id all the same.
      {"[seperators]\nx:-\n", ERR_INVALID_RULE, "x:-"},
      {"[tokens]\nabc:x\n", ERR_INVALID_RULE, "abc:x"},
      {"[tokens]\n:x\n", ERR_INVALID_RULE, ":x"},
      {"[seperators]\n2 :+\n", ERR_INVALID_RULE, "2 :+"},
      {"[tokens]\n +7:y\n", ERR_INVALID_RULE, " +7:y"},
      {"[tokens]\n1-2:y\n", ERR_INVALID_RULE, "1-2:y"},
      {"[tokens]\n-1:a\n", ERR_INVALID_RULE, "-1:a"},
      {"[tokens]\n4294967296:a\n", ERR_INVALID_RULE, "4294967296:a"},
      {"[tokens]\n99999999999:b\n", ERR_INVALID_RULE, "99999999999:b"},
      {"[rules]\nn:numbers\n", ERR_INVALID_RULE, "n:numbers"},
      // Key 0 belongs to rule entries.
      {"[tokens]\n1:a\\x00\n", ERR_INVALID_RULE, "a"},
      {"[tokens]\n1:\\xzz\n", ERR_INVALID_RULE, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszSections);
    const LoadError e = loadError(c.pszSections);
    EXPECT_EQ(e.nCode, c.nCode);
    EXPECT_EQ(e.strText, c.pszText);
  }
}

TEST(cxTokenizerMap, SameTextMayStandInBothTriesAndSlashBeforeComments) {
  EXPECT_EQ(loadError("[tokens]\n1:ab\n[seperators]\n2:ab\n").nCode, 0);
  auto map = pLoadMap(
      "[seperators]\n7:/\n[rules]\n4:cppmultilinecomments\n5:cppsinglelinecomments\n");
  EXPECT_EQ(strTrie(map->rootSeparators), "/[7](*[4] /[5])");
}

TEST(cxTokenizerMap, CollectOptionIsMatchedExactly) {
  // Options are split at commas without trimming, and unknown ones are ignored, so ", collect" and
  // ",Collect" leave bCollect false. The kind's name ignores case, but a blank before the comma
  // becomes part of it and turns the line into a named rule.
  const struct {
    const char* pszLine;
    bool bNamed;
    bool bCollect;
  } cases[] = {
      {"4:cppmultilinecomments,collect", false, true},
      {"4:CppMultiLineComments,x,collect", false, true},
      {"4:cppmultilinecomments,foo,collect", false, true},
      {"4:cppmultilinecomments, collect", false, false},
      {"4:cppmultilinecomments,Collect", false, false},
      {"4:cppmultilinecomments ,collect", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszLine);
    auto map = pLoadMap(std::string("[rules]\n") + c.pszLine + "\n");
    const cxTokenRule* rule = map->pFindRule(4);
    if (c.bNamed) {
      EXPECT_EQ(rule->nFlags, 8u);
      // substr(2) cuts off "4:"; a named rule's name is the rest of the line, options included.
      EXPECT_EQ(rule->strGetName(), std::string(c.pszLine).substr(2));
      continue;
    }
    const auto* comment = dynamic_cast<const cxTokenRuleMultiLineComment*>(rule);
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(comment->bCollect, c.bCollect);
  }
}

// The JSON kinds hang under the root like strings and numbers; the line kinds
// take over at the end of their opening, as the comment kinds do.
TEST(cxTokenizerMap, LoadsTheJsonAndLineKinds) {
  auto map = pLoadMap(
      "[seperators]\n7::\n[rules]\n30:jsonstrings\n31:JsonNumbers,x\n40:linecomments,#\n"
      "41:linevalues,:=,trim\n");
  // Here "#30" and "#31" are rule entries, but "#[40]" is the character '#' with rule 40. ":="
  // shares its ':' node with separator 7.
  EXPECT_EQ(strTrie(map->rootSeparators), "#30 #31 #[40] :[7](=[41])");
  const struct {
    std::uint32_t nId;
    const char* pszName;
  } names[] = {{30, "jsonstring"}, {31, "jsonnumber"}, {40, "linecomment"}, {41, "linevalue"}};
  for (const auto& n : names) {
    SCOPED_TRACE(n.pszName);
    EXPECT_EQ(map->pFindRule(n.nId)->strGetName(), n.pszName);
    EXPECT_EQ(map->pFindRule(n.nId)->nFlags, 6u);
  }
  EXPECT_EQ(map->pFindRule(0)->strGetName(), "#");
  EXPECT_EQ(map->pFindRule(0)->strSource, "40:linecomments,#");
}

// The first option of a line kind is its opening, exactly as written; the
// other options are matched exactly, as "collect" is for the comment kinds.
TEST(cxTokenizerMap, LineKindsReadTheirOpeningAndOptions) {
  // The length counts decoded characters: "\x20=" gives 2, and the blank in "REM " makes it 4.
  // linevalues collects without being asked, linecomments just with the option.
  const struct {
    const char* pszLine;
    std::int32_t nOpening;
    bool bCollect;
    bool bTrim;
  } cases[] = {
      {"4:linecomments,#", 1, false, false},
      {"4:linecomments,--,collect", 2, true, false},
      {"4:LineComments,;,x,trim,collect", 1, true, true},
      {"4:linecomments,REM ,Collect", 4, false, false},
      {"4:linevalues,=", 1, true, false},
      {"4:linevalues,\\x20=,trim", 2, true, true},
      {"4:linevalues,:, trim", 1, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszLine);
    auto map = pLoadMap(std::string("[rules]\n") + c.pszLine + "\n");
    const auto* rule = dynamic_cast<const cxTokenRuleRestOfLine*>(map->pFindRule(4));
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->nOpeningLength, c.nOpening);
    EXPECT_EQ(rule->bCollect, c.bCollect);
    EXPECT_EQ(rule->bTrim, c.bTrim);
  }
}

TEST(cxTokenizerMap, LineKindsWithoutAUsableOpeningAreReported) {
  // Four characters, as in "REM " above, are still accepted; "=====" has five and "collect" seven.
  // When an opening clashes with a literal, the text reported is the line rule's, not the bare
  // opening.
  const struct {
    const char* pszSections;
    const char* pszText;
  } cases[] = {
      {"[rules]\n4:linecomments\n", "linecomments"},
      {"[rules]\n4:linevalues,\n", "linevalues,"},
      {"[rules]\n4:linecomments,,collect\n", "linecomments,,collect"},
      // Longer than the tokenizer can take back in front of an opening; the
      // first option is the opening even when it reads like an option.
      {"[rules]\n4:linevalues,=====\n", "linevalues,====="},
      {"[rules]\n4:linecomments,collect\n", "linecomments,collect"},
      // The opening is a literal of the separator trie like any other.
      {"[seperators]\n7:#\n[rules]\n4:linecomments,#\n", "linecomments,#"},
      {"[rules]\n4:linecomments,;\n5:linevalues,;\n", "linevalues,;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszSections);
    const LoadError e = loadError(c.pszSections);
    EXPECT_EQ(e.nCode, ERR_INVALID_RULE);
    EXPECT_EQ(e.strText, c.pszText);
  }
}

TEST(cxTokenizerMap, FinalizeSortsSignedAndKeepsRuleEntryOrder) {
  auto map = pLoadMap("[seperators]\n1:b\n2:\\xe9\n3:a\n[rules]\n4:numbers\n5:strings\n6:numbers\n");
  // As a signed char \xe9 is 233 - 256 = -23, so it sorts ahead of key 0, with 'a' (97) and 'b'
  // (98) last. Rules 4, 5 and 6 tie on key 0, so the sort must leave equal keys in the order they
  // were defined.
  EXPECT_EQ(strTrie(map->rootSeparators), "\xe9[2] #4 #5 #6 a[3] b[1]");
}

TEST(cxTokenMapNode, StepWorkedExample) {
  auto map = pLoadMap("[seperators]\n10:+\n11:+=\n[rules]\n30:strings\n31:numbers\n");
  const cxTokenMapNode& root = map->rootSeparators;
  cxTokenizerContext ctx;
  // The numbers rule looks at the next input character to decide whether a number goes on, so the
  // context needs an input before '5' is stepped.
  auto input = pMakeStringStream(";");  // the character after the stepped one
  ctx.vSetInput(input.get());

  bool bComplete = false;
  const cxTokenMapNode* p = root.pStep(ctx, '+', bComplete, 1, 1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->pRule->nId, 10u);
  // Complete does not mean longest: "+" completes although "=" may follow, and the next step goes
  // on from the node returned here.
  EXPECT_TRUE(bComplete);

  // Cleared before each step, so the check sees what this step set.
  bComplete = false;
  const cxTokenMapNode* q = p->pStep(ctx, '=', bComplete, 0, 2);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->pRule->nId, 11u);
  EXPECT_TRUE(bComplete);
  bComplete = false;
  EXPECT_EQ(p->pStep(ctx, 'x', bComplete, 0, 2), nullptr);

  bComplete = false;
  const cxTokenMapNode* s = root.pStep(ctx, '"', bComplete, 1, 1);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->pRule->nId, 30u);
  // The opening quote just starts a string, so the rule matches without completing.
  EXPECT_FALSE(bComplete);

  bComplete = false;
  const cxTokenMapNode* n = root.pStep(ctx, '5', bComplete, 1, 1);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->pRule->nId, 31u);
  EXPECT_TRUE(bComplete);  // ';' ends the number

  bComplete = false;
  EXPECT_EQ(root.pStep(ctx, 'a', bComplete, 1, 1), nullptr);
  EXPECT_FALSE(bComplete);
}

TEST(cxTokenMapNode, EntryFoundForCharacterHidesRuleEntries) {
  // '"' and '5' have entries of their own, so strings and numbers get no chance at them: "\"ab\""
  // ends as a word without a rule although that separator would need an "x" next. '7' has no entry
  // and so reaches numbers.
  auto map = pLoadMap("[seperators]\n1:\"x\n2:5\n[rules]\n30:strings\n31:numbers\n");
  EXPECT_EQ(tokenize(*map, "\"ab\""), (std::vector<std::string>{"\"ab\"|-1|4"}));
  EXPECT_EQ(tokenize(*map, "57"), (std::vector<std::string>{"5|2|1", "7|31|2"}));
}
