#pragma once
// The "Cases" pane below the grammar tree: the cases of the open grammar's
// case file (GRAMMAR.cases), each with a pass or fail mark, and a summary
// line "N passed, M failed", under it the coverage of the grammar's
// definition lines by the cases ("Show unused lines" tints the lines none
// used). A malformed or unreadable case file shows its
// error instead of cases; without a case file the list is empty and the line
// says how to make one. Every refresh reads the file again and runs every
// case as `lexo test` does (CCaseSuite.h), with the engine limits of the
// settings (CEngineLimitsSettings.h).
//
// The cases run on a worker thread, on an engine compiled there from the
// text the document's engine was built from: a case that backtracks for
// seconds neither freezes the window nor ties up the document's engine.
// Meanwhile the list is empty and the summary says the cases are running;
// the results come back through the event loop. A refresh cancels the run
// in progress and drops its results, and so do clearing and destruction.
//
// The pane refreshes on a reparse (HINT_REFRESH) and at the initial update
// after New and Open, and empties itself when a new document begins.
//
// The document is borrowed and must outlive the pane; the pane attaches
// itself to the document and detaches when destroyed.

#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

#include "document/CCaseFile.h"
#include "document/CDocView.h"

struct CCaseSuite;

class CCaseSuiteWorker;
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

  // The summary line while the cases run.
  static const QString& strRunningText();

  void OnInitialUpdate() { Refresh(); }
  void OnUpdate(std::int32_t nHint) override;
  // Starts reading the document's case file again and running its cases,
  // in place of a run still in progress.
  void Refresh();
  // Stops a run in progress and empties the list and the summary line.
  void vClear();
  // A run is in progress: its results are still to come.
  bool bRunning() const { return m_nShowSerial != 0; }
  // The worker thread is at a run, perhaps one cancelled and still ending.
  bool bWorkerBusy() const;

  QListWidget* list() const { return m_pList; }
  QLabel* summaryLabel() const { return m_pLabelSummary; }
  QLabel* coverageLabel() const { return m_pLabelCoverage; }
  QCheckBox* unusedLinesCheck() const { return m_pCheckUnused; }
  // The document lines no case used in the last run, while "Show unused
  // lines" is checked; none otherwise.
  std::vector<std::int32_t> vecShownUnusedLines() const;
  // The cases shown, in the list's order.
  const std::vector<CGrammarCase>& cases() const { return m_cases; }

 signals:
  // A case was double-clicked (or activated with Enter).
  void caseActivated(const CGrammarCase& gCase);
  // The results of a run are shown.
  void casesShown();
  // What vecShownUnusedLines gives may have changed: after a run, a clear
  // or a toggle.
  void unusedLinesChanged();

 private:
  void vOnRunFinished(std::uint64_t nSerial, const std::shared_ptr<CCaseSuite>& pSuite);
  void vShowSuite(CCaseSuite& suite);
  void vOnItemActivated(QListWidgetItem* pItem);
  void vShowNote(const QString& strText, bool bError);

  CLexorbisDoc* m_pDoc;
  std::vector<CGrammarCase> m_cases;
  // The run whose results are to be shown; 0 for none.
  std::uint64_t m_nShowSerial = 0;
  // Destroyed first, in the destructor: it waits for the worker thread.
  std::unique_ptr<CCaseSuiteWorker> m_pWorker;
  // Children of the pane, owned by it.
  QListWidget* m_pList = nullptr;
  QLabel* m_pLabelSummary = nullptr;
  QLabel* m_pLabelCoverage = nullptr;
  QCheckBox* m_pCheckUnused = nullptr;
  std::vector<std::int32_t> m_unusedLines;  // of the last run shown
};
