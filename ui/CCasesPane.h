#pragma once
// The "Cases" pane below the grammar tree: the cases of the open grammar's
// case file (GRAMMAR.cases), each with a pass or fail mark, and a summary
// line "N passed, M failed". A malformed or unreadable case file shows its
// error instead of cases; without a case file the list is empty and the line
// says how to make one. Every refresh reads the file again and runs every
// case on the document's engine, as `lexo test` does (CCaseSuite.h).
//
// The pane refreshes on a reparse (HINT_REFRESH) and at the initial update
// after New and Open, and empties itself when a new document begins. Running
// the cases resets the engine, which is safe then: no evaluation is in
// progress while the document sends hints.
//
// The document is borrowed and must outlive the pane; the pane attaches
// itself to the document and detaches when destroyed.

#include <QWidget>
#include <vector>

#include "document/CCaseFile.h"
#include "document/CDocView.h"

class CLexorbisDoc;
class QLabel;
class QListWidget;
class QListWidgetItem;

class CCasesPane final : public QWidget, public CDocView {
  Q_OBJECT

 public:
  // Item data: whether the case passed (bool), and its index in the file.
  static constexpr int kPassedRole = Qt::UserRole;
  static constexpr int kCaseIndexRole = Qt::UserRole + 1;

  explicit CCasesPane(CLexorbisDoc& doc, QWidget* pParent = nullptr);
  ~CCasesPane() override;

  void OnInitialUpdate() { Refresh(); }
  void OnUpdate(std::int32_t nHint) override;
  // Reads the document's case file again and runs its cases.
  void Refresh();
  // Empties the list and the summary line.
  void vClear();

  QListWidget* list() const { return m_pList; }
  QLabel* summaryLabel() const { return m_pLabelSummary; }
  // The cases shown, in the list's order.
  const std::vector<CGrammarCase>& cases() const { return m_cases; }

 signals:
  // A case was double-clicked (or activated with Enter).
  void caseActivated(const CGrammarCase& gCase);

 private:
  void vOnItemActivated(QListWidgetItem* pItem);
  void vShowNote(const QString& strText, bool bError);

  CLexorbisDoc* m_pDoc;
  std::vector<CGrammarCase> m_cases;
  // Children of the pane, owned by it.
  QListWidget* m_pList = nullptr;
  QLabel* m_pLabelSummary = nullptr;
};
