/*
 * Hosts the editor pane and turns document updates into work on it. OnUpdate drops, reparses,
 * renumbers or refills the pane according to the hint, and does nothing when there is no pane.
 * OnInitialUpdate refills an existing pane and creates a missing one. The edit commands are passed
 * on to the pane's text field.
 */
#include "ui/CLexorbisView.h"

#include <QResizeEvent>
#include <string>

#include "document/CLexorbisDoc.h"
#include "ui/CDlgEditor.h"
#include "ui/CGrammarEdit.h"
#include "ui/CUiPrompter.h"

CLexorbisView::CLexorbisView(CLexorbisDoc& doc, CUiPrompter& prompter, QWidget* pParent)
    : QWidget(pParent), m_pDoc(&doc), m_pPrompter(&prompter) {
  m_pDoc->vAddView(this);
}

CLexorbisView::~CLexorbisView() { m_pDoc->vRemoveView(this); }

void CLexorbisView::OnInitialUpdate() {
  OnUpdate(HINT_REFRESH);
  EnsureEditor();
}

void CLexorbisView::EnsureEditor() {
  if (m_pEditor) return;
  m_pEditor = new CDlgEditor(*m_pDoc, this);
  connect(m_pEditor, &CDlgEditor::modified, this, &CLexorbisView::documentModified);
  m_pEditor->setGeometry(rect());
  m_pEditor->show();
  setFocusProxy(m_pEditor);
}

void CLexorbisView::vDeleteEditor() {
  if (!m_pEditor) return;
  // The proxy is cleared while its target still exists. m_pEditor is a QPointer and becomes null
  // by itself at the delete, so EnsureEditor builds a new pane next time.
  setFocusProxy(nullptr);
  delete m_pEditor;
}

void CLexorbisView::OnUpdate(std::int32_t nHint) {
  if (m_pEditor) {
    switch (nHint) {
      case HINT_NEW_DOCUMENT:
        vDeleteEditor();
        return;
      case HINT_REPARSE: {
        // The report is dropped: the marks stay on the lines, and saving
        // asks about them.
        std::string strReport;
        m_pDoc->ReparseFromEditor(m_pEditor->edit(), strReport);
        m_pEditor->MarkErrorLines();
        m_pEditor->MarkLintLines();
        return;
      }
      case HINT_RENUMBER_WEAK:
        m_pEditor->RenumberIds(false);
        return;
      case HINT_RENUMBER_STRICT:
        m_pEditor->RenumberIds(true);
        return;
      // HINT_REFRESH, which OnInitialUpdate sends, ends up here and refills the pane.
      default:
        break;
    }
    m_pEditor->FillFromDocument();
  }
}

void CLexorbisView::resizeEvent(QResizeEvent* pEvent) {
  QWidget::resizeEvent(pEvent);
  if (!m_pEditor) return;
  // No layout manages the pane, so it is fitted to the view by hand.
  m_pEditor->setGeometry(rect());
  m_pEditor->show();
}

void CLexorbisView::OnReparse() {
  if (!m_pEditor) return;
  std::string strReport;
  m_pDoc->ReparseFromEditor(m_pEditor->edit(), strReport);
  m_pEditor->MarkErrorLines();
  m_pEditor->MarkLintLines();
  // The box comes last, when the lines are already marked.
  if (!strReport.empty()) m_pPrompter->vShowMessage(strReport);
}

void CLexorbisView::OnEditCut() {
  if (m_pEditor) m_pEditor->edit().cut();
}

void CLexorbisView::OnEditCopy() {
  if (m_pEditor) m_pEditor->edit().copy();
}

void CLexorbisView::OnEditPaste() {
  if (m_pEditor) m_pEditor->edit().paste();
}

void CLexorbisView::OnEditUndo() {
  if (m_pEditor) m_pEditor->edit().vUndoText();
}
