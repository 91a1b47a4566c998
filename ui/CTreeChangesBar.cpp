/*
 * Pairs a check box that switches the tree window's change outlines with a label that sums up a
 * comparison. Since treeReplaced empties the label, a count must be passed to vShowCount after the
 * new tree is set; passed earlier, it is wiped.
 */
#include "ui/CTreeChangesBar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>

#include "ui/CParseTreeWnd.h"

CTreeChangesBar::CTreeChangesBar(CParseTreeWnd* pWnd, QWidget* pParent)
    : QWidget(pParent),
      m_pWnd(pWnd),
      m_pShow(new QCheckBox(QStringLiteral("Show changes"), this)),
      m_pSummary(new QLabel(this)) {
  setObjectName(QStringLiteral("treeChanges"));
  m_pShow->setObjectName(QStringLiteral("checkShowChanges"));
  // Set before toggled is connected, so taking over the window's state does not call back into it.
  m_pShow->setChecked(m_pWnd->bShowChanges());
  m_pSummary->setObjectName(QStringLiteral("labelChanges"));
  m_pSummary->setTextFormat(Qt::PlainText);
  auto* const pLayout = new QHBoxLayout(this);
  pLayout->setContentsMargins(0, 0, 0, 0);
  pLayout->addWidget(m_pShow);
  pLayout->addWidget(m_pSummary, 1);
  connect(m_pShow, &QCheckBox::toggled, m_pWnd, &CParseTreeWnd::vSetShowChanges);
  // A tree replaced without a comparison (none, or a failed evaluation) has
  // nothing to say about changes.
  connect(m_pWnd, &CParseTreeWnd::treeReplaced, this, [this] { vShowCount(std::nullopt); });
}

void CTreeChangesBar::vShowCount(const std::optional<CTreeChangeCount>& count) {
  m_pSummary->setText(count ? QString::fromStdString(strChangeSummary(*count)) : QString());
}
