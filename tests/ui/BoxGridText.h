#pragma once
// The parse tree window's recorded grid as text for the widget tests:
// "column:label ..." per level, levels joined by " | ".

#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>

#include "views/CDisplayTree.h"
#include "views/CParseTreeLayout.h"

inline QString strGrid(const CBoxGrid& grid) {
  std::map<std::int32_t, QStringList> levels;
  for (const auto& [nColumn, column] : grid) {
    for (const auto& [nLevel, pNode] : column) {
      levels[nLevel] << QString::number(nColumn) + ":" + QString::fromUtf8(pNode->strLabel());
    }
  }
  QStringList lines;
  for (const auto& [nLevel, labels] : levels) lines << labels.join(' ');
  return lines.join(" | ");
}
