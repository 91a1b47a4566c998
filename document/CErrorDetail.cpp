/*
 * Turns the code, text and value of a failed compilation into one sentence for the user.
 * strErrorDetail either falls back to a generic sentence, when no line can be blamed, or builds a
 * CDetailComposer for this one call. The composer first replays the loaders' walk over the lines,
 * giving each a role (part, section, definition or not), then picks a method by error code and by
 * the failing line's part. That method reads the failing line again, testing its pieces from left
 * to right, and for clashes searches the other lines through their roles. Where the text does not
 * explain the code, the result is the generic sentence.
 */
#include "document/CErrorDetail.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "analyzer/cxaRuleDef.h"
#include "foundation/ctkErrors.h"
#include "foundation/ctkText.h"
#include "tokenizer/cxTokenizerMap.h"

namespace {

// How much of the user's text a detail quotes: a 10 MB line must not be
// echoed whole.
constexpr std::size_t kShowLimit = 40;

// "[end]" is missing on purpose: it closes the grammar part, not the token part, and
// strLineWithoutColon answers it separately. The first entry is also where the search in
// strNearestHeader starts.
constexpr std::string_view kTokenHeaders[] = {"[seperators]", "[tokens]", "[rules]",
                                              "[grammar]",    "[ends]"};

// Worded to follow a comma at the end of a message.
constexpr std::string_view kRuleExample = "as in {expr}=0:{term}";

// The text as a one-line message can hold it: shortened at a character's
// boundary, with control characters written as the grammar's escapes.
std::string strShown(std::string_view strText) {
  // The limit counts bytes of the input, not of the result: 40 bytes are shown whole, 41 are cut
  // and get "...". Escapes can make the result longer than 40.
  std::string out;
  std::size_t i = 0;
  while (i < strText.size()) {
    // The floor of 1 keeps the loop moving even when the sequence length comes back as 0.
    const std::size_t nLength = std::max<std::size_t>(nUtf8SequenceLength(strText.substr(i)), 1);
    if (i + nLength > kShowLimit) return out + "...";
    const auto c = static_cast<unsigned char>(strText[i]);
    if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c == 0x7F) {
      // Four characters and the terminating zero are written, so 8 bytes are enough. A backslash
      // already in the text is copied as it stands, so an escape the user typed looks the same as
      // one made here.
      char szEscape[8];
      std::snprintf(szEscape, sizeof szEscape, "\\x%02X", c);
      out += szEscape;
    } else {
      out.append(strText.substr(i, nLength));
    }
    i += nLength;
  }
  return out;
}

// Quotes inside the text are not escaped; the result is for reading, not for parsing back.
std::string strQuoted(std::string_view strText) { return "'" + strShown(strText) + "'"; }

std::string strLineRef(std::size_t nIndex) { return "line " + std::to_string(nIndex + 1); }

// CR counts as a blank, because a line read from a file may still end with one. The result is a
// view into the caller's text and must not outlive it.
std::string_view strWithoutTrailingBlanks(std::string_view strText) {
  while (!strText.empty() &&
         (strText.back() == ' ' || strText.back() == '\t' || strText.back() == '\r')) {
    strText.remove_suffix(1);
  }
  return strText;
}

// Levenshtein distance without regard to letter case.
std::size_t nDistanceNoCase(std::string_view a, std::string_view b) {
  // One row replaces the full table: after round i, row[j] is the distance between the first i
  // characters of a and the first j of b. Time grows with the product of both lengths, so callers
  // should keep the texts short.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // Holds the previous round's value for j - 1, which row[j - 1] has already lost by the time it
    // is needed.
    std::size_t nDiagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // Must be saved before row[j] is overwritten; it is the diagonal for the next column.
      const std::size_t nAbove = row[j];
      const bool bSame = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                         std::tolower(static_cast<unsigned char>(b[j - 1]));
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, nDiagonal + (bSame ? 0 : 1)});
      nDiagonal = nAbove;
    }
  }
  return row[b.size()];
}

// Some header is returned however far away it is: "[token]" gives "[tokens]" at distance 1, and
// "[]" gives "[ends]" at distance 4. On a tie the earlier table entry stays, as the comparison is
// strict.
std::string_view strNearestHeader(std::string_view strText) {
  std::string_view strBest = kTokenHeaders[0];
  std::size_t nBest = nDistanceNoCase(strText, strBest);
  for (const std::string_view strHeader : kTokenHeaders) {
    const std::size_t n = nDistanceNoCase(strText, strHeader);
    if (n < nBest) strBest = strHeader, nBest = n;
  }
  return strBest;
}

// Compares the whole text, so callers that want to forgive blanks after a header trim them first.
bool bIsTokenHeader(std::string_view strText) {
  if (bIsSeparatorsHeader(strText)) return true;
  return std::any_of(std::begin(kTokenHeaders), std::end(kTokenHeaders),
                     [&](std::string_view h) { return bEqualsNoCase(strText, h); });
}

// Where each line stood as the loaders read the compiled text.
enum class EPart { Tokens, Grammar, Unread };
// None holds until the first section header; a definition found there is an error of its own.
enum class ESection { None, Separators, Tokens, Rules };

// The defaults describe a line the walk did not reach or skipped, so such a line can match no
// search for definitions.
struct CLineRole {
  EPart ePart = EPart::Unread;  // Unread: left out, or after the grammar part's end
  ESection eSection = ESection::None;
  bool bDefinition = false;  // a definition line, or a grammar line
  bool bEndsTokens = false;  // the "[grammar]" or "[ends]" line
};

// Must follow the same order of tests as the loaders, or the details would blame the wrong section
// or line. The result has one role per line, at the same index, including the lines left out.
std::vector<CLineRole> vecLineRoles(const std::vector<CDocLine>& lines) {
  std::vector<CLineRole> roles(lines.size());
  EPart ePart = EPart::Tokens;
  ESection eSection = ESection::None;
  for (std::size_t i = 0; i < lines.size() && ePart != EPart::Unread; ++i) {
    // Lines already marked as errors took no part in the compilation; they keep the Unread role
    // and cannot be named as the other side of a clash.
    if (lines[i].bError) continue;
    const std::string& strLine = lines[i].strLine;
    CLineRole& role = roles[i];
    // The role is filled before the line is interpreted, so a header carries the section it
    // leaves, and "[grammar]" itself still counts as part of the tokens.
    role.ePart = ePart;
    role.eSection = eSection;
    // Empty lines and comment lines, which start with an apostrophe, belong to a part but define
    // nothing.
    if (strLine.empty() || strLine[0] == '\'') continue;
    if (ePart == EPart::Grammar) {
      // The "[end]" line keeps the Grammar part without being a definition; the changed part then
      // ends the loop, leaving later lines Unread.
      if (bEqualsNoCase(strLine, "[end]")) ePart = EPart::Unread;
      role.bDefinition = ePart == EPart::Grammar;
      continue;
    }
    if (bIsSeparatorsHeader(strLine)) {
      eSection = ESection::Separators;
    } else if (bEqualsNoCase(strLine, "[tokens]")) {
      eSection = ESection::Tokens;
    } else if (bEqualsNoCase(strLine, "[rules]")) {
      eSection = ESection::Rules;
    } else if (bEqualsNoCase(strLine, "[grammar]") || bEqualsNoCase(strLine, "[ends]")) {
      ePart = EPart::Grammar;
      role.bEndsTokens = true;
    } else {
      // An unknown header such as "[tokns]" lands here too, as a definition without a colon, which
      // strLineWithoutColon later explains.
      role.bDefinition = true;
    }
  }
  return roles;
}

// The id a line holds in the one space of ids: a token definition's, unless
// it is 0, and a grammar line's (0 when it has none).
bool bHoldsId(const CLineRole& role, std::string_view strLine, std::int32_t& nId) {
  // Returns false for a line whose id cannot be read, so a broken line is not blamed for a clash.
  // nId is meaningful only when the result is true.
  if (!role.bDefinition) return false;
  const std::size_t nColon = strLine.find(':');
  if (role.ePart == EPart::Tokens) {
    std::uint32_t nTokenId = 0;
    if (role.eSection == ESection::None || nColon == std::string_view::npos ||
        eReadTokenId(strLine.substr(0, nColon), nTokenId) != ENumberReading::Ok || nTokenId == 0) {
      return false;
    }
    // Ids above 2147483647 turn negative here: 4294967295 becomes -1, and it is compared in that
    // form.
    nId = static_cast<std::int32_t>(nTokenId);  // as the atom table files it
    return true;
  }
  const std::size_t nEq = strLine.find('=');
  if (nEq == std::string_view::npos) return false;
  // A colon behind the '=' ends the priority and is no id: in "{expr}=0:{term}" the '=' is at 6
  // and the first colon at 8, so the id is 0.
  if (nColon == std::string_view::npos || nColon > nEq) {
    nId = 0;
    return true;
  }
  if (eReadCustomId(strLine.substr(0, nColon), nId) != ENumberReading::Ok) return false;
  // The sign only hides the alternative, so "-5:" and "5:" hold the same id.
  nId = nId < 0 ? -nId : nId;
  return true;
}

// The comment start a rule line enters into the separators, or "".
std::string_view strCommentStart(std::string_view strDef) {
  // Without a comma the whole definition is the kind. The results are views of literals, so they
  // stay valid after strDef is gone.
  const std::string_view strKind = strDef.substr(0, strDef.find(','));
  if (bEqualsNoCase(strKind, "cppmultilinecomments")) return "/*";
  if (bEqualsNoCase(strKind, "cppsinglelinecomments")) return "//";
  return {};
}

// Works on one failure and one failing line. It keeps references to the caller's failure and
// lines, so it must not outlive them.
class CDetailComposer {
 public:
  // failure.nLine must be a valid index into lines, since the constructor reads that line;
  // strErrorDetail checks this first.
  CDetailComposer(const CEngineFailure& failure, const std::vector<CDocLine>& lines)
      : m_failure(failure),
        m_lines(lines),
        m_roles(vecLineRoles(lines)),
        m_nLine(static_cast<std::size_t>(failure.nLine)),
        m_strLine(lines[m_nLine].strLine) {}

  // A duplicate id is handled before the switch because both parts can cause it. A code that does
  // not fit the line's part leaves the switch and gets the generic sentence.
  std::string strDetail() const {
    if (m_failure.nCode == ANERR_DUPLICATE_CUSTID) return strDuplicateId();
    switch (m_roles[m_nLine].ePart) {
      case EPart::Tokens:
        if (m_failure.nCode == ERR_INVALID_RULE) return strTokenDefinition();
        if (m_failure.nCode == ERR_TOKEN_RULE_INIT) {
          return "the token rule " + strQuoted(strDefinitionAsWritten()) + " cannot be set up";
        }
        break;
      case EPart::Grammar:
        // Stands before the test of the form, because a line with this code may be lacking the '='
        // or the colon.
        if (m_failure.nCode == ANERR_RULEDEF_WRONG) return strRuleForm();
        // The other codes come from lines of the full form; a line blamed by
        // its text alone may be another one.
        if (!bHasRuleForm()) break;
        if (m_failure.nCode == ANERR_RULEDEF_EXPR_WRONG) return strRuleShape();
        if (m_failure.nCode == ANERR_RULEDEF_EXPR_EMPTY) {
          return "no elements after the priority; a rule line needs at least one, " +
                 std::string(kRuleExample);
        }
        if (m_failure.nCode == ANERR_RULEDEF_PART_UNDEFINED) return strUndefinedElement();
        break;
      case EPart::Unread:
        break;
    }
    return strGeneric(m_failure);
  }

  // Static, so that it also serves a failure without a line, for which no composer can be built.
  static std::string strGeneric(const CEngineFailure& failure) {
    return "the engine stopped here" +
           (failure.strText.empty() ? std::string() : " at " + strQuoted(failure.strText));
  }

 private:
  // Escapes stay as typed, so that the user recognises the text. The first colon ends the id:
  // "7:a:b" gives "a:b".
  std::string_view strDefinitionAsWritten() const {
    const std::size_t nColon = m_strLine.find(':');
    return nColon == std::string_view::npos ? m_strLine : m_strLine.substr(nColon + 1);
  }

  // The first line other than the failing one for which the test holds:
  // before it when there is one, else after it; npos when none.
  template <typename Test>
  std::size_t nOtherLine(Test test) const {
    // Scanning from the top finds an earlier line before a later one. Headers, comments and
    // left-out lines are passed over through bDefinition.
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
      if (i != m_nLine && m_roles[i].bDefinition && test(i, m_lines[i].strLine)) return i;
    }
    return std::string::npos;
  }

  // Yields text to append, starting with its own semicolon, or nothing when no other line was
  // found.
  std::string strHeldAlsoBy(std::size_t nOther) const {
    if (nOther == std::string::npos) return {};
    return "; " + strLineRef(nOther) + (nOther < m_nLine ? " holds it first" : " holds it as well");
  }

  // Ids share one space: a token's and a grammar line's clash as well.
  std::string strDuplicateId() const {
    const std::int32_t nId = m_failure.nValue;
    const std::size_t nOther = nOtherLine([&](std::size_t i, std::string_view strLine) {
      std::int32_t nHeld = 0;
      return bHoldsId(m_roles[i], strLine, nHeld) && nHeld == nId;
    });
    // Id 0 needs the explanation because the user may have written no id at all; two such grammar
    // lines clash with each other.
    const bool bWithoutId = nId == 0 && m_roles[m_nLine].ePart == EPart::Grammar;
    return "duplicate id " + std::to_string(nId) +
           (bWithoutId ? " (a grammar line without an id counts as id 0)" : "") +
           strHeldAlsoBy(nOther);
  }

  /* definition -> id ":" text, in a section */
  std::string strTokenDefinition() const {
    // Each test relies on the ones before it: the id can be cut out only with a colon, and the
    // definition is judged only once the id and the section are known to be usable.
    const std::size_t nColon = m_strLine.find(':');
    if (nColon == std::string_view::npos) return strLineWithoutColon();
    const std::string_view strId = m_strLine.substr(0, nColon);
    std::uint32_t nId = 0;
    switch (eReadTokenId(strId, nId)) {
      case ENumberReading::NotANumber:
        return "the id " + strQuoted(strId) +
               " is not a number; an id is written as digits right before the colon";
      case ENumberReading::OutOfRange:
        return "the id " + strShown(strId) + " is out of range; token ids run from 0 to 4294967295";
      case ENumberReading::Ok:
        break;
    }
    const ESection eSection = m_roles[m_nLine].eSection;
    if (eSection == ESection::None) {
      return "a definition before the first section header; put it under [seperators], [tokens] "
             "or [rules]";
    }
    // Clashes are judged on the unescaped text, so two spellings of the same literal are found to
    // be equal.
    const std::string strDef = strUnescape(std::string(strDefinitionAsWritten()));
    if (eSection == ESection::Rules) return strCommentRule(strDef);
    return strLiteral(eSection, strDef);
  }

  std::string strLineWithoutColon() const {
    const std::string_view strTrimmed = strWithoutTrailingBlanks(m_strLine);
    // A difference in length means the header itself is right and only the blanks kept it from
    // being recognised.
    if (strTrimmed.size() != m_strLine.size() && bIsTokenHeader(strTrimmed)) {
      return "the header " + strShown(strTrimmed) +
             " has blanks or a CR after it; a section header is the whole line";
    }
    // Must come before the guess below, which would suggest "[ends]", one letter away.
    if (bEqualsNoCase(strTrimmed, "[end]")) {
      return "[end] ends the grammar part; the token part ends at [grammar]";
    }
    // Longer than any header by far, a line in brackets is no misspelt one.
    const bool bHeaderSized = strTrimmed.size() <= kShowLimit;
    // One bracket is enough, so "[tokens" and "tokens]" also get a suggestion. The size limit
    // keeps the distance computation from running over a huge line.
    if (bHeaderSized && !strTrimmed.empty() &&
        (strTrimmed.front() == '[' || strTrimmed.back() == ']')) {
      return "unknown section header; did you mean " + std::string(strNearestHeader(strTrimmed)) +
             "?";
    }
    return "expected an id and a colon before the definition, as in " +
           strQuoted("7:" + std::string(m_strLine));
  }

  // A literal fails when its text is already in its trie: the separators
  // hold the comment starts as well.
  std::string strLiteral(ESection eSection, const std::string& strDef) const {
    const char* pszWhat = eSection == ESection::Separators ? "separator " : "token ";
    const std::string strWhat = pszWhat + strQuoted(strDefinitionAsWritten());
    // Tested before the search, since such a literal fails whether or not another line holds it.
    if (strDef.find('\0') != std::string::npos) {
      return "the " + strWhat +
             " holds the byte 0 (\\x00, or \\x before two characters that are not hex digits), "
             "which a literal cannot hold";
    }
    const std::size_t nOther = nOtherLine([&](std::size_t i, std::string_view strLine) {
      if (i > m_nLine || m_roles[i].ePart != EPart::Tokens) return false;
      const std::size_t nColon = strLine.find(':');
      if (nColon == std::string_view::npos) return false;
      const std::string strOther = strUnescape(std::string(strLine.substr(nColon + 1)));
      if (m_roles[i].eSection == ESection::Rules) {
        return eSection == ESection::Separators && strCommentStart(strOther) == strDef;
      }
      return m_roles[i].eSection == eSection && strOther == strDef;
    });
    if (nOther == std::string::npos) return "the " + strWhat + " cannot be entered";
    if (m_roles[nOther].eSection == ESection::Rules) {
      return "the " + strWhat + " is the start of the comment rule on " + strLineRef(nOther);
    }
    return "the " + strWhat + " is already defined on " + strLineRef(nOther);
  }

  std::string strCommentRule(const std::string& strDef) const {
    const std::string_view strStart = strCommentStart(strDef);
    if (strStart.empty()) {
      return "the token rule " + strQuoted(strDefinitionAsWritten()) + " cannot be set up";
    }
    // The reverse of the search in strLiteral: the start may be held by an earlier rule of the
    // same kind or by a separator with the same text, while a token with that text does not
    // matter.
    const std::size_t nOther = nOtherLine([&](std::size_t i, std::string_view strLine) {
      if (i > m_nLine || m_roles[i].ePart != EPart::Tokens) return false;
      const std::size_t nColon = strLine.find(':');
      if (nColon == std::string_view::npos) return false;
      const std::string strOther = strUnescape(std::string(strLine.substr(nColon + 1)));
      if (m_roles[i].eSection == ESection::Rules) return strCommentStart(strOther) == strStart;
      return m_roles[i].eSection == ESection::Separators && strOther == strStart;
    });
    return "the comment start " + strQuoted(strStart) + " is already taken" +
           (nOther == std::string::npos ? std::string() : " by " + strLineRef(nOther));
  }

  /* rule -> [id ":"] letters "{" name "}" "=" priority ":" expression */
  std::string strRuleForm() const {
    // Checks the pieces in the order '=', colon after it, id, priority. In "7:{expr}=0:{term}" the
    // '=' is at 8 and the colon after it at 10, so the priority is the one character between them.
    const std::size_t nEq = m_strLine.find('=');
    if (nEq == std::string_view::npos) {
      const std::string_view strTrimmed = strWithoutTrailingBlanks(m_strLine);
      if (bIsTokenHeader(strTrimmed)) {
        const std::size_t nEnd = nTokenPartEnd();
        return "a section header among the grammar lines; the token part ended at " +
               (nEnd == std::string::npos ? std::string("[grammar]") : strLineRef(nEnd));
      }
      return "expected '=' and a priority after the rule name, " + std::string(kRuleExample);
    }
    const std::size_t nPrioEnd =
        nEq + 1 < m_strLine.size() ? m_strLine.find(':', nEq + 1) : std::string_view::npos;
    if (nPrioEnd == std::string_view::npos) {
      return "expected ':' after the priority, " + std::string(kRuleExample);
    }
    // A colon exists here, as one was found behind the '='. If the first one stands before the
    // '=', it ends an id.
    const std::size_t nColon = m_strLine.find(':');
    if (nColon < nEq) {
      const std::string_view strId = m_strLine.substr(0, nColon);
      std::int32_t nId = 0;
      switch (eReadCustomId(strId, nId)) {
        case ENumberReading::NotANumber:
          return "the id " + strQuoted(strId) +
                 " is not a number; an id is written as digits right before the colon, with a "
                 "minus sign to hide the alternative";
        case ENumberReading::OutOfRange:
          return "the id " + strShown(strId) +
                 " is out of range; grammar ids run from -2147483647 to 2147483647";
        case ENumberReading::Ok:
          break;
      }
    }
    const std::string_view strPrio = m_strLine.substr(nEq + 1, nPrioEnd - nEq - 1);
    std::int32_t nPrio = 0;
    switch (eReadPriority(strPrio, nPrio)) {
      case ENumberReading::NotANumber:
        return "the priority " + strQuoted(strPrio) + " is not a number";
      case ENumberReading::OutOfRange:
        return "the priority " + strShown(strPrio) +
               " is out of range; priorities run from -2147483648 to 2147483647";
      case ENumberReading::Ok:
        break;
    }
    return strGeneric(m_failure);
  }

  std::size_t nTokenPartEnd() const {
    // Testing before the decrement lets the unsigned index reach 0 without wrapping. At most one
    // line has the mark, since headers in the grammar part do not set it.
    for (std::size_t i = m_nLine; i-- > 0;) {
      if (m_roles[i].bEndsTokens) return i;
    }
    return std::string::npos;
  }

  // "=" and a ":" after it: the line was parsed as far as its name.
  bool bHasRuleForm() const {
    const std::size_t nEq = m_strLine.find('=');
    return nEq != std::string_view::npos && m_strLine.find(':', nEq + 1) != std::string_view::npos;
  }

  // The offset of the expression, after the ":" that ends the priority.
  std::size_t nExpressionStart() const {
    // Valid only when bHasRuleForm holds. "{expr}=0:{term}" gives 9; for an empty expression the
    // offset equals the line's length, which substr still accepts.
    return m_strLine.find(':', m_strLine.find('=') + 1) + 1;
  }

  std::string strRuleShape() const {
    const std::size_t nEq = m_strLine.find('=');
    const std::size_t nColon = m_strLine.find(':');
    // Reduces the left side to the name: the id and its colon go first, then the letters, so
    // "7:ab{expr}" leaves "{expr}". If letters were all there was, nothing is left to quote as
    // found.
    std::string_view strName = m_strLine.substr(0, nEq);
    if (nColon < nEq) strName.remove_prefix(nColon + 1);
    while (!strName.empty() && std::isalpha(static_cast<unsigned char>(strName.front()))) {
      strName.remove_prefix(1);
    }
    if (strName.empty() || strName.front() != '{') {
      return "expected the rule name in braces before '=', " + std::string(kRuleExample) +
             (strName.empty() ? std::string() : ", found " + strQuoted(strName));
    }
    if (strName == "{}") return "the rule name between the braces is empty";
    if (strName.back() != '}') {
      // Tells a brace that is missing from text behind it: "{expr}x" has its last '}' at 5, so 'x'
      // is reported as unexpected.
      const std::size_t nClose = strName.rfind('}');
      if (nClose == std::string_view::npos) {
        return "the brace of the rule name " + strShown(strName) + " is not closed before '='";
      }
      return "unexpected " + strQuoted(strName.substr(nClose + 1)) +
             " between the rule name and '='";
    }
    // The name is sound by now, so the fault is looked for among the elements. In "{expr}=0:{a}
    // {b}" the expression starts at 9 and a stop at offset 3 gives column 13, counted in bytes
    // from 1.
    const std::size_t nExpr = nExpressionStart();
    std::size_t nStop = 0;
    vecScanElements(std::string(m_strLine.substr(nExpr)), nStop);
    if (nStop == std::string::npos) return strGeneric(m_failure);
    return "expected '{' at column " + std::to_string(nExpr + nStop + 1) + ", found " +
           strQuoted(m_strLine.substr(nExpr + nStop, 1)) + "; elements follow each other directly";
  }

  std::string strUndefinedElement() const {
    const std::string strExpr(m_strLine.substr(nExpressionStart()));
    std::size_t nStop = 0;
    const std::vector<cxaElementSpan> vecSpans = vecScanElements(strExpr, nStop);
    // nValue is the failing element's place, counted from 0. A value that fits no scanned element
    // says nothing about this line.
    if (m_failure.nValue < 0 || static_cast<std::size_t>(m_failure.nValue) >= vecSpans.size()) {
      return strGeneric(m_failure);
    }
    const cxaElementSpan& span = vecSpans[static_cast<std::size_t>(m_failure.nValue)];
    const bool bClosed = span.nClose != std::string::npos;
    // The quoted piece includes both braces: an element opening at 0 and closing at 7 takes 8
    // characters. Without a closing brace it runs to the end. It is a view into strExpr, which
    // must stay alive until the message is built.
    const std::string_view strWritten = std::string_view(strExpr).substr(
        span.nOpen, bClosed ? span.nClose - span.nOpen + 1 : std::string_view::npos);
    const std::string& strName = span.strName;
    // Drops the mark at the end of the name; the test for an empty name keeps the length from
    // wrapping below 0.
    const std::string strBase = strName.substr(0, strName.empty() ? 0 : strName.size() - 1);
    std::string strWhy;
    // The last character selects what kind of thing was looked up: "ident!" is reported as a
    // missing token rule 'ident', while a name without a mark is a grammar rule and is quoted
    // whole.
    if (!strName.empty() && strName.back() == '$') {
      strWhy = "no separator or token is " + strQuoted(strBase);
    } else if (!strName.empty() && strName.back() == '!') {
      strWhy = "no token rule is named " + strQuoted(strBase);
    } else {
      strWhy = "no grammar rule is named " + strQuoted(strName);
    }
    return "undefined element " + strShown(strWritten) + ": " + strWhy +
           (bClosed ? "" : "; its closing brace is missing");
  }

  const CEngineFailure& m_failure;
  const std::vector<CDocLine>& m_lines;
  const std::vector<CLineRole> m_roles;
  // Must stay declared before m_strLine, whose initialiser uses it; members are initialised in the
  // order of declaration.
  const std::size_t m_nLine;
  const std::string_view m_strLine;
};

}  // namespace

// A negative line, or one past the end, is caught before the composer is built. The lines must
// still carry the bError flags of the failed compilation: marking the failing line first would
// make its role Unread and lose the detail.
std::string strErrorDetail(const CEngineFailure& failure, const std::vector<CDocLine>& lines) {
  if (failure.nLine < 0 || static_cast<std::size_t>(failure.nLine) >= lines.size()) {
    return "no line could be blamed; " + CDetailComposer::strGeneric(failure);
  }
  return CDetailComposer(failure, lines).strDetail();
}
