/*
 * Parses the text of a case file into cases and writes it back with chosen expectations replaced
 * or a new case added at the end. The reader is a single forward pass over the split lines, in
 * which one index moves through header, sample, expectation and body. For each case it records the
 * line range of its expectation, and the rewriter copies everything outside the replaced ranges
 * from the stored lines and line ends. Rewriting therefore needs a file filled by a successful
 * read, with its lines unchanged since.
 */
#include "document/CCaseFile.h"

#include "foundation/ctkText.h"

namespace {

bool bStartsWith(std::string_view text, std::string_view prefix) {
  // substr clamps the length, so a text shorter than the prefix simply compares unequal.
  return text.substr(0, prefix.size()) == prefix;
}

bool bIsSectionLine(std::string_view line) {
  return bStartsWith(line, "--- ") || bStartsWith(line, "=== ");
}

bool bIsBlank(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

// Fills two parallel vectors: vecEnds[i] is the line end of vecLines[i], and joining the pairs
// gives the text back.
void vSplitLines(std::string_view bytes, CCaseFile& file) {
  for (const ctkTextLine& line : vecSplitLines(bytes)) {
    file.vecLines.emplace_back(line.strText);
    file.vecEnds.emplace_back(line.strEnd);
  }
}

std::string strFail(std::size_t nIndex, const std::string& strWhat) {
  return "line " + std::to_string(nIndex + 1) + ": expected " + strWhat;
}

const char* pszExpectLine(ECaseExpect nExpect) {
  switch (nExpect) {
    case ECaseExpect::Tree: return "--- expect tree";
    case ECaseExpect::Json: return "--- expect json";
    case ECaseExpect::SyntaxError: return "--- expect syntax error";
    case ECaseExpect::Error: return "--- expect error ";
  }
  return "";
}

}  // namespace

// file  -> {comment} {case}
// case  -> "=== " name {header} "--- input" {sample} expect {body} {comment}
bool bReadCaseFile(std::string_view strBytes, CCaseFile& file, std::string& strError) {
  file = CCaseFile{};
  vSplitLines(strBytes, file);
  const std::vector<std::string>& lines = file.vecLines;
  std::vector<CGrammarCase> cases;
  std::size_t i = 0;
  while (i < lines.size() && !bStartsWith(lines[i], "=== ")) ++i;  // leading comments

  while (i < lines.size()) {
    if (!bStartsWith(lines[i], "=== ")) {
      // The blank test comes first because it also catches empty lines, which have no character 0
      // to compare.
      if (bIsBlank(lines[i]) || lines[i][0] == '#') {
        ++i;
        continue;
      }
      strError = strFail(i, "\"=== NAME\" or a comment line beginning with \"#\"");
      return false;
    }
    CGrammarCase c;
    c.strName = lines[i].substr(4);
    c.nLine = static_cast<std::int32_t>(i + 1);
    bool bHasRule = false;
    // When a header is repeated the last one wins, and a later "rule: " without a name makes the
    // rule missing again.
    for (++i; i < lines.size() && lines[i] != "--- input"; ++i) {
      const std::string& line = lines[i];
      if (bStartsWith(line, "rule: ")) {
        c.strRule = line.substr(6);
        bHasRule = !c.strRule.empty();
      } else if (line == "rebalance: yes" || line == "rebalance: no") {
        c.bRebalance = line == "rebalance: yes";
      } else if (!bIsBlank(line)) {
        strError = strFail(i, "\"rule: NAME\", \"rebalance: yes|no\" or \"--- input\"");
        return false;
      }
    }
    if (i == lines.size()) {
      strError = strFail(i, "\"--- input\" in case '" + c.strName + "'");
      return false;
    }
    if (!bHasRule) {
      strError = strFail(i, "\"rule: NAME\" before \"--- input\" in case '" + c.strName + "'");
      return false;
    }
    // The sample: whole lines up to the next section line; the line end in
    // front of that line is not part of it.
    for (++i; i < lines.size() && !bIsSectionLine(lines[i]); ++i) {
      c.strSample += lines[i];
      // The lines "a", "b", "--- expect tree" give "a", its line end, then "b": the end of "b" is
      // left out because a section line follows.
      if (i + 1 < lines.size() && !bIsSectionLine(lines[i + 1])) c.strSample += file.vecEnds[i];
    }
    if (i == lines.size() || !bStartsWith(lines[i], "--- expect ")) {
      strError = strFail(i, "\"--- expect tree\", \"--- expect json\", "
                            "\"--- expect syntax error\" or \"--- expect error NAME\"");
      return false;
    }
    const std::string& expect = lines[i];
    c.nExpectLine = i;
    if (expect == "--- expect tree") {
      c.nExpect = ECaseExpect::Tree;
    } else if (expect == "--- expect json") {
      c.nExpect = ECaseExpect::Json;
    } else if (expect == "--- expect syntax error") {
      // The prefix is 17 characters long, so a size above 17 means that at least one character of
      // NAME follows.
      c.nExpect = ECaseExpect::SyntaxError;
    } else if (bStartsWith(expect, "--- expect error ") && expect.size() > 17) {
      c.nExpect = ECaseExpect::Error;
      c.strExpected = expect.substr(17);
    } else {
      strError = strFail(i, "\"--- expect tree\", \"--- expect json\", "
                            "\"--- expect syntax error\" or \"--- expect error NAME\"");
      return false;
    }
    // The body runs to the next case; blank and "#" lines at its end are
    // comments between cases.
    std::size_t nNext = i + 1;
    while (nNext < lines.size() && !bStartsWith(lines[nNext], "=== ")) ++nNext;
    // With the expect line at index 5, body lines at 6 and 7, a blank at 8 and the next case at 9,
    // nNext is 9 and nBodyEnd becomes 8.
    std::size_t nBodyEnd = nNext;
    while (nBodyEnd > i + 1 && (bIsBlank(lines[nBodyEnd - 1]) || lines[nBodyEnd - 1][0] == '#')) {
      --nBodyEnd;
    }
    for (std::size_t k = i + 1; k < nBodyEnd; ++k) {
      if (bStartsWith(lines[k], "--- ")) {
        strError = strFail(k, "one expectation per case, or \"=== NAME\"");
        return false;
      }
    }
    const bool bHasBody = c.nExpect == ECaseExpect::Tree || c.nExpect == ECaseExpect::Json;
    if (!bHasBody && nBodyEnd > i + 1) {
      strError = strFail(i + 1, "no text after \"" + expect + "\", or \"=== NAME\"");
      return false;
    }
    if (bHasBody) {
      // Body lines are joined with a plain line feed whatever the file uses; vAppendBody puts the
      // file's line end back on writing.
      for (std::size_t k = i + 1; k < nBodyEnd; ++k) c.strExpected += lines[k] + "\n";
    }
    c.nBodyEnd = nBodyEnd;
    cases.push_back(std::move(c));
    i = nNext;
  }
  // Handed over only after the whole file was read, so a failure leaves the case list empty
  // although the lines are already filled.
  file.cases = std::move(cases);
  return true;
}

namespace {

// A last line without a line feed is ended too, so "a\nb" and "a\nb\n" write the same two lines;
// an empty text writes nothing.
void vAppendBody(std::string& out, const std::string& strText, const std::string& strEnd) {
  std::size_t nStart = 0;
  while (nStart < strText.size()) {
    std::size_t nLf = strText.find('\n', nStart);
    if (nLf == std::string::npos) nLf = strText.size();
    out.append(strText, nStart, nLf - nStart);
    out += strEnd;
    nStart = nLf + 1;
  }
}

void vAppendExpectation(std::string& out, ECaseExpect nExpect, const std::string& strText,
                        const std::string& strEnd) {
  out += pszExpectLine(nExpect);
  if (nExpect == ECaseExpect::Error) out += strText;
  out += strEnd;
  if (nExpect == ECaseExpect::Tree || nExpect == ECaseExpect::Json) {
    vAppendBody(out, strText, strEnd);
  }
}

}  // namespace

std::string strWriteCaseFile(const CCaseFile& file,
                             const std::vector<CCaseReplacement>& vecReplace) {
  std::string out;
  std::size_t nNext = 0;  // the next line to copy
  const auto vCopyUpTo = [&](std::size_t nEnd) {
    for (; nNext < nEnd; ++nNext) out += file.vecLines[nNext] + file.vecEnds[nNext];
  };
  // Relies on the cases being in file order, since nNext only moves forward. Cases beyond the end
  // of vecReplace keep their expectation.
  for (std::size_t k = 0; k < file.cases.size() && k < vecReplace.size(); ++k) {
    if (!vecReplace[k].bReplace) continue;
    const CGrammarCase& c = file.cases[k];
    vCopyUpTo(c.nExpectLine);
    // New lines take the line end of the "--- expect" line.
    const std::string strEnd = file.vecEnds[c.nExpectLine].empty() ? "\n"
                                                                    : file.vecEnds[c.nExpectLine];
    vAppendExpectation(out, vecReplace[k].nExpect, vecReplace[k].strText, strEnd);
    // Skips the old expect line and body. Blank and "#" lines after the body start at nBodyEnd, so
    // the next copy still takes them.
    nNext = c.nBodyEnd;
  }
  vCopyUpTo(file.vecLines.size());
  return out;
}

std::string strAppendCase(std::string_view strBytes, const CGrammarCase& c) {
  // One CR LF anywhere in the file selects CR LF for the added lines.
  const std::string strEnd = strBytes.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
  std::string out(strBytes);
  // Without this, "=== " would continue an unterminated last line and the reader would not see a
  // new case.
  if (!out.empty() && out.back() != '\n') out += strEnd;
  out += "=== " + c.strName + strEnd;
  out += "rule: " + c.strRule + strEnd;
  if (c.bRebalance) out += "rebalance: yes" + strEnd;
  out += "--- input" + strEnd;
  // The added line end is the one the reader leaves off before a section line, so the sample reads
  // back unchanged, even an empty one.
  out += c.strSample + strEnd;
  vAppendExpectation(out, c.nExpect, c.strExpected, strEnd);
  return out;
}
