#include "document/CIdRenumber.h"

#include <gtest/gtest.h>

#include "document/CMemoryEditor.h"

namespace {

std::string strRenumbered(const std::string& strText, bool bStrict) {
  CMemoryEditor editor(strText);
  vRenumberIds(editor, bStrict);
  return editor.strText();
}

}  // namespace

TEST(CIdRenumber, RenumbersWeakAndStrict) {
  const struct {
    std::string strText;
    std::string strWeak;
    std::string strStrict;
  } kCases[] = {
      // Worked example
      {"5:a\n3:b\n-7:c\n0:d\n9:e\n", "5:a\n6:b\n-7:c\n0:d\n9:e\n", "1:a\n2:b\n-3:c\n0:d\n4:e\n"},
      // In order already, equal, descending
      {"10:a\n20:b\n30:c\n", "10:a\n20:b\n30:c\n", "1:a\n2:b\n3:c\n"},
      {"1:a\n1:b\n1:c\n", "1:a\n2:b\n3:c\n", "1:a\n2:b\n3:c\n"},
      {"3:a\n2:b\n1:c\n", "3:a\n4:b\n5:c\n", "1:a\n2:b\n3:c\n"},
      // A negative id keeps its sign
      {"-4:a\n7:b\n", "-4:a\n7:b\n", "-1:a\n2:b\n"},
      // Lines that are left alone and do not move the counter
      {"' 5:x\n[tokens]\n\n 5:x\nx5:y\n0:y\n-:y\n--1:y\n2:z\n",
       "' 5:x\n[tokens]\n\n 5:x\nx5:y\n0:y\n-:y\n--1:y\n2:z\n",
       "' 5:x\n[tokens]\n\n 5:x\nx5:y\n0:y\n-:y\n--1:y\n1:z\n"},
      // The number is read as atoi reads it, and the whole prefix replaced
      {"1-2:a\n", "1:a\n", "1:a\n"},
      {"4-:a\n", "4:a\n", "1:a\n"},
      {"007:a\n", "7:a\n", "1:a\n"},
      // After the colon: two characters, the line end counted
      {"5:\n6:x\n7:x", "5:\n6:x\n7:x", "5:\n1:x\n7:x"},
      {"7:xy", "7:xy", "1:xy"},
      // The counter runs on from one section into the next
      {"[tokens]\n5:a\n[grammar]\n3:{E}=0:{a$}\n", "[tokens]\n5:a\n[grammar]\n6:{E}=0:{a$}\n",
       "[tokens]\n1:a\n[grammar]\n2:{E}=0:{a$}\n"},
      // Everything after the colon stays, a CR and further colons included
      {"9:a:b\r\n8:\\n\r\n", "9:a:b\r\n10:\\n\r\n", "1:a:b\r\n2:\\n\r\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.strText));
    EXPECT_EQ(strRenumbered(c.strText, false), c.strWeak);
    EXPECT_EQ(strRenumbered(c.strText, true), c.strStrict);
  }
}

TEST(CIdRenumber, NeverShortensALongLine) {
  const std::string strTail(2000, 'd');
  EXPECT_EQ(strRenumbered("12:" + strTail + "\n13:ef", true), "1:" + strTail + "\n2:ef");
  // A colon beyond what the editor pane reads to decide does not qualify.
  const std::string strLongNumber = std::string(300, '0') + "1:a\n";
  EXPECT_EQ(strRenumbered(strLongNumber, true), strLongNumber);
}

TEST(CIdRenumber, HugeIdsDoNotOverflow) {
  EXPECT_EQ(strRenumbered("99999999999999999999999:a\n1:b\n", true), "1:a\n2:b\n");
  const std::string strWeak = strRenumbered("99999999999999999999999:a\n1:b\n", false);
  EXPECT_EQ(strWeak.substr(0, 1), "4");
  EXPECT_EQ(strWeak.find('-'), std::string::npos);
}

TEST(CIdRenumber, RewritesEveryIdLineAndRestoresTheEditor) {
  CMemoryEditor editor("' c\n5:a\n0:b\n6:c\n");
  editor.vSetSelection({2, 9});
  std::vector<std::int32_t> vecFormatted;
  vRenumberIds(editor, false, [&](std::int32_t nLine) { vecFormatted.push_back(nLine); });
  // Lines whose number stays are rewritten and coloured anew all the same.
  EXPECT_EQ(vecFormatted, (std::vector<std::int32_t>{1, 3}));
  EXPECT_EQ(editor.strText(), "' c\n5:a\n0:b\n6:c\n");
  EXPECT_EQ(editor.selection(), (CCharRange{2, 9}));
  EXPECT_TRUE(editor.bRedrawOn());
  EXPECT_EQ(editor.nRedrawSuspensions(), 1);
}

TEST(CIdRenumber, QualifyingRule) {
  const struct {
    const char* pszLine;
    bool bIdLine;
    std::int64_t nId;
  } kCases[] = {
      {"12:x\n", true, 12}, {"-12:x\n", true, -12}, {"1-2:x\n", true, 1},
      {"-:x\n", true, 0},   {":x\n", true, 0},      {"12:x", false, 12},
      {"12:\n", false, 12}, {"1--2:x\n", false, 1}, {"-1-2:x\n", false, -1},
      {" 1:x\n", false, 0}, {"'1:x\n", false, 0},   {"[rules]\n", false, 0},
      {"12\n", false, 12},  {"", false, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.pszLine)));
    EXPECT_EQ(bIsIdLine(c.pszLine), c.bIdLine);
    EXPECT_EQ(nReadLineId(c.pszLine), c.nId);
  }
}
