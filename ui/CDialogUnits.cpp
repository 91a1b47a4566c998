#include "ui/CDialogUnits.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QStringList>

CDialogUnits::CDialogUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  // The average over the 52 Latin letters, rounded, as dialog templates
  // reckon it; a font's own average width counts every glyph it has.
  const int nWidth = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  m_nBaseX = (nWidth / 26 + 1) / 2;
  m_nBaseY = metrics.height();
}

QFont fontDialog() {
  QFont font;
  font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                    QFontDatabase::systemFont(QFontDatabase::GeneralFont).family()});
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(8);
  return font;
}

QStringList editorFamilies() {
  return {QStringLiteral("Courier New"),
          QFontDatabase::systemFont(QFontDatabase::FixedFont).family()};
}

QFont fontEditor(const QFont& base) {
  QFont font(base);
  font.setFamilies(editorFamilies());
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  return font;
}
