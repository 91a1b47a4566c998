#pragma once
// A prompter that shows nothing and keeps every text the document composed,
// in order: `lexo` prints them, the fuzz targets and the tests read them.
// The save question is answered with bAnswerYes.

#include <string>
#include <vector>

#include "document/CDocPrompter.h"

class CRecordingPrompter : public CDocPrompter {
 public:
  explicit CRecordingPrompter(bool bAnswer = false) : bAnswerYes(bAnswer) {}

  void vShowErrorReport(const std::string& strReport) override { vecReports.push_back(strReport); }
  bool bAskSaveAnyway(const std::string& strQuestion) override {
    vecQuestions.push_back(strQuestion);
    return bAnswerYes;
  }
  void vShowFileError(const std::string& strMessage) override {
    vecFileErrors.push_back(strMessage);
  }

  // The error reports and file errors, joined in the order they came.
  std::string strReports() const { return strJoined(vecReports); }
  std::string strFileErrors() const { return strJoined(vecFileErrors); }
  std::string strShown() const { return strReports() + strFileErrors(); }

  bool bAnswerYes;
  std::vector<std::string> vecReports;
  std::vector<std::string> vecQuestions;
  std::vector<std::string> vecFileErrors;

 private:
  static std::string strJoined(const std::vector<std::string>& vec) {
    std::string str;
    for (const std::string& s : vec) str += s;
    return str;
  }
};
