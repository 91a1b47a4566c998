#include "views/CTreeChanges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "analyzer/cxaParseTree.h"
#include "tests/views/DisplayTreeText.h"
#include "tests/views/ParseTreeText.h"
#include "views/CDisplayTree.h"
#include "views/CDisplayTreeBuilder.h"

namespace {

// Parse trees of one sample, each with its display tree. The tokens of every
// tree get the places of the sample's words, so that trees of the same
// words cover the same bytes, as two evaluations of one sample do.
class Evaluations {
 public:
  CDisplayBranch& display(const std::string& strTree) {
    const std::size_t nFirst = m_text.tokens.size();
    m_parses.push_back(m_text.pBuild(strTree));
    std::int32_t nOffset = 0;
    for (std::size_t i = nFirst; i < m_text.tokens.size(); ++i) {
      cxToken& token = m_text.tokens[i];
      const auto nLength = static_cast<std::int32_t>(std::string(token.pszText).size());
      token.nStart = nOffset;
      token.nEnd = nOffset + nLength;
      nOffset += nLength + 1;
    }
    m_displays.push_back(pBuildDisplayTree(m_parses.back().get(), m_text.atoms, true));
    return *m_displays.back();
  }

 private:
  ParseTreeText m_text;
  std::vector<std::unique_ptr<cxaParseBranch>> m_parses;
  std::vector<std::unique_ptr<CDisplayBranch>> m_displays;
};

// The tree on one line, a changed box followed by "!": «E{T!{1 + 2} * 3}».
std::string strMarked(const CDisplayBranch& root) {
  std::string out;
  struct Frame {
    const CDisplayBranch* pBranch;
    std::size_t nNext;
  };
  std::vector<Frame> stack{{&root, 0}};
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.nNext == frame.pBranch->children.size()) {
      stack.pop_back();
      if (!stack.empty()) out += "}";
      continue;
    }
    if (frame.nNext > 0) out += " ";
    const CDisplayNode& node = *frame.pBranch->children[frame.nNext++];
    out += std::string(node.strLabel()) + (node.bChanged ? "!" : "");
    if (node.bLeaf) continue;
    out += "{";
    stack.push_back({&static_cast<const CDisplayBranch&>(node), 0});  // invalidates frame
  }
  return out;
}

}  // namespace

TEST(CTreeChanges, MarksTheBoxesThatCoverOtherTokensThanBefore) {
  struct Case {
    const char* pszName;
    const char* pszBefore;
    const char* pszAfter;
    const char* pszMarked;
    CTreeChangeCount count;
  };
  const Case cases[] = {
      {"the same tree", "E( 1 + T( 2 * 3 ) )", "E( 1 + T( 2 * 3 ) )", "E{1 + T{2 * 3}}", {0, 0}},
      // The same rule over other tokens: one box new, one gone.
      {"regrouped", "E( 1 + T( 2 * 3 ) )", "E( T( 1 + 2 ) * 3 )", "E{T!{1 + 2} * 3}", {1, 1}},
      // Another rule over the same tokens.
      {"renamed", "E( 1 + T( 2 ) )", "E( 1 + F( 2 ) )", "E{1 + F!{2}}", {1, 1}},
      // One more level of the same rule: the outer box is the new one.
      {"nested once more", "E( 1 + 2 )", "E( E( 1 + 2 ) )", "E!{E{1 + 2}}", {1, 0}},
      {"a level less", "E( E( 1 + 2 ) )", "E( 1 + 2 )", "E{1 + 2}", {0, 1}},
      // A branch's place is its tokens' bytes: growing to the right changes it.
      {"grown", "E( 1 + 2 ) * 3", "E( 1 + 2 * 3 )", "E!{1 + 2 * 3}", {1, 1}},
      {"rows of siblings", "E( 1 ) E( + 2 ) E( + 3 )", "E( 1 ) E( + 2 + 3 )", "E{1} E!{+ 2 + 3}",
       {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    Evaluations evaluations;
    CTreeHistory history;
    EXPECT_EQ(history.markChanges(evaluations.display(c.pszBefore), "sample", "expr", false),
              std::nullopt);
    CDisplayBranch& after = evaluations.display(c.pszAfter);
    EXPECT_EQ(history.markChanges(after, "sample", "expr", false), c.count);
    EXPECT_EQ(strMarked(after), c.pszMarked);
  }
}

TEST(CTreeChanges, ComparesOnlyTheSameSampleRuleAndKind) {
  Evaluations evaluations;
  CTreeHistory history;
  const char* const pszBefore = "E( 1 + T( 2 ) )";
  const char* const pszAfter = "E( T( 1 + 2 ) )";
  EXPECT_EQ(history.markChanges(evaluations.display(pszBefore), "1 + 2", "expr", false), std::nullopt);
  // Another sample, then another rule: nothing to compare with, nothing marked.
  CDisplayBranch& other = evaluations.display(pszAfter);
  EXPECT_EQ(history.markChanges(other, "1 +  2", "expr", false), std::nullopt);
  EXPECT_EQ(strMarked(other), "E{T{1 + 2}}");
  EXPECT_EQ(history.markChanges(evaluations.display(pszAfter), "1 +  2", "term", false), std::nullopt);
  // Only the last tree is remembered, and compared once sample and rule are its own...
  EXPECT_EQ(history.markChanges(evaluations.display(pszBefore), "1 + 2", "term", false),
            std::nullopt);
  EXPECT_EQ(history.markChanges(evaluations.display(pszAfter), "1 + 2", "term", false),
            (CTreeChangeCount{1, 1}));
  // ...and a rebalanced tree with the last rebalanced one.
  EXPECT_EQ(history.markChanges(evaluations.display(pszBefore), "1 + 2", "term", true), std::nullopt);
  CDisplayBranch& rebalanced = evaluations.display(pszBefore);
  EXPECT_EQ(history.markChanges(rebalanced, "1 + 2", "term", true), (CTreeChangeCount{0, 0}));
  EXPECT_EQ(history.markChanges(evaluations.display(pszBefore), "1 + 2", "term", false),
            (CTreeChangeCount{1, 1}));

  // Marking again clears the marks of before.
  CDisplayBranch& changed = evaluations.display(pszAfter);
  EXPECT_EQ(history.markChanges(changed, "1 + 2", "term", false), (CTreeChangeCount{1, 1}));
  EXPECT_EQ(strMarked(changed), "E{T!{1 + 2}}");
  EXPECT_EQ(history.markChanges(changed, "1 + 2", "term", false), (CTreeChangeCount{0, 0}));
  EXPECT_EQ(strMarked(changed), "E{T{1 + 2}}");

  history.vClear();
  EXPECT_EQ(history.markChanges(changed, "1 + 2", "term", false), std::nullopt);
}

TEST(CTreeChanges, BoxesWithoutTokensAreLeftOut) {
  const auto pBefore = pTree("E( 1 + 2 )");
  const auto pAfter = pTree("E( T( 1 + 2 ) )");
  CTreeHistory history;
  history.markChanges(*pBefore, "s", "r", false);
  EXPECT_EQ(history.markChanges(*pAfter, "s", "r", false), (CTreeChangeCount{0, 0}));
  EXPECT_EQ(strMarked(*pAfter), "E{T{1 + 2}}");
}

TEST(CTreeChanges, TheSummarySaysHowManyBoxesAreNewAndGone) {
  EXPECT_EQ(strChangeSummary({3, 2}), "3 boxes new, 2 gone since the last evaluation");
  EXPECT_EQ(strChangeSummary({1, 1}), "1 box new, 1 gone since the last evaluation");
  EXPECT_EQ(strChangeSummary({0, 0}), "0 boxes new, 0 gone since the last evaluation");
}

TEST(CTreeChanges, SortingRunsOfOneSpanGivesTheFullSort) {
  // Keys as a walk meets them (nested spans, chains over one span, names
  // repeating), some with a slot swapped out of place or every span at 0
  // as for tokens without a place: against sorting the whole.
  using Key = CTreeHistory::CBoxKey;
  std::mt19937 random(24);
  for (int nCase = 0; nCase < 400; ++nCase) {
    std::vector<Key> keys;
    const bool bPlaceless = nCase % 7 == 0;
    std::int32_t nAt = 0;
    while (keys.size() < 200) {
      const std::int32_t nLength = 1 + static_cast<std::int32_t>(random() % 5);
      const int nChain = static_cast<int>(random() % 4);
      // A branch over several tokens, a chain over its first token, the token.
      keys.push_back({nAt, nAt + 3 * nLength, static_cast<std::int32_t>(random() % 3)});
      for (int k = 0; k < nChain; ++k) {
        keys.push_back({nAt, nAt + nLength, static_cast<std::int32_t>(random() % 3)});
      }
      keys.push_back({nAt, nAt + nLength, -1});
      nAt += 3 * nLength;
    }
    if (bPlaceless) {
      for (Key& key : keys) key.nStart = key.nEnd = 0;
    }
    if (nCase % 5 == 1) std::swap(keys[random() % keys.size()], keys[random() % keys.size()]);
    std::vector<std::uint32_t> order(keys.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
    std::vector<std::uint32_t> expected = order;
    std::sort(expected.begin(), expected.end(), [&](std::uint32_t a, std::uint32_t b) {
      if (CTreeHistory::bBefore(keys[a], keys[b])) return true;
      if (CTreeHistory::bBefore(keys[b], keys[a])) return false;
      return a > b;
    });
    CTreeHistory::vSortSlots(keys, order);
    ASSERT_EQ(order, expected) << "case " << nCase;
  }
}
