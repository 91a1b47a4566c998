#pragma once
// The modal dialog "Evaluation": the user types a sample text, picks a
// grammar rule and evaluates the text against it on the document's engine.
// Both stages, tokenizing and analyzing, are timed; the parse tree is drawn
// in a parse tree window inside the dialog and can be rebalanced.
//
// Evaluations and rebalancing run on a worker thread (CEvaluationWorker):
// a run that lasts shows its stage and turns Evaluate into Stop, and the
// window stays usable meanwhile. "Evaluate as you type" runs again shortly
// after every change of the sample or the rule, cancelling a run still
// going. A sample that fails is marked where it fails, with the diagnostic
// on the message line under the sample; boxes and the sample text they
// cover light up together, and a branch leads to its line in the grammar
// editor. The dialog remembers the sample, rule and rebalancing per grammar
// file.
//
// The dialog borrows the document's engine while it is open (no reparse can
// happen meanwhile); while a run goes, only the worker touches it, and the
// tree window is disabled, since the running job may reshape the tree its
// boxes refer to. The dialog owns the last evaluation with its parse tree,
// which refers to the engine's token list: nothing reads that tree once a
// newer run has begun, and it goes when the result of that run arrives, on
// the worker, or with the dialog, which first stops a run.
//
// "Profile" evaluates the last run's sample and rule once more with the
// parse's work counted per alternative, and shows the table in a window of
// its own (CDlgProfile); ordinary runs are never counted.
//
// It can also be opened on a case of the grammar's case file (vPreset), and
// "Save as case..." appends the sample with its result to that file.

#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <string>

#include "views/CSamplePositions.h"

class cxCompiler;
class cxaParseBranch;
class cxaProfile;
class CDialogUnits;
class CDlgProfile;
class CDisplayNode;
class CEvaluation;
struct CEvaluationOutcome;
class CEvaluationWorker;
class CLexorbisDoc;
class CLexorbisView;
class CParseTreeWnd;
class CTreeChangesBar;
class CTreeHistory;
class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;

class CDlgEvaluate : public QDialog {
  Q_OBJECT

 public:
  // bShowParseTree is the option "Parse tree view activated during
  // evaluation": off, the parse tree window stays empty. Does not take
  // ownership of the document, which must outlive the dialog.
  CDlgEvaluate(CLexorbisDoc* pDoc, bool bShowParseTree, QWidget* pParent = nullptr);
  ~CDlgEvaluate() override;

  // Stops a run, remembers the sample and lets go of the parse tree before
  // the dialog closes.
  void done(int nResult) override;

  // Button 1002, "Evaluate" or, while a run lasts, "Stop"; button 1003
  // "Rebalance".
  void OnEvaluate();
  void OnRebalance();

  // Selects the rule, fills in the sample and, once the dialog shows,
  // evaluates it (and rebalances the tree when asked), as a case of the
  // case file runs. A rule the grammar lacks is reported instead.
  void vPreset(const std::string& strRule, const std::string& strSample, bool bRebalance);
  // The button "Save as case...": asks for a name and appends the sample,
  // the selected rule and the result to the grammar's case file. Offered
  // only for a document that has a path.
  void OnSaveAsCase();
  // The button "Profile": runs the last run again, counted, and shows where
  // its steps went. Says so on the message line when nothing was run.
  void OnProfile();
  // The window of the last profile; none before the first.
  CDlgProfile* profileDialog() const;
  // Whether a case was appended while the dialog was open.
  bool bCaseSaved() const { return m_bCaseSaved; }

  // The editor view whose grammar lines "Go to grammar line" selects; not
  // owned, nullptr for none. It must outlive the dialog.
  void vSetGrammarView(CLexorbisView* pView) { m_pGrammarView = pView; }

  // The tree of the last evaluation, or none; none while a run goes.
  const cxaParseBranch* pTree() const;
  CParseTreeWnd* parseTreeWnd() const { return m_pWndParseTree; }
  CTreeChangesBar* changesBar() const { return m_pChangesBar; }
  // The trees earlier evaluations showed, for "what changed": kept by the
  // owner across dialogs, so that an evaluation after an edit of the grammar
  // compares with the one before it. Not owned; must outlive the dialog.
  // Without one the dialog compares only within itself.
  void vSetTreeHistory(CTreeHistory* pHistory);
  // A run was started and its result has not arrived yet.
  bool bRunning() const { return m_nRunning != 0; }
  const CEvaluationWorker& worker() const { return *m_pWorker; }

  // Forgets the samples kept for this session, as a new start of the
  // program would; the settings stay.
  static void vForgetSession();

  // A run longer than this shows its stage and offers Stop.
  static constexpr int kBusyDelayMsec = 200;
  // "Evaluate as you type" waits this long after the last change.
  static constexpr int kTypingDelayMsec = 300;

 signals:
  // The result of a run is shown (and its message box, if any, closed).
  void evaluationFinished();

 protected:
  // Enter closes the dialog, or presses the push button that has the focus.
  void keyPressEvent(QKeyEvent* pEvent) override;
  // Runs a pending preset once the dialog is on the screen, so that its
  // messages appear over it.
  void showEvent(QShowEvent* pEvent) override;
  // Ctrl+Enter in the sample inserts a line break; Enter alone closes. A
  // click in the sample selects the box that covers the place.
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

 private:
  void vCreateControls();
  void vCreateOptions(const CDialogUnits& du);
  void vFillRules();
  // Starts an evaluation on the worker; bReport false keeps message boxes
  // back (as you type, after a save) and leaves the caret where it is.
  void vStartEvaluation(bool bReport, bool bRebalance);
  void vStartRebalancing();
  // What a run delivered, on the user-interface thread; the outcome of a
  // run the dialog no longer waits for is thrown away.
  void vOnOutcome(CEvaluationOutcome& outcome);
  void vShowEvaluation(CEvaluationOutcome& outcome);
  void vShowDisplayTree(CEvaluationOutcome& outcome, bool bRebalanced);
  void vShowRebalancing(CEvaluationOutcome& outcome);
  // Stop: the run ends, its tree and times with it; the message line says
  // so when asked.
  void vStop(bool bSayStopped = true);
  // Waits for the worker to let go of the engine: a run is cancelled.
  void vStopAndWait();
  void vBeginBusy(bool bReport);
  void vEndBusy();
  void vShowBusy();
  void vShowStage();
  void vRunPreset();
  void vSampleChanged();
  // As you type, a change of the sample or the rule stops a run and
  // evaluates anew once the input has rested.
  void vInputChanged();
  bool bAsYouType() const;
  // The atom id of the selected rule, or 0 when none is selected.
  std::int32_t nSelectedRule() const;
  // The sample as the engine reads it: UTF-8, line breaks as CR LF.
  std::string strSampleText() const;
  // Empties the window and lets go of the evaluation, on the worker.
  void vDisposeResult();
  // Empties the window before the parse tree its boxes refer to goes.
  void vDropTree();
  void vShowMessage(const std::string& strText);

  // The message line under the sample; red for a diagnostic.
  void vSetMessageLine(const QString& qstrText, bool bError);
  // The failing token of the last evaluation, marked in the sample; with
  // bPlaceCaret the caret goes there too.
  void vMarkFailure(bool bPlaceCaret);
  void vClearMarks();
  // The sample still holds the text the shown tree was made from, and no
  // run is reshaping it: boxes and text may be linked.
  bool bLinked() const;
  // The text the box covers lit in the sample (none for nullptr); bScroll
  // brings it into view.
  void vHighlightBox(const CDisplayNode* pBox, bool bScroll);
  void vApplyExtraSelections();
  void vSelectBoxAtCaret();
  void vGoToGrammarLine(const CDisplayNode* pBox);
  // Selects the document line (from 0) in the editor and names it on the
  // message line.
  void vSelectGrammarLine(std::int32_t nLine, const std::string& strText);
  void vShowProfile(const cxaProfile& profile);

  // Per grammar file: the sample, rule and rebalancing, as the dialog
  // closes and as it opens.
  void vRemember() const;
  // False when nothing was kept for the grammar.
  bool bRecall();

  CLexorbisDoc* m_pDoc;     // not owned
  cxCompiler* m_pCompiler;  // not owned; the document's engine
  bool m_bShowParseTree;
  CLexorbisView* m_pGrammarView = nullptr;  // not owned
  // The last result shown, with its tree; none while a rebalancing runs.
  std::unique_ptr<CEvaluation> m_pEval;
  // Rebalance was the user's last choice, not Evaluate: runs as you type
  // rebalance too, and a saved case asks for rebalancing.
  bool m_bRebalanceChoice = false;
  bool m_bPresetPending = false;
  bool m_bPresetRebalance = false;
  std::string m_strPresetMissingRule;  // the preset's rule when the grammar lacks it
  bool m_bCaseSaved = false;

  // The run the dialog waits for: its serial (0 for none), whether it may
  // show message boxes and move the caret, and its sample.
  std::uint64_t m_nRunning = 0;
  bool m_bRunReports = false;
  bool m_bStopOffered = false;  // the Evaluate button says "Stop"
  std::string m_strRunSample;
  std::int32_t m_nRunRule = 0;  // the rule of the last evaluation started
  // Changes of the sample so far, at the start of the run, and when the
  // shown result's run started.
  std::uint64_t m_nSampleChanges = 0;
  std::uint64_t m_nRunChanges = 0;
  std::uint64_t m_nResultChanges = 0;
  CSamplePositions m_positions;  // of the shown result's sample
  bool m_bHasSpanHighlight = false;
  int m_nSpanFrom = 0;  // editor positions of the lit text
  int m_nSpanTo = 0;
  bool m_bHasFailureMark = false;
  int m_nFailFrom = 0;
  int m_nFailTo = 0;

  QTimer m_busyTimer;    // single shot: the run has lasted kBusyDelayMsec
  QTimer m_stageTimer;   // while the busy indicator shows
  QTimer m_typingTimer;  // single shot: the sample has rested kTypingDelayMsec

  // Children of the dialog, owned by it.
  QPlainTextEdit* m_pEditText = nullptr;     // 1001
  QComboBox* m_pComboRule = nullptr;         // 1004
  QPushButton* m_pButtonRebalance = nullptr;  // 1003
  QPushButton* m_pButtonEvaluate = nullptr;   // 1002
  QLabel* m_pLabelMessage = nullptr;
  QLabel* m_pLabelTokenizeMsec = nullptr;    // 1014
  QLabel* m_pLabelAnalyzeMsec = nullptr;     // 1015
  CParseTreeWnd* m_pWndParseTree = nullptr;  // 1000, over frame 1006
  QWidget* m_pBusyPanel = nullptr;
  QLabel* m_pLabelStage = nullptr;
  QCheckBox* m_pCheckAsYouType = nullptr;
  QCheckBox* m_pCheckErrorBox = nullptr;
  QPushButton* m_pButtonSaveCase = nullptr;
  QPushButton* m_pButtonProfile = nullptr;
  QPointer<CDlgProfile> m_pDlgProfile;  // a child, made at the first profile

  CTreeChangesBar* m_pChangesBar = nullptr;
  std::unique_ptr<CTreeHistory> m_pOwnHistory;
  CTreeHistory* m_pHistory;  // not owned, or m_pOwnHistory

  // Last: it is destroyed first, so that no run outlives what it reports to.
  std::unique_ptr<CEvaluationWorker> m_pWorker;
};
