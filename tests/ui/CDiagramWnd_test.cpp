// The rule diagram window: it draws the rule's SVG, zooms with the buttons,
// the keys and Ctrl+wheel within its limits, and "Save Diagram As..."
// writes the very SVG of `lexo diagram --svg`, or says why it could not.

#include "ui/CDiagramWnd.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSvgRenderer>
#include <QSvgWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <QXmlStreamReader>
#include <memory>
#include <string>

#include "analyzer/cxAtomTable.h"
#include "compiler/cxCompiler.h"
#include "document/CGrammarFile.h"
#include "document/CLexorbisDoc.h"
#include "document/CRecordingPrompter.h"
#include "ui/CModal.h"
#include "ui/CTextCodec.h"
#include "views/CRuleDiagram.h"

namespace {

// Drives a real diagram window through its buttons, keys, wheel events and save dialog, then
// compares the results with the renderer's size and the diagram's own SVG. Each test builds a
// diagram from the arithmetic example and opens a window on it. Dialogs are answered by a runner
// that SaveAnswer installs for its lifetime, so a save completes without anyone at the screen.
// That runner is shared by the whole program, so one SaveAnswer should end before the next begins.
const std::string kArithmetic = std::string(LEXORBIS_SOURCE_DIR) + "/examples/arithmetic.lexo";

// The diagram of a rule of the arithmetic example, as `lexo diagram` makes it.
std::unique_ptr<CRuleDiagram> pDiagram(const char* pszRule) {
  // The prompter and the document end with this function while the diagram lives on, so the
  // diagram must not depend on them afterwards.
  CRecordingPrompter prompter;
  CLexorbisDoc doc(prompter);
  // QVERIFY returns without a value and so cannot be used here; qFatal ends the run instead.
  if (!doc.OnOpenDocument(kArithmetic)) qFatal("cannot open the arithmetic example");
  const std::int32_t nRule = doc.compiler().atoms().nAtomByName(pszRule);
  return std::make_unique<CRuleDiagram>(doc.compiler(), doc.lines(), nRule);
}

void vWheel(QWidget* pWidget, int nDelta, Qt::KeyboardModifiers modifiers) {
  const QPointF pt(10, 10);
  // The pixel delta stays empty and the turn is given as an angle, where 120 is one notch of a
  // usual wheel.
  QWheelEvent event(pt, pWidget->mapToGlobal(pt), QPoint(), QPoint(0, nDelta), Qt::NoButton,
                    modifiers, Qt::NoScrollPhase, false);
  QApplication::sendEvent(pWidget, &event);
}

// Answers the file dialog with strPath (empty: Cancel) and records the file
// it proposed and the message boxes shown.
struct SaveAnswer {
  explicit SaveAnswer(const QString& strPath) {
    // The runner keeps a pointer to this object, which is why the destructor removes it and
    // copying is forbidden.
    vSetDialogRunner([this, strPath](QDialog& dialog) {
      if (auto* const pBox = qobject_cast<QMessageBox*>(&dialog)) {
        messages << pBox->text();
        return int(QMessageBox::Ok);
      }
      auto* const pAsk = qobject_cast<QFileDialog*>(&dialog);
      // Any other kind of dialog is rejected at once, so the test cannot hang on it.
      if (pAsk == nullptr) return int(QDialog::Rejected);
      // The proposal has to be read before selectFile replaces it.
      proposed = QFileInfo(pAsk->selectedFiles().value(0)).fileName();
      if (strPath.isEmpty()) return int(QDialog::Rejected);
      pAsk->selectFile(strPath);
      return int(QDialog::Accepted);
    });
  }
  ~SaveAnswer() { vSetDialogRunner({}); }
  SaveAnswer(const SaveAnswer&) = delete;
  SaveAnswer& operator=(const SaveAnswer&) = delete;

  QString proposed;
  QStringList messages;
};

}  // namespace

class CDiagramWndTest : public QObject {
  Q_OBJECT

 private slots:
  void theWindowDrawsTheRulesDiagram() {
    const auto pExpr = pDiagram("expr");
    CDiagramWnd wnd(*pExpr, "/tmp/expr.svg", nullptr);
    wnd.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wnd));
    QCOMPARE(wnd.windowTitle(), QStringLiteral("Diagram of expr"));
    QCOMPARE(wnd.strSvg(), pExpr->strSvg());
    QVERIFY(wnd.svgWidget()->renderer()->isValid());
    // At 100% the drawing has exactly the size the SVG asks for.
    QCOMPARE(wnd.svgWidget()->size(), wnd.svgWidget()->renderer()->defaultSize());
    QCOMPARE(wnd.findChild<QLabel*>("labelZoom")->text(), QStringLiteral("100%"));
  }

  void zoomChangesTheDrawingsSize() {
    const auto pExpr = pDiagram("expr");
    CDiagramWnd wnd(*pExpr, {}, nullptr);
    wnd.show();
    QApplication::setActiveWindow(&wnd);
    QVERIFY(QTest::qWaitForWindowActive(&wnd));
    const QSize szOwn = wnd.svgWidget()->renderer()->defaultSize();
    const auto width = [&] { return wnd.svgWidget()->width(); };
    // Expected widths are rounded once from the original width, so rounding errors must not build
    // up from step to step.
    const auto widthAt = [&](double dZoom) { return int(std::lround(szOwn.width() * dZoom)); };

    wnd.findChild<QPushButton*>("buttonZoomIn")->click();
    QCOMPARE(width(), widthAt(1.25));
    QCOMPARE(wnd.findChild<QLabel*>("labelZoom")->text(), QStringLiteral("125%"));
    QTest::keyClick(&wnd, Qt::Key_Minus, Qt::ControlModifier);
    QTest::keyClick(&wnd, Qt::Key_Minus, Qt::ControlModifier);
    // Two steps down from 1.25 pass through 1 and end at 0.8.
    QCOMPARE(width(), widthAt(1 / 1.25));
    // Ctrl with the equals key zooms in as well, which spares Shift on keyboards where plus shares
    // that key.
    QTest::keyClick(&wnd, Qt::Key_Equal, Qt::ControlModifier);
    QCOMPARE(width(), widthAt(1));
    QTest::keyClick(&wnd, Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(width(), widthAt(1.25));
    QTest::keyClick(&wnd, Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(width(), widthAt(1));

    // Ctrl+wheel zooms a notch at a time; the wheel alone scrolls.
    QScrollArea* const pScroll = wnd.findChild<QScrollArea*>();
    // The event goes to the viewport, the widget that lies under the mouse in a scroll area.
    vWheel(pScroll->viewport(), 120, Qt::ControlModifier);
    QCOMPARE(width(), widthAt(1.25));
    // A delta of -240 counts as two notches: 1.25, then 1, then 0.8.
    vWheel(pScroll->viewport(), -240, Qt::ControlModifier);
    QCOMPARE(width(), widthAt(1 / 1.25));
    vWheel(pScroll->viewport(), 120, Qt::NoModifier);
    QCOMPARE(width(), widthAt(1 / 1.25));

    // Within the limits, however far one goes.
    for (int i = 0; i < 40; ++i) wnd.OnZoomIn();
    // From 0.8, ten steps reach about 7.45 and the eleventh would pass 8, so the last step must be
    // cut to the limit and not refused.
    QCOMPARE(wnd.dZoom(), CDiagramWnd::kMaxZoom);
    QCOMPARE(wnd.findChild<QLabel*>("labelZoom")->text(), QStringLiteral("800%"));
    for (int i = 0; i < 80; ++i) wnd.OnZoomOut();
    QCOMPARE(wnd.dZoom(), CDiagramWnd::kMinZoom);
    QCOMPARE(width(), widthAt(CDiagramWnd::kMinZoom));
  }

  void savingWritesTheSvgOfTheRule() {
    QTemporaryDir dir;
    const auto pTerm = pDiagram("term");
    CDiagramWnd wnd(*pTerm, strFromPath(dir.filePath("term.svg")), nullptr);
    const QString strPath = dir.filePath("saved.svg");
    {
      SaveAnswer answer(strPath);
      wnd.findChild<QPushButton*>("buttonSaveDiagram")->click();
      QCOMPARE(answer.proposed, QStringLiteral("term.svg"));
      QVERIFY(answer.messages.isEmpty());
    }
    std::string strSaved;
    std::string strReason;
    QVERIFY(bReadWholeFile(strFromPath(strPath), strSaved, strReason));
    // The bytes must match exactly, so saving may not convert line ends or encoding.
    QCOMPARE(strSaved, pTerm->strSvg());
    // It is a whole SVG document that names the rule's elements.
    QXmlStreamReader xml(QByteArray::fromStdString(strSaved));
    while (!xml.atEnd()) xml.readNext();
    // The reader's atEnd is also true after an error, so only hasError shows that the document was
    // well formed.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QVERIFY(strSaved.find("<svg") != std::string::npos);
    QVERIFY(strSaved.find("factor") != std::string::npos);

    // Cancel writes nothing.
    {
      SaveAnswer answer({});
      wnd.OnSaveDiagramAs();
      // The earlier save changed the proposal from term.svg to saved.svg, so the window remembers
      // the last file written.
      QCOMPARE(answer.proposed, QStringLiteral("saved.svg"));
    }
    // A folder that is not there: the reason, and no file.
    const QString strMissing = dir.filePath("no such folder/term.svg");
    SaveAnswer answer(strMissing);
    wnd.OnSaveDiagramAs();
    QCOMPARE(answer.messages.size(), 1);
    // Only the start is compared, because the reason that follows can differ between systems.
    QVERIFY2(answer.messages[0].startsWith("Could not save the diagram to '" + strMissing + "': "),
             qPrintable(answer.messages[0]));
    QVERIFY(!QFileInfo::exists(strMissing));
  }
};

QTEST_MAIN(CDiagramWndTest)
#include "CDiagramWnd_test.moc"
