// Offsets of the sample as the engine reads it against editor positions:
// multi-byte characters, surrogate pairs, CR LF, and samples long enough to
// have checkpoints.

#include "views/CSamplePositions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Row {
  const char* pszName;
  std::string strSample;
  // Editor position of every byte offset 0..size (the size included).
  std::vector<int> vecPositions;
};

}  // namespace

TEST(CSamplePositions, EveryOffsetMapsToTheCharacterThatHoldsIt) {
  const Row rows[] = {
      // ASCII: one position per byte.
      {"ascii", "a+1", {0, 1, 2, 3}},
      // A line break is one position; both its bytes stand on it.
      {"crlf", "a\r\nb", {0, 1, 1, 2, 3}},
      {"lone cr and lf", "a\rb\nc", {0, 1, 2, 3, 4, 5}},
      // Two and three bytes, one unit each.
      {"latin", "\xC3\xA9x", {0, 0, 1, 2}},
      {"cjk", "\xE4\xB8\xAD" "1", {0, 0, 0, 1, 2}},
      // Four bytes, a surrogate pair: two positions.
      {"emoji", "\xF0\x9F\x98\x80" "1", {0, 0, 0, 0, 2, 3}},
      {"empty", "", {0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.pszName);
    const CSamplePositions positions(row.strSample);
    for (std::size_t i = 0; i < row.vecPositions.size(); ++i) {
      EXPECT_EQ(positions.nEditorPosition(static_cast<int>(i)), row.vecPositions[i]) << "offset " << i;
    }
  }
}

TEST(CSamplePositions, EveryPositionMapsBackToTheFirstByteOfItsCharacter) {
  const struct {
    const char* pszName;
    std::string strSample;
    std::vector<int> vecOffsets;  // of positions 0..units (the end included)
  } rows[] = {
      {"crlf", "a\r\nb", {0, 1, 3, 4}},
      {"latin", "\xC3\xA9x", {0, 2, 3}},
      // The pair's second unit belongs to its character.
      {"emoji", "\xF0\x9F\x98\x80" "1", {0, 0, 4, 5}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.pszName);
    const CSamplePositions positions(row.strSample);
    for (std::size_t i = 0; i < row.vecOffsets.size(); ++i) {
      EXPECT_EQ(positions.nSampleOffset(static_cast<int>(i)), row.vecOffsets[i]) << "position " << i;
    }
  }
}

TEST(CSamplePositions, OutOfRangeClampsToTheEnds) {
  const CSamplePositions positions("ab\r\n");
  EXPECT_EQ(positions.nEditorPosition(-5), 0);
  EXPECT_EQ(positions.nEditorPosition(99), 3);
  EXPECT_EQ(positions.nSampleOffset(-1), 0);
  EXPECT_EQ(positions.nSampleOffset(99), 4);
}

// Past many checkpoints, with line breaks and wide characters on both sides
// of them: every answer agrees with counting from the start.
TEST(CSamplePositions, CheckpointsGiveTheSameAnswersAsCountingFromTheStart) {
  std::string strSample;
  const char* const pieces[] = {"12 + ", "\r\n", "\xC3\xA9", "\xF0\x9F\x98\x80", "x"};
  for (int i = 0; strSample.size() < 30000; ++i) strSample += pieces[(i * 7) % 5];
  const CSamplePositions positions(strSample);
  int nPosition = 0;
  for (int i = 0; i <= static_cast<int>(strSample.size()); ++i) {
    const auto c = i < static_cast<int>(strSample.size()) ? static_cast<unsigned char>(strSample[i]) : 0;
    const bool bStarts = i == static_cast<int>(strSample.size()) ||
                         ((c & 0xC0) != 0x80 && !(c == '\n' && i > 0 && strSample[i - 1] == '\r'));
    if (bStarts) {
      ASSERT_EQ(positions.nEditorPosition(i), nPosition) << "offset " << i;
      ASSERT_EQ(positions.nSampleOffset(nPosition), i) << "position " << nPosition;
    }
    if (i == static_cast<int>(strSample.size())) break;
    if ((c & 0xC0) == 0x80 || (c == '\r' && strSample[i + 1] == '\n')) continue;
    nPosition += c >= 0xF0 ? 2 : 1;
  }
}
