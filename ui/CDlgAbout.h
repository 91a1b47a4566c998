#pragma once
// The About box: the application icon, the version and two lines about the
// program, and an OK button. No behaviour of its own.

#include <QDialog>

class CDlgAbout final : public QDialog {
  Q_OBJECT

 public:
  explicit CDlgAbout(QWidget* pParent = nullptr);
};
