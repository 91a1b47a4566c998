#include "views/CGrammarOutline.h"

#include <gtest/gtest.h>

#include <sstream>

#include "compiler/cxCompiler.h"

namespace {

std::unique_ptr<cxCompiler> pCompile(const std::string& strText) {
  std::istringstream in(strText);
  return std::make_unique<cxCompiler>(in);
}

}  // namespace

TEST(CGrammarOutline, AnEmptyGrammarHasTheFourSectionItemsOnly) {
  const std::string strExpected = "[tokens]\t0\n[seperators]\t0\n[rules]\t0\n[grammar]\t0\n";
  EXPECT_EQ(CGrammarOutline().strPrint(), strExpected);
  EXPECT_EQ(CGrammarOutline(*pCompile("")).strPrint(), strExpected);
  EXPECT_EQ(CGrammarOutline(*pCompile("[tokens]\n[seperators]\n[rules]\n[grammar]\n")).strPrint(),
            strExpected);
}

TEST(CGrammarOutline, FilesEachAtomByMainTypeAndSeparatorFlag) {
  const auto pCompiler = pCompile(
      "[tokens]\n20:while\n21:+\n"
      "[seperators]\n10:+\n11:;\n"
      "[rules]\n30:numbers\n31:identifier\n32:cppmultilinecomments\n"
      "[grammar]\n"
      "1:{stmt}=0:{while$}{expr}{;$}\n"
      "2:{expr}=5:{number!}\n"
      "3:{expr}=6:{identifier!}\n"
      // A rule named like a token shares the token's atom and files its line there.
      "4:{+$}=0:{;$}\n");
  // Atoms in id order: the token trie first (rule entries, then by key,
  // deeper literals first), then the separator trie; "+" is in both sections
  // and goes by the id of the token section, which is entered first.
  EXPECT_EQ(CGrammarOutline(*pCompiler).strPrint(),
            "[tokens]\t0\n"
            "  +$\t2\n"
            "    {;$}\t4\n"
            "  while$\t3\n"
            "[seperators]\t0\n"
            "  ;$\t6\n"
            "[rules]\t0\n"
            "  identifier!\t1\n"
            "  number!\t4\n"
            "  multilinecomment!\t5\n"
            "[grammar]\t0\n"
            "  stmt\t7\n"
            "    {while$}{expr}{;$}\t1\n"
            "  expr\t8\n"
            "    {number!}\t2\n"
            "    {identifier!}\t3\n");
}

TEST(CGrammarOutline, ItemsKnowTheirKindAndParent) {
  const auto pCompiler = pCompile("[seperators]\n7:-\n[grammar]\n-9:{a}=3:{-$}{-$}\n");
  const CGrammarOutline outline(*pCompiler);
  const auto& top = outline.topItems();
  ASSERT_EQ(top.size(), 4u);
  for (const auto& pSection : top) {
    EXPECT_EQ(pSection->nKind, EOutlineKind::Section);
    EXPECT_EQ(pSection->pParent, nullptr);
  }
  const COutlineItem& grammar = *top[3];
  ASSERT_EQ(grammar.children.size(), 1u);
  const COutlineItem& rule = *grammar.children[0];
  EXPECT_EQ(rule.nKind, EOutlineKind::Atom);
  EXPECT_EQ(rule.strText, "a");
  EXPECT_EQ(rule.pParent, &grammar);
  ASSERT_EQ(rule.children.size(), 1u);
  const COutlineItem& def = *rule.children[0];
  EXPECT_EQ(def.nKind, EOutlineKind::Definition);
  EXPECT_EQ(def.strText, "{-$}{-$}");
  EXPECT_EQ(def.nData, 9);  // a hidden line's custom id without its sign
  EXPECT_EQ(def.pParent, &rule);
}

TEST(CGrammarOutline, IsASnapshotThatOutlivesTheEngine) {
  auto pCompiler = pCompile("[tokens]\n5:x\n");
  const CGrammarOutline outline(*pCompiler);
  pCompiler.reset();
  EXPECT_EQ(outline.strPrint(), "[tokens]\t0\n  x$\t1\n[seperators]\t0\n[rules]\t0\n[grammar]\t0\n");
}
