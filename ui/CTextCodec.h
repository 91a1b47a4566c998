#pragma once
// Grammar files are bytes; the editor and the other panes show text. The
// codec turns one into the other so that a text shown and written back
// unchanged gives the same bytes: UTF-8 when the bytes are valid UTF-8, else
// Latin-1, which maps every byte to one character.
//
// A text document cuts lines at a carriage return, at U+2029 and at two
// frame marks (U+FDD0, U+FDD1) as well as at the line feed. Inside a line
// those characters are shown as stand-ins (a lone CR as U+240D "␍"), chosen
// so that no stand-in already occurs in the bytes; writing turns every
// stand-in back into its character.

#include <QString>
#include <QStringView>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/ctkText.h"  // bIsValidUtf8, which the callers of the codec use

// Bytes for a message, a tree item or a dialog: UTF-8 when valid, else
// Latin-1. CR LF becomes a single line break.
QString qstrFromBytes(std::string_view strBytes);

// A path as the system's file functions want it, and back.
std::string strFromPath(const QString& qstrPath);
QString qstrFromPath(const std::string& strPath);

class CTextCodec {
 public:
  // UTF-8 with the preferred stand-ins.
  CTextCodec();

  // UTF-8 when every text is valid UTF-8, else Latin-1; stand-ins that
  // occur in none of the texts.
  static CTextCodec codecFor(const std::vector<std::string_view>& vecTexts);

  bool bUtf8() const { return m_bUtf8; }
  // Latin-1 cannot write characters beyond U+00FF; the editor switches to
  // UTF-8 when such a character is typed or pasted, so that nothing is lost.
  void vSetUtf8(bool bUtf8) { m_bUtf8 = bUtf8; }

  // One line's bytes as the editor shows them (line feeds stay line feeds).
  QString qstrDecode(std::string_view strBytes) const;
  // The bytes of a text the editor shows. A character Latin-1 cannot hold is
  // written as UTF-8 rather than dropped.
  std::string strEncode(QStringView text) const;
  // Whether the Latin-1 form can hold the character (stand-ins included).
  bool bFitsLatin1(QChar c) const;

 private:
  // Characters a text document would take for line breaks; keep in step
  // with kPreferredStandIns in CTextCodec.cpp.
  static constexpr std::array<char16_t, 4> kBreakers = {u'\r', u'\u2029', u'\uFDD0', u'\uFDD1'};

  bool m_bUtf8 = true;
  std::array<char16_t, 4> m_standIns;
};
