/*
 * Runs the open grammar's cases and turns the outcome into a list, two labels and the set of lines
 * no case used. Document notifications enter at OnUpdate, and Refresh clears the pane, hands a job
 * to the worker and keeps the job's serial in m_nShowSerial. The worker's callback queues
 * vOnRunFinished, which passes a suite on to vShowSuite only while that serial still matches. List
 * items carry an index into m_cases, so the list and m_cases are emptied and filled together. With
 * no grammar path there is no job, and Refresh calls vShowSuite directly.
 */
#include "ui/CCasesPane.h"

#include <QFileInfo>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "document/CLexorbisDoc.h"
#include "ui/CDialogUnits.h"
#include "ui/CEngineLimitsSettings.h"
#include "ui/CTextCodec.h"
#include "views/CCaseSuite.h"
#include "views/CCaseSuiteWorker.h"

namespace {

// A tick on green or a cross on red, drawn rather than taken from the style,
// which may have no such icons or ones that do not read as pass and fail.
QIcon iconMark(bool bPassed) {
  constexpr int kSize = 16;
  QPixmap pixmap(kSize, kSize);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(bPassed ? QColor(0x2e, 0x9e, 0x44) : QColor(0xd0, 0x31, 0x2d));
  // A 14 by 14 disc, one pixel in from each edge of the 16 pixel square, so that its smoothed rim
  // is not cut off.
  painter.drawEllipse(QRectF(1, 1, kSize - 2, kSize - 2));
  painter.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  // drawPath fills as well as strokes; without a brush only the white line is drawn.
  painter.setBrush(Qt::NoBrush);
  QPainterPath path;
  if (bPassed) {
    path.moveTo(4.5, 8.5);
    path.lineTo(7, 11);
    path.lineTo(11.5, 5);
  } else {
    // The second moveTo begins a separate stroke, so the two bars of the cross are not joined
    // along a side.
    path.moveTo(5, 5);
    path.lineTo(11, 11);
    path.moveTo(11, 5);
    path.lineTo(5, 11);
  }
  painter.drawPath(path);
  return QIcon(pixmap);
}

QString qstrFileName(const std::string& strPath) {
  return QFileInfo(qstrFromPath(strPath)).fileName();
}

// Tooltips take text that looks like markup for markup; a diff is shown as
// it is, in a fixed-width font.
QString qstrPreformatted(const std::string& strText) {
  // Escaping comes before the wrapping, so that only the pre tags act as markup: a diff line "<b>"
  // becomes "&lt;b&gt;" and is shown as typed.
  return QStringLiteral("<pre>") + qstrFromBytes(strText).toHtmlEscaped() +
         QStringLiteral("</pre>");
}

}  // namespace

// Attaching to the document comes last, so that a notification finds the widgets and the worker in
// place. Nothing is run here: the pane stays empty until OnInitialUpdate or OnUpdate is called.
CCasesPane::CCasesPane(CLexorbisDoc& doc, QWidget* pParent) : QWidget(pParent), m_pDoc(&doc) {
  setFont(fontDialog());
  auto* const pLayout = new QVBoxLayout(this);
  pLayout->setContentsMargins(0, 2, 0, 2);
  pLayout->setSpacing(2);

  auto* const pTitle = new QLabel(QStringLiteral("Cases"), this);
  pTitle->setContentsMargins(4, 0, 4, 0);
  pLayout->addWidget(pTitle);

  m_pList = new QListWidget(this);
  m_pList->setObjectName(QStringLiteral("listCases"));
  m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
  m_pList->setUniformItemSizes(true);
  // The stretch of 1 gives the list the spare height; the labels and the check box take what they
  // need.
  pLayout->addWidget(m_pList, 1);

  m_pLabelSummary = new QLabel(this);
  m_pLabelSummary->setObjectName(QStringLiteral("labelCasesSummary"));
  // The summary contains file names and error texts, which could otherwise be taken for markup.
  m_pLabelSummary->setTextFormat(Qt::PlainText);
  m_pLabelSummary->setWordWrap(true);
  m_pLabelSummary->setContentsMargins(4, 0, 4, 0);
  m_pLabelSummary->setTextInteractionFlags(Qt::TextSelectableByMouse);
  pLayout->addWidget(m_pLabelSummary);
  m_pLabelCoverage = new QLabel(this);
  m_pLabelCoverage->setObjectName(QStringLiteral("labelCasesCoverage"));
  m_pLabelCoverage->setTextFormat(Qt::PlainText);
  m_pLabelCoverage->setWordWrap(true);
  m_pLabelCoverage->setContentsMargins(4, 0, 4, 0);
  pLayout->addWidget(m_pLabelCoverage);
  m_pCheckUnused = new QCheckBox(QStringLiteral("Show unused lines"), this);
  m_pCheckUnused->setObjectName(QStringLiteral("checkUnusedLines"));
  m_pCheckUnused->setToolTip(QStringLiteral("Tint the definition lines that no case used"));
  pLayout->addWidget(m_pCheckUnused);
  connect(m_pCheckUnused, &QCheckBox::toggled, this, &CCasesPane::unusedLinesChanged);

  connect(m_pList, &QListWidget::itemActivated, this, &CCasesPane::vOnItemActivated);
  // Runs on the worker thread: the results cross to this one as an event,
  // which Qt drops if the pane is gone by then.
  m_pWorker = std::make_unique<CCaseSuiteWorker>([this](std::uint64_t nSerial, CCaseSuite suite) {
    // Shared, so that the queued call carries a pointer and the suite itself is not copied on its
    // way between the threads.
    auto pSuite = std::make_shared<CCaseSuite>(std::move(suite));
    QMetaObject::invokeMethod(
        this, [this, nSerial, pSuite] { vOnRunFinished(nSerial, pSuite); }, Qt::QueuedConnection);
  });
  m_pDoc->vAddView(this);
}

CCasesPane::~CCasesPane() {
  // Before anything the callback touches goes.
  m_pWorker.reset();
  m_pDoc->vRemoveView(this);
}

bool CCasesPane::bWorkerBusy() const { return m_pWorker->bBusy(); }

const QString& CCasesPane::strRunningText() {
  static const QString strText = QStringLiteral("Running the cases\u2026");
  return strText;
}

void CCasesPane::OnUpdate(std::int32_t nHint) {
  switch (nHint) {
    case HINT_NEW_DOCUMENT:
      vClear();
      break;
    case HINT_REFRESH:
      // Sent once the engine is rebuilt, after every reparse.
      Refresh();
      break;
    default:
      // A reparse request arrives as HINT_REFRESH once it is done;
      // renumbering changes the text, not the engine.
      break;
  }
}

// Setting the serial to 0 is what drops a result already waiting in the event loop, which
// cancelling the worker can no longer stop. The signal is sent only if there were unused lines to
// take away.
void CCasesPane::vClear() {
  m_pWorker->vCancel();
  m_nShowSerial = 0;
  m_cases.clear();
  m_pList->clear();
  vShowNote(QString(), false);
  m_pLabelCoverage->clear();
  if (!m_unusedLines.empty()) {
    m_unusedLines.clear();
    emit unusedLinesChanged();
  }
}

std::vector<std::int32_t> CCasesPane::vecShownUnusedLines() const {
  return m_pCheckUnused->isChecked() ? m_unusedLines : std::vector<std::int32_t>();
}

void CCasesPane::vShowNote(const QString& strText, bool bError) {
  m_pLabelSummary->setText(strText);
  QPalette palette = m_pLabelSummary->palette();
  // The normal colour is read from the pane, since the label's own palette may still hold the red
  // of an earlier error. The local variable hides the member function, hence "this->".
  palette.setColor(QPalette::WindowText, bError ? QColor(0xb0, 0x00, 0x00)
                                                : this->palette().color(QPalette::WindowText));
  m_pLabelSummary->setPalette(palette);
}

void CCasesPane::Refresh() {
  vClear();
  const std::string& strGrammarPath = m_pDoc->GetPathName();
  if (strGrammarPath.empty()) {
    // Nothing to read or run.
    CCaseSuite suite;
    vShowSuite(suite);
    return;
  }
  m_pLabelSummary->setToolTip(qstrFromPath(strCaseFileFor(strGrammarPath)));
  const CEvaluationOptions limits = limitsFromSettings();
  // A run that ends before nStart returns is not lost: its result is queued and compared with
  // m_nShowSerial only after this function has stored the serial. A serial of 0 would read as no
  // run at all.
  m_nShowSerial = m_pWorker->nStart({m_pDoc->strEngineText(), strGrammarPath, limits.nMaxSteps,
                                      limits.nMaxDepth, m_pDoc->lines()});
  vShowNote(strRunningText(), false);
}

void CCasesPane::vOnRunFinished(std::uint64_t nSerial, const std::shared_ptr<CCaseSuite>& pSuite) {
  // A run cancelled or superseded since: a newer one is on its way, or none
  // is wanted.
  if (nSerial != m_nShowSerial || pSuite->bCancelled) return;
  // Reset before showing, so that slots called by the signals below already find bRunning false.
  m_nShowSerial = 0;
  vShowSuite(*pSuite);
  emit casesShown();
}

// Takes the cases and the unused lines out of the suite, which is therefore not const and not to
// be shown twice. The states that return early leave the coverage label and the unused lines
// alone; they are empty by then, because Refresh cleared the pane first.
void CCasesPane::vShowSuite(CCaseSuite& suite) {
  m_cases.clear();
  m_pList->clear();
  const QString qstrFile = qstrFileName(suite.strCasePath);
  m_pLabelSummary->setToolTip(qstrFromPath(suite.strCasePath));
  switch (suite.eState) {
    case CCaseSuite::EState::Unsaved:
      vShowNote(QStringLiteral("Save the grammar to keep cases in a file beside it."), false);
      return;
    case CCaseSuite::EState::NoFile:
      vShowNote(QStringLiteral("No case file. Evaluate a sample (Ctrl+F5) and press "
                               "\u201cSave as case\u2026\u201d to start ") +
                    qstrFile + QStringLiteral("."),
                false);
      return;
    case CCaseSuite::EState::Unreadable:
      vShowNote(QStringLiteral("Could not read ") + qstrFile + QStringLiteral(": ") +
                    qstrFromBytes(suite.strError) + QStringLiteral("."),
                true);
      return;
    case CCaseSuite::EState::Malformed:
      vShowNote(qstrFile + QStringLiteral(": ") + qstrFromBytes(suite.strError) +
                    QStringLiteral("; no case was run."),
                true);
      return;
    case CCaseSuite::EState::Ran:
      break;
  }

  const QIcon iconPassed = iconMark(true);
  const QIcon iconFailed = iconMark(false);
  for (std::size_t i = 0; i < suite.cases.size(); ++i) {
    const CGrammarCase& gCase = suite.cases[i];
    // The runs are parallel to the cases: run i belongs to case i, so there must be at least as
    // many runs as cases.
    const CCaseRun& run = suite.runs[i];
    auto* const pItem = new QListWidgetItem(run.bPassed ? iconPassed : iconFailed,
                                            qstrFromBytes(gCase.strName));
    pItem->setData(kPassedRole, run.bPassed);
    pItem->setData(kCaseIndexRole, static_cast<int>(i));
    // The mark is only a picture, so the result is also given in words for screen readers.
    pItem->setData(Qt::AccessibleDescriptionRole,
                   run.bPassed ? QStringLiteral("passed") : QStringLiteral("failed"));
    if (run.bPassed) {
      pItem->setToolTip(QStringLiteral("Passed (rule ") + qstrFromBytes(gCase.strRule) +
                        QStringLiteral(")"));
    } else {
      pItem->setForeground(QColor(0xb0, 0x00, 0x00));
      pItem->setToolTip(qstrPreformatted(strCaseFailure(gCase, run.outcome)));
    }
    // The item was made without a parent; from here on the list owns it.
    m_pList->addItem(pItem);
  }
  m_cases = std::move(suite.cases);
  vShowNote(QString::fromStdString(strCaseSummary(suite)), suite.nFailed != 0);
  m_pLabelCoverage->setText(QString::fromStdString(suite.strCoverage));
  m_unusedLines = std::move(suite.vecUnusedLines);
  // Sent even when the new set is empty, unlike in vClear.
  emit unusedLinesChanged();
}

void CCasesPane::vOnItemActivated(QListWidgetItem* pItem) {
  if (pItem == nullptr) return;
  const int nIndex = pItem->data(kCaseIndexRole).toInt();
  // The index is checked against the present m_cases before use, so an item that does not fit them
  // does nothing.
  if (nIndex < 0 || static_cast<std::size_t>(nIndex) >= m_cases.size()) return;
  // A copy: the slot may refresh the pane, which replaces m_cases.
  const CGrammarCase gCase = m_cases[static_cast<std::size_t>(nIndex)];
  emit caseActivated(gCase);
}
