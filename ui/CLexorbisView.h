#pragma once
// The right-hand view of the main window. It holds the editor pane
// (CDlgEditor), creating it at the initial update and dropping it when a new
// document begins, and turns the document's update hints into calls on the
// pane: refill, reparse, renumber. It also carries the edit commands and the
// reparse with its report.
//
// The document and the prompter are borrowed and must outlive the view; the
// view attaches itself to the document and detaches when destroyed.

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <string>

#include "document/CDocView.h"
#include "ui/CDlgEditor.h"

class CLexorbisDoc;
class CUiPrompter;

class CLexorbisView final : public QWidget, public CDocView {
  Q_OBJECT

 public:
  CLexorbisView(CLexorbisDoc& doc, CUiPrompter& prompter, QWidget* pParent = nullptr);
  ~CLexorbisView() override;

  // The framework's initial update (a refill), then the pane if there is none.
  void OnInitialUpdate();
  // Creates the pane, filled from the document, when there is none.
  void EnsureEditor();
  void OnUpdate(std::int32_t nHint) override;

  // Reparse (F7): the report, when there is one, in a message box.
  void OnReparse();
  void OnEditCut();
  void OnEditCopy();
  void OnEditPaste();
  void OnEditUndo();

  // Selects the text of a grammar line in the editor and scrolls it into
  // view: document line nLine when the editor still holds strText there,
  // else the nearest editor line that does. The editor line selected, or -1
  // when none holds the text (or there is no pane).
  std::int32_t nSelectGrammarLine(std::int32_t nLine, const std::string& strText);

  // None between a new document's hint and the initial update after it.
  CDlgEditor* editor() const { return m_pEditor; }

 signals:
  // The pane marked the document modified.
  void documentModified();

 protected:
  void resizeEvent(QResizeEvent* pEvent) override;

 private:
  void vDeleteEditor();

  CLexorbisDoc* m_pDoc;
  CUiPrompter* m_pPrompter;
  QPointer<CDlgEditor> m_pEditor;
};
