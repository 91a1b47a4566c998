/*
 * Builds a modal-style form around two spin boxes that act as the only working copy of the limits.
 * The constructor fills them from the settings, edits and restored defaults stay in the boxes, and
 * only accept() writes them back.
 */
#include "ui/CDlgEngineLimits.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "analyzer/cxAnalyzer.h"
#include "ui/CDialogUnits.h"
#include "ui/CEngineLimitsSettings.h"

namespace {

// Both bounds must fit in an int, the type QSpinBox holds, since the casts would narrow a larger
// one.
QSpinBox* pLimitBox(const char* pszName, std::int64_t nMin, std::int64_t nMax, QWidget* pParent) {
  auto* const pBox = new QSpinBox(pParent);
  pBox->setObjectName(QString::fromLatin1(pszName));
  // Must precede any setValue: a new spin box spans 0 to 99, so 5,000 would be cut to 99.
  pBox->setRange(static_cast<int>(nMin), static_cast<int>(nMax));
  // 200,000,000 reads at a glance; 200000000 does not.
  pBox->setGroupSeparatorShown(true);
  pBox->setAlignment(Qt::AlignRight);
  return pBox;
}

}  // namespace

CDlgEngineLimits::CDlgEngineLimits(QWidget* pParent) : QDialog(pParent) {
  setWindowTitle(QStringLiteral("Engine Limits"));
  // Set before the note's width is worked out, because CDialogUnits measures this font.
  setFont(fontDialog());
  auto* const pLayout = new QVBoxLayout(this);

  auto* const pNote = new QLabel(
      QStringLiteral("A parse that takes more steps or nests rules deeper than this stops "
                     "with an error instead of running on. The Cases pane and the "
                     "evaluation use these limits."),
      this);
  pNote->setWordWrap(true);
  pNote->setMinimumWidth(CDialogUnits(font()).nX(200));
  pLayout->addWidget(pNote);

  m_pMaxSteps = pLimitBox("spinMaxSteps", kMinMaxSteps, kMaxMaxSteps, this);
  m_pMaxDepth = pLimitBox("spinMaxDepth", kMinMaxDepth, kMaxMaxDepth, this);
  const CEvaluationOptions limits = limitsFromSettings();
  // A stored value outside the range shows as the nearest bound, and OK then stores that bound.
  m_pMaxSteps->setValue(static_cast<int>(limits.nMaxSteps));
  m_pMaxDepth->setValue(limits.nMaxDepth);
  auto* const pForm = new QFormLayout;
  pForm->addRow(QStringLiteral("Maximum parse &steps:"), m_pMaxSteps);
  pForm->addRow(QStringLiteral("Maximum nesting &depth:"), m_pMaxDepth);
  pLayout->addLayout(pForm);

  auto* const pButtons = new QDialogButtonBox(
      QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::RestoreDefaults, this);
  pButtons->setObjectName(QStringLiteral("buttons"));
  connect(pButtons, &QDialogButtonBox::accepted, this, &CDlgEngineLimits::accept);
  connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // This button has the reset role, which emits neither accepted nor rejected, so its click is
  // connected directly.
  connect(pButtons->button(QDialogButtonBox::RestoreDefaults), &QPushButton::clicked, this,
          &CDlgEngineLimits::vRestoreDefaults);
  pLayout->addWidget(pButtons);
  pLayout->setSizeConstraint(QLayout::SetFixedSize);
}

void CDlgEngineLimits::accept() {
  // Stored before the dialog closes, so a caller resuming after it finds the new limits in place.
  vStoreEngineLimits(m_pMaxSteps->value(), m_pMaxDepth->value());
  QDialog::accept();
}

void CDlgEngineLimits::vRestoreDefaults() {
  m_pMaxSteps->setValue(static_cast<int>(cxAnalyzer::kDefaultMaxSteps));
  m_pMaxDepth->setValue(cxAnalyzer::kDefaultMaxDepth);
}
