/*
 * Checks how grammar text passes between bytes on disk and lines in memory. Splitting accepts LF
 * or CR LF as a line end and joining writes CR LF after each line, so only text already in that
 * form survives the trip unchanged. A leading byte order mark is handled apart from the lines:
 * skipped in a step of its own, and written first when asked for. The tests that write files work
 * in a scratch folder and count its entries to catch leftover temporary files.
 */
#include "document/CGrammarFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>
#include <tuple>

#include "tests/document/DocumentHarness.h"

namespace fs = std::filesystem;

namespace {

// The brackets tell no lines from one empty line: {} gives "" and {""} gives "[]".
std::string strJoined(const std::vector<std::string>& vecLines) {
  std::string strResult;
  for (const std::string& strLine : vecLines) strResult += "[" + strLine + "]";
  return strResult;
}

}  // namespace

TEST(CGrammarFile, SplitsBytesIntoLinesByTheFileRules) {
  const struct {
    // The row with a zero byte passes its length, 7, since a std::string made from a bare literal
    // would stop at that byte.
    std::string strBytes;
    std::string strLines;
  } kCases[] = {
      // Line ends
      {"", ""},
      {"A\r\nB\r\n", "[A][B]"},
      {"A\r\nB", "[A][B]"},
      {"A\nB", "[A][B]"},
      {"A\n\r\nB\n", "[A][][B]"},
      {"\r\n", "[]"},
      {"\r\n\r\n", "[][]"},
      // A CR that does not begin CR LF stays in the line
      {"A\rB\r\n", "[A\rB]"},
      {"A\r\r\n", "[A\r]"},
      {"A\r", "[A\r]"},
      {"\r", "[\r]"},
      // Other bytes pass unchanged
      {std::string("A\0B\x1a\xff\r\n", 7), std::string("[A\0B\x1a\xff]", 7)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.strBytes));
    EXPECT_EQ(strJoined(vecSplitGrammarText(c.strBytes)), c.strLines);
  }
}

TEST(CGrammarFile, KeepsLinesOfAnyLengthWhole) {
  const std::string strLong(5000, 'x');
  const auto vecLines = vecSplitGrammarText("' a\r\n" + strLong + "\r\n' b\r\n");
  ASSERT_EQ(vecLines.size(), 3u);
  EXPECT_EQ(vecLines[1], strLong);
  EXPECT_EQ(vecLines[2], "' b");
}

TEST(CGrammarFile, JoinEndsEveryLineWithCrLfAndRoundTrips) {
  EXPECT_EQ(strJoinGrammarText({}), "");
  EXPECT_EQ(strJoinGrammarText({"A", "", "B\r"}), "A\r\n\r\nB\r\r\n");
  const std::string strBytes = "[tokens]\r\n\r\n1:a\rb\r\n" + std::string(3000, 'c') + "\r\n";
  // Holds because each line of strBytes ends in CR LF; "A\nB" would come back as "A\r\nB\r\n".
  EXPECT_EQ(strJoinGrammarText(vecSplitGrammarText(strBytes)), strBytes);
}

TEST(CGrammarFile, AByteOrderMarkIsSkippedOnlyAtTheStartAndWrittenFirst) {
  // The literals are split after the mark because a hex escape takes in each hex digit that
  // follows, and A is one.
  for (const auto& [strIn, strRest, bMark] :
       {std::tuple<std::string, std::string, bool>{"\xEF\xBB\xBF" "A\r\n", "A\r\n", true},
        {"\xEF\xBB\xBF", "", true},
        {"\xEF\xBB" "A", "\xEF\xBB" "A", false},
        {"A\xEF\xBB\xBF", "A\xEF\xBB\xBF", false}}) {
    SCOPED_TRACE(testing::PrintToString(strIn));
    std::string_view strBytes = strIn;
    EXPECT_EQ(bSkipByteOrderMark(strBytes), bMark);
    EXPECT_EQ(strBytes, strRest);
  }
  EXPECT_EQ(strJoinGrammarText({"A"}, true), "\xEF\xBB\xBF" "A\r\n");
  EXPECT_EQ(strJoinGrammarText({}, true), "\xEF\xBB\xBF");
}

TEST(CGrammarFile, ReplacingWriteKeepsPermissionsAndSymbolicLinks) {
  ScratchFolder folder;
  const std::string strTarget = folder.strFile("real.grm");
  const std::string strLink = folder.strFile("link.grm");
  vWriteBytes(strTarget, "old\r\n");
  // Mode 0640 differs from the 0644 a new file gets under the common umask 022 and from the 0600
  // of mkstemp, so a replacement that did not copy the mode would show.
  fs::permissions(strTarget,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink(strTarget, strLink);

  std::string strReason;
  ASSERT_TRUE(bWriteFileReplacing(strLink, "new\r\n", strReason)) << strReason;
  // Replacing the path as given would swap the link for a regular file and leave real.grm with the
  // old text, so both are checked.
  EXPECT_TRUE(fs::is_symlink(strLink));
  EXPECT_EQ(strReadBytes(strTarget), "new\r\n");
  EXPECT_EQ(fs::status(strTarget).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(folder.vecNames().size(), 2u) << "a temporary file was left behind";
}

// A writer that stops half way (a full disk, a tree it could not draw)
// leaves the old file as it was; a device is written in place, not replaced.
TEST(CGrammarFile, ReplacingWriteThatFailsKeepsTheOldFileAndDevicesStay) {
  ScratchFolder folder;
  const std::string strTarget = folder.strFile("tree.svg");
  vWriteBytes(strTarget, "old picture");
  std::string strReason;
  EXPECT_FALSE(bWriteFileReplacing(
      strTarget,
      [](std::FILE* pFile) {
        std::fputs("half a pict", pFile);
        return false;
      },
      strReason));
  EXPECT_EQ(strReadBytes(strTarget), "old picture");
  EXPECT_EQ(folder.vecNames().size(), 1u) << "a temporary file was left behind";

  ASSERT_TRUE(bWriteFileReplacing("/dev/null", "into the void", strReason)) << strReason;
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST(CGrammarFile, ReadingAMissingFileOrAFolderFailsWithAReason) {
  ScratchFolder folder;
  for (const std::string& strPath : {folder.strFile("missing.grm"), folder.path().string()}) {
    SCOPED_TRACE(strPath);
    // A failed read must leave the output alone, which this value reveals. The folder is a case of
    // its own because on Linux fopen can open one for reading, and only the read itself fails.
    std::string strBytes = "untouched";
    std::string strReason;
    EXPECT_FALSE(bReadWholeFile(strPath, strBytes, strReason));
    EXPECT_FALSE(strReason.empty());
    EXPECT_EQ(strBytes, "untouched");
  }
}
