#include "tokenizer/cxTokenRuleRestOfLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tokenizer/TokenizerHarness.h"

namespace {
using Tokens = std::vector<std::string>;
}  // namespace

// The line kinds: the token ends in front of the line feed, which is tokenized
// as usual; the CR of a CR LF is not part of the text.
TEST(cxTokenRuleRestOfLine, TakesTheLineAfterItsOpeningUpToTheLineFeed) {
  auto map = pLoadMap(
      "[seperators]\n1: \n5:-\n8:\\n\n[rules]\n40:linecomments,#,collect\n"
      "41:linecomments,--\n42:linevalues,=,trim\n43:linevalues,:\n44:linecomments,REM ,collect\n");
  const struct {
    const char* pszSample;
    Tokens expected;
  } cases[] = {
      // Comments, collecting and not; the opening may follow a word directly.
      {"# note\nx", {" note|40|6", "\n|8|7", "x|-1|8"}},
      {"a# b", {"a|-1|1", " b|40|4"}},
      {"#", {"|40|1"}},
      {"#\n#", {"|40|1", "\n|8|2", "|40|3"}},
      {"-- c\r\n", {"|41|5", "\n|8|6"}},
      {"a-b", {"a|-1|2", "-|5|2", "b|-1|3"}},
      {"REM x\n", {"x|44|5", "\n|8|6"}},
      // Values, trimmed and not; the opening inside a value is text.
      {"x = y z \r\n", {"x|-1|2", " |1|2", "y z|42|9", "\n|8|10"}},
      {"k=\n", {"k|-1|1", "|42|2", "\n|8|3"}},
      {"k=", {"k|-1|1", "|42|2"}},
      {"k: v \n", {"k|-1|1", " v |43|5", "\n|8|6"}},
      {"k:v\r\n", {"k|-1|1", "v|43|4", "\n|8|5"}},
      {"a=b=c # d", {"a|-1|1", "b=c # d|42|9"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszSample);
    EXPECT_EQ(tokenize(*map, c.pszSample), c.expected);
  }
}
