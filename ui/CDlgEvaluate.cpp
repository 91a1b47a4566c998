#include "ui/CDlgEvaluate.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <utility>
#include <vector>

#include "analyzer/cxAtomTable.h"
#include "analyzer/cxaParseTree.h"
#include "compiler/cxCompiler.h"
#include "document/CCaseFile.h"
#include "document/CLexorbisDoc.h"
#include "foundation/ctkErrors.h"
#include "foundation/cxCharStream.h"
#include "ui/CCommands.h"
#include "ui/CDialogUnits.h"
#include "ui/CModal.h"
#include "ui/CParseTreeWnd.h"
#include "ui/CTextCodec.h"
#include "ui/CTreeChangesBar.h"
#include "views/CAtomNames.h"
#include "views/CCaseSuite.h"
#include "views/CDisplayTree.h"
#include "views/CDisplayTreeBuilder.h"
#include "views/CEvaluation.h"
#include "views/CStageTiming.h"
#include "views/CTreeChanges.h"

namespace {

bool bIsEnterKey(const QKeyEvent& event) {
  return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
}

}  // namespace

CDlgEvaluate::CDlgEvaluate(CLexorbisDoc* pDoc, bool bShowParseTree, QWidget* pParent)
    : QDialog(pParent),
      m_pDoc(pDoc),
      m_pCompiler(&pDoc->compiler()),
      m_bShowParseTree(bShowParseTree),
      m_pOwnHistory(std::make_unique<CTreeHistory>()),
      m_pHistory(m_pOwnHistory.get()) {
  vCreateControls();
  vFillRules();
}

CDlgEvaluate::~CDlgEvaluate() { vDropTree(); }

void CDlgEvaluate::done(int nResult) {
  vDropTree();
  QDialog::done(nResult);
}

// Template 134 in dialog units of the dialog font, with one more row at the
// bottom for "Save as case...".
void CDlgEvaluate::vCreateControls() {
  setWindowTitle(QStringLiteral("Evaluation"));
  // "MS Shell Dlg" is the system's alias of the dialog font.
  setFont(fontDialog());
  const CDialogUnits du(font());
  setFixedSize(du.size(328, 290));

  // Siblings in creation order: later ones lie on top, and the focus moves
  // through them in this order.
  auto* const pGroup = new QGroupBox(QStringLiteral("Text to evaluate"), this);
  pGroup->setGeometry(du.rect(4, 4, 320, 95));

  m_pEditText = new QPlainTextEdit(this);
  m_pEditText->setObjectName(QStringLiteral("textSample"));
  m_pEditText->setGeometry(du.rect(12, 16, 305, 57));
  m_pEditText->setTabChangesFocus(true);
  m_pEditText->setLineWrapMode(QPlainTextEdit::NoWrap);
  m_pEditText->installEventFilter(this);

  auto* const pSelect = new QLabel(QStringLiteral("Select rule:"), this);
  pSelect->setGeometry(du.rect(11, 81, 37, 8));

  m_pComboRule = new QComboBox(this);
  m_pComboRule->setObjectName(QStringLiteral("comboRule"));
  // The template's height includes the drop-down list; the closed box is as
  // high as the style makes it.
  const QRect rcCombo = du.rect(50, 79, 106, 12);
  m_pComboRule->setGeometry(rcCombo.x(), rcCombo.y(), rcCombo.width(),
                            std::max(rcCombo.height(), m_pComboRule->sizeHint().height()));

  const auto button = [this, &du](const char* pszText, const char* pszName, int x) {
    auto* const pButton = new QPushButton(QString::fromLatin1(pszText), this);
    pButton->setObjectName(QString::fromLatin1(pszName));
    pButton->setGeometry(du.rect(x, 78, 46, 14));
    // Enter belongs to the dialog (it closes it) unless a button has the focus.
    pButton->setAutoDefault(false);
    return pButton;
  };
  QPushButton* const pRebalance = button("Rebalance", "buttonRebalance", 169);
  QPushButton* const pEvaluate = button("Evaluate", "buttonEvaluate", 220);
  QPushButton* const pCancel = button("Cancel", "buttonCancel", 271);
  connect(pRebalance, &QPushButton::clicked, this, &CDlgEvaluate::OnRebalance);
  connect(pEvaluate, &QPushButton::clicked, this, &CDlgEvaluate::OnEvaluate);
  connect(pCancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* const pFrame = new QFrame(this);
  pFrame->setObjectName(QStringLiteral("frameParseTree"));
  pFrame->setFrameStyle(QFrame::Box | QFrame::Plain);
  pFrame->setLineWidth(1);
  QPalette palette = pFrame->palette();
  palette.setColor(QPalette::WindowText, Qt::black);
  pFrame->setPalette(palette);
  pFrame->setGeometry(du.rect(4, 104, 320, 150));

  const auto label = [this, &du](const char* pszText, int x, int nWidth) {
    auto* const pLabel = new QLabel(QString::fromLatin1(pszText), this);
    pLabel->setGeometry(du.rect(x, 259, nWidth, 8));
    // The times end with a line feed; the number stays on the label's first line.
    pLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    pLabel->setTextFormat(Qt::PlainText);
    return pLabel;
  };
  label("Tokenizing stage msec:", 4, 76);
  m_pLabelTokenizeMsec = label("", 83, 58);
  m_pLabelTokenizeMsec->setObjectName(QStringLiteral("labelTokenizeMsec"));
  label("Analyzing stage msec:", 149, 71);
  m_pLabelAnalyzeMsec = label("", 225, 81);
  m_pLabelAnalyzeMsec->setObjectName(QStringLiteral("labelAnalyzeMsec"));

  // The parse tree window takes the frame's place, on top of it.
  m_pWndParseTree = new CParseTreeWnd(m_pCompiler, this);
  m_pWndParseTree->setObjectName(QStringLiteral("parseTree"));
  m_pWndParseTree->setGeometry(pFrame->geometry());

  // "What changed" under the tree, left of "Save as case...".
  m_pChangesBar = new CTreeChangesBar(m_pWndParseTree, this);
  m_pChangesBar->setGeometry(du.rect(4, 272, 238, 14));

  m_pButtonSaveCase = new QPushButton(QStringLiteral("Save as case\u2026"), this);
  m_pButtonSaveCase->setObjectName(QStringLiteral("buttonSaveCase"));
  m_pButtonSaveCase->setGeometry(du.rect(247, 272, 70, 14));
  m_pButtonSaveCase->setAutoDefault(false);
  // The case file lies beside the grammar; a grammar never saved has no place.
  const bool bHasPath = !m_pDoc->GetPathName().empty();
  m_pButtonSaveCase->setEnabled(bHasPath);
  m_pButtonSaveCase->setToolTip(
      bHasPath ? QStringLiteral("Append the sample and its result to ") +
                     qstrFromPath(strCaseFileFor(m_pDoc->GetPathName()))
               : QStringLiteral("Save the grammar first: its cases are kept beside it"));
  connect(m_pButtonSaveCase, &QPushButton::clicked, this, &CDlgEvaluate::OnSaveAsCase);

  m_pEditText->setFocus();
}

// Every atom of main type rule, sorted by name as `lexo` lists them, with the
// atom id as item data; the first one selected.
void CDlgEvaluate::vFillRules() {
  const auto rules = vecGrammarRules(m_pCompiler->atoms());
  for (const auto& [strName, nAtom] : rules) m_pComboRule->addItem(qstrFromBytes(strName), nAtom);
  m_pComboRule->setCurrentIndex(rules.empty() ? -1 : 0);
}

std::int32_t CDlgEvaluate::nSelectedRule() const {
  const int nIndex = m_pComboRule->currentIndex();
  return nIndex < 0 ? 0 : m_pComboRule->itemData(nIndex).toInt();
}

std::string CDlgEvaluate::strSampleText() const {
  // The raw text: the plain text would turn no-break spaces into blanks.
  QString qstrText = m_pEditText->document()->toRawText();
  qstrText.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
  qstrText.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
  return qstrText.toStdString();
}

void CDlgEvaluate::OnEvaluate() { vEvaluate(true); }

void CDlgEvaluate::vEvaluate(bool bReport) {
  // The tree refers to the token list that vReset empties.
  m_pTree.reset();
  m_bRebalanced = false;
  const std::int32_t nRule = nSelectedRule();
  if (nRule == 0) {
    m_pWndParseTree->SetTree(nullptr);
    if (bReport) vShowMessage("No rule selected.");
    return;
  }

  CEvaluation eval(*m_pCompiler);
  eval.vRun(nRule, strSampleText(), CEvaluationOptions{});
  if (eval.eVerdict() == EVerdict::EngineError) {
    vFailEvaluation(bReport ? eval.strMessage() : std::string());
    return;
  }
  // A prefix that matched is drawn all the same: it shows how far the rule got.
  m_pTree = eval.pTakeTree();
  if (m_pTree == nullptr) {
    m_pWndParseTree->SetTree(nullptr);
  } else {
    vShowTree();
  }
  if (!eval.bMatched() && bReport) vShowMessage("Syntax error.\n" + eval.strMessage());

  m_pLabelTokenizeMsec->setText(QString::fromStdString(strStageMsec(eval.nTokenizeMicroseconds())));
  m_pLabelAnalyzeMsec->setText(QString::fromStdString(strStageMsec(eval.nAnalyzeMicroseconds())));
}

void CDlgEvaluate::OnRebalance() {
  const std::int32_t nRule = nSelectedRule();
  if (nRule == 0) {
    vShowMessage("No rule selected.");
    return;
  }
  if (m_pTree == nullptr) return;
  try {
    m_pCompiler->vRebalance(m_pTree.get(), nRule);
  } catch (const ctkExceptionBase& error) {
    // A tree left half reshaped is not worth showing.
    vDropTree();
    vShowMessage(strEvaluationError(error));
    return;
  }
  m_bRebalanced = true;
  // Rebalancing destroyed branches the old boxes referred to.
  vShowTree();
}

void CDlgEvaluate::vPreset(const std::string& strRule, const std::string& strSample,
                           bool bRebalance) {
  m_pEditText->setPlainText(qstrFromBytes(strSample));
  const std::int32_t nAtom = nGrammarRuleAtom(m_pCompiler->atoms(), strRule);
  const int nIndex = nAtom == 0 ? -1 : m_pComboRule->findData(nAtom);
  m_strPresetMissingRule = nIndex < 0 ? strRule : std::string();
  if (nIndex >= 0) m_pComboRule->setCurrentIndex(nIndex);
  m_bPresetRebalance = bRebalance;
  m_bPresetPending = true;
  if (isVisible()) QTimer::singleShot(0, this, &CDlgEvaluate::vRunPreset);
}

void CDlgEvaluate::showEvent(QShowEvent* pEvent) {
  QDialog::showEvent(pEvent);
  // Posted: a message box opened from here would come up before the dialog.
  if (m_bPresetPending) QTimer::singleShot(0, this, &CDlgEvaluate::vRunPreset);
}

void CDlgEvaluate::vRunPreset() {
  if (!m_bPresetPending || !isVisible()) return;
  m_bPresetPending = false;
  if (!m_strPresetMissingRule.empty()) {
    vShowMessage("The grammar has no rule named '" + m_strPresetMissingRule + "'.");
    return;
  }
  OnEvaluate();
  if (m_bPresetRebalance && m_pTree != nullptr) OnRebalance();
}

void CDlgEvaluate::OnSaveAsCase() {
  const std::string& strGrammarPath = m_pDoc->GetPathName();
  if (strGrammarPath.empty()) return;
  const std::int32_t nRule = nSelectedRule();
  if (nRule == 0) {
    vShowMessage("No rule selected.");
    return;
  }
  const std::string strCasePath = strCaseFileFor(strGrammarPath);

  QInputDialog ask(this);
  ask.setWindowTitle(QStringLiteral("Save as case"));
  ask.setLabelText(QStringLiteral("Name of the new case in ") +
                   QFileInfo(qstrFromPath(strCasePath)).fileName() + QStringLiteral(":"));
  ask.setInputMode(QInputDialog::TextInput);
  if (nRunModal(ask) != QDialog::Accepted) return;

  CNewCase newCase;
  newCase.strName = ask.textValue().trimmed().toStdString();
  newCase.strRule = m_pCompiler->atoms().strAtomName(nRule);
  newCase.bRebalance = m_bRebalanced;
  newCase.strSample = strSampleText();

  // Running the case resets the engine, which takes the tokens of the tree
  // shown; the tree goes first and is built again afterwards.
  const bool bWasRebalanced = m_bRebalanced;
  const bool bHadResult = m_pTree != nullptr || !m_pLabelTokenizeMsec->text().isEmpty();
  vDropTree();
  std::string strError;
  const bool bSaved = bAppendNewCase(*m_pCompiler, strCasePath, newCase, strError);
  if (bHadResult) {
    vEvaluate(false);
    if (bWasRebalanced && m_pTree != nullptr) OnRebalance();
  }
  if (!bSaved) {
    vShowMessage(strError);
    return;
  }
  m_bCaseSaved = true;
}

void CDlgEvaluate::vFailEvaluation(const std::string& strReport) {
  m_pCompiler->vSetInput(nullptr);
  vDropTree();
  // Times of a run that did not finish would mislead.
  m_pLabelTokenizeMsec->clear();
  m_pLabelAnalyzeMsec->clear();
  if (!strReport.empty()) vShowMessage(strReport);
}

void CDlgEvaluate::vSetTreeHistory(CTreeHistory* pHistory) {
  m_pHistory = pHistory != nullptr ? pHistory : m_pOwnHistory.get();
}

void CDlgEvaluate::vShowTree() {
  auto pDisplay = pBuildDisplayTree(m_pTree.get(), m_pCompiler->atoms(), m_bShowParseTree);
  // Compared while the tree's tokens are alive; the window's new tree clears
  // the line, so the outcome is shown after it.
  std::optional<CTreeChangeCount> changes;
  if (pDisplay) {
    changes = m_pHistory->markChanges(*pDisplay, strSampleText(),
                                      m_pCompiler->atoms().strAtomName(nSelectedRule()), m_bRebalanced);
  }
  m_pWndParseTree->SetTree(std::move(pDisplay));
  m_pChangesBar->vShowCount(changes);
}

void CDlgEvaluate::vDropTree() {
  if (m_pWndParseTree != nullptr) m_pWndParseTree->SetTree(nullptr);
  m_pTree.reset();
}

void CDlgEvaluate::vShowMessage(const std::string& strText) {
  QMessageBox box(QMessageBox::NoIcon, QString::fromLatin1(kAppTitle), qstrFromBytes(strText),
                  QMessageBox::Ok, this);
  box.exec();
}

void CDlgEvaluate::keyPressEvent(QKeyEvent* pEvent) {
  const bool bPlain = pEvent->modifiers() == Qt::NoModifier ||
                      (pEvent->modifiers() == Qt::KeypadModifier && pEvent->key() == Qt::Key_Enter);
  if (!bIsEnterKey(*pEvent) || !bPlain) {
    QDialog::keyPressEvent(pEvent);
    return;
  }
  if (auto* const pButton = qobject_cast<QPushButton*>(focusWidget())) {
    pButton->click();
    return;
  }
  accept();
}

bool CDlgEvaluate::eventFilter(QObject* pWatched, QEvent* pEvent) {
  if (pWatched != m_pEditText || pEvent->type() != QEvent::KeyPress) {
    return QDialog::eventFilter(pWatched, pEvent);
  }
  const auto& key = static_cast<const QKeyEvent&>(*pEvent);
  if (!bIsEnterKey(key)) return false;
  if (key.modifiers() & Qt::ControlModifier) {
    m_pEditText->insertPlainText(QStringLiteral("\n"));
  } else {
    accept();
  }
  return true;
}
