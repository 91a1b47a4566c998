#pragma once
// Options > Engine Limits: the most steps a parse may take and the deepest
// it may nest rules, each in a spin box that starts at the stored value
// (CEngineLimitsSettings.h). OK stores both; Cancel changes nothing;
// Restore Defaults puts the engine's defaults into the boxes.

#include <QDialog>

class QSpinBox;

class CDlgEngineLimits final : public QDialog {
  Q_OBJECT

 public:
  explicit CDlgEngineLimits(QWidget* pParent = nullptr);

  QSpinBox* maxStepsBox() const { return m_pMaxSteps; }
  QSpinBox* maxDepthBox() const { return m_pMaxDepth; }

  void accept() override;

 private:
  void vRestoreDefaults();

  // Children of the dialog, owned by it.
  QSpinBox* m_pMaxSteps = nullptr;
  QSpinBox* m_pMaxDepth = nullptr;
};
