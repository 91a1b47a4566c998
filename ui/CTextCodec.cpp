#include "ui/CTextCodec.h"

#include <QFile>
#include <QStringDecoder>

#include "foundation/ctkText.h"

namespace {

// Keep in step with CTextCodec::kBreakers. A lone CR gets a visible symbol;
// the others are so rare that a private-use character will do.
constexpr std::array<char16_t, 4> kPreferredStandIns = {u'\u240D', u'\uE029', u'\uE0D0', u'\uE0D1'};
// Where the search for a free stand-in goes on when a preferred one is taken.
constexpr char16_t kFirstSpareStandIn = u'\uE100';
constexpr char16_t kLastSpareStandIn = u'\uF8FF';

// A byte order mark at the start is part of the line and must come back.
QString qstrFromUtf8(std::string_view strBytes) {
  QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
  return decoder.decode(QByteArrayView(strBytes.data(), static_cast<qsizetype>(strBytes.size())));
}

std::string strUtf8Of(char16_t c) {
  const QString q(QChar{c});
  const QByteArray bytes = q.toUtf8();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

bool bOccursIn(const std::vector<std::string_view>& vecTexts, char16_t c) {
  const std::string strNeedle = strUtf8Of(c);
  for (const std::string_view text : vecTexts) {
    if (text.find(strNeedle) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

QString qstrFromBytes(std::string_view strBytes) {
  const auto nSize = static_cast<qsizetype>(strBytes.size());
  QString q = bIsValidUtf8(strBytes) ? qstrFromUtf8(strBytes)
                                     : QString::fromLatin1(strBytes.data(), nSize);
  q.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  return q;
}

std::string strFromPath(const QString& qstrPath) { return QFile::encodeName(qstrPath).toStdString(); }

QString qstrFromPath(const std::string& strPath) {
  return QFile::decodeName(QByteArray(strPath.data(), static_cast<qsizetype>(strPath.size())));
}

CTextCodec::CTextCodec() : m_standIns(kPreferredStandIns) {}

CTextCodec CTextCodec::codecFor(const std::vector<std::string_view>& vecTexts) {
  CTextCodec codec;
  codec.m_bUtf8 = true;
  for (const std::string_view text : vecTexts) {
    if (!bIsValidUtf8(text)) {
      codec.m_bUtf8 = false;
      break;
    }
  }
  // Latin-1 text holds nothing beyond U+00FF, so the preferred stand-ins are
  // free; UTF-8 text might hold any of them.
  if (!codec.m_bUtf8) return codec;
  char16_t nSpare = kFirstSpareStandIn;
  for (char16_t& standIn : codec.m_standIns) {
    while (bOccursIn(vecTexts, standIn) && nSpare <= kLastSpareStandIn) standIn = nSpare++;
  }
  return codec;
}

QString CTextCodec::qstrDecode(std::string_view strBytes) const {
  const auto nSize = static_cast<qsizetype>(strBytes.size());
  // Bytes that are not valid UTF-8 would be replaced by U+FFFD; Latin-1
  // keeps them, which is the lesser evil for text handed in from outside.
  QString q = m_bUtf8 && bIsValidUtf8(strBytes) ? qstrFromUtf8(strBytes)
                                                : QString::fromLatin1(strBytes.data(), nSize);
  for (std::size_t i = 0; i < kBreakers.size(); ++i) {
    if (q.contains(QChar{kBreakers[i]})) q.replace(QChar{kBreakers[i]}, QChar{m_standIns[i]});
  }
  return q;
}

bool CTextCodec::bFitsLatin1(QChar c) const {
  if (c.unicode() <= 0xFF) return true;
  return c.unicode() == m_standIns[0];
}

std::string CTextCodec::strEncode(QStringView text) const {
  QString q = text.toString();
  for (std::size_t i = 0; i < kBreakers.size(); ++i) {
    if (q.contains(QChar{m_standIns[i]})) q.replace(QChar{m_standIns[i]}, QChar{kBreakers[i]});
  }
  if (m_bUtf8) return q.toUtf8().toStdString();

  std::string strBytes;
  strBytes.reserve(static_cast<std::size_t>(q.size()));
  for (qsizetype i = 0; i < q.size(); ++i) {
    const QChar c = q.at(i);
    if (c.unicode() <= 0xFF) {
      strBytes += static_cast<char>(c.unicode());
      continue;
    }
    // Beyond Latin-1: keep the character (with its surrogate partner) as UTF-8.
    const qsizetype nLength = c.isHighSurrogate() && i + 1 < q.size() ? 2 : 1;
    strBytes += q.mid(i, nLength).toUtf8().toStdString();
    i += nLength - 1;
  }
  return strBytes;
}
