#include "tokenizer/cxTokenizer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "foundation/ctkErrors.h"
#include "tests/tokenizer/TokenizerHarness.h"
#include "tokenizer/cxTokenizerContext.h"

namespace {

using Tokens = std::vector<std::string>;

// Records when it is destroyed, so that the tokenizer's ownership rules show.
class TrackedStream : public cxCharStream {
 public:
  TrackedStream(const std::string& strText, bool bAutoDeleteFlag, bool& bDeleted)
      : cxCharStream(std::make_unique<std::istringstream>(strText), "<tracked>", bAutoDeleteFlag),
        m_bDeleted(bDeleted) {}
  ~TrackedStream() override { m_bDeleted = true; }

 private:
  bool& m_bDeleted;
};

// Reads characters until the stream is at its end, as the compiler facade does.
void vDrain(cxTokenizer& tokenizer, cxCharSource& stream) {
  while (!stream.bAtEnd()) tokenizer.vNextToken(false);
}

}  // namespace

// The stepping inside one separator match: the piece in front is delivered
// without a rule, the rest behind the match is pushed back and read again.
TEST(cxTokenizer, WorkedExampleStepByStep) {
  auto map = pLoadMap("[seperators]\n10:+\n");
  RecordingSink sink;
  auto stream = pMakeStringStream("a+b");
  cxTokenizer tokenizer(*map, &sink);
  tokenizer.vSetShortcuts(false);  // they would take "a+" at once
  tokenizer.vPushInput(stream.get());
  const cxTokenizerContext& ctx = tokenizer.context();

  tokenizer.vNextToken(false);  // a: nothing starts
  EXPECT_EQ(ctx.strPending, "a");
  EXPECT_EQ(ctx.nAttempts(), 0u);

  tokenizer.vNextToken(false);  // +: completes at once but may still grow
  EXPECT_EQ(ctx.strPending, "a+");
  ASSERT_EQ(ctx.nAttempts(), 1u);
  EXPECT_EQ(ctx.attempt(0).nStart, 1);
  EXPECT_EQ(ctx.attempt(0).nAcceptEnd, 2);
  EXPECT_FALSE(ctx.attempt(0).bClosed);
  EXPECT_TRUE(sink.seen.empty());

  tokenizer.vNextToken(false);  // b, the last character: the match is chosen
  EXPECT_EQ(sink.seen, (Tokens{"a|-1|2", "+|10|2"}));
  EXPECT_EQ(ctx.strPending, "");
  EXPECT_EQ(ctx.nAttempts(), 0u);
  EXPECT_FALSE(stream->bAtEnd());  // b went back

  tokenizer.vNextToken(false);
  EXPECT_EQ(sink.seen, (Tokens{"a|-1|2", "+|10|2", "b|-1|3"}));
  EXPECT_TRUE(stream->bAtEnd());
  EXPECT_EQ(ctx.strPending, "");
}

// Each row: token sections, sample, deliveries as "text|id|position".
TEST(cxTokenizer, CutsPiecesAtSeparatorsAndLooksThemUp) {
  const struct {
    const char* pszSections;
    const char* pszSample;
    Tokens expected;
  } cases[] = {
      // The earliest start wins, then the longest match.
      {"[seperators]\n10:+\n11:++\n", "a++b", {"a|-1|3", "++|11|3", "b|-1|4"}},
      {"[seperators]\n10:+\n11:++\n", "a+++b", {"a|-1|3", "++|11|3", "+|10|4", "b|-1|5"}},
      // An empty piece delivers nothing; two separators in a row.
      {"[seperators]\n10:+\n", "+a", {"+|10|1", "a|-1|2"}},
      {"[seperators]\n10:+\n", "++", {"+|10|1", "+|10|2"}},
      // A separator that never completes leaves its characters in the piece.
      {"[seperators]\n11:++\n", "a+b", {"a+b|-1|3"}},
      // A piece that spells a literal token is delivered before the rest goes
      // back, so it carries the position one further than its separator.
      {"[seperators]\n1: \n[tokens]\n20:do\n21:double\n",
       "do dou double",
       {"do|20|4", " |1|3", "dou|-1|7", " |1|7", "double|21|13"}},
      // Separators with user id 0 still reach the sink.
      {"[seperators]\n0:+\n", "a+b", {"a|-1|2", "+|0|2", "b|-1|3"}},
      // A line feed is a separator like any other.
      {"[seperators]\n8:\\n\n", "a\n\nb", {"a|-1|2", "\n|8|2", "\n|8|3", "b|-1|4"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszSample);
    auto map = pLoadMap(c.pszSections);
    EXPECT_EQ(tokenize(*map, c.pszSample), c.expected);
  }
}

TEST(cxTokenizer, ConsumingRulesStartCleanAfterTheTextInFrontOfThem) {
  const char* const pszSections =
      "[seperators]\n1: \n10:+\n12:<\n13:</\n[rules]\n30:strings\n31:numbers\n"
      "32:cppmultilinecomments,collect\n33:cppsinglelinecomments,collect\n";
  const struct {
    const char* pszSample;
    Tokens expected;
  } cases[] = {
      // Strings: the word in front is finished first, the quote read again.
      {"ab\"x\"", {"ab|-1|2", "x|30|5"}},
      {"a+\"x\"", {"a|-1|2", "+|10|2", "x|30|5"}},
      {"\"a\"\"b\"", {"a|30|3", "b|30|6"}},
      // Comments directly after a word or a separator: the opening is read
      // again as a whole, none of it stays in the piece.
      {"ab/* c */", {"ab|-1|2", " c |32|9"}},
      {"a+//x", {"a|-1|2", "+|10|2", "x|33|5"}},
      {"+//x", {"+|10|1", "x|33|4"}},
      {"/* a */b", {" a |32|7", "b|-1|8"}},
      {"a//x\nb", {"a|-1|1", "x|33|5", "b|-1|6"}},
      // A longer separator that runs into the opening does not swallow the
      // shorter one in front of it.
      {"a<//x", {"a|-1|2", "<|12|2", "x|33|5"}},
      {"a<</x", {"a|-1|2", "<|12|2", "</|13|4", "x|-1|5"}},
      // Numbers: several digits after a word; a lone digit.
      {"ab12 7", {"ab|-1|2", "12|31|4", " |1|5", "7|31|6"}},
      {"x7+", {"x|-1|2", "7|31|2", "+|10|3"}},
  };
  auto map = pLoadMap(pszSections);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszSample);
    EXPECT_EQ(tokenize(*map, c.pszSample), c.expected);
  }
}

// Input that ends inside a string or block comment is delivered as one piece;
// a line comment simply ends with the input. Either way no rule stays active
// and the next input is tokenized afresh.
TEST(cxTokenizer, RuleOpenAtEndOfInputLeavesTheNextInputClean) {
  auto map = pLoadMap(
      "[seperators]\n1: \n[rules]\n30:strings\n32:cppmultilinecomments,collect\n"
      "33:cppsinglelinecomments,collect\n");
  const struct {
    const char* pszSample;
    Tokens expected;
  } cases[] = {
      {"x \"cd", {"x|-1|2", " |1|2", "\"cd|-1|5"}},
      {"\"", {"\"|-1|1"}},
      {"/* a", {"/* a|-1|4"}},
      {"// a", {" a|33|4"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszSample);
    RecordingSink sink;
    auto first = pMakeStringStream(c.pszSample);  // streams outlive the tokenizer
    auto second = pMakeStringStream("a b");
    cxTokenizer tokenizer(*map, &sink);
    tokenizer.vPushInput(first.get());
    vDrain(tokenizer, *first);
    tokenizer.vPopInput(first.get());
    EXPECT_EQ(sink.seen, c.expected);
    EXPECT_EQ(tokenizer.context().nFlags & CTXF_RULE_ACTIVE, 0u);
    EXPECT_EQ(tokenizer.context().strPending, "");

    sink.seen.clear();
    tokenizer.vPushInput(second.get());
    vDrain(tokenizer, *second);
    EXPECT_EQ(sink.seen, (Tokens{"a|-1|2", " |1|2", "b|-1|3"}));
  }
}

// An opening of four characters behind a separator that grew into it with
// every one of them: the separator is cut back to the match it had in front
// of the opening, which takes all four earlier matches an attempt keeps.
TEST(cxTokenizer, LongOpeningCutsBackASeparatorThatGrewIntoIt) {
  auto map = pLoadMap(
      "[seperators]\n1:x\n2:x#\n3:x##\n4:x###\n5:x####\n[rules]\n40:linecomments,####,collect\n");
  EXPECT_EQ(tokenize(*map, "ax####b"), (Tokens{"a|-1|2", "x|1|2", "b|40|7"}));
  EXPECT_EQ(tokenize(*map, "ax###b"), (Tokens{"a|-1|5", "x###|4|5", "b|-1|6"}));
}

// The JSON and line kinds never throw: bad or unfinished text comes out as
// words, and no rule is left consuming for the next input.
TEST(cxTokenizer, NewKindsLeaveTheNextInputCleanWhateverTheyRead) {
  auto map = pLoadMap(
      "[seperators]\n1: \n[rules]\n30:jsonstrings\n31:jsonnumbers\n40:linevalues,=\n");
  const struct {
    const char* pszSample;
    Tokens expected;
  } cases[] = {
      {"\"ab", {"\"ab|-1|3"}},
      {"\"a\\", {"\"a\\|-1|3"}},
      {"\"a\\u12", {"\"a\\u12|-1|6"}},
      {"\"a\\x", {"\"a\\x|-1|4"}},
      {"\"\xE2\x82", {"\"\xE2\x82|-1|3"}},
      {"-", {"-|-1|1"}},
      {"1e", {"1|31|1", "e|-1|2"}},
      {"1.5e+", {"1.5|31|3", "e+|-1|5"}},
      {"k=v", {"k|-1|1", "v|40|3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszSample);
    RecordingSink sink;
    auto first = pMakeStringStream(c.pszSample);  // streams outlive the tokenizer
    auto second = pMakeStringStream("\"q\" 2");
    cxTokenizer tokenizer(*map, &sink);
    tokenizer.vPushInput(first.get());
    vDrain(tokenizer, *first);
    tokenizer.vPopInput(first.get());
    EXPECT_EQ(sink.seen, c.expected);
    EXPECT_EQ(tokenizer.context().nFlags & CTXF_RULE_ACTIVE, 0u);
    EXPECT_EQ(tokenizer.context().strPending, "");

    sink.seen.clear();
    tokenizer.vPushInput(second.get());
    vDrain(tokenizer, *second);
    EXPECT_EQ(sink.seen, (Tokens{"q|30|3", " |1|4", "2|31|5"}));
  }
}

TEST(cxTokenizer, InvalidEscapeInStringIsReportedAndTokenizingGoesOnAfterReset) {
  auto map = pLoadMap("[seperators]\n1: \n[rules]\n30:strings\n");
  RecordingSink sink;
  auto bad = pMakeStringStream("\"a\\tb\"");
  auto good = pMakeStringStream("\"q\" x");
  cxTokenizer tokenizer(*map, &sink);
  tokenizer.vPushInput(bad.get());
  try {
    vDrain(tokenizer, *bad);
    FAIL() << "no exception";
  } catch (const cxTokenizerException& e) {
    EXPECT_EQ(e.nCode(), LEXERR_INVALID_ESCAPE_SEQUENCE);
    EXPECT_EQ(e.pszText(), nullptr);
  }
  tokenizer.vReset();
  tokenizer.vPushInput(good.get());
  sink.seen.clear();
  vDrain(tokenizer, *good);
  EXPECT_EQ(sink.seen, (Tokens{"q|30|3", " |1|4", "x|-1|5"}));
}

TEST(cxTokenizer, ReadingWithoutInputIsAnError) {
  auto map = pLoadMap("[seperators]\n1: \n");
  RecordingSink sink;
  auto empty = pMakeStringStream("");
  cxTokenizer tokenizer(*map, &sink);
  try {
    tokenizer.vNextToken(false);
    FAIL() << "no exception";
  } catch (const cxTokenizerException& e) {
    EXPECT_EQ(e.nCode(), ERR_READ_PAST_EOF);
  }
  tokenizer.vPushInput(empty.get());
  EXPECT_THROW(tokenizer.vNextToken(false), cxTokenizerException);
  EXPECT_TRUE(sink.seen.empty());
}

// Characters read beyond a match go back into the input; a character with code
// 0 among them must go back as well.
TEST(cxTokenizer, CharactersWithCodeZeroAreNotLost) {
  auto map = pLoadMap("[seperators]\n10:+\n[rules]\n30:strings\n");
  const std::string strSample("a+\0b\0\"\0\"", 8);
  EXPECT_EQ(tokenize(*map, strSample),
            (Tokens{"a|-1|2", "+|10|2", std::string("\0b\0|-1|5", 8), "|30|8"}));
}

// Selection must not stop at an offset that a 16-bit count would hold.
TEST(cxTokenizer, PieceLongerThan32767CharactersIsDeliveredWhole) {
  auto map = pLoadMap("[seperators]\n10:+\n[rules]\n30:strings\n");
  const std::string strLong(40000, 'a');
  EXPECT_EQ(tokenize(*map, strLong + "+b"),
            (Tokens{strLong + "|-1|40001", "+|10|40001", "b|-1|40002"}));
  EXPECT_EQ(tokenize(*map, strLong + "\"s\""), (Tokens{strLong + "|-1|40000", "s|30|40003"}));
}

TEST(cxTokenizer, InputStackIgnoresRepeatsAndForeignPops) {
  auto map = pLoadMap("[seperators]\n1: \n");
  RecordingSink sink;
  auto first = pMakeStringStream("a");
  auto second = pMakeStringStream("b");
  cxTokenizer tokenizer(*map, &sink);

  tokenizer.vPushInput(first.get());
  tokenizer.vPushInput(second.get());
  tokenizer.vPushInput(first.get());  // already on the stack
  EXPECT_EQ(tokenizer.pTopInput(), second.get());
  tokenizer.vPopInput(first.get());  // not on top
  EXPECT_EQ(tokenizer.pTopInput(), second.get());

  // The top stream is read; popping it uncovers the one below.
  vDrain(tokenizer, *second);
  tokenizer.vPopInput(second.get());
  EXPECT_EQ(tokenizer.pTopInput(), first.get());
  vDrain(tokenizer, *first);
  tokenizer.vPopInput(first.get());
  EXPECT_FALSE(tokenizer.bHasInput());
  EXPECT_EQ(sink.seen, (Tokens{"b|-1|1", "a|-1|1"}));

  tokenizer.vPushInput(first.get());
  tokenizer.vPushInput(second.get());
  tokenizer.vPopInput(nullptr);
  EXPECT_FALSE(tokenizer.bHasInput());
}

TEST(cxTokenizer, DeletesOnlyAutoDeleteStreamsAndSink) {
  auto map = pLoadMap("[seperators]\n1: \n");
  bool bOwnedGone = false;
  bool bBorrowedGone = false;
  auto* owned = new TrackedStream("x", true, bOwnedGone);
  TrackedStream borrowed("y", false, bBorrowedGone);
  {
    RecordingSink sink;
    cxTokenizer tokenizer(*map, &sink);
    tokenizer.vPushInput(owned);
    tokenizer.vPushInput(&borrowed);
    tokenizer.vReleaseInputs();  // the stack is not empty: nothing happens
    EXPECT_FALSE(bOwnedGone);
    tokenizer.vPopInput(nullptr);
    tokenizer.vReleaseInputs();
    EXPECT_TRUE(bOwnedGone);
    EXPECT_FALSE(bBorrowedGone);
    tokenizer.vReleaseInputs();  // forgotten: not deleted twice
  }

  struct OwnedSink : RecordingSink {
    explicit OwnedSink(bool& b) : bGone(b) {}
    ~OwnedSink() override { bGone = true; }
    bool bAutoDelete() const override { return true; }
    bool& bGone;
  };
  bool bSinkGone = false;
  bool bResetGone = false;
  {
    cxTokenizer tokenizer(*map, new OwnedSink(bSinkGone));
    tokenizer.vPushInput(new TrackedStream("z", true, bResetGone));
    tokenizer.vReset();
    EXPECT_TRUE(bResetGone);
    EXPECT_FALSE(tokenizer.bHasInput());
    EXPECT_FALSE(bSinkGone);
  }
  EXPECT_TRUE(bSinkGone);
}

// A generated arithmetic text of about a million characters, checked token by
// token against what the generator wrote. Every token here is a separator or a
// number, and each is delivered once everything behind it has gone back into
// the input, so its position is the offset of its end.
TEST(cxTokenizer, LongArithmeticInputMatchesTheGeneratorsOwnTokens) {
  auto map = pLoadMap(
      "[seperators]\n1:+\n2:-\n3:*\n4:/\n5:(\n6:)\n7: \n8:\\n\n[rules]\n30:numbers\n");
  std::mt19937 random(20240611);
  const auto pick = [&](int nLow, int nHigh) {
    return std::uniform_int_distribution<int>(nLow, nHigh)(random);
  };
  std::string strText;
  Tokens expected;
  const auto emit = [&](const std::string& strToken, int nId) {
    strText += strToken;
    expected.push_back(strToken + "|" + std::to_string(nId) + "|" +
                       std::to_string(strText.size()));
  };
  const auto emitBlanks = [&] {
    for (int n = pick(0, 2); n > 0; --n) {
      if (pick(0, 5) == 0) {
        emit("\n", 8);
      } else {
        emit(" ", 7);
      }
    }
  };
  const auto emitNumber = [&] {
    std::string strDigits;
    for (int n = pick(1, 7); n > 0; --n) strDigits += static_cast<char>('0' + pick(0, 9));
    emit(strDigits, 30);
  };
  int nDepth = 0;
  while (strText.size() < 1000000) {
    for (int n = pick(0, 2); n > 0 && nDepth < 50; --n, ++nDepth) {
      emit("(", 5);
      emitBlanks();
    }
    emitNumber();
    emitBlanks();
    for (int n = pick(0, 2); n > 0 && nDepth > 0; --n, --nDepth) {
      emit(")", 6);
      emitBlanks();
    }
    const int nOperator = pick(0, 3);
    emit(std::string(1, "+-*/"[nOperator]), nOperator + 1);
    emitBlanks();
  }
  emitNumber();
  for (; nDepth > 0; --nDepth) emit(")", 6);

  const Tokens actual = tokenize(*map, strText);
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) {
    if (actual[i] != expected[i]) {
      FAIL() << "token " << i << ": got [" << actual[i] << "], expected [" << expected[i] << "]";
    }
  }
}
