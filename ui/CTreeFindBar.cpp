/*
 * Collects the search text and the case option, and reports what the user does through signals.
 * Every change of either goes out as searchChanged, and the receiver reads the current values back
 * with strText and bCaseSensitive. Keys from the text field arrive through eventFilter and those
 * from the rest of the bar through keyPressEvent; both hand them to bHandleKey.
 */
#include "ui/CTreeFindBar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

CTreeFindBar::CTreeFindBar(QWidget* pParent)
    : QFrame(pParent),
      m_pEdit(new QLineEdit(this)),
      m_pCase(new QCheckBox(QStringLiteral("Case sensitive"), this)),
      m_pStatus(new QLabel(this)),
      m_pClose(new QToolButton(this)) {
  setObjectName(QStringLiteral("treeFindBar"));
  setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
  setAutoFillBackground(true);
  m_pEdit->setObjectName(QStringLiteral("findText"));
  m_pEdit->setPlaceholderText(QStringLiteral("Token text or rule name"));
  m_pEdit->setClearButtonEnabled(true);
  m_pEdit->installEventFilter(this);
  m_pCase->setObjectName(QStringLiteral("findCaseSensitive"));
  m_pStatus->setObjectName(QStringLiteral("findStatus"));
  // Wide enough for "88888 of 88888", so that the bar does not jump while stepping.
  m_pStatus->setMinimumWidth(m_pStatus->fontMetrics().horizontalAdvance(QStringLiteral("88888 of 88888")));
  m_pClose->setObjectName(QStringLiteral("findClose"));
  m_pClose->setText(QStringLiteral("\u00d7"));
  m_pClose->setToolTip(QStringLiteral("Close (Escape)"));
  m_pClose->setAutoRaise(true);

  auto* const pLayout = new QHBoxLayout(this);
  pLayout->setContentsMargins(4, 2, 2, 2);
  pLayout->setSpacing(6);
  pLayout->addWidget(m_pEdit, 1);
  pLayout->addWidget(m_pStatus);
  pLayout->addWidget(m_pCase);
  pLayout->addWidget(m_pClose);

  connect(m_pEdit, &QLineEdit::textChanged, this, &CTreeFindBar::searchChanged);
  connect(m_pCase, &QCheckBox::toggled, this, &CTreeFindBar::searchChanged);
  connect(m_pClose, &QToolButton::clicked, this, &CTreeFindBar::vClose);
  // Hidden explicitly, so that showing the parent does not show the bar with it; vOpen does that.
  hide();
}

void CTreeFindBar::vOpen() {
  show();
  // The bar overlaps its siblings and has to be on top of them.
  raise();
  m_pEdit->setFocus(Qt::ShortcutFocusReason);
  m_pEdit->selectAll();
}

void CTreeFindBar::vSetStatus(const QString& strStatus) { m_pStatus->setText(strStatus); }

QString CTreeFindBar::strText() const { return m_pEdit->text(); }

bool CTreeFindBar::bCaseSensitive() const { return m_pCase->isChecked(); }

void CTreeFindBar::vClose() {
  hide();
  // Sent after hiding, so a receiver already finds the bar hidden.
  emit closed();
}

bool CTreeFindBar::bHandleKey(const QKeyEvent& key) {
  switch (key.key()) {
    case Qt::Key_Return:
    // Key_Enter is the one on the keypad.
    case Qt::Key_Enter:
      if (key.modifiers() & Qt::ShiftModifier) {
        emit previousRequested();
      } else {
        emit nextRequested();
      }
      return true;
    case Qt::Key_Escape:
      vClose();
      return true;
    default:
      return false;
  }
}

bool CTreeFindBar::eventFilter(QObject* pWatched, QEvent* pEvent) {
  if (pWatched == m_pEdit && pEvent->type() == QEvent::KeyPress &&
      bHandleKey(static_cast<const QKeyEvent&>(*pEvent))) {
    // True ends the event here, before the line edit sees it.
    return true;
  }
  return QFrame::eventFilter(pWatched, pEvent);
}

void CTreeFindBar::keyPressEvent(QKeyEvent* pEvent) {
  // The event stays accepted and goes no further; the base class ignores other keys, which passes
  // them on to the parent.
  if (bHandleKey(*pEvent)) return;
  QFrame::keyPressEvent(pEvent);
}
