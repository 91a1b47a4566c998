/*
 * Shows one SVG string in a scrollable window and writes the same string to disk on request. The
 * constructor copies what it needs from the diagram, builds the widgets and wires buttons and
 * shortcuts to the same slots. Buttons, keys and the wheel all end in vSetZoom, which alone
 * changes the factor, the drawing's size and the percentage label. Zooming resizes the widget but
 * leaves the SVG text alone, so a saved file doesn't depend on the zoom.
 */
#include "ui/CDiagramWnd.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSvgRenderer>
#include <QSvgWidget>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <utility>

#include "document/CGrammarFile.h"
#include "ui/CCommands.h"
#include "ui/CDialogUnits.h"
#include "ui/CModal.h"
#include "ui/CTextCodec.h"
#include "views/CRuleDiagram.h"

CDiagramWnd::CDiagramWnd(const CRuleDiagram& diagram, std::string strProposedPath,
                         QWidget* pParent)
    : QWidget(pParent, Qt::Window),
      m_strRule(diagram.strRule()),
      m_strSvg(diagram.strSvg()),
      m_strProposedPath(std::move(strProposedPath)) {
  // Closing deletes the object, so it must be created with new, and a pointer kept elsewhere
  // dangles after the close.
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(QStringLiteral("diagramWindow"));
  setWindowTitle(QStringLiteral("Diagram of ") + qstrFromBytes(m_strRule));
  setFont(fontDialog());
  // Taken after setFont, so that the units follow the font the window really uses.
  const CDialogUnits du(font());

  auto* const pLayout = new QVBoxLayout(this);
  auto* const pBar = new QHBoxLayout;
  const auto button = [this, pBar](const QString& qstrText, const char* pszName) {
    auto* const pButton = new QPushButton(qstrText, this);
    pButton->setObjectName(QString::fromLatin1(pszName));
    pButton->setAutoDefault(false);
    pBar->addWidget(pButton);
    return pButton;
  };
  QPushButton* const pZoomOut = button(QStringLiteral("\u2212"), "buttonZoomOut");
  pZoomOut->setToolTip(QStringLiteral("Zoom out (Ctrl+minus)"));
  pZoomOut->setFixedWidth(du.size(20, 0).width());
  m_pLabelZoom = new QLabel(this);
  m_pLabelZoom->setObjectName(QStringLiteral("labelZoom"));
  m_pLabelZoom->setAlignment(Qt::AlignCenter);
  m_pLabelZoom->setMinimumWidth(du.size(24, 8).width());
  pBar->addWidget(m_pLabelZoom);
  QPushButton* const pZoomIn = button(QStringLiteral("+"), "buttonZoomIn");
  pZoomIn->setToolTip(QStringLiteral("Zoom in (Ctrl+plus)"));
  pZoomIn->setFixedWidth(du.size(20, 0).width());
  pBar->addStretch();
  QPushButton* const pSave = button(QStringLiteral("Save Diagram As\u2026"), "buttonSaveDiagram");
  connect(pZoomOut, &QPushButton::clicked, this, &CDiagramWnd::OnZoomOut);
  connect(pZoomIn, &QPushButton::clicked, this, &CDiagramWnd::OnZoomIn);
  connect(pSave, &QPushButton::clicked, this, &CDiagramWnd::OnSaveDiagramAs);
  pLayout->addLayout(pBar);

  // Created without a parent; setWidget below hands it to the scroll area, which then owns it.
  m_pSvg = new QSvgWidget;
  m_pSvg->setObjectName(QStringLiteral("svgDiagram"));
  // The QByteArray overload takes the SVG content itself; a QString would be read as a file name.
  m_pSvg->load(QByteArray::fromStdString(m_strSvg));
  // The drawing leaves its background open; the page is white.
  m_pSvg->setAutoFillBackground(true);
  QPalette palette = m_pSvg->palette();
  palette.setColor(QPalette::Window, Qt::white);
  m_pSvg->setPalette(palette);
  m_pScroll = new QScrollArea(this);
  m_pScroll->setWidget(m_pSvg);
  m_pScroll->setWidgetResizable(false);
  // Both are watched because the wheel may turn over the drawing or over the empty area around it.
  m_pScroll->viewport()->installEventFilter(this);
  m_pSvg->installEventFilter(this);
  pLayout->addWidget(m_pScroll);

  const auto shortcut = [this](const QKeySequence& keys, void (CDiagramWnd::*pfnDo)()) {
    connect(new QShortcut(keys, this), &QShortcut::activated, this, pfnDo);
  };
  shortcut(QKeySequence::ZoomIn, &CDiagramWnd::OnZoomIn);
  // Ctrl+plus is Ctrl+Shift+= on many keyboards; Ctrl+= is what people type.
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_Equal), &CDiagramWnd::OnZoomIn);
  shortcut(QKeySequence::ZoomOut, &CDiagramWnd::OnZoomOut);
  connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_0), this), &QShortcut::activated, this,
          [this] { vSetZoom(1.0); });
  shortcut(QKeySequence::SaveAs, &CDiagramWnd::OnSaveDiagramAs);

  // Needs the loaded drawing and the label, and must come before the resize, which reads the size
  // set here.
  vSetZoom(1.0);
  // Room for the drawing at its own size, within reason.
  const QSize szDrawing = m_pSvg->size();
  // With base units of 6 by 13 pixels, a 400 x 100 drawing asks for 424 x 165; the limits are then
  // 300 to 750 wide and 163 to 520 high.
  resize(std::clamp(szDrawing.width() + du.size(16, 0).width(), du.size(200, 0).width(),
                    du.size(500, 0).width()),
         std::clamp(szDrawing.height() + du.size(0, 40).height(), du.size(0, 100).height(),
                    du.size(0, 320).height()));
}

void CDiagramWnd::vSetZoom(double dZoom) {
  m_dZoom = std::clamp(dZoom, kMinZoom, kMaxZoom);
  const QSize szOwn = m_pSvg->renderer()->defaultSize();
  // Computed from the drawing's own size, not the current one, so rounding doesn't build up: 333
  // pixels become 416 at 1.25 and 333 again at 1. The floor of 1 keeps a 4-pixel side from
  // vanishing at 0.1.
  m_pSvg->setFixedSize(std::max(1, static_cast<int>(std::lround(szOwn.width() * m_dZoom))),
                       std::max(1, static_cast<int>(std::lround(szOwn.height() * m_dZoom))));
  m_pLabelZoom->setText(QStringLiteral("%1%").arg(std::lround(m_dZoom * 100)));
}

void CDiagramWnd::OnSaveDiagramAs() {
  QFileDialog ask(this, QStringLiteral("Save Diagram As"));
  ask.setAcceptMode(QFileDialog::AcceptSave);
  ask.setNameFilters({QStringLiteral("SVG images (*.svg)"), QStringLiteral("All Files (*)")});
  ask.setDefaultSuffix(QStringLiteral("svg"));
  if (!m_strProposedPath.empty()) ask.selectFile(qstrFromPath(m_strProposedPath));
  if (nRunModal(ask) != QDialog::Accepted) return;
  const QStringList files = ask.selectedFiles();
  if (files.isEmpty()) return;
  const std::string strPath = strFromPath(files.front());
  std::string strReason;
  if (!bWriteFileReplacing(strPath, m_strSvg, strReason)) {
    // Both values go into one arg call, so a "%2" within the path isn't taken for a placeholder.
    vShowMessage(QStringLiteral("Could not save the diagram to '%1': %2.")
                     .arg(files.front(), qstrFromBytes(strReason)));
    return;
  }
  // Reached only after a successful write; a cancelled or failed save leaves the earlier proposal.
  m_strProposedPath = strPath;
}

bool CDiagramWnd::eventFilter(QObject* pWatched, QEvent* pEvent) {
  if (pEvent->type() != QEvent::Wheel || (pWatched != m_pScroll->viewport() && pWatched != m_pSvg)) {
    return QWidget::eventFilter(pWatched, pEvent);
  }
  const auto* const pWheel = static_cast<QWheelEvent*>(pEvent);
  // False lets a plain wheel turn go on to scroll the area.
  if (!(pWheel->modifiers() & Qt::ControlModifier)) return false;
  // A notch is 120; a touchpad sends less at a time.
  const int nDelta = pWheel->angleDelta().y();
  // A delta of 120 multiplies by 1.25, -120 by 0.8, and two of 60 add up to one full step.
  if (nDelta != 0) vSetZoom(m_dZoom * std::pow(kZoomStep, nDelta / 120.0));
  // Consumed even when the vertical delta is 0, so Ctrl+wheel never scrolls.
  return true;
}

void CDiagramWnd::vShowMessage(const QString& qstrText) {
  QMessageBox box(QMessageBox::Warning, QString::fromLatin1(kAppTitle), qstrText, QMessageBox::Ok,
                  this);
  nRunModal(box);
}
