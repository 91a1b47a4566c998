#include "ui/CDlgAbout.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "ui/CCommands.h"
#include "ui/CDialogUnits.h"

// 235 x 66 units: the icon at 11,17, the version at 40,10 (119 x 8), the
// two lines at 40,25 (143 x 26), OK at 178,7 (50 x 14).
CDlgAbout::CDlgAbout(QWidget* pParent) : QDialog(pParent) {
  vInitResources();
  setWindowTitle(QStringLiteral("About Lexorbis"));
  setFont(fontDialog());
  const CDialogUnits units(font());
  setFixedSize(units.size(235, 66));

  // An icon control shows the icon at its own size, 32 x 32 pixels.
  auto* const pIcon = new QLabel(this);
  pIcon->setObjectName(QStringLiteral("icon"));
  pIcon->setPixmap(QIcon(QStringLiteral(":/res/lexorbis.png")).pixmap(32, 32));
  pIcon->setGeometry(units.nX(11), units.nY(17), 32, 32);

  auto* const pVersion = new QLabel(QStringLiteral("Lexorbis Version 0.1"), this);
  pVersion->setObjectName(QStringLiteral("version"));
  pVersion->setGeometry(units.rect(40, 10, 119, 8));

  auto* const pAbout = new QLabel(
      QStringLiteral("A workbench for writing grammars\nand trying them on sample texts."), this);
  pAbout->setObjectName(QStringLiteral("about"));
  pAbout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  pAbout->setGeometry(units.rect(40, 25, 143, 26));

  auto* const pOk = new QPushButton(QStringLiteral("OK"), this);
  pOk->setObjectName(QStringLiteral("ok"));
  pOk->setGeometry(units.rect(178, 7, 50, 14));
  pOk->setDefault(true);
  connect(pOk, &QPushButton::clicked, this, &QDialog::accept);
}
