#pragma once
// The workbench's answers to CUiPrompter: message boxes titled "lexo" and the
// system's file dialogs, all modal on the main window. Texts are bytes and
// shown as UTF-8 when valid, else as Latin-1.

#include <QPointer>
#include <QWidget>

#include "ui/CUiPrompter.h"

class CMessageBoxPrompter final : public CUiPrompter {
 public:
  // The parent may be set later and may go away; boxes then have none.
  explicit CMessageBoxPrompter(QWidget* pParent = nullptr) : m_pParent(pParent) {}
  void vSetParent(QWidget* pParent) { m_pParent = pParent; }

  void vShowErrorReport(const std::string& strReport) override;
  bool bAskSaveAnyway(const std::string& strQuestion) override;
  void vShowFileError(const std::string& strMessage) override;

  void vShowMessage(const std::string& strText) override;
  ESaveAnswer eAskSaveChanges(const std::string& strQuestion) override;
  std::string strAskOpenPath() override;
  std::string strAskSavePath(const std::string& strProposed) override;

 private:
  QPointer<QWidget> m_pParent;
};
