// lexo lint through the real binary: one small grammar per fault that shows
// it, a grammar that shows none, the bundled examples, and grammars too big
// for an analysis that recurses or compares every pair.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LexoRunner.h"

namespace {

// The folder stays the caller's, so strShort can rebuild the same path after the run and cut it
// from the output. A second call with the same folder writes g.lexo again; what the first run
// printed lives on in its LexoResult, as the last test needs.
LexoResult lintText(const TempFolder& folder, const std::string& strText,
                    const std::vector<std::string>& vecExtra = {}) {
  const std::string strPath = folder.strFile("g.lexo");
  vWriteFile(strPath, strText);
  std::vector<std::string> vecArgs{"lint", strPath};
  vecArgs.insert(vecArgs.end(), vecExtra.begin(), vecExtra.end());
  return runLexo(vecArgs);
}

// The output with the temporary folder's path shortened to "g.lexo".
std::string strShort(const TempFolder& folder, std::string strOut) {
  const std::string strPath = folder.strFile("g.lexo");
  // The search goes on from the place just shortened, not past it. It still ends, because each
  // turn takes one full path out of the text and puts in the bare name, which does not hold the
  // folder.
  for (std::size_t at = strOut.find(strPath); at != std::string::npos;
       at = strOut.find(strPath, at)) {
    strOut.replace(at, strPath.size(), "g.lexo");
  }
  return strOut;
}

}  // namespace

TEST(lexoLint, EachFaultIsReportedOnItsLine) {
  const struct {
    const char* pszName;
    const char* pszGrammar;
    std::vector<std::string> vecExtra;
    const char* pszExpected;
  } rows[] = {
      // --- rules that never end
      {"a rule that needs itself, on the left or the right, or one that never ends",
       "[seperators]\n0:\\x20\n1:x\n2:y\n[grammar]\n10:{a}=0:{a}{x$}\n11:{b}=0:{x$}{b}\n"
       "12:{c}=0:{b}{y$}\n13:{c}=0:{y$}{c}\n14:{d}=0:{x$}\n15:{d}=0:{d}{x$}\n",
       {},
       "g.lexo:6: warning: never-finite: rule 'a' can never match anything finite: every "
       "alternative needs 'a' itself before it can end\n"
       "g.lexo:7: warning: never-finite: rule 'b' can never match anything finite: every "
       "alternative needs 'b' itself before it can end\n"
       "g.lexo:8: warning: never-finite: rule 'c' can never match anything finite: every "
       "alternative needs one of 'b' and 'c', none of which can end\n"},
      // --- cycles on the left
      {"a cycle through several rules, named from its first line",
       "[seperators]\n0:\\x20\n1:x\n[grammar]\n10:{a}=0:{b}{x$}\n11:{b}=0:{c}\n"
       "12:{c}=0:{a}{x$}\n13:{c}=0:{x$}\n",
       {},
       "g.lexo:5: warning: left-cycle: rule 'a' calls itself through 'b' and 'c' without "
       "reading a token: a sample that reaches it stops at the nesting limit\n"},
      // --- definitions nothing uses, or the start rule cannot reach
      {"a token no rule mentions",
       "[seperators]\n0:\\x20\n1:x\n2:z\n[tokens]\n0:skip\n[grammar]\n10:{s}=0:{x$}\n",
       {},
       "g.lexo:4: warning: unused-token: no grammar rule mentions {z$}, so a sample that holds "
       "this token can never match\n"},
      {"with a start rule, what it cannot reach",
       "[seperators]\n0:\\x20\n1:x\n2:y\n[tokens]\n4:k\n[grammar]\n10:{s}=0:{x$}\n"
       "11:{t}=0:{y$}{u}\n12:{u}=0:{k$}\n13:{s}=0:{x$}{v}\n14:{v}=0:{y$}\n",
       {"--rule", "s"},
       "g.lexo:6: warning: unreachable-token: {k$} is mentioned only by rules that the start "
       "rule 's' cannot reach\n"
       "g.lexo:9: warning: unreachable-rule: rule 't' cannot be reached from the start rule "
       "'s'\n"
       "g.lexo:10: warning: unreachable-rule: rule 'u' cannot be reached from the start rule "
       "'s'\n"},
      // --- literals no token definition produces
      {"a token literal a separator cuts, and a literal that names a rule",
       "[seperators]\n0:\\x20\n1:+\n[tokens]\n2:a+b\n3:a b\n[grammar]\n"
       "10:{s}=0:{a+b$}{q$}{a b$}\n11:{q$}=0:{+$}\n",
       {},
       "g.lexo:8: warning: unproduced-literal: {a+b$} can never match: the separator '+' cuts "
       "every 'a+b' apart, so no token definition produces it\n"
       "g.lexo:8: warning: unproduced-literal: {q$} names the rule 'q$', not a token: no token "
       "definition produces 'q'\n"
       "g.lexo:8: warning: unproduced-literal: {a b$} can never match: the separator ' ' cuts "
       "every 'a b' apart, so no token definition produces it\n"},
      {"a comment's opening cuts a token literal too",
       "[seperators]\n0:\\x20\n[tokens]\n1:a//b\n[rules]\n0:cppsinglelinecomments\n[grammar]\n"
       "10:{s}=0:{a//b$}\n",
       {},
       "g.lexo:8: warning: unproduced-literal: {a//b$} can never match: the separator '//' "
       "cuts every 'a//b' apart, so no token definition produces it\n"},
      // --- alternatives that are never tried or never used
      {"a rule named like a token",
       "[seperators]\n0:\\x20\n1:+\n[grammar]\n10:{s}=0:{+$}\n11:{+$}=0:{+$}{+$}\n",
       {},
       "g.lexo:6: warning: never-tried: rule '+$' has the name of the token {+$}, so every "
       "element of that name means the token and this line is never tried\n"},
      {"a copy of a line, and lines that differ only in priority, id or flags",
       "[seperators]\n0:\\x20\n1:x\n2:y\n[grammar]\n10:{s}=0:{x$}{y$}\n11:{s}=0:{x$}{y$}\n"
       "12:{s}=5:{x$}{y$}\n-13:{s}=0:{x$}\n14:{s}=0:{x$}\n15:C{s}=0:{y$}\n16:{s}=0:{y$}\n",
       {},
       "g.lexo:6: warning: duplicate-alternative: the same alternative as line 7, which is "
       "tried first, so this line is never used\n"
       "g.lexo:7: warning: shadowed-alternative: line 8 has the same elements and is tried "
       "first, so it gives the same match wherever this line would, and this line is never "
       "used\n"
       "g.lexo:9: warning: shadowed-alternative: line 10 has the same elements and is tried "
       "first, so it gives the same match wherever this line would, and this line is never "
       "used\n"
       "g.lexo:11: warning: shadowed-alternative: line 12 has the same elements and is tried "
       "first, so it gives the same match wherever this line would, and this line is never "
       "used\n"},
      // --- alike alternatives that read a recursive rule again
      {"the rule itself inside the shared beginning",
       "[seperators]\n0:\\x20\n1:a\n2:b\n3:c\n[grammar]\n10:{s}=0:{a$}{s}{b$}\n"
       "11:{s}=0:{a$}{s}{c$}\n12:{s}=0:{a$}\n",
       {},
       "g.lexo:7: warning: uncached-alike: lines 7 and 8 begin alike with {a$}{s}, and 's' "
       "recurses there: each of them reads that text again after the one before it failed, so "
       "the work grows exponentially with the nesting; mark them with C\n"
       "g.lexo:8: warning: uncached-alike: lines 7 and 8 begin alike with {a$}{s}, and 's' "
       "recurses there: each of them reads that text again after the one before it failed, so "
       "the work grows exponentially with the nesting; mark them with C\n"},
      {"right recursion through a rule that leads back, one line already marked",
       "[seperators]\n0:\\x20\n1:+\n2:-\n3:(\n4:)\n[rules]\n5:numbers\n[grammar]\n"
       "10:C{e}=0:{t}{+$}{e}\n11:{e}=0:{t}{-$}{e}\n12:{e}=0:{t}\n13:{t}=0:{number!}\n"
       "14:{t}=0:{($}{e}{)$}\n",
       {},
       "g.lexo:11: warning: uncached-alike: lines 10, 11 and 12 begin alike with {t}, and 't' "
       "leads back to 'e': each of them reads that text again after the one before it failed, "
       "so the work grows exponentially with the nesting; mark them with C\n"
       "g.lexo:12: warning: uncached-alike: lines 10, 11 and 12 begin alike with {t}, and 't' "
       "leads back to 'e': each of them reads that text again after the one before it failed, "
       "so the work grows exponentially with the nesting; mark them with C\n"},
      // --- line numbers are the file's, whatever lines the errors left out
      {"a definition error above a warning",
       "[seperators]\n0:\\x20\nbad\n1:x\n[grammar]\n10:{s}=0:{x$}\n11:{s}=0:{x$}\n",
       {},
       "g.lexo:6: warning: duplicate-alternative: the same alternative as line 7, which is "
       "tried first, so this line is never used\n"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.pszName);
    const TempFolder folder;
    const LexoResult result = lintText(folder, r.pszGrammar, r.vecExtra);
    // Warnings alone make the status 1; status 2 is for a command that cannot be carried out, as a
    // later test shows.
    EXPECT_EQ(result.nStatus, 1);
    EXPECT_EQ(strShort(folder, result.strOut), r.pszExpected);
  }
}

// A start rule is given so that the reachability checks run too: 'stmt' leads to 'sum', 'block',
// 'list' and 'term', which are the rest of the rules. The two {if$} alternatives share everything
// up to the first {block}, and 'block' leads back to 'stmt', so the C on the lines of 'block'
// matters here.
TEST(lexoLint, WhatTheFaultsLookLikeWhenMendedGivesNoWarning) {
  // Left recursion, right recursion with an exit, alike alternatives that
  // read no recursive rule or are cached, a block whose own lines are
  // cached, id-0 separators no rule mentions, and the same elements in two
  // different rules.
  const TempFolder folder;
  const LexoResult result = lintText(
      folder,
      "[seperators]\n0:\\x20\n0:\\n\n1:+\n2:(\n3:)\n4:{\n5:}\n6:;\n[tokens]\n7:if\n8:else\n"
      "[rules]\n9:numbers\n[grammar]\n"
      "10:{sum}=0:{sum}{+$}{term}\n11:{sum}=0:{term}\n12:{term}=0:{number!}\n"
      "13:{term}=0:{($}{sum}{)$}\n"
      "14:{list}=0:{term}{;$}{list}\n15:{list}=0:{term}\n"
      "16:{stmt}=0:{if$}{($}{sum}{)$}{block}{else$}{block}\n"
      "17:{stmt}=0:{if$}{($}{sum}{)$}{block}\n18:{stmt}=0:{list}{;$}\n"
      "19:C{block}=0:{\\{$}{stmt}{\\}$}\n20:C{block}=0:{\\{$}{\\}$}\n"
      "21:{stmt}=0:{term}\n",
      {"--rule", "stmt"});
  EXPECT_EQ(result.nStatus, 0) << result.strOut;
  EXPECT_EQ(result.strOut, "");
  EXPECT_EQ(result.strErr, "");
}

TEST(lexoLint, TheBundledExamplesLintClean) {
  const struct {
    const char* pszGrammar;
    // The start rule has to reach the whole example; with one that does not, the unreachable rules
    // would be reported.
    const char* pszRule;
  } rows[] = {{"arithmetic.lexo", "expr"}, {"json.lexo", "value"}, {"statements.lexo", "program"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.pszGrammar);
    const LexoResult result = runLexo({"lint", strExample(r.pszGrammar), "--rule", r.pszRule});
    EXPECT_EQ(result.nStatus, 0) << result.strOut;
    EXPECT_EQ(result.strOut + result.strErr, "");
  }
}

// A wrong rule name ends the run without a report: standard output stays empty, and standard error
// lists the rules there are. A script can thus tell status 2 from status 1, a grammar with
// warnings.
TEST(lexoLint, AStartRuleTheGrammarLacksIsAUsageError) {
  const TempFolder folder;
  const LexoResult result =
      lintText(folder, "[seperators]\n1:x\n[grammar]\n10:{s}=0:{x$}\n", {"--rule", "t"});
  EXPECT_EQ(result.nStatus, 2);
  EXPECT_EQ(result.strOut, "");
  EXPECT_EQ(result.strErr, "lexo: no grammar rule named 't'\nlexo: the grammar's rules: s\n");
  EXPECT_EQ(runLexo({"lint"}).nStatus, 2);
  EXPECT_EQ(runLexo({"lint", folder.strFile("missing.lexo")}).nStatus, 2);
}

TEST(lexoLint, LongChainsAndManyAlternativesAreLintedWithoutRecursion) {
  // A cycle of 100,000 rules on the left; and one rule with 100,000
  // alternatives, half of them alike and half of them differing only in
  // priority.
  const int n = 100000;
  std::string strChain = "[seperators]\n0:\\x20\n1:x\n[grammar]\n";
  // Rule i begins with rule i + 1, and r99999 wraps round to r0, which closes the cycle; no token
  // is read before the next rule is entered.
  for (int i = 0; i < n; ++i) {
    strChain += std::to_string(10 + i) + ":{r" + std::to_string(i) + "}=0:{r" +
                std::to_string((i + 1) % n) + "}{x$}\n";
  }
  // The way out: r99999 can also be a single x, so the rules of the cycle can end. Without this
  // line none of them could, which is the never-finite fault of the first table and not
  // left-cycle.
  strChain += std::to_string(10 + n) + ":{r" + std::to_string(n - 1) + "}=0:{x$}\n";
  std::string strWide = "[seperators]\n0:\\x20\n1:x\n2:y\n[grammar]\n";
  // Even i gives {x$}{y$} and odd i gives {x$}{s}{y$}, 50,000 lines of each. The priority is i as
  // well, so no two lines share one. Those with 99,998 and 99,999 are tried first in their halves,
  // which leaves n - 2 lines shadowed.
  for (int i = 0; i < n; ++i) {
    strWide += std::to_string(10 + i) + ":{s}=" + std::to_string(i) +
               (i % 2 == 0 ? ":{x$}{y$}\n" : ":{x$}{s}{y$}\n");
  }
  const TempFolder folder;
  const LexoResult chain = lintText(folder, strChain, {"--rule", "r0"});
  EXPECT_EQ(chain.nStatus, 1);
  EXPECT_EQ(strShort(folder, chain.strOut),
            "g.lexo:5: warning: left-cycle: rule 'r0' calls itself through 'r1', 'r2', 'r3', "
            "'r4', 'r5', 'r6' and 99993 more without reading a token: a sample that reaches it "
            "stops at the nesting limit\n");
  const LexoResult wide = lintText(folder, strWide);
  EXPECT_EQ(wide.nStatus, 1);
  // The n inside hides the test's n of 100,000 and counts hits. The kind is searched for with its
  // colons, so that it is found at its place in a warning and not in running text.
  const auto nCount = [&wide](const std::string& strKind) {
    std::size_t n = 0;
    for (std::size_t at = wide.strOut.find(strKind); at != std::string::npos;
         at = wide.strOut.find(strKind, at + 1)) {
      ++n;
    }
    return n;
  };
  // All but the first one tried of each half; each alike line once.
  EXPECT_EQ(nCount(": warning: shadowed-alternative: "), static_cast<std::size_t>(n - 2));
  // Just the odd lines begin alike with {x$}{s}, where 's' recurses, hence 50,000; the even ones
  // mention no rule.
  EXPECT_EQ(nCount(": warning: uncached-alike: "), static_cast<std::size_t>(n / 2));
}
