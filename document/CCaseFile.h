#pragma once
// Grammar case files: saved samples with their expected results, kept beside
// a grammar as GRAMMAR.cases and run by `lexo test` and the workbench.
//
//   === NAME                 a case begins
//   rule: RULE               required
//   rebalance: yes|no        optional, default no
//   --- input                the sample follows, up to the next "--- " or "=== " line
//   --- expect tree          then exactly one expectation: a display tree,
//   --- expect json          a parse tree as JSON,
//   --- expect syntax error  no match,
//   --- expect error NAME    or an engine exception
//
// Lines before the first case and lines beginning with "#" between cases are
// comments. The file is kept as read, line by line, so that rewriting the
// expectations (--update) leaves every other byte as it was.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class ECaseExpect { Tree, Json, SyntaxError, Error };

struct CGrammarCase {
  std::string strName;
  std::string strRule;
  bool bRebalance = false;
  std::string strSample;  // without the line end in front of the next section
  ECaseExpect nExpect = ECaseExpect::SyntaxError;
  // Tree: the lines, each followed by "\n"; Json: the JSON text; Error: NAME.
  std::string strExpected;
  std::int32_t nLine = 0;  // 1-based line of "=== "
  // The expectation in the file's lines: its "--- expect" line and the body
  // lines after it (the trailing blank and "#" lines are not part of it).
  std::size_t nExpectLine = 0;
  std::size_t nBodyEnd = 0;
};

struct CCaseFile {
  std::vector<std::string> vecLines;  // without their line ends
  std::vector<std::string> vecEnds;   // "\n", "\r\n", or "" for a last line without one
  std::vector<CGrammarCase> cases;
};

// Reads a case file's bytes. On a malformed file returns false and sets
// strError to "line N: expected ..."; no case is returned then.
bool bReadCaseFile(std::string_view strBytes, CCaseFile& file, std::string& strError);

// The bytes of the file with the expectation of case i replaced when
// vecReplace[i] is set: the "--- expect" line is rewritten for the new kind
// and the body by the new text. Every other line is kept byte for byte.
struct CCaseReplacement {
  bool bReplace = false;
  ECaseExpect nExpect = ECaseExpect::SyntaxError;
  std::string strText;  // Tree or Json: the body text, lines ending in "\n"; Error: NAME
};
std::string strWriteCaseFile(const CCaseFile& file,
                             const std::vector<CCaseReplacement>& vecReplace);

// The case file name beside a grammar.
inline std::string strCaseFileFor(const std::string& strGrammarPath) {
  return strGrammarPath + ".cases";
}

// Appends a new case at the end of the bytes of a case file (empty for a new
// file), with LF line ends unless the file uses CR LF.
std::string strAppendCase(std::string_view strBytes, const CGrammarCase& newCase);
