// Bytes shown as text and written back: nothing may change on the way.

#include <QTest>
#include <string>

#include "ui/CTextCodec.h"

namespace {

// The size is passed on explicitly because a std::string built from the pointer alone would end at
// the first NUL and shorten rows such as "a\0b".
std::string bytes(const QByteArray& a) { return std::string(a.constData(), static_cast<std::size_t>(a.size())); }

}  // namespace

// QTest runs each private slot as a test. A slot whose name ends in _data is not a test itself but
// fills the table of the slot it is named after, which then runs once for each row.
class CTextCodecTest : public QObject {
  Q_OBJECT

 private slots:
  void ValidUtf8IsStrict_data();
  void ValidUtf8IsStrict();
  void DecodedLinesEncodeToTheSameBytes_data();
  void DecodedLinesEncodeToTheSameBytes();
  void LoneCarriageReturnsShowAsASymbolThatIsNotInTheText();
  void Latin1KeepsCharactersItCannotHoldAsUtf8();
  void MessagesShowCrLfAsOneBreak();
};

void CTextCodecTest::ValidUtf8IsStrict_data() {
  QTest::addColumn<QByteArray>("text");
  QTest::addColumn<bool>("valid");
  QTest::newRow("ascii") << QByteArray("abc") << true;
  QTest::newRow("empty") << QByteArray() << true;
  // The length 3 is needed here, since QByteArray would otherwise measure the literal up to its
  // NUL and hold just "a".
  QTest::newRow("NUL") << QByteArray("a\0b", 3) << true;
  QTest::newRow("two bytes") << QByteArray("caf\xc3\xa9") << true;
  QTest::newRow("three bytes") << QByteArray("\xe2\x82\xac") << true;
  QTest::newRow("four bytes") << QByteArray("\xf0\x9f\x98\x80") << true;
  // These bytes are U+10FFFF, the upper bound. The row below with \xf4\x90 is U+110000, one past
  // it, so the two pin the limit from both sides.
  QTest::newRow("largest code point") << QByteArray("\xf4\x8f\xbf\xbf") << true;
  QTest::newRow("Latin-1 e acute") << QByteArray("caf\xe9") << false;
  // Read leniently, \xc0\x80 would give U+0000 and \xe0\x80\xaf in the next row "/". Both have
  // shorter encodings, so a strict check refuses them.
  QTest::newRow("overlong two") << QByteArray("\xc0\x80") << false;
  QTest::newRow("overlong three") << QByteArray("\xe0\x80\xaf") << false;
  // These bytes would be U+D800, half of a UTF-16 pair and no character by itself.
  QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << false;
  QTest::newRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << false;
  QTest::newRow("F5 lead") << QByteArray("\xf5\x80\x80\x80") << false;
  QTest::newRow("cut short") << QByteArray("\xe2\x82") << false;
  QTest::newRow("stray continuation") << QByteArray("a\x80") << false;
  QTest::newRow("bad continuation") << QByteArray("\xe2\x28\xa1") << false;
}

void CTextCodecTest::ValidUtf8IsStrict() {
  QFETCH(QByteArray, text);
  QFETCH(bool, valid);
  QCOMPARE(bIsValidUtf8(bytes(text)), valid);
}

void CTextCodecTest::DecodedLinesEncodeToTheSameBytes_data() {
  QTest::addColumn<QByteArray>("line");
  QTest::addColumn<bool>("utf8");
  QTest::newRow("ascii") << QByteArray("12:{e}=1:{x$}") << true;
  QTest::newRow("UTF-8") << QByteArray("1:\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80") << true;
  QTest::newRow("Latin-1") << QByteArray("1:caf\xe9 \xff\x80\x81") << false;
  QTest::newRow("NUL") << QByteArray("1:a\0b", 5) << true;
  QTest::newRow("lone CR, UTF-8") << QByteArray("1:a\rb") << true;
  QTest::newRow("lone CR, Latin-1") << QByteArray("1:\xe9\rb") << false;
  QTest::newRow("CR symbol and a lone CR") << QByteArray("1:\xe2\x90\x8d and \r") << true;
  // The literal is split because "b" is a hex digit: written in one piece, it would become part of
  // the \xa9 escape.
  QTest::newRow("paragraph separator") << QByteArray("1:a\xe2\x80\xa9" "b") << true;
  // These are U+FDD0 and U+FDD1. They are valid UTF-8, yet a text document takes them for frame
  // boundaries, so they must be shown as something else.
  QTest::newRow("frame marks") << QByteArray("\xef\xb7\x90\xef\xb7\x91") << true;
  QTest::newRow("line separator") << QByteArray("a\xe2\x80\xa8" "b") << true;
  // A decoder that drops a leading byte order mark would lose three bytes here and fail the round
  // trip.
  QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbf[tokens]") << true;
  QTest::newRow("control characters") << QByteArray("\x01\x0b\x0c\x1a\x7f") << true;
}

void CTextCodecTest::DecodedLinesEncodeToTheSameBytes() {
  QFETCH(QByteArray, line);
  QFETCH(bool, utf8);
  const std::string strLine = bytes(line);
  const CTextCodec codec = CTextCodec::codecFor({strLine});
  QCOMPARE(codec.bUtf8(), utf8);
  const QString qstrShown = codec.qstrDecode(strLine);
  // Nothing in a line may look like a line break to the text document.
  for (const QChar c : {QChar(u'\r'), QChar(u'\n'), QChar(QChar::ParagraphSeparator),
                        QChar(u'\uFDD0'), QChar(u'\uFDD1')}) {
    QVERIFY2(!qstrShown.contains(c), qPrintable(QString::number(c.unicode(), 16)));
  }
  QCOMPARE(codec.strEncode(qstrShown), strLine);
}

void CTextCodecTest::LoneCarriageReturnsShowAsASymbolThatIsNotInTheText() {
  const CTextCodec plain = CTextCodec::codecFor({"a\rb"});
  QCOMPARE(plain.qstrDecode("a\rb"), QString::fromUtf8("a\xe2\x90\x8d" "b"));

  // When the text has the symbol itself, a CR gets another stand-in, and
  // both come back as they were.
  const std::string strBoth = "\xe2\x90\x8d\r";
  // The codec has to look at all the lines: "x" alone gives no hint that the symbol is already
  // taken.
  const CTextCodec codec = CTextCodec::codecFor({"x", strBoth});
  const QString qstrShown = codec.qstrDecode(strBoth);
  QCOMPARE(qstrShown.size(), 2);
  QCOMPARE(qstrShown.at(0), QChar(u'\u240D'));
  QVERIFY(qstrShown.at(1) != QChar(u'\u240D'));
  QCOMPARE(codec.strEncode(qstrShown), strBoth);
}

void CTextCodecTest::Latin1KeepsCharactersItCannotHoldAsUtf8() {
  const CTextCodec codec = CTextCodec::codecFor({"\xe9"});
  QVERIFY(!codec.bUtf8());
  QVERIFY(codec.bFitsLatin1(QChar(u'\xe9')));
  QVERIFY(!codec.bFitsLatin1(QChar(u'\u20ac')));
  // The e acute becomes the single byte E9, while the euro sign, which Latin-1 lacks, becomes its
  // three UTF-8 bytes.
  QCOMPARE(codec.strEncode(QString::fromUtf8("\xc3\xa9\xe2\x82\xac")), std::string("\xe9\xe2\x82\xac"));
}

void CTextCodecTest::MessagesShowCrLfAsOneBreak() {
  QCOMPARE(qstrFromBytes("Error 'X' in line 3:\r\n'abc'\r\n\r\n"),
           QStringLiteral("Error 'X' in line 3:\n'abc'\n\n"));
  // A lone E9 is not valid UTF-8, so it is read as Latin-1. The next check gives the same text
  // from valid UTF-8.
  QCOMPARE(qstrFromBytes("caf\xe9"), QString::fromUtf8("caf\xc3\xa9"));
  QCOMPARE(qstrFromBytes("caf\xc3\xa9"), QString::fromUtf8("caf\xc3\xa9"));
}

QTEST_APPLESS_MAIN(CTextCodecTest)
#include "CTextCodec_test.moc"
