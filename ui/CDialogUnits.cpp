#include "ui/CDialogUnits.h"

#include <QFontDatabase>
#include <QFontInfo>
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
  // A list of families passes over a missing name without asking the system
  // for its stand-in, so the stand-in for "Courier New" (a metric twin such
  // as Nimbus Mono PS or Liberation Mono) is named next; the system's fixed
  // font comes last, for a machine with neither.
  static const QStringList families = [] {
    QStringList list{QStringLiteral("Courier New")};
    // No style hint here: with one, the system offers its general fixed font
    // rather than the name's own stand-in.
    const QFontInfo info{QFont(list.front())};
    // A family list takes the plain name, without the " [foundry]" part.
    QString strStandIn = info.family();
    const qsizetype nFoundry = strStandIn.indexOf(QStringLiteral(" ["));
    if (nFoundry > 0) strStandIn.truncate(nFoundry);
    if (info.fixedPitch() && !list.contains(strStandIn)) list << strStandIn;
    list << QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    return list;
  }();
  return families;
}

QFont fontEditor(const QFont& base) {
  QFont font(base);
  font.setFamilies(editorFamilies());
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  return font;
}
