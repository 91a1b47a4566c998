/*
 * Checks the table that finds an error's name by its 32-bit code, and the exceptions that carry
 * such a code with an optional text. The tests share one registry instance, so whatever one
 * registers stays for those after it. This does no harm to the count of entries, because the late
 * entry added here uses a known code and is dropped.
 */
#include "foundation/ctkErrors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(ctkErrorRegistry, FirstRegistrationWinsForSharedValue) {
  const ctkErrorInfo* info = ctkErrorRegistry::Lookup(static_cast<std::int32_t>(0x812E0080u));
  ASSERT_NE(info, nullptr);
  EXPECT_STREQ(info->pszName, "PPERR_INVALID_COMMAND");

  // A later registration of a known code leaves the first entry in place.
  static const ctkErrorInfo late{ERR_READ_PAST_EOF, "LATE_NAME"};
  // The entry is static, so it is still valid after this test has ended.
  ctkErrorRegistry::Instance().vRegister(late);
  EXPECT_STREQ(ctkErrorRegistry::Lookup(ERR_READ_PAST_EOF)->pszName, "ERR_READ_PAST_EOF");
}

TEST(ctkErrorRegistry, LooksUpEveryCodeByValue) {
  const struct {
    std::uint32_t nCode;
    const char* pszName;
  } cases[] = {
      {0x812DFFFF, "ERR_COMPILER_UNSPECIFIED"},  {0x812D0000, "ERR_UNSUPPORTED"},
      {0x812D0001, "ERR_INVALID_RULE"},          {0x812D0003, "ERR_UNEXPECTED_TOKEN"},
      {0x812D0006, "ERR_TOKEN_RULE_INIT"},       {0x812D0008, "ERR_READ_PAST_EOF"},
      {0x812D0009, "ERR_INVALID_RULE_SET"},      {0x812E0003, "LEXERR_BRACE_LEVEL_PAST_LAST"},
      {0x812E0004, "LEXERR_INVALID_ESCAPE_SEQUENCE"}, {0x812F0001, "ANERR_RULEDEF_WRONG"},
      {0x812F0005, "ANERR_UNKNOWN_RULE"},        {0x812F0008, "ANERR_DUPLICATE_CUSTID"},
      {0x812F0009, "ANERR_NESTING_TOO_DEEP"},
      {0x812F000A, "ANERR_BUDGET_EXCEEDED"},
      {0x812F000B, "ANERR_RULE_CYCLE"},
      {0x812D000A, "ERR_CANCELLED"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszName);
    const ctkErrorInfo* info = ctkErrorRegistry::Lookup(static_cast<std::int32_t>(c.nCode));
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->pszName, c.pszName);
  }
  // Code 0 has no entry, so the lookup gives null. The size below counts values, not names: 24
  // codes with three on one value make 22, and the four added ones bring it to 26.
  EXPECT_EQ(ctkErrorRegistry::Lookup(0), nullptr);
  // 24 codes, three of which share one value, plus the nesting limit, the
  // step budget, grammar cycles and cancelling.
  EXPECT_EQ(ctkErrorRegistry::Instance().nSize(), 26u);
}

TEST(ctkExceptionBase, CopiesOwnTheirText) {
  // Created on the heap so that it can be deleted before the copy is read; a copy that only shared
  // the pointer would then read freed memory.
  auto* first = new cxTokenizerException(ERR_INVALID_RULE, "line text", 7);
  const cxTokenizerException copy(*first);
  EXPECT_NE(copy.pszText(), first->pszText());
  delete first;
  EXPECT_STREQ(copy.pszText(), "line text");
  EXPECT_EQ(copy.nValue(), 7);

  // An exception without text answers null, not an empty string, and a copy must keep that
  // difference.
  const cxAnalyzerException none(ANERR_UNKNOWN_RULE);
  const cxAnalyzerException noneCopy(none);
  EXPECT_EQ(noneCopy.pszText(), nullptr);

  cxAnalyzerException e(ANERR_RULEDEF_WRONG, "a");
  e.SetText("b");
  EXPECT_STREQ(e.pszText(), "b");
  e.SetText(nullptr);
  EXPECT_EQ(e.pszText(), nullptr);
}

TEST(ctkExceptionBase, DerivedClassesAreCaughtOnlyByTheirOwnOrTheBase) {
  std::string caught;
  // The inner handler names the sibling class. If it matched, the result would be "tokenizer"; the
  // exception has to pass it and reach the base class handler outside.
  try {
    try {
      throw cxAnalyzerException(ANERR_UNKNOWN_RULE);
    } catch (const cxTokenizerException&) {
      caught = "tokenizer";
    }
  } catch (const ctkExceptionBase& e) {
    caught = pszErrorName(e.nCode());
  }
  EXPECT_EQ(caught, "ANERR_UNKNOWN_RULE");
}
