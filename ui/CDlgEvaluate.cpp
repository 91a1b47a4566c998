#include "ui/CDlgEvaluate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "analyzer/cxAnalyzer.h"
#include "analyzer/cxAtomTable.h"
#include "analyzer/cxaParseTree.h"
#include "compiler/cxCompiler.h"
#include "document/CCaseFile.h"
#include "document/CLexorbisDoc.h"
#include "ui/CCommands.h"
#include "ui/CDialogUnits.h"
#include "ui/CDlgProfile.h"
#include "ui/CEngineLimitsSettings.h"
#include "ui/CLexorbisView.h"
#include "ui/CModal.h"
#include "ui/CParseTreeWnd.h"
#include "ui/CTextCodec.h"
#include "ui/CTreeChangesBar.h"
#include "views/CAtomNames.h"
#include "views/CCaseSuite.h"
#include "views/CDisplayTree.h"
#include "views/CEvaluation.h"
#include "views/CEvaluationWorker.h"
#include "views/CGrammarLine.h"
#include "views/CParseProfile.h"
#include "views/CStageTiming.h"
#include "views/CTreeChanges.h"
#include "views/CTreeSampleLink.h"

namespace {

bool bIsEnterKey(const QKeyEvent& event) {
  return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
}

QSettings settings() {
  return QSettings(QString::fromLatin1(kSettingsOrganisation),
                   QString::fromLatin1(kSettingsApplication));
}

const char* const kKeyAsYouType = "evaluation/asYouType";
const char* const kKeyErrorBox = "evaluation/syntaxErrorBox";

// ---- What the dialog remembers per grammar file ----

struct CRemembered {
  QString qstrSample;
  QString qstrRule;
  bool bRebalance = false;
};

// Files remembered in the settings, the most recent first; an older one
// makes way. A sample larger than the limit is kept for the session only:
// the settings file is read whole at every start.
constexpr int kRememberedFiles = 20;
constexpr qsizetype kRememberedSampleMax = 256 * 1024;
const char* const kKeySamples = "evaluation/samples";

// For the session: every grammar by its absolute path, a new document by "".
std::map<QString, CRemembered>& sessionMemory() {
  static std::map<QString, CRemembered> memory;
  return memory;
}

std::vector<std::pair<QString, CRemembered>> vecStored(QSettings& store) {
  std::vector<std::pair<QString, CRemembered>> entries;
  const int nCount = store.beginReadArray(QString::fromLatin1(kKeySamples));
  for (int i = 0; i < nCount; ++i) {
    store.setArrayIndex(i);
    entries.push_back({store.value(QStringLiteral("path")).toString(),
                       {store.value(QStringLiteral("sample")).toString(),
                        store.value(QStringLiteral("rule")).toString(),
                        store.value(QStringLiteral("rebalance")).toBool()}});
  }
  store.endArray();
  return entries;
}

void vStore(const QString& qstrPath, const CRemembered& remembered) {
  QSettings store = settings();
  std::vector<std::pair<QString, CRemembered>> entries = vecStored(store);
  std::erase_if(entries, [&](const auto& entry) { return entry.first == qstrPath; });
  if (remembered.qstrSample.size() <= kRememberedSampleMax) {
    entries.insert(entries.begin(), {qstrPath, remembered});
  }
  if (entries.size() > std::size_t{kRememberedFiles}) entries.resize(kRememberedFiles);
  store.remove(QString::fromLatin1(kKeySamples));
  store.beginWriteArray(QString::fromLatin1(kKeySamples), static_cast<int>(entries.size()));
  for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
    store.setArrayIndex(i);
    const auto& [qstrEntryPath, entry] = entries[static_cast<std::size_t>(i)];
    store.setValue(QStringLiteral("path"), qstrEntryPath);
    store.setValue(QStringLiteral("sample"), entry.qstrSample);
    store.setValue(QStringLiteral("rule"), entry.qstrRule);
    store.setValue(QStringLiteral("rebalance"), entry.bRebalance);
  }
  store.endArray();
}

bool bFindStored(const QString& qstrPath, CRemembered& remembered) {
  QSettings store = settings();
  for (auto& [qstrEntryPath, entry] : vecStored(store)) {
    if (qstrEntryPath != qstrPath) continue;
    remembered = std::move(entry);
    return true;
  }
  return false;
}

// ---- Stages and marks ----

QString qstrStage(EEvaluationStage eStage) {
  switch (eStage) {
    case EEvaluationStage::Analyzing:
      return QStringLiteral("Analyzing\u2026");
    case EEvaluationStage::BuildingTree:
      return QStringLiteral("Building the tree\u2026");
    case EEvaluationStage::Idle:
    case EEvaluationStage::Tokenizing:
      break;
  }
  return QStringLiteral("Tokenizing\u2026");
}

// Tells the marks apart among the sample's extra selections.
constexpr int kMarkProperty = QTextFormat::UserProperty + 1;
constexpr int kMarkFailure = 1;
constexpr int kMarkSpan = 2;

// The lit text of a box: the tint of the hot box, paler.
const QColor kSpanBackground(210, 210, 246);
const QColor kMessageError(192, 0, 0);
const QColor kFailureBackground(255, 222, 222);

}  // namespace

CDlgEvaluate::CDlgEvaluate(CLexorbisDoc* pDoc, bool bShowParseTree, QWidget* pParent)
    : QDialog(pParent),
      m_pDoc(pDoc),
      m_pCompiler(&pDoc->compiler()),
      m_bShowParseTree(bShowParseTree),
      m_pOwnHistory(std::make_unique<CTreeHistory>()),
      m_pHistory(m_pOwnHistory.get()) {
  // Delivered on the worker's thread, shown on this one. An outcome still
  // queued when the dialog goes is dropped with the dialog's events.
  m_pWorker = std::make_unique<CEvaluationWorker>(
      *m_pCompiler, [this](std::unique_ptr<CEvaluationOutcome> pOutcome) {
        std::shared_ptr<CEvaluationOutcome> pShared(std::move(pOutcome));
        QMetaObject::invokeMethod(
            this, [this, pShared] { vOnOutcome(*pShared); }, Qt::QueuedConnection);
      });
  vCreateControls();
  vFillRules();
  const bool bRecalled = bRecall();

  m_busyTimer.setSingleShot(true);
  m_busyTimer.setInterval(kBusyDelayMsec);
  connect(&m_busyTimer, &QTimer::timeout, this, &CDlgEvaluate::vShowBusy);
  m_stageTimer.setInterval(50);
  connect(&m_stageTimer, &QTimer::timeout, this, &CDlgEvaluate::vShowStage);
  m_typingTimer.setSingleShot(true);
  m_typingTimer.setInterval(kTypingDelayMsec);
  connect(&m_typingTimer, &QTimer::timeout, this, [this] {
    vStartEvaluation(false, m_bRebalanceChoice);
  });
  connect(m_pEditText, &QPlainTextEdit::textChanged, this, &CDlgEvaluate::vSampleChanged);
  connect(m_pComboRule, &QComboBox::currentIndexChanged, this, &CDlgEvaluate::vInputChanged);
  // As you type, the sample kept from last time shows its tree again.
  if (bRecalled && bAsYouType()) m_typingTimer.start();
}

CDlgEvaluate::~CDlgEvaluate() {
  // The thread goes first: nothing may reach the dialog or the engine after.
  m_pWorker.reset();
  vDropTree();
}

void CDlgEvaluate::done(int nResult) {
  vStopAndWait();
  vRemember();
  vDropTree();
  QDialog::done(nResult);
}

// Template 134 in dialog units of the dialog font, with a message line
// under the sample (the rows below moved down for it) and a row at the
// bottom for the options and "Save as case...".
void CDlgEvaluate::vCreateControls() {
  setWindowTitle(QStringLiteral("Evaluation"));
  // "MS Shell Dlg" is the system's alias of the dialog font.
  setFont(fontDialog());
  const CDialogUnits du(font());
  // One row more for "what changed" under the tree.
  setFixedSize(du.size(328, 315));
  constexpr int kMoved = 10;  // the message line's row

  // Siblings in creation order: later ones lie on top, and the focus moves
  // through them in this order.
  auto* const pGroup = new QGroupBox(QStringLiteral("Text to evaluate"), this);
  pGroup->setGeometry(du.rect(4, 4, 320, 95));

  m_pEditText = new QPlainTextEdit(this);
  m_pEditText->setObjectName(QStringLiteral("textSample"));
  m_pEditText->setGeometry(du.rect(12, 16, 305, 57));
  m_pEditText->setTabChangesFocus(true);
  m_pEditText->setLineWrapMode(QPlainTextEdit::NoWrap);
  // A vertical bar; the lines scroll sideways with the caret, without a bar.
  m_pEditText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  m_pEditText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_pEditText->installEventFilter(this);
  m_pEditText->viewport()->installEventFilter(this);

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
  m_pButtonRebalance = button("Rebalance", "buttonRebalance", 169);
  m_pButtonEvaluate = button("Evaluate", "buttonEvaluate", 220);
  QPushButton* const pCancel = button("Cancel", "buttonCancel", 271);
  connect(m_pButtonRebalance, &QPushButton::clicked, this, &CDlgEvaluate::OnRebalance);
  connect(m_pButtonEvaluate, &QPushButton::clicked, this, &CDlgEvaluate::OnEvaluate);
  connect(pCancel, &QPushButton::clicked, this, &QDialog::reject);

  m_pLabelMessage = new QLabel(this);
  m_pLabelMessage->setObjectName(QStringLiteral("labelMessage"));
  m_pLabelMessage->setGeometry(du.rect(6, 101, 316, 10));
  m_pLabelMessage->setTextFormat(Qt::PlainText);
  m_pLabelMessage->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

  auto* const pFrame = new QFrame(this);
  pFrame->setObjectName(QStringLiteral("frameParseTree"));
  pFrame->setFrameStyle(QFrame::Box | QFrame::Plain);
  pFrame->setLineWidth(1);
  QPalette palette = pFrame->palette();
  palette.setColor(QPalette::WindowText, Qt::black);
  pFrame->setPalette(palette);
  pFrame->setGeometry(du.rect(4, 104 + kMoved, 320, 150));

  const auto label = [this, &du](const char* pszText, int x, int nWidth) {
    auto* const pLabel = new QLabel(QString::fromLatin1(pszText), this);
    pLabel->setGeometry(du.rect(x, 259 + kMoved, nWidth, 8));
    // The times end with a line feed; the number stays on the label's first line.
    pLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    pLabel->setTextFormat(Qt::PlainText);
    return pLabel;
  };
  label("Tokenizing stage msec:", 4, 76);
  m_pLabelTokenizeMsec = label("", 83, 58);
  m_pLabelTokenizeMsec->setObjectName(QStringLiteral("labelTokenizeMsec"));
  label("Analyzing stage msec:", 149, 71);
  m_pLabelAnalyzeMsec = label("", 225, 46);
  m_pLabelAnalyzeMsec->setObjectName(QStringLiteral("labelAnalyzeMsec"));
  // Under Cancel, at the end of the times it is about.
  m_pButtonProfile = new QPushButton(QStringLiteral("Profile"), this);
  m_pButtonProfile->setObjectName(QStringLiteral("buttonProfile"));
  m_pButtonProfile->setGeometry(du.rect(271, 255 + kMoved, 46, 14));
  m_pButtonProfile->setAutoDefault(false);
  m_pButtonProfile->setToolTip(
      QStringLiteral("Run the last evaluation again and show where its steps went"));
  connect(m_pButtonProfile, &QPushButton::clicked, this, &CDlgEvaluate::OnProfile);

  // The parse tree window takes the frame's place, on top of it.
  m_pWndParseTree = new CParseTreeWnd(m_pCompiler, this);
  m_pWndParseTree->setObjectName(QStringLiteral("parseTree"));
  m_pWndParseTree->setGeometry(pFrame->geometry());
  connect(m_pWndParseTree, &CParseTreeWnd::hotBoxChanged, this, [this](const CDisplayNode* pBox) {
    // Away from the boxes the selection's text stays lit.
    vHighlightBox(pBox != nullptr ? pBox : m_pWndParseTree->pSelected(), false);
  });
  connect(m_pWndParseTree, &CParseTreeWnd::selectionChanged, this,
          [this](const CDisplayNode* pBox) { vHighlightBox(pBox, true); });
  connect(m_pWndParseTree, &CParseTreeWnd::grammarLineRequested, this,
          &CDlgEvaluate::vGoToGrammarLine);

  // The busy indicator, in the middle of the tree window while a run lasts.
  m_pBusyPanel = new QFrame(this);
  m_pBusyPanel->setObjectName(QStringLiteral("busyPanel"));
  static_cast<QFrame*>(m_pBusyPanel)->setFrameStyle(QFrame::Box | QFrame::Plain);
  m_pBusyPanel->setAutoFillBackground(true);
  auto* const pBusyLayout = new QVBoxLayout(m_pBusyPanel);
  m_pLabelStage = new QLabel(m_pBusyPanel);
  m_pLabelStage->setObjectName(QStringLiteral("labelStage"));
  m_pLabelStage->setAlignment(Qt::AlignCenter);
  auto* const pProgress = new QProgressBar(m_pBusyPanel);
  pProgress->setRange(0, 0);  // no end known: the bar only moves
  pProgress->setTextVisible(false);
  pBusyLayout->addWidget(m_pLabelStage);
  pBusyLayout->addWidget(pProgress);
  const QRect rcBusy = du.rect(0, 0, 130, 34);
  m_pBusyPanel->setGeometry(QRect(QPoint(0, 0), rcBusy.size()));
  m_pBusyPanel->move(pFrame->geometry().center() - m_pBusyPanel->rect().center());
  m_pBusyPanel->hide();

  vCreateOptions(du);
  m_pEditText->setFocus();
}

void CDlgEvaluate::vCreateOptions(const CDialogUnits& du) {
  // "What changed" under the tree, then the options and "Save as case...".
  m_pChangesBar = new CTreeChangesBar(m_pWndParseTree, this);
  m_pChangesBar->setGeometry(du.rect(4, 282, 313, 14));
  constexpr int kRow = 297;
  const QSettings store = settings();
  m_pCheckAsYouType = new QCheckBox(QStringLiteral("Evaluate as you type"), this);
  m_pCheckAsYouType->setObjectName(QStringLiteral("checkAsYouType"));
  m_pCheckAsYouType->setGeometry(du.rect(4, kRow + 1, 88, 12));
  m_pCheckAsYouType->setChecked(store.value(QString::fromLatin1(kKeyAsYouType), false).toBool());
  connect(m_pCheckAsYouType, &QCheckBox::toggled, this, [this](bool bOn) {
    settings().setValue(QString::fromLatin1(kKeyAsYouType), bOn);
    if (bOn) {
      m_typingTimer.start();
    } else {
      m_typingTimer.stop();
    }
  });

  m_pCheckErrorBox = new QCheckBox(QStringLiteral("Show syntax errors in a message box"), this);
  m_pCheckErrorBox->setObjectName(QStringLiteral("checkErrorBox"));
  m_pCheckErrorBox->setGeometry(du.rect(96, kRow + 1, 148, 12));
  m_pCheckErrorBox->setChecked(store.value(QString::fromLatin1(kKeyErrorBox), true).toBool());
  connect(m_pCheckErrorBox, &QCheckBox::toggled, this,
          [](bool bOn) { settings().setValue(QString::fromLatin1(kKeyErrorBox), bOn); });

  m_pButtonSaveCase = new QPushButton(QStringLiteral("Save as case\u2026"), this);
  m_pButtonSaveCase->setObjectName(QStringLiteral("buttonSaveCase"));
  m_pButtonSaveCase->setGeometry(du.rect(247, kRow, 70, 14));
  m_pButtonSaveCase->setAutoDefault(false);
  // The case file lies beside the grammar; a grammar never saved has no place.
  const bool bHasPath = !m_pDoc->GetPathName().empty();
  m_pButtonSaveCase->setEnabled(bHasPath);
  m_pButtonSaveCase->setToolTip(
      bHasPath ? QStringLiteral("Append the sample and its result to ") +
                     qstrFromPath(strCaseFileFor(m_pDoc->GetPathName()))
               : QStringLiteral("Save the grammar first: its cases are kept beside it"));
  connect(m_pButtonSaveCase, &QPushButton::clicked, this, &CDlgEvaluate::OnSaveAsCase);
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

const cxaParseBranch* CDlgEvaluate::pTree() const {
  return m_pEval != nullptr && m_nRunning == 0 ? m_pEval->pTree() : nullptr;
}

// ---- Runs ----

void CDlgEvaluate::OnEvaluate() {
  // After the delay the button is Stop.
  if (bRunning() && m_bStopOffered) {
    vStop();
    return;
  }
  m_bRebalanceChoice = false;
  vStartEvaluation(true, false);
}

void CDlgEvaluate::vStartEvaluation(bool bReport, bool bRebalance) {
  m_typingTimer.stop();
  const std::int32_t nRule = nSelectedRule();
  if (nRule == 0) {
    if (!bReport) return;
    if (bRunning()) {
      m_pWorker->vCancel();
      m_nRunning = 0;
      vEndBusy();
    }
    vDisposeResult();
    vShowMessage("No rule selected.");
    return;
  }
  CEvaluationJob job;
  job.nRule = nRule;
  m_strRunSample = strSampleText();
  job.strSample = m_strRunSample;
  job.options.bRebalance = bRebalance;
  {
    // The limits the user set in Options, Engine Limits.
    const CEvaluationOptions limits = limitsFromSettings();
    job.options.nMaxSteps = limits.nMaxSteps;
    job.options.nMaxDepth = limits.nMaxDepth;
  }
  job.bDisplayTree = m_bShowParseTree;
  m_nRunRule = nRule;
  m_nRunChanges = m_nSampleChanges;
  m_nRunning = m_pWorker->nSubmit(std::move(job));
  vBeginBusy(bReport);
}

void CDlgEvaluate::OnRebalance() {
  const std::int32_t nRule = nSelectedRule();
  if (nRule == 0) {
    vShowMessage("No rule selected.");
    return;
  }
  if (bRunning() || m_pEval == nullptr || m_pEval->pTree() == nullptr) return;
  m_bRebalanceChoice = true;
  vStartRebalancing();
}

void CDlgEvaluate::vStartRebalancing() {
  CEvaluationJob job;
  job.nRule = nSelectedRule();
  job.bDisplayTree = m_bShowParseTree;
  // The worker reshapes the tree; the old boxes, which refer to it, only
  // paint until the new ones come.
  job.pRebalance = std::move(m_pEval);
  m_nRunning = m_pWorker->nSubmit(std::move(job));
  vBeginBusy(true);
}

void CDlgEvaluate::vBeginBusy(bool bReport) {
  m_bRunReports = bReport;
  // The boxes refer to a tree the run may reshape or whose tokens it
  // drops: no hover, menu or properties until the result is in.
  m_pWndParseTree->setEnabled(false);
  m_pButtonRebalance->setEnabled(false);
  m_pButtonProfile->setEnabled(false);
  vHighlightBox(nullptr, false);
  // A run replacing one still going keeps its indicator on.
  if (!m_pBusyPanel->isVisible()) m_busyTimer.start();
}

void CDlgEvaluate::vShowBusy() {
  if (!bRunning()) return;
  m_pButtonEvaluate->setText(QStringLiteral("Stop"));
  m_bStopOffered = true;
  vShowStage();
  m_pBusyPanel->show();
  m_pBusyPanel->raise();
  m_stageTimer.start();
}

void CDlgEvaluate::vShowStage() { m_pLabelStage->setText(qstrStage(m_pWorker->eStage())); }

void CDlgEvaluate::vEndBusy() {
  m_busyTimer.stop();
  m_stageTimer.stop();
  m_pBusyPanel->hide();
  m_pButtonEvaluate->setText(QStringLiteral("Evaluate"));
  m_bStopOffered = false;
  m_pButtonRebalance->setEnabled(true);
  m_pButtonProfile->setEnabled(true);
  m_pWndParseTree->setEnabled(true);
}

void CDlgEvaluate::vStop(bool bSayStopped) {
  if (!bRunning()) return;
  m_pWorker->vCancel();
  m_nRunning = 0;
  vEndBusy();
  // The run has dropped the tokens of the tree shown, or was reshaping it.
  vDisposeResult();
  vClearMarks();
  // A stopped run has no times.
  m_pLabelTokenizeMsec->clear();
  m_pLabelAnalyzeMsec->clear();
  if (bSayStopped) vSetMessageLine(QStringLiteral("Stopped."), false);
}

void CDlgEvaluate::vStopAndWait() {
  m_typingTimer.stop();
  const bool bWasRunning = bRunning();
  m_pWorker->vCancel();
  m_pWorker->vWaitIdle();
  if (bWasRunning) vStop();
}

void CDlgEvaluate::vOnOutcome(CEvaluationOutcome& outcome) {
  if (outcome.nSerial != m_nRunning || outcome.pEvaluation == nullptr) {
    // Overtaken by a newer run or by Stop.
    m_pWorker->vDispose(std::move(outcome.pDisplay), std::move(outcome.pEvaluation));
    return;
  }
  m_nRunning = 0;
  vEndBusy();
  // What was shown goes, on the worker; the boxes before their tree.
  m_pWorker->vDispose(m_pWndParseTree->pTakeTree(), std::move(m_pEval));
  m_pEval = std::move(outcome.pEvaluation);
  // Counting slows a run down: the times shown stay those of the run the
  // profile repeats.
  const QString qstrTimes[] = {m_pLabelTokenizeMsec->text(), m_pLabelAnalyzeMsec->text()};
  if (outcome.bRebalanced) {
    vShowRebalancing(outcome);
  } else {
    vShowEvaluation(outcome);
  }
  if (outcome.pProfile != nullptr) {
    m_pLabelTokenizeMsec->setText(qstrTimes[0]);
    m_pLabelAnalyzeMsec->setText(qstrTimes[1]);
    vShowProfile(*outcome.pProfile);
  }
  emit evaluationFinished();
}

void CDlgEvaluate::vShowEvaluation(CEvaluationOutcome& outcome) {
  const CEvaluation& eval = *m_pEval;
  m_nResultChanges = m_nRunChanges;
  m_positions = CSamplePositions(m_strRunSample);
  // A prefix that matched is drawn all the same: it shows how far the rule got.
  vShowDisplayTree(outcome, false);
  if (eval.bTimed()) {
    m_pLabelTokenizeMsec->setText(QString::fromStdString(strStageMsec(eval.nTokenizeMicroseconds())));
    m_pLabelAnalyzeMsec->setText(QString::fromStdString(strStageMsec(eval.nAnalyzeMicroseconds())));
  } else {
    // Times of a run that did not finish would mislead.
    m_pLabelTokenizeMsec->clear();
    m_pLabelAnalyzeMsec->clear();
  }
  if (eval.bMatched()) {
    vClearMarks();
    vSetMessageLine({}, false);
    return;
  }
  vMarkFailure(m_bRunReports);
  vSetMessageLine(qstrFromBytes(eval.strBrief()), true);
  if (!m_bRunReports) return;
  if (eval.eVerdict() == EVerdict::EngineError) {
    vShowMessage(eval.strMessage());
  } else if (m_pCheckErrorBox->isChecked()) {
    vShowMessage("Syntax error.\n" + eval.strMessage());
  }
  // The caret is in the sample now; the focus goes after it.
  m_pEditText->setFocus();
}

void CDlgEvaluate::vShowRebalancing(CEvaluationOutcome& outcome) {
  const CEvaluation& eval = *m_pEval;
  // The timing labels stay: rebalancing is no stage of the evaluation.
  if (eval.eVerdict() == EVerdict::EngineError) {
    // A tree left half reshaped is not worth showing.
    m_pWndParseTree->SetTree(nullptr);
    vSetMessageLine(qstrFromBytes(eval.strBrief()), true);
    if (m_bRunReports) vShowMessage(eval.strMessage());
    return;
  }
  vShowDisplayTree(outcome, true);
}

void CDlgEvaluate::vSetTreeHistory(CTreeHistory* pHistory) {
  m_pHistory = pHistory != nullptr ? pHistory : m_pOwnHistory.get();
}

// Compared while the tree's tokens are alive; the window's new tree clears
// the line, so the outcome is shown after it.
void CDlgEvaluate::vShowDisplayTree(CEvaluationOutcome& outcome, bool bRebalanced) {
  std::optional<CTreeChangeCount> changes;
  if (outcome.pDisplay) {
    changes = m_pHistory->markChanges(*outcome.pDisplay, m_strRunSample,
                                      m_pCompiler->atoms().strAtomName(nSelectedRule()),
                                      bRebalanced);
  }
  m_pWndParseTree->SetTree(std::move(outcome.pDisplay));
  m_pChangesBar->vShowCount(changes);
}

void CDlgEvaluate::vSampleChanged() {
  ++m_nSampleChanges;
  // The lit text belonged to the sample as it was.
  if (m_bHasSpanHighlight) vHighlightBox(nullptr, false);
  vInputChanged();
}

void CDlgEvaluate::vInputChanged() {
  if (!bAsYouType()) return;
  // A run on the input as it was is of no use any more.
  vStop(false);
  m_typingTimer.start();
}

bool CDlgEvaluate::bAsYouType() const {
  return m_pCheckAsYouType != nullptr && m_pCheckAsYouType->isChecked();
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
    m_typingTimer.stop();
    vShowMessage("The grammar has no rule named '" + m_strPresetMissingRule + "'.");
    return;
  }
  m_bRebalanceChoice = m_bPresetRebalance;
  vStartEvaluation(true, m_bPresetRebalance);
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

  // Running the case takes the engine on this thread: a run still going
  // stops, and the tree shown goes with the tokens the case drops; both
  // are made again afterwards.
  const bool bWasRunning = bRunning();
  const bool bHadResult = m_pEval != nullptr || !m_pLabelTokenizeMsec->text().isEmpty();
  vStopAndWait();

  CNewCase newCase;
  newCase.strName = ask.textValue().trimmed().toStdString();
  newCase.strRule = m_pCompiler->atoms().strAtomName(nRule);
  newCase.bRebalance = m_bRebalanceChoice;
  newCase.strSample = strSampleText();

  vDropTree();
  std::string strError;
  const bool bSaved = bAppendNewCase(*m_pCompiler, strCasePath, newCase, strError);
  if (bHadResult || bWasRunning) vStartEvaluation(false, m_bRebalanceChoice);
  if (!bSaved) {
    vShowMessage(strError);
    return;
  }
  m_bCaseSaved = true;
}

void CDlgEvaluate::vDisposeResult() {
  m_pWorker->vDispose(m_pWndParseTree->pTakeTree(), std::move(m_pEval));
}

void CDlgEvaluate::vDropTree() {
  if (m_pWndParseTree != nullptr) m_pWndParseTree->SetTree(nullptr);
  m_pEval.reset();
}

void CDlgEvaluate::vShowMessage(const std::string& strText) {
  QMessageBox box(QMessageBox::NoIcon, QString::fromLatin1(kAppTitle), qstrFromBytes(strText),
                  QMessageBox::Ok, this);
  box.exec();
}

// ---- The sample and the boxes ----

void CDlgEvaluate::vSetMessageLine(const QString& qstrText, bool bError) {
  QPalette palette = m_pLabelMessage->palette();
  palette.setColor(QPalette::WindowText,
                   bError ? kMessageError : this->palette().color(QPalette::WindowText));
  m_pLabelMessage->setPalette(palette);
  // One line, cut to the width; all of it in the tooltip.
  const QFontMetrics metrics(m_pLabelMessage->font());
  m_pLabelMessage->setText(
      metrics.elidedText(qstrText, Qt::ElideRight, m_pLabelMessage->width()));
  m_pLabelMessage->setToolTip(qstrText);
  m_pLabelMessage->setProperty("fullText", qstrText);
}

bool CDlgEvaluate::bLinked() const {
  return m_nRunning == 0 && m_pEval != nullptr && m_nSampleChanges == m_nResultChanges;
}

void CDlgEvaluate::vMarkFailure(bool bPlaceCaret) {
  vClearMarks();
  const CEvaluation& eval = *m_pEval;
  const bool bPlaced = eval.eVerdict() == EVerdict::SyntaxError || eval.bErrorPlaced();
  // A sample changed during the run no longer has the place.
  if (!bPlaced || m_nSampleChanges != m_nResultChanges) return;
  const CSyntaxDiagnostic& d = eval.diagnostic();
  int nFrom = m_positions.nEditorPosition(d.nOffset);
  int nTo = m_positions.nEditorPosition(d.nOffset + d.nLength);
  const int nCaret = d.nLength > 0 ? nFrom : nTo;
  // At the end of the input there is no token: the character before the
  // place carries the mark.
  if (nTo <= nFrom) nFrom = std::max(nTo - 1, 0);
  m_bHasFailureMark = nTo > nFrom;
  m_nFailFrom = nFrom;
  m_nFailTo = nTo;
  vApplyExtraSelections();
  if (!bPlaceCaret) return;
  QTextCursor cursor(m_pEditText->document());
  cursor.setPosition(nCaret);
  m_pEditText->setTextCursor(cursor);
  m_pEditText->ensureCursorVisible();
}

void CDlgEvaluate::vClearMarks() {
  m_bHasFailureMark = false;
  m_bHasSpanHighlight = false;
  vApplyExtraSelections();
}

void CDlgEvaluate::vHighlightBox(const CDisplayNode* pBox, bool bScroll) {
  CSampleSpan span;
  const bool bLit = pBox != nullptr && bLinked() && bSpanOfBox(*pBox, span);
  if (!bLit && !m_bHasSpanHighlight) return;
  m_bHasSpanHighlight = bLit;
  if (bLit) {
    m_nSpanFrom = m_positions.nEditorPosition(span.nStart);
    m_nSpanTo = m_positions.nEditorPosition(span.nEnd);
  }
  vApplyExtraSelections();
  if (!bLit || !bScroll) return;
  // The text comes into view; the caret stays where the user left it.
  QTextCursor cursor(m_pEditText->document());
  cursor.setPosition(m_nSpanFrom);
  const QRect rcAt = m_pEditText->cursorRect(cursor);
  const QRect rcView = m_pEditText->viewport()->rect();
  if (rcAt.top() < rcView.top() || rcAt.bottom() > rcView.bottom()) {
    // Without wrapping the vertical bar counts lines.
    m_pEditText->verticalScrollBar()->setValue(cursor.block().blockNumber());
  }
  // The horizontal bar is hidden, but it still scrolls the lines.
  const QRect rcNow = m_pEditText->cursorRect(cursor);
  if (rcNow.left() < rcView.left() || rcNow.right() > rcView.right()) {
    QScrollBar* const pBar = m_pEditText->horizontalScrollBar();
    pBar->setValue(pBar->value() + rcNow.left() - rcView.width() / 4);
  }
}

void CDlgEvaluate::vApplyExtraSelections() {
  QList<QTextEdit::ExtraSelection> selections;
  const auto add = [&](int nFrom, int nTo, QTextCharFormat format, int nKind) {
    QTextCursor cursor(m_pEditText->document());
    const int nLength = m_pEditText->document()->characterCount() - 1;
    cursor.setPosition(std::clamp(nFrom, 0, nLength));
    cursor.setPosition(std::clamp(nTo, 0, nLength), QTextCursor::KeepAnchor);
    format.setProperty(kMarkProperty, nKind);
    selections.push_back({cursor, format});
  };
  if (m_bHasSpanHighlight) {
    QTextCharFormat format;
    format.setBackground(kSpanBackground);
    add(m_nSpanFrom, m_nSpanTo, format, kMarkSpan);
  }
  if (m_bHasFailureMark) {
    QTextCharFormat format;
    format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    format.setUnderlineColor(Qt::red);
    // The wave alone is hard to see under a narrow character.
    format.setBackground(kFailureBackground);
    add(m_nFailFrom, m_nFailTo, format, kMarkFailure);
  }
  m_pEditText->setExtraSelections(selections);
}

void CDlgEvaluate::vSelectBoxAtCaret() {
  const CDisplayBranch* const pRoot = m_pWndParseTree->pRoot();
  if (pRoot == nullptr || !bLinked()) return;
  const QTextCursor cursor = m_pEditText->textCursor();
  // A drag selects text, not a box.
  if (cursor.hasSelection()) return;
  const std::int32_t nOffset = m_positions.nSampleOffset(cursor.position());
  m_pWndParseTree->vSelect(pBoxAtOffset(*pRoot, nOffset));
}

void CDlgEvaluate::vGoToGrammarLine(const CDisplayNode* pBox) {
  if (pBox == nullptr || bRunning()) return;
  const CGrammarLine line = grammarLineOfBox(*m_pDoc, *pBox);
  if (line.nLine < 0) {
    vSetMessageLine(QStringLiteral("No grammar line made this box."), false);
    return;
  }
  vSelectGrammarLine(line.nLine, line.strText);
}

void CDlgEvaluate::vSelectGrammarLine(std::int32_t nLine, const std::string& strText) {
  const std::int32_t nShown =
      m_pGrammarView != nullptr ? m_pGrammarView->nSelectGrammarLine(nLine, strText) : -1;
  const QString qstrText = qstrFromBytes(strText);
  if (nShown < 0) {
    vSetMessageLine(
        QStringLiteral("Line %1 (not in the editor any more): %2").arg(nLine + 1).arg(qstrText),
        false);
    return;
  }
  vSetMessageLine(QStringLiteral("Line %1: %2").arg(nShown + 1).arg(qstrText), false);
}

// ---- The profile ----

void CDlgEvaluate::OnProfile() {
  if (bRunning()) return;
  if (m_pEval == nullptr || m_nRunRule == 0) {
    vSetMessageLine(QStringLiteral("Evaluate first: the profile is of the last run."), false);
    return;
  }
  // The parse is deterministic, so the same sample and rule run again count
  // what the shown run did. The run's result replaces the shown one like
  // any other, since its tokens replace the engine's.
  CEvaluationJob job;
  job.nRule = m_nRunRule;
  job.strSample = m_strRunSample;
  job.options.bRebalance = m_pEval->bRebalanced();
  {
    const CEvaluationOptions limits = limitsFromSettings();
    job.options.nMaxSteps = limits.nMaxSteps;
    job.options.nMaxDepth = limits.nMaxDepth;
  }
  job.bDisplayTree = m_bShowParseTree;
  job.bProfile = true;
  m_nRunChanges = m_nResultChanges;
  m_nRunning = m_pWorker->nSubmit(std::move(job));
  vBeginBusy(false);
}

CDlgProfile* CDlgEvaluate::profileDialog() const { return m_pDlgProfile; }

void CDlgEvaluate::vShowProfile(const cxaProfile& profile) {
  if (m_pDlgProfile == nullptr) {
    m_pDlgProfile = new CDlgProfile(this);
    connect(m_pDlgProfile, &CDlgProfile::grammarLineRequested, this,
            [this](const CProfileRow& row) {
              if (row.nLine <= 0) {
                vSetMessageLine(QStringLiteral("No grammar line is known for this row."), false);
                return;
              }
              vSelectGrammarLine(row.nLine - 1, row.strText);
            });
  }
  const QString qstrRule = qstrFromBytes(m_pCompiler->atoms().strAtomName(m_nRunRule));
  m_pDlgProfile->vSetProfile(profileOf(profile, *m_pDoc, m_strRunSample),
                             QStringLiteral("The last run of the rule %1 on the sample (%2 bytes):")
                                 .arg(qstrRule)
                                 .arg(m_strRunSample.size()));
  m_pDlgProfile->show();
  m_pDlgProfile->raise();
  m_pDlgProfile->activateWindow();
}

// ---- Remembering ----

void CDlgEvaluate::vForgetSession() { sessionMemory().clear(); }

void CDlgEvaluate::vRemember() const {
  const std::string& strPath = m_pDoc->GetPathName();
  const QString qstrPath =
      strPath.empty() ? QString() : QFileInfo(qstrFromPath(strPath)).absoluteFilePath();
  QString qstrSample = m_pEditText->document()->toRawText();
  qstrSample.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  const CRemembered remembered{qstrSample, m_pComboRule->currentText(), m_bRebalanceChoice};
  sessionMemory()[qstrPath] = remembered;
  if (!qstrPath.isEmpty()) vStore(qstrPath, remembered);
}

bool CDlgEvaluate::bRecall() {
  const std::string& strPath = m_pDoc->GetPathName();
  const QString qstrPath =
      strPath.empty() ? QString() : QFileInfo(qstrFromPath(strPath)).absoluteFilePath();
  CRemembered remembered;
  const auto it = sessionMemory().find(qstrPath);
  if (it != sessionMemory().end()) {
    remembered = it->second;
  } else if (qstrPath.isEmpty() || !bFindStored(qstrPath, remembered)) {
    return false;
  }
  m_pEditText->setPlainText(remembered.qstrSample);
  // A rule the grammar no longer has leaves the first one selected.
  const int nIndex = m_pComboRule->findText(remembered.qstrRule);
  if (nIndex >= 0) m_pComboRule->setCurrentIndex(nIndex);
  m_bRebalanceChoice = remembered.bRebalance;
  return true;
}

// ---- Keys and clicks ----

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
  if (pWatched == m_pEditText->viewport() && pEvent->type() == QEvent::MouseButtonRelease) {
    // After the edit has placed the caret.
    if (static_cast<QMouseEvent*>(pEvent)->button() == Qt::LeftButton) {
      QTimer::singleShot(0, this, &CDlgEvaluate::vSelectBoxAtCaret);
    }
    return false;
  }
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
