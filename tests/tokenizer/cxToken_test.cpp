#include "tokenizer/cxToken.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analyzer/cxAtomTable.h"
#include "tests/tokenizer/TokenizerHarness.h"

namespace {

// The list as "atom/id@position:text" entries; "<<NULL>>" for a missing text.
std::string strList(const cxTokenList& list) {
  std::string out;
  for (const cxToken* p = list.pFirst(); !list.bIsEnd(p); p = cxTokenList::pNext(p)) {
    if (!out.empty()) out += " ";
    out += std::to_string(p->nAtmType) + "/" + std::to_string(p->nIDValue) + "@" +
           std::to_string(p->nTOID) + ":" + (p->pszText ? p->pszText : "<<NULL>>");
  }
  return out;
}

// "while" is atom 1 (token trie first), "+" atom 2; ";" has user id 0.
struct cxTokenListTest : ::testing::Test {
  cxTokenListTest() : map(pLoadMap("[seperators]\n0:;\n10:+\n[tokens]\n20:while\n")) {
    atoms.vEnterTokenMap(*map);
  }
  const cxTokenRule* pRule(std::uint32_t nId) const { return map->pFindRule(nId); }

  std::unique_ptr<cxTokenizerMap> map;
  cxAtomTable atoms;
  std::unique_ptr<cxCharStream> stream = pMakeStringStream("0123456789");
  cxTokenList list{atoms};

  void vAdvance(int n) {
    while (n-- > 0) stream->cGetChar();
  }
};

}  // namespace

TEST_F(cxTokenListTest, AppendStampsAtomsAndDropsUserIdZero) {
  EXPECT_TRUE(list.bIsEnd(list.pFirst()));
  ASSERT_EQ(atoms.nAtomByName("while$"), 1);
  ASSERT_EQ(atoms.nAtomByName("+$"), 2);

  vAdvance(1);
  list.vAppend("while", pRule(20), 20, 0, stream.get());
  list.vAppend(";", pRule(0), 0, 0, stream.get());  // not stored
  vAdvance(2);
  list.vAppend("x", nullptr, -1, 7, stream.get());  // no rule: #literal#
  list.vAppend("y", nullptr, 10, 0, stream.get());  // user id alone: its atom
  list.vAppend("z", nullptr, 99, 0, stream.get());  // an id without atom
  list.vAppend(nullptr, nullptr, -1, 0, stream.get());
  EXPECT_EQ(strList(list), "1/20@1:while -1/-1@3:x 2/10@3:y 0/99@3:z -1/-1@3:<<NULL>>");
  EXPECT_EQ(cxTokenList::pNext(list.pFirst())->nExtra, 7);
  EXPECT_EQ(list.nCount(), 5u);

  // The ring runs both ways through the end marker.
  EXPECT_EQ(cxTokenList::pPrev(list.pFirst()), list.pEnd());
  EXPECT_EQ(cxTokenList::pPrev(list.pEnd()), list.pLast());
  EXPECT_EQ(cxTokenList::pNext(list.pLast()), list.pEnd());
}

TEST_F(cxTokenListTest, TextsAreCopiesAndStayPutWhileTheListGrows) {
  std::string strText = "first";
  list.vAppend(strText.c_str(), nullptr, -1, 0, stream.get());
  strText = "changed";
  const cxToken* pFirst = list.pFirst();
  const char* pszFirst = pFirst->pszText;

  // Enough text to need many storage blocks, and one text larger than a block.
  const std::string strChunk(100, 'c');
  for (int i = 0; i < 5000; ++i) list.vAppend(strChunk.c_str(), nullptr, -1, i, stream.get());
  const std::string strHuge(200000, 'h');
  list.vAppend(strHuge.c_str(), nullptr, -1, 0, stream.get());
  list.vAppend("last", nullptr, -1, 0, stream.get());

  EXPECT_EQ(list.pFirst(), pFirst);
  EXPECT_EQ(pFirst->pszText, pszFirst);
  EXPECT_STREQ(pFirst->pszText, "first");
  EXPECT_EQ(std::string(cxTokenList::pPrev(list.pLast())->pszText), strHuge);
  EXPECT_STREQ(list.pLast()->pszText, "last");
  int n = 0;
  for (const cxToken* p = cxTokenList::pNext(pFirst); n < 5000; p = cxTokenList::pNext(p), ++n) {
    ASSERT_EQ(p->nExtra, n);
    ASSERT_EQ(std::string(p->pszText), strChunk);
  }
}

TEST_F(cxTokenListTest, ClearingEmptiesTheListAndPositionsGoOnAsTheStreamSays) {
  vAdvance(2);
  list.vAppend("a", nullptr, -1, 0, stream.get());
  list.vAppend("b", pRule(10), 10, 0, stream.get());
  list.vClear();
  EXPECT_TRUE(list.bIsEnd(list.pFirst()));
  EXPECT_TRUE(list.bEmpty());
  EXPECT_EQ(strList(list), "");

  vAdvance(3);
  list.vAppend("c", pRule(10), 10, 0, stream.get());
  EXPECT_EQ(strList(list), "2/10@5:c");
  EXPECT_EQ(cxTokenList::pNext(list.pFirst()), list.pEnd());
}

// A literal rule's tokens share one stored copy of its text; any other text
// given with the rule is copied as usual, and a clear forgets the copy, whose
// storage the next texts reuse.
TEST_F(cxTokenListTest, TokensOfALiteralShareItsTextAndTheRestAreCopies) {
  const std::string strFiller(3000, 'f');  // moves the text storage on to new blocks
  for (int i = 0; i < 6000; ++i) {
    list.vAppend("+", pRule(10), 10, i, stream.get());
    if (i % 100 == 0) list.vAppend(strFiller.c_str(), nullptr, -1, i, stream.get());
  }
  list.vAppend("plus", pRule(10), 10, 0, stream.get());
  list.vAppend("+", pRule(10), 10, 0, stream.get());
  const char* const pszShared = list.pFirst()->pszText;
  std::size_t nPluses = 0;
  for (const cxToken* p = list.pFirst(); !list.bIsEnd(p); p = cxTokenList::pNext(p)) {
    if (p->nIDValue != 10) {
      ASSERT_EQ(std::string(p->pszText), strFiller);
    } else if (std::string(p->pszText) == "+") {
      ++nPluses;
      if (p != list.pLast()) ASSERT_EQ(p->pszText, pszShared);
    } else {
      ASSERT_STREQ(p->pszText, "plus");
    }
  }
  EXPECT_EQ(nPluses, 6001u);

  list.vClear();
  list.vAppend("xyz", nullptr, -1, 0, stream.get());
  list.vAppend("+", pRule(10), 10, 0, stream.get());
  EXPECT_EQ(strList(list), "-1/-1@0:xyz 2/10@0:+");
}

// Neighbours come from the chunks the tokens sit in, line and column from the
// list's line table: both must give back exactly what was appended, across
// chunk borders, in both directions, and again after a clear. The spans mix
// runs on one line, lines whose columns do not follow from the offsets, and
// tokens made without a stream.
TEST_F(cxTokenListTest, NeighboursAndSpansComeBackAsAppendedAcrossChunks) {
  const auto spanAt = [](int i) {
    const std::int32_t nStart = i * 3;
    if (i % 11 == 5) return cxTokenSpan{};  // no stream
    if (i % 13 == 7) return cxTokenSpan{nStart, nStart + 2, 1 + i / 9, 1 + i % 4};
    return cxTokenSpan{nStart, nStart + 2, 1 + i / 20, nStart - (i / 20) * 60 + 1};
  };
  for (const int nCount : {0, 1, 4093, 4094, 4095, 8189, 20000}) {
    SCOPED_TRACE(nCount);
    for (int nRound = 0; nRound < 2; ++nRound) {  // the second after a clear
      list.vClear();
      std::vector<const cxToken*> order;
      for (int i = 0; i < nCount; ++i) {
        list.vAppend("t", true, nullptr, -1, i, stream.get(), spanAt(i));
        order.push_back(list.pLast());
      }
      ASSERT_EQ(list.nCount(), static_cast<std::size_t>(nCount));
      const cxToken* p = list.pFirst();
      for (int i = 0; i < nCount; ++i, p = cxTokenList::pNext(p)) {
        ASSERT_EQ(p, order[static_cast<std::size_t>(i)]) << i;
        ASSERT_EQ(p->nExtra, i);
        const cxTokenSpan want = spanAt(i);
        const cxTokenSpan got = cxTokenList::spanOf(p);
        ASSERT_EQ(std::vector({got.nStart, got.nEnd, got.nLine, got.nCol}),
                  std::vector({want.nStart, want.nEnd, want.nLine, want.nCol}))
            << i;
      }
      ASSERT_TRUE(list.bIsEnd(p));
      ASSERT_EQ(cxTokenList::pNext(list.pEnd()), nCount == 0 ? list.pEnd() : order.front());
      p = list.pLast();
      for (int i = nCount - 1; i >= 0; --i, p = cxTokenList::pPrev(p)) {
        ASSERT_EQ(p, order[static_cast<std::size_t>(i)]) << i;
      }
      ASSERT_TRUE(list.bIsEnd(p));
      const cxTokenSpan end = cxTokenList::spanOf(list.pEnd());
      EXPECT_EQ(std::vector({end.nStart, end.nEnd, end.nLine, end.nCol}),
                std::vector({0, 0, 0, 0}));
    }
  }
}
