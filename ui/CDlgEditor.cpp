#include "ui/CDlgEditor.h"

#include <QHelpEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QToolTip>
#include <QTextBlockUserData>
#include <algorithm>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "document/CIdRenumber.h"
#include "document/CLexorbisDoc.h"
#include "document/CRedrawSuspension.h"
#include "ui/CDialogUnits.h"
#include "ui/CGrammarEdit.h"
#include "views/CErrorListing.h"
#include "views/CGrammarLint.h"
#include "views/CLineFormat.h"

namespace {

// A block's user state: the document line whose error it shows, or this.
constexpr int kNoErrorLine = -1;

// A block's user data while it shows lint warnings: their tooltip.
class CLintMark final : public QTextBlockUserData {
 public:
  explicit CLintMark(QString qstrTipText) : qstrTip(std::move(qstrTipText)) {}
  QString qstrTip;
};

QColor qColourOf(std::uint32_t nColour) {
  return QColor(static_cast<int>((nColour >> 16) & 0xFF), static_cast<int>((nColour >> 8) & 0xFF),
                static_cast<int>(nColour & 0xFF));
}

QTextCharFormat qFormatOf(ECharFormat nFormat) {
  const CFormatAttributes& attrs = formatAttributes(nFormat);
  QTextCharFormat format;
  if (attrs.bSetsColour) {
    format.setForeground(QColor(static_cast<int>((attrs.nColour >> 16) & 0xFF),
                                static_cast<int>((attrs.nColour >> 8) & 0xFF),
                                static_cast<int>(attrs.nColour & 0xFF)));
  }
  if (attrs.bSetsFace) format.setFontFamilies(editorFamilies());
  if (attrs.bSetsItalic) format.setFontItalic(attrs.bItalic);
  if (attrs.bSetsUnderline) format.setFontUnderline(attrs.bUnderline);
  return format;
}

}  // namespace

CDlgEditor::CDlgEditor(CLexorbisDoc& doc, QWidget* pParent)
    : QWidget(pParent), m_pDoc(&doc), m_pEdit(new CGrammarEdit(this)) {
  // The pane's font is the dialog font; the text shows in its size, in the
  // editor's face.
  setFont(fontDialog());
  m_pEdit->setFont(fontEditor(font()));
  // Tab stops every half inch, as a rich text control sets them.
  m_pEdit->setTabStopDistance(m_pEdit->logicalDpiX() / 2.0);
  m_pEdit->setGeometry(rect());
  setFocusProxy(m_pEdit);
  m_pEdit->viewport()->installEventFilter(this);

  m_timerFormatLines.setObjectName(QStringLiteral("TIMER_FORMATLINES"));
  m_timerFormatLines.setSingleShot(true);
  m_timerFormatLines.setInterval(kFormatLinesDelayMs);
  connect(&m_timerFormatLines, &QTimer::timeout, this, &CDlgEditor::vOnTimer);
  connect(m_pEdit, &CGrammarEdit::keystrokeChanged, this, &CDlgEditor::vOnKeystroke);
  connect(m_pEdit, &CGrammarEdit::userChanged, this, &CDlgEditor::vOnUserChange);

  FillFromDocument();
}

void CDlgEditor::resizeEvent(QResizeEvent* pEvent) {
  QWidget::resizeEvent(pEvent);
  m_pEdit->setGeometry(rect());
}

void CDlgEditor::FillFromDocument() {
  const CRedrawSuspension suspension(*m_pEdit);
  const std::vector<CDocLine>& lines = m_pDoc->lines();
  std::vector<std::string_view> vecTexts;
  vecTexts.reserve(lines.size());
  for (const CDocLine& line : lines) vecTexts.emplace_back(line.strLine);
  m_pEdit->vSetCodec(CTextCodec::codecFor(vecTexts));

  // Every line, the last one included, is followed by a line end, so the
  // text always ends with an empty line.
  QString qstrText;
  for (const std::string_view text : vecTexts) {
    qstrText += m_pEdit->codec().qstrDecode(text);
    qstrText += QLatin1Char('\n');
  }
  m_pEdit->vProgramChange([&] {
    m_pEdit->setPlainText(qstrText);
    m_pEdit->vFormatRange(0, m_pEdit->nTextLength(), qFormatOf(ECharFormat::Base));
    QTextBlock block = m_pEdit->document()->begin();
    for (std::size_t i = 0; i < lines.size() && block.isValid(); ++i, block = block.next()) {
      vFormatBlock(block);
    }
    // The caret at the start and the first line at the top.
    m_pEdit->vSetSelection({0, 0});
    m_pEdit->verticalScrollBar()->setValue(0);
    m_pEdit->horizontalScrollBar()->setValue(0);
  });
}

void CDlgEditor::FormatLine(std::int32_t nLine) {
  if (nLine < 0) return;
  const QTextBlock block = m_pEdit->document()->findBlockByNumber(nLine);
  if (block.isValid()) vFormatBlock(block);
}

void CDlgEditor::vFormatBlock(QTextBlock block) {
  // Coloured by its kind, the line no longer shows an error or a warning.
  block.setUserState(kNoErrorLine);
  block.setUserData(nullptr);
  // The line's range runs to the start of the next line (its line end
  // included), or to the end of the text for the last line.
  const std::int32_t nBegin = block.position();
  const QTextBlock next = block.next();
  const std::int32_t nEnd = next.isValid() ? next.position() : m_pEdit->nTextLength();
  for (const CFormatRun& run : vecLineRuns(m_pEdit->strLine(block.blockNumber()))) {
    const std::int32_t nFrom = nBegin + run.nFrom;
    const std::int32_t nTo =
        run.nTo == CFormatRun::kToLineEnd ? nEnd : std::min(nEnd, nBegin + run.nTo);
    m_pEdit->vFormatRange(nFrom, nTo, qFormatOf(run.nFormat));
  }
}

std::int32_t CDlgEditor::OnFormatLines(std::int32_t nFirst, std::int32_t nLast) {
  if (nFirst == 0 && nLast == 0) {
    if (m_nPendingFirst == -1) return 0;
    nFirst = std::max(m_nPendingFirst, 0);
    nLast = std::max(m_nPendingLast, 0);
    m_nPendingFirst = -1;
    m_nPendingLast = -1;
  }
  {
    const CRedrawSuspension suspension(*m_pEdit);
    // Formatting goes through cursors of its own, so the selection and the
    // scroll position are not touched.
    m_pEdit->vFormatGroup([&] {
      QTextBlock block = m_pEdit->document()->findBlockByNumber(std::max(nFirst, 0));
      for (std::int32_t i = std::max(nFirst, 0); i <= nLast && block.isValid(); ++i) {
        vFormatBlock(block);
        block = block.next();
      }
    });
  }
  emit linesFormatted(nFirst, nLast);
  return 0;
}

void CDlgEditor::MarkErrorLines() {
  // Right after the reparse the text is the document's lines, one block
  // each; the mark then moves with its block when lines are typed above it.
  QTextBlock block = m_pEdit->document()->begin();
  for (std::int32_t i = 0; i < m_pDoc->nLineCount() && block.isValid(); ++i) {
    if (m_pDoc->line(i).bError) block.setUserState(i);
    block = block.next();
  }
}

void CDlgEditor::MarkLintLines() {
  const std::vector<CLintWarning> warnings = vecLintGrammar(m_pDoc->compiler(), m_pDoc->lines());
  std::map<std::int32_t, std::string> tips;
  for (const CLintWarning& warning : warnings) {
    if (warning.nLine < 0 || warning.nLine >= m_pDoc->nLineCount()) continue;
    if (m_pDoc->line(warning.nLine).bError) continue;
    std::string& strTip = tips[warning.nLine];
    strTip += (strTip.empty() ? "" : "\n") + strLintSummary(warning);
  }
  const CRedrawSuspension suspension(*m_pEdit);
  // A line marked by the reparse before gets its own colours back; one that
  // is an error line now keeps the red, its underline too.
  QTextCharFormat errorUnderline;
  errorUnderline.setUnderlineColor(qColourOf(formatAttributes(ECharFormat::ErrorLine).nColour));
  for (QTextBlock block = m_pEdit->document()->begin(); block.isValid(); block = block.next()) {
    if (dynamic_cast<CLintMark*>(block.userData()) == nullptr) continue;
    if (block.userState() == kNoErrorLine) {
      vFormatBlock(block);
      continue;
    }
    block.setUserData(nullptr);
    m_pEdit->vFormatRange(block.position(), block.position() + block.length() - 1, errorUnderline);
  }
  QTextCharFormat wave;
  wave.setUnderlineStyle(QTextCharFormat::WaveUnderline);
  wave.setUnderlineColor(qColourOf(kLintUnderlineColour));
  for (const auto& [nLine, strTip] : tips) {
    QTextBlock block = m_pEdit->document()->findBlockByNumber(nLine);
    if (!block.isValid()) continue;
    m_pEdit->vFormatRange(block.position(), block.position() + block.length() - 1, wave);
    block.setUserData(new CLintMark(m_pEdit->codec().qstrDecode(strTip)));
  }
}

void CDlgEditor::ShowUnusedLines(const std::vector<std::int32_t>& vecLines) {
  QList<QTextEdit::ExtraSelection> selections;
  QTextCharFormat tint;
  tint.setBackground(qColourOf(kUnusedLineBackground));
  tint.setProperty(QTextFormat::FullWidthSelection, true);
  for (const std::int32_t nLine : vecLines) {
    const QTextBlock block = m_pEdit->document()->findBlockByNumber(nLine);
    if (!block.isValid()) continue;
    QTextEdit::ExtraSelection selection;
    selection.cursor = QTextCursor(block);
    selection.format = tint;
    selections.push_back(selection);
  }
  m_pEdit->setExtraSelections(selections);
}

bool CDlgEditor::eventFilter(QObject* pWatched, QEvent* pEvent) {
  if (pWatched == m_pEdit->viewport() && pEvent->type() == QEvent::ToolTip) {
    vShowErrorTip(*static_cast<QHelpEvent*>(pEvent));
    return true;
  }
  return QWidget::eventFilter(pWatched, pEvent);
}

void CDlgEditor::vShowErrorTip(const QHelpEvent& event) {
  const QTextBlock block = m_pEdit->cursorForPosition(event.pos()).block();
  const QRectF rectBlock = m_pEdit->blockRect(block);
  const bool bOnLine = rectBlock.top() <= event.pos().y() && event.pos().y() < rectBlock.bottom();
  const CDefinitionError* const pError =
      bOnLine && block.userState() != kNoErrorLine ? m_pDoc->pErrorOfLine(block.userState())
                                                   : nullptr;
  const auto* const pMark = bOnLine ? dynamic_cast<const CLintMark*>(block.userData()) : nullptr;
  if (pError != nullptr) {
    QToolTip::showText(event.globalPos(), m_pEdit->codec().qstrDecode(strErrorSummary(*pError)),
                       m_pEdit->viewport());
  } else if (pMark != nullptr) {
    QToolTip::showText(event.globalPos(), pMark->qstrTip, m_pEdit->viewport());
  } else {
    QToolTip::hideText();
  }
}

void CDlgEditor::RenumberIds(bool bStrict) {
  vRenumberIds(*m_pEdit, bStrict, [this](std::int32_t nLine) { FormatLine(nLine); });
}

// A keystroke that changed the text: the lines it touched wait for colouring,
// with the line above on backspace and one line more below on the first
// keystroke after a colouring pass; each keystroke restarts the timer.
void CDlgEditor::vOnKeystroke(int nFirstLine, int nLastLine, bool bBackspace) {
  // Backspace on the first line has no line above; -1 would read as
  // "nothing pending" and the line would never be coloured.
  const std::int32_t a = bBackspace ? std::max(nFirstLine - 1, 0) : nFirstLine;
  const std::int32_t b = nLastLine;
  m_nPendingFirst = m_nPendingFirst == -1 ? a : std::min(m_nPendingFirst, a);
  m_nPendingLast = m_nPendingLast == -1 ? b + 1 : std::max(m_nPendingLast, b);
  m_timerFormatLines.start();
}

void CDlgEditor::vOnUserChange() {
  m_pDoc->SetModifiedFlag(true);
  emit modified();
}

void CDlgEditor::vOnTimer() {
  m_timerFormatLines.stop();
  OnFormatLines(0, 0);
}
