#pragma once
// Dialog layouts are given in dialog units: a horizontal unit is a quarter of
// the dialog font's average character width, a vertical unit an eighth of its
// height. Converting through the font that is really used keeps a dialog's
// proportions on a machine whose fonts differ from the ones it was drawn for.
// Also the fonts themselves, with their fallbacks.

#include <QFont>
#include <QRect>
#include <QSize>

class CDialogUnits {
 public:
  // The base units of the font: its average width of the Latin letters and
  // its height, in pixels.
  explicit CDialogUnits(const QFont& font);
  CDialogUnits(int nBaseX, int nBaseY) : m_nBaseX(nBaseX), m_nBaseY(nBaseY) {}

  int nX(int nUnits) const { return nScale(nUnits, m_nBaseX, 4); }
  int nY(int nUnits) const { return nScale(nUnits, m_nBaseY, 8); }
  QRect rect(int x, int y, int nWidth, int nHeight) const {
    return QRect(nX(x), nY(y), nX(nWidth), nY(nHeight));
  }
  QSize size(int nWidth, int nHeight) const { return QSize(nX(nWidth), nY(nHeight)); }

  int nBaseX() const { return m_nBaseX; }
  int nBaseY() const { return m_nBaseY; }

 private:
  // Rounded to the nearest pixel, as the system's own conversion does.
  static int nScale(int nUnits, int nBase, int nDivisor) {
    const long long nProduct = static_cast<long long>(nUnits) * nBase;
    const long long nHalf = nProduct >= 0 ? nDivisor / 2 : -(nDivisor / 2);
    return static_cast<int>((nProduct + nHalf) / nDivisor);
  }

  int m_nBaseX;
  int m_nBaseY;
};

// 8 point "MS Sans Serif", or the machine's sans-serif font at that size.
QFont fontDialog();
// "Courier New", or the machine's monospace font; the size is left alone.
QFont fontEditor(const QFont& base);
// The families a text format names for the editor: "Courier New" first,
// then the machine's monospace font.
QStringList editorFamilies();
