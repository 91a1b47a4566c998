#pragma once
// What a document asks of a person. The workbench answers with message boxes;
// the command-line tool and the tests answer without a window. The document
// composes every text; an implementation only shows it.

#include <string>

class CDocPrompter {
 public:
  virtual ~CDocPrompter() = default;

  // The error report after opening a file: a message with an OK button only.
  virtual void vShowErrorReport(const std::string& strReport) = 0;
  // The save question (question icon, Yes and No); true for Yes.
  virtual bool bAskSaveAnyway(const std::string& strQuestion) = 0;
  // A file that could not be read or written; the text names the file and
  // the reason. OK button only.
  virtual void vShowFileError(const std::string& strMessage) = 0;
};
