#pragma once
// Everything the workbench asks of or tells a person, in one place: what the
// document asks (CDocPrompter), the framework's save question and file
// dialogs, and plain messages (error reports, the engine's notifications).
// The workbench answers with message boxes and file dialogs
// (CMessageBoxPrompter); the widget tests answer without a window.

#include <string>

#include "document/CDocPrompter.h"

class CUiPrompter : public CDocPrompter {
 public:
  enum class ESaveAnswer { Yes, No, Cancel };

  // A message with an OK button only.
  virtual void vShowMessage(const std::string& strText) = 0;
  // "Save changes to Untitled?" with Yes, No and Cancel.
  virtual ESaveAnswer eAskSaveChanges(const std::string& strQuestion) = 0;
  // The path of a file to open, or empty when the person cancels.
  virtual std::string strAskOpenPath() = 0;
  // The path to save to, starting from the proposed one; empty on cancel.
  virtual std::string strAskSavePath(const std::string& strProposed) = 0;
};
