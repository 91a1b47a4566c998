#pragma once
// One line of a grammar document, held by value in the document's line list.

#include <string>

struct CDocLine {
  // Set by error collection when this line caused a definition error; the
  // line is then left out of every compilation until the lines are read anew.
  bool bError = false;
  // The text without its line end; never holds a line feed.
  std::string strLine;
  // The report block for this line's error, exactly as added to the report;
  // empty while bError is false.
  std::string strError;
};
