/*
 * Drives string streams through reads, put-backs and line look-ups and compares the place they
 * report with counts made by hand. Lines and columns count from 0, and the position is the number
 * of characters taken so far, so a put-back lowers it and the next read raises it again. The last
 * test needs no counts of its own: it steps a copying stream and a view stream side by side and
 * demands equal answers.
 */
#include "foundation/cxCharStream.h"

#include <gtest/gtest.h>

#include "foundation/ctkErrors.h"

namespace {
std::unique_ptr<cxCharStream> pStream(const std::string& text) {
  return pMakeStringStream(text, "<unnamed>", false);
}

// Asks bAtEnd before each read because cGetChar throws at the end instead of returning a marker.
std::string strReadAll(cxCharStream& s) {
  std::string out;
  while (!s.bAtEnd()) out.push_back(s.cGetChar());
  return out;
}
}  // namespace

TEST(cxCharStream, EmptySourceIsAtEndAndThrowsOnRead) {
  auto s = pStream("");
  EXPECT_TRUE(s->bAtEnd());
  // Peeking at the end gives '\0' without throwing, so a caller needs bAtEnd to tell it from a
  // real NUL in the text.
  EXPECT_EQ(s->cPeekChar(), '\0');
  try {
    s->cGetChar();
    FAIL() << "expected ERR_READ_PAST_EOF";
  } catch (const cxTokenizerException& e) {
    EXPECT_EQ(e.nCode(), ERR_READ_PAST_EOF);
    EXPECT_EQ(e.pszText(), nullptr);
  }
  EXPECT_EQ(s->strName(), "<unnamed>");
  EXPECT_FALSE(s->bAutoDelete());
}

TEST(cxCharStream, TracksLinesColumnsAndLineMaps) {
  auto s = pStream("a\nb");
  s->vStartLineMap();
  EXPECT_EQ(strReadAll(*s), "a\nb");
  EXPECT_EQ(s->nGetLine(), 1);
  EXPECT_EQ(s->nGetColumn(), 1);
  EXPECT_EQ(s->nGetPosition(), 3);
  EXPECT_EQ(s->nPositionOfLine(1), 2);
  EXPECT_EQ(s->nPositionOfLine(5), -1);
  EXPECT_EQ(s->nLineOfPosition(2), 1);
  EXPECT_EQ(s->nLineOfPosition(1), 0);
  std::string line;
  EXPECT_TRUE(s->bGetCurrentLineText(line));
  EXPECT_EQ(line, "b");
  EXPECT_TRUE(s->bGetLineTextAt(0, line));
  EXPECT_EQ(line, "a");
  // Reading a line back leaves the stream's own state alone.
  EXPECT_TRUE(s->bAtEnd());
}

TEST(cxCharStream, PutBackRestoresPositionAndOrder) {
  auto s = pStream("abz");
  EXPECT_EQ(s->cGetChar(), 'a');
  EXPECT_EQ(s->cGetChar(), 'b');
  s->bPutBack('b');
  EXPECT_EQ(s->nGetPosition(), 1);
  EXPECT_EQ(s->cPeekChar(), 'b');
  EXPECT_EQ(s->cGetChar(), 'b');
  EXPECT_EQ(s->nGetPosition(), 2);

  // Last in, first out between calls; a text comes back in its own order.
  EXPECT_EQ(s->cGetChar(), 'z');
  // Position 3 drops to 2 with 'z' and to 0 with the two characters of "xy", which are taken
  // although the source had "ab" there.
  s->bPutBack('z');
  s->bPutBackString("xy");
  EXPECT_EQ(s->nGetPosition(), 0);
  EXPECT_EQ(strReadAll(*s), "xyz");
  EXPECT_EQ(s->nGetPosition(), 3);
}

TEST(cxCharStream, PutBackNewlineUndoesTheLineWithoutNewMapEntries) {
  auto s = pStream("a\nc");
  s->cGetChar();
  s->cGetChar();
  EXPECT_EQ(s->nGetLine(), 1);
  s->bPutBack('\n');
  EXPECT_EQ(s->nGetLine(), 0);
  EXPECT_EQ(s->nGetColumn(), -1);
  // The column stays frozen at -1 until the newline is read again.
  EXPECT_EQ(s->cGetChar(), '\n');
  EXPECT_EQ(s->nGetLine(), 1);
  EXPECT_EQ(s->nGetColumn(), 0);
  EXPECT_EQ(s->nPositionOfLine(1), 2);
  // Position 2 less two characters gives 0, and a line feed inside a text undoes the line just as
  // a single put-back does.
  s->bPutBackString("q\n");
  EXPECT_EQ(s->nGetLine(), 0);
  EXPECT_EQ(s->nGetPosition(), 0);
}

TEST(cxCharStream, StreamAtEndIsReadableAgainAfterPutBack) {
  auto s = pStream("a");
  s->cGetChar();
  EXPECT_TRUE(s->bAtEnd());
  s->bPutBack('q');
  EXPECT_FALSE(s->bAtEnd());
  EXPECT_EQ(s->cGetChar(), 'q');
  EXPECT_TRUE(s->bAtEnd());
}

// The stream over a view reads what the stream over a copy reads: characters,
// places, line maps, lines read back at any position (seeking inside the
// view), before and after blocks refill and at the end.
TEST(cxCharStream, AViewStreamReadsAsTheCopyDoes) {
  std::string strLong;
  for (int i = 0; i < 30000; ++i) strLong += "line " + std::to_string(i) + (i % 7 ? "\n" : "\r\n");
  // The length 5 keeps both NULs; without it the string would end before the first one.
  const std::string texts[] = {"", "a", "a\nb", std::string("x\0y\n\0", 5), "\n\n\n", strLong};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 20));
    auto pCopy = pMakeStringStream(text, "s", false);
    auto pView = pMakeViewStream(text, "s", false);
    pCopy->vStartLineMap();
    pView->vStartLineMap();
    std::size_t nStep = 0;
    const auto expectSame = [&]() {
      ASSERT_EQ(pCopy->bAtEnd(), pView->bAtEnd());
      ASSERT_EQ(pCopy->cPeekChar(), pView->cPeekChar());
      ASSERT_EQ(pCopy->nGetPosition(), pView->nGetPosition());
      ASSERT_EQ(pCopy->nGetLine(), pView->nGetLine());
      ASSERT_EQ(pCopy->nGetColumn(), pView->nGetColumn());
      ASSERT_EQ(pCopy->viewAhead(), pView->viewAhead());
    };
    while (!pCopy->bAtEnd()) {
      expectSame();
      ASSERT_EQ(pCopy->cGetChar(), pView->cGetChar());
      // With 997 steps between checks the short texts never get here, while the roughly 323,000
      // characters of strLong get here 324 times.
      if (++nStep % 997 == 0) {
        // Lines read back from before, at and beyond the reading place.
        for (const std::int32_t nAt :
             {std::int32_t{0}, pCopy->nGetPosition() / 2, pCopy->nGetPosition(),
              static_cast<std::int32_t>(text.size()), static_cast<std::int32_t>(text.size()) + 5}) {
          std::string strCopy;
          std::string strView;
          ASSERT_EQ(pCopy->bGetLineTextAt(nAt, strCopy), pView->bGetLineTextAt(nAt, strView));
          ASSERT_EQ(strCopy, strView) << nAt;
          ASSERT_EQ(pCopy->bReadLineAt(nAt, 40, strCopy, '\n'),
                    pView->bReadLineAt(nAt, 40, strView, '\n'));
          ASSERT_EQ(strCopy, strView) << nAt;
        }
        // Both places must still agree, so a line read-back that moves one stream shows up here.
        expectSame();
      }
    }
    expectSame();
    std::string strCopy;
    std::string strView;
    ASSERT_EQ(pCopy->bGetCurrentLineText(strCopy), pView->bGetCurrentLineText(strView));
    ASSERT_EQ(strCopy, strView);
  }
}
