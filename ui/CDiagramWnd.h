#pragma once
// A window showing one grammar rule as a railroad diagram, opened by "Show
// diagram" in the grammar tree's context menu. It draws the SVG text that
// `lexo diagram --svg` writes (CRuleDiagram) with Qt SVG, zooms it (Ctrl+
// wheel, Ctrl+plus and Ctrl+minus, Ctrl+0, or the buttons) and saves that
// text unchanged ("Save Diagram As...").
//
// The diagram is a snapshot, so the window stays as it is when the grammar
// is edited or reparsed; it is not modal, belongs to the window it was
// opened from and deletes itself when closed.

#include <QWidget>
#include <string>

class CRuleDiagram;
class QLabel;
class QScrollArea;
class QSvgWidget;

class CDiagramWnd final : public QWidget {
  Q_OBJECT

 public:
  // The zoom runs between these factors, a step multiplying or dividing it.
  static constexpr double kMinZoom = 0.1;
  static constexpr double kMaxZoom = 8.0;
  static constexpr double kZoomStep = 1.25;

  // strProposedPath is where "Save Diagram As..." proposes to save.
  CDiagramWnd(const CRuleDiagram& diagram, std::string strProposedPath, QWidget* pParent);

  const std::string& strRule() const { return m_strRule; }
  const std::string& strSvg() const { return m_strSvg; }
  double dZoom() const { return m_dZoom; }
  // Clamped to kMinZoom..kMaxZoom; 1 is the drawing's own size.
  void vSetZoom(double dZoom);
  void OnZoomIn() { vSetZoom(m_dZoom * kZoomStep); }
  void OnZoomOut() { vSetZoom(m_dZoom / kZoomStep); }
  // "Save Diagram As...": asks for a file and writes the SVG there; a
  // failure is reported, and the file that was there stays.
  void OnSaveDiagramAs();
  QSvgWidget* svgWidget() const { return m_pSvg; }

 protected:
  // Ctrl+wheel over the drawing zooms instead of scrolling.
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

 private:
  void vShowMessage(const QString& qstrText);

  std::string m_strRule;
  std::string m_strSvg;
  std::string m_strProposedPath;
  double m_dZoom = 1.0;
  // Children of the window, owned by it.
  QScrollArea* m_pScroll = nullptr;
  QSvgWidget* m_pSvg = nullptr;
  QLabel* m_pLabelZoom = nullptr;
};
