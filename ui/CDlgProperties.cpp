/*
 * Shows a ready-made text in a small fixed-size dialog. Each public constructor turns its source
 * into one caption and text pair and delegates to the private constructor, which copies both
 * strings into members, builds the controls from them and sets the window title last.
 */
#include "ui/CDlgProperties.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include "ui/CDialogUnits.h"
#include "views/CPropertiesText.h"
#include "ui/CTextCodec.h"

CDlgProperties::CDlgProperties(const cxCompiler& engine, const cxaParseItem* pItem,
                               QWidget* pParent)
    : CDlgProperties(propertiesOfParseItem(engine, pItem), pParent) {}

CDlgProperties::CDlgProperties(const cxCompiler& engine, std::int32_t nAtom, QWidget* pParent)
    : CDlgProperties(propertiesOfAtom(engine, nAtom), pParent) {}

CDlgProperties::CDlgProperties(const cxTokenList& tokens, QWidget* pParent)
    : CDlgProperties(propertiesOfTokens(tokens), pParent) {}

CDlgProperties::CDlgProperties(const CPropertiesText& texts, QWidget* pParent)
    : QDialog(pParent), m_strText(texts.strText), m_strCaption(texts.strCaption) {
  // Needs m_strText already set, since the edit is filled from it; the initialiser list above sees
  // to that.
  vCreateControls();
  setWindowTitle(qstrFromBytes(m_strCaption));
}

// 186 x 111 units: the text at 7,7 (172 x 75), "Ok" at 68,90 (50 x 14).
void CDlgProperties::vCreateControls() {
  // Must come before units is built: every size and position below is derived from font().
  setFont(fontDialog());
  const CDialogUnits units(font());
  setFixedSize(units.size(186, 111));

  m_pEdit = new QPlainTextEdit(this);
  m_pEdit->setObjectName(QStringLiteral("text"));
  m_pEdit->setGeometry(units.rect(7, 7, 172, 75));
  m_pEdit->setReadOnly(true);
  m_pEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
  m_pEdit->setFrameShape(QFrame::StyledPanel);
  m_pEdit->setFrameShadow(QFrame::Sunken);
  // An edit control's tab stops lie every 32 dialog units.
  m_pEdit->setTabStopDistance(units.nX(32));
  // Set as plain text, so characters such as < and & appear as they stand instead of being read as
  // markup.
  m_pEdit->setPlainText(qstrFromBytes(m_strText));

  m_pOk = new QPushButton(QStringLiteral("Ok"), this);
  m_pOk->setObjectName(QStringLiteral("ok"));
  m_pOk->setGeometry(units.rect(68, 90, 50, 14));
  m_pOk->setDefault(true);
  m_pOk->setAutoDefault(true);
  connect(m_pOk, &QPushButton::clicked, this, &QDialog::accept);
  // Without this the focus would fall to the edit, which was created first and so comes first in
  // the tab order.
  m_pOk->setFocus();
}
