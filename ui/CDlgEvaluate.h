#pragma once
// The modal dialog "Evaluation": the user types a sample text, picks a
// grammar rule and evaluates the text against it on the document's engine.
// Both stages, tokenizing and analyzing, are timed; the parse tree is drawn
// in a parse tree window inside the dialog and can be rebalanced.
//
// The dialog borrows the document's engine while it is open (no reparse can
// happen meanwhile) and owns the last parse tree. That tree refers to the
// engine's token list, so it is destroyed before the next evaluation resets
// the engine and when the dialog closes.
//
// It can also be opened on a case of the grammar's case file (vPreset), and
// "Save as case..." appends the sample with its result to that file.

#include <QDialog>
#include <cstdint>
#include <memory>
#include <string>

class cxCompiler;
class cxaParseBranch;
class ctkExceptionBase;
class CLexorbisDoc;
class CParseTreeWnd;
class CTreeChangesBar;
class CTreeHistory;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class CDlgEvaluate : public QDialog {
  Q_OBJECT

 public:
  // bShowParseTree is the option "Parse tree view activated during
  // evaluation": off, the parse tree window stays empty. Does not take
  // ownership of the document, which must outlive the dialog.
  CDlgEvaluate(CLexorbisDoc* pDoc, bool bShowParseTree, QWidget* pParent = nullptr);
  ~CDlgEvaluate() override;

  // Lets go of the parse tree before the dialog closes.
  void done(int nResult) override;

  // Buttons 1002 "Evaluate" and 1003 "Rebalance".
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
  // Whether a case was appended while the dialog was open.
  bool bCaseSaved() const { return m_bCaseSaved; }

  const cxaParseBranch* pTree() const { return m_pTree.get(); }
  CParseTreeWnd* parseTreeWnd() const { return m_pWndParseTree; }
  CTreeChangesBar* changesBar() const { return m_pChangesBar; }
  // The trees earlier evaluations showed, for "what changed": kept by the
  // owner across dialogs, so that an evaluation after an edit of the grammar
  // compares with the one before it. Not owned; must outlive the dialog.
  // Without one the dialog compares only within itself.
  void vSetTreeHistory(CTreeHistory* pHistory);

 protected:
  // Enter closes the dialog, or presses the push button that has the focus.
  void keyPressEvent(QKeyEvent* pEvent) override;
  // Runs a pending preset once the dialog is on the screen, so that its
  // messages appear over it.
  void showEvent(QShowEvent* pEvent) override;
  // Ctrl+Enter in the sample inserts a line break; Enter alone closes.
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

 private:
  void vCreateControls();
  void vFillRules();
  // Evaluate; bReport false keeps the messages back (after a save, when the
  // result has been seen already).
  void vEvaluate(bool bReport);
  void vRunPreset();
  // The atom id of the selected rule, or 0 when none is selected.
  std::int32_t nSelectedRule() const;
  // The sample as the engine reads it: UTF-8, line breaks as CR LF.
  std::string strSampleText() const;
  // Hands the window the display tree of m_pTree (none with the option off).
  void vShowTree();
  // Empties the window before the parse tree its boxes refer to goes.
  void vDropTree();
  // After an engine failure: drops the input and the tree, then reports.
  void vFailEvaluation(const std::string& strReport);
  void vShowMessage(const std::string& strText);

  CLexorbisDoc* m_pDoc;     // not owned
  cxCompiler* m_pCompiler;  // not owned; the document's engine
  bool m_bShowParseTree;
  std::unique_ptr<cxaParseBranch> m_pTree;
  // The last tree shown was rebalanced: a saved case asks for rebalancing.
  bool m_bRebalanced = false;
  bool m_bPresetPending = false;
  bool m_bPresetRebalance = false;
  std::string m_strPresetMissingRule;  // the preset's rule when the grammar lacks it
  bool m_bCaseSaved = false;
  // Children of the dialog, owned by it.
  QPlainTextEdit* m_pEditText = nullptr;     // 1001
  QComboBox* m_pComboRule = nullptr;         // 1004
  QLabel* m_pLabelTokenizeMsec = nullptr;    // 1014
  QLabel* m_pLabelAnalyzeMsec = nullptr;     // 1015
  CParseTreeWnd* m_pWndParseTree = nullptr;  // 1000, over frame 1006
  QPushButton* m_pButtonSaveCase = nullptr;
  CTreeChangesBar* m_pChangesBar = nullptr;
  std::unique_ptr<CTreeHistory> m_pOwnHistory;
  CTreeHistory* m_pHistory;  // not owned, or m_pOwnHistory
};
