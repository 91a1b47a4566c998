#pragma once
// The "Cases" pane below the grammar tree: the cases of the open grammar's
// case file (GRAMMAR.cases), each with a pass or fail mark, and a summary
// line "N passed, M failed", under it the coverage of the grammar's
// definition lines by the cases ("Show unused lines" tints the lines none
// used). A malformed or unreadable case file shows its error instead of
// cases; without a case file the list is empty and the line says how to
// make one. Every refresh reads the file again and runs every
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
class QCheckBox;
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
  QLabel* coverageLabel() const { return m_pLabelCoverage; }
  QCheckBox* unusedLinesCheck() const { return m_pCheckUnused; }
  // The document lines no case used in the last run, while "Show unused
  // lines" is checked; none otherwise.
  std::vector<std::int32_t> vecShownUnusedLines() const;

 signals:
  // A case was double-clicked (or activated with Enter).
  void caseActivated(const CGrammarCase& gCase);
  // What vecShownUnusedLines gives may have changed: after a run, a clear
  // or a toggle.
  void unusedLinesChanged();

 private:
  void vOnItemActivated(QListWidgetItem* pItem);
  void vShowNote(const QString& strText, bool bError);

  CLexorbisDoc* m_pDoc;
  std::vector<CGrammarCase> m_cases;
  // Children of the pane, owned by it.
  QListWidget* m_pList = nullptr;
  QLabel* m_pLabelSummary = nullptr;
  QLabel* m_pLabelCoverage = nullptr;  // "Covered A of B alternatives and ..."
  QCheckBox* m_pCheckUnused = nullptr;
  std::vector<std::int32_t> m_unusedLines;
};
