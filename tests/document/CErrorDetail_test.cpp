// The details of definition errors: what each says is wrong, as collected
// by the document from a whole text.

#include "document/CErrorDetail.h"

#include <gtest/gtest.h>

#include "foundation/ctkErrors.h"
#include "tests/document/DocumentHarness.h"

namespace {

// Every error of the text as "LINE NAME: DETAIL", in the report's order.
std::string strErrorsOf(const std::string& strText) {
  // A new prompter, document and editor for each call keep one text's errors out of the next. The
  // prompter is declared first because the document is constructed with it; locals are destroyed
  // in reverse order, so it is still there when the document goes.
  RecordingPrompter prompter;
  CLexorbisDoc doc(prompter);
  CMemoryEditor editor(strText);
  // Needed only because the call wants somewhere to put its report. The result is read from
  // doc.errors() afterwards, so the reparse has to come first.
  std::string strReport;
  doc.ReparseFromEditor(editor, strReport);
  std::string strErrors;
  for (const CDefinitionError& error : doc.errors()) {
    // The break goes before each entry but the first, so there is none at the end and a text
    // without errors gives an empty string.
    if (!strErrors.empty()) strErrors += "\n";
    strErrors += std::to_string(error.nLine + 1) + " " + error.strName + ": " + error.strDetail;
  }
  return strErrors;
}

const std::string kTokens = "[seperators]\n1:+\n[rules]\n2:numbers\n[grammar]\n";

}  // namespace

// Each row must yield exactly its listed errors, in order, so a surplus error fails it as much as
// a missing one. The ids out of range sit one past the limit: 4294967296 is 2^32 and 2147483648 is
// 2^31. Columns count from 1: in "3:{a}=0:{+$} {+$}" the first element fills columns 9 to 12, so
// the blank is at 13.
TEST(CErrorDetail, SaysWhatIsWrongWithEachLine) {
  const struct {
    const char* pszWhat;
    // A doubled backslash puts an escape into the text as typed characters: the row for the byte 0
    // hands over a backslash, x, 0 and 0, not the byte itself. With a single backslash, \r and \n
    // are real bytes.
    std::string strText;
    // Compared in full, wording included, so a changed message has to be changed here too. Long
    // quotes are cut: the row with 100 x expects "7:" and 38 x, 40 characters in all, before the
    // three dots. A CR inside a quote appears as a backslash and an r.
    std::string strErrors;
  } kCases[] = {
      // Lines that are no definition.
      {"misspelt header", "[seperator]\n1:+\n",
       "1 ERR_INVALID_RULE: unknown section header; did you mean [seperators]?\n"
       "2 ERR_INVALID_RULE: a definition before the first section header; put it under "
       "[seperators], [tokens] or [rules]"},
      {"header with a blank after it", "[tokens] \n",
       "1 ERR_INVALID_RULE: the header [tokens] has blanks or a CR after it; a section header "
       "is the whole line"},
      {"[end] among the tokens", "[tokens]\n[end]\n",
       "2 ERR_INVALID_RULE: [end] ends the grammar part; the token part ends at [grammar]"},
      {"no colon", "[tokens]\nabc\n",
       "2 ERR_INVALID_RULE: expected an id and a colon before the definition, as in '7:abc'"},
      {"header among the grammar lines", kTokens + "3:{a}=0:{+$}\n[tokens]\n",
       "7 ANERR_RULEDEF_WRONG: a section header among the grammar lines; the token part ended "
       "at line 5"},

      // Ids and priorities that are no numbers.
      {"letter for an id", "[seperators]\nx:-\n",
       "2 ERR_INVALID_RULE: the id 'x' is not a number; an id is written as digits right "
       "before the colon"},
      {"blank after a token id", "[seperators]\n2 :+\n",
       "2 ERR_INVALID_RULE: the id '2 ' is not a number; an id is written as digits right "
       "before the colon"},
      {"token id beyond 32 bits", "[tokens]\n4294967296:a\n",
       "2 ERR_INVALID_RULE: the id 4294967296 is out of range; token ids run from 0 to "
       "4294967295"},
      {"letter for a grammar id", kTokens + "x:{a}=0:{+$}\n",
       "6 ANERR_RULEDEF_WRONG: the id 'x' is not a number; an id is written as digits right "
       "before the colon, with a minus sign to hide the alternative"},
      {"grammar id beyond 31 bits", kTokens + "2147483648:{a}=0:{+$}\n",
       "6 ANERR_RULEDEF_WRONG: the id 2147483648 is out of range; grammar ids run from "
       "-2147483647 to 2147483647"},
      {"letter for a priority", kTokens + "3:{a}=x:{+$}\n",
       "6 ANERR_RULEDEF_WRONG: the priority 'x' is not a number"},
      {"priority beyond 32 bits", kTokens + "3:{a}=9999999999:{+$}\n",
       "6 ANERR_RULEDEF_WRONG: the priority 9999999999 is out of range; priorities run from "
       "-2147483648 to 2147483647"},

      // The form of a grammar line.
      {"no '='", kTokens + "3:{a}\n",
       "6 ANERR_RULEDEF_WRONG: expected '=' and a priority after the rule name, as in "
       "{expr}=0:{term}"},
      {"no ':' after the priority", kTokens + "3:{a}=0\n",
       "6 ANERR_RULEDEF_WRONG: expected ':' after the priority, as in {expr}=0:{term}"},
      {"unclosed rule name", kTokens + "3:{a=0:{+$}\n",
       "6 ANERR_RULEDEF_EXPR_WRONG: the brace of the rule name {a is not closed before '='"},
      {"blank after the rule name", kTokens + "3:{a} =0:{+$}\n",
       "6 ANERR_RULEDEF_EXPR_WRONG: unexpected ' ' between the rule name and '='"},
      {"rule name without braces", kTokens + "3:a=0:{+$}\n",
       "6 ANERR_RULEDEF_EXPR_WRONG: expected the rule name in braces before '=', as in "
       "{expr}=0:{term}"},
      {"empty rule name", kTokens + "3:{}=0:{+$}\n",
       "6 ANERR_RULEDEF_EXPR_WRONG: the rule name between the braces is empty"},
      {"blank between elements", kTokens + "3:{a}=0:{+$} {+$}\n",
       "6 ANERR_RULEDEF_EXPR_WRONG: expected '{' at column 13, found ' '; elements follow each "
       "other directly"},
      {"no elements", kTokens + "3:{a}=0:\n",
       "6 ANERR_RULEDEF_EXPR_EMPTY: no elements after the priority; a rule line needs at least "
       "one, as in {expr}=0:{term}"},

      // Elements that name nothing: which one, and what kind of name it is.
      {"undefined token rule", kTokens + "3:{a}=0:{number!}{+$}{ident!}\n",
       "6 ANERR_RULEDEF_PART_UNDEFINED: undefined element {ident!}: no token rule is named "
       "'ident'"},
      {"undefined literal", kTokens + "3:{a}=0:{-$}\n",
       "6 ANERR_RULEDEF_PART_UNDEFINED: undefined element {-$}: no separator or token is '-'"},
      {"undefined rule", kTokens + "3:{a}=0:{a}{+$}{b}\n",
       "6 ANERR_RULEDEF_PART_UNDEFINED: undefined element {b}: no grammar rule is named 'b'"},
      {"unclosed element", kTokens + "3:{a}=0:{+$}{b\n",
       "6 ANERR_RULEDEF_PART_UNDEFINED: undefined element {b: no grammar rule is named 'b'; its "
       "closing brace is missing"},

      // Duplicates: the id and the other line that holds it.
      {"grammar id held by a token", kTokens + "1:{a}=0:{+$}\n",
       "6 ANERR_DUPLICATE_CUSTID: duplicate id 1; line 2 holds it first"},
      {"grammar id held by a hidden line", kTokens + "-3:{a}=0:{+$}\n3:{b}=0:{+$}\n",
       "7 ANERR_DUPLICATE_CUSTID: duplicate id 3; line 6 holds it first"},
      {"two grammar lines without an id", kTokens + "{a}=0:{+$}\n{b}=0:{+$}\n",
       "7 ANERR_DUPLICATE_CUSTID: duplicate id 0 (a grammar line without an id counts as id 0); "
       "line 6 holds it first"},
      // The engine blames a clash of token ids on the holder it entered first.
      {"two tokens with one id", "[tokens]\n5:a\n5:b\n",
       "2 ANERR_DUPLICATE_CUSTID: duplicate id 5; line 3 holds it as well"},
      {"separator defined twice", "[seperators]\n1:+\n'\n2:\\x2b\n",
       "4 ERR_INVALID_RULE: the separator '\\x2b' is already defined on line 2"},
      {"token defined in two sections", "[tokens]\n1:ab\n[seperators]\n2:ab\n[tokens]\n3:ab\n",
       "6 ERR_INVALID_RULE: the token 'ab' is already defined on line 2"},
      {"separator after a comment rule", "[rules]\n4:cppsinglelinecomments\n[seperators]\n7://\n",
       "4 ERR_INVALID_RULE: the separator '//' is the start of the comment rule on line 2"},
      {"comment rule after a separator", "[seperators]\n7:/*\n[rules]\n4:cppmultilinecomments\n",
       "4 ERR_INVALID_RULE: the comment start '/*' is already taken by line 2"},
      {"literal holding the byte 0", "[tokens]\n1:a\\x00\n",
       "2 ERR_INVALID_RULE: the token 'a\\x00' holds the byte 0 (\\x00, or \\x before two "
       "characters that are not hex digits), which a literal cannot hold"},

      // Quoted text is kept short and on one line.
      {"long line without a colon", "[tokens]\n" + std::string(100, 'x') + "\r\n",
       "2 ERR_INVALID_RULE: expected an id and a colon before the definition, as in '7:" +
           std::string(38, 'x') + "...'"},
      {"CR in an id", "[tokens]\n1\r2:a\n",
       "2 ERR_INVALID_RULE: the id '1\\r2' is not a number; an id is written as digits right "
       "before the colon"},
  };
  for (const auto& c : kCases) {
    // The rows share one EXPECT line, so the trace is what names the failing row; EXPECT lets the
    // remaining rows run after it.
    SCOPED_TRACE(c.pszWhat);
    EXPECT_EQ(strErrorsOf(c.strText), c.strErrors);
  }
}

TEST(CErrorDetail, AFailureWithoutALineSaysSo) {
  // Made by hand, with no document or engine run behind it, so the detail has only the failure's
  // own text, "abc", to quote as the place where the engine stopped.
  const CEngineFailure failure{ERR_INVALID_RULE, "abc", 0, -1};
  EXPECT_EQ(strErrorDetail(failure, {}), "no line could be blamed; the engine stopped here at 'abc'");
}
