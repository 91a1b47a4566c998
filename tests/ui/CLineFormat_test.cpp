// The editor's colouring rules per line, without widgets.

#include <QTest>
#include <string>
#include <vector>

#include "ui/CLineFormat.h"

// Checks how vecLineRuns divides one line of grammar text into coloured runs. Qt Test pairs the
// two methods by name: the one ending in _data fills a table, and the other runs once for each of
// its rows. The format enum is declared as a metatype so that it can be a column of that table.
Q_DECLARE_METATYPE(ECharFormat)

namespace {

// Expected runs name the line end by this constant instead of a position, so they do not depend on
// the length of the line.
constexpr std::int32_t kEnd = CFormatRun::kToLineEnd;

std::vector<CFormatRun> whole(ECharFormat nFormat) { return {{0, kEnd, nFormat}}; }

}  // namespace

class CLineFormatTest : public QObject {
  Q_OBJECT

 private slots:
  void LinesAreColouredByTheirKind_data();
  void LinesAreColouredByTheirKind();
};

void CLineFormatTest::LinesAreColouredByTheirKind_data() {
  QTest::addColumn<QByteArray>("line");
  QTest::addColumn<int>("colon");  // -1: the line is coloured as a whole
  QTest::addColumn<ECharFormat>("format");

  // Comments: the first character decides.
  QTest::newRow("comment") << QByteArray("' a comment\n") << -1 << ECharFormat::Comment;
  QTest::newRow("comment holding an id") << QByteArray("'12:abc\n") << -1 << ECharFormat::Comment;
  QTest::newRow("apostrophe after a blank") << QByteArray(" 'x\n") << -1 << ECharFormat::Suspect;

  // Section headers, compared exactly, letter case included.
  QTest::newRow("[rules]") << QByteArray("[rules]\n") << -1 << ECharFormat::Header;
  QTest::newRow("[tokens] as the last line") << QByteArray("[tokens]") << -1 << ECharFormat::Header;
  QTest::newRow("[seperators]") << QByteArray("[seperators]\n") << -1 << ECharFormat::Header;
  QTest::newRow("[grammar] with more text") << QByteArray("[grammar] rules\n") << -1
                                            << ECharFormat::Header;
  QTest::newRow("[Rules]") << QByteArray("[Rules]\n") << -1 << ECharFormat::Suspect;
  QTest::newRow("[separators] spelt right") << QByteArray("[separators]\n") << -1
                                            << ECharFormat::Suspect;
  QTest::newRow("[ends]") << QByteArray("[ends]\n") << -1 << ECharFormat::Suspect;
  QTest::newRow("[end]") << QByteArray("[end]\n") << -1 << ECharFormat::Suspect;

  // Id lines: the number up to the colon, the rest from the colon on.
  QTest::newRow("12:abc") << QByteArray("12:abc\n") << 2 << ECharFormat::IdNumber;
  QTest::newRow("-3:x") << QByteArray("-3:x\n") << 2 << ECharFormat::IdNumberMinus;
  // Only a minus in the first place selects IdNumberMinus; a later one leaves the line an ordinary
  // id.
  QTest::newRow("1-2:x counts as an id") << QByteArray("1-2:x\n") << 3 << ECharFormat::IdNumber;
  QTest::newRow(":xy, no number") << QByteArray(":xy\n") << 0 << ECharFormat::IdNumber;
  // At least two characters must follow the colon, and the line end counts as one. "5:x\n" has two
  // and passes; "5:\n" and, on the last line, "5:x" have one and do not; "5:xy" has two again.
  QTest::newRow("5: and one character") << QByteArray("5:x\n") << 1 << ECharFormat::IdNumber;
  QTest::newRow("5: and the line end only") << QByteArray("5:\n") << -1 << ECharFormat::Suspect;
  QTest::newRow("last line, 5: and one character")
      << QByteArray("5:x") << -1 << ECharFormat::Suspect;
  QTest::newRow("last line, 5: and two characters")
      << QByteArray("5:xy") << 1 << ECharFormat::IdNumber;
  QTest::newRow("two minus signs") << QByteArray("--1:x\n") << -1 << ECharFormat::Suspect;
  QTest::newRow("blank before the number") << QByteArray(" 12:abc\n") << -1
                                           << ECharFormat::Suspect;
  QTest::newRow("no colon") << QByteArray("12abc\n") << -1 << ECharFormat::Suspect;

  // Everything else.
  QTest::newRow("a letter") << QByteArray("a\n") << -1 << ECharFormat::Suspect;
  QTest::newRow("empty line") << QByteArray("\n") << -1 << ECharFormat::Suspect;
  QTest::newRow("empty last line") << QByteArray("") << -1 << ECharFormat::Suspect;
  QTest::newRow("colon beyond the 255th character")
      << (QByteArray(300, '1') + ":abc\n") << -1 << ECharFormat::Suspect;
  // The colon is at 1 here, so a line of over 1000 characters still counts as an id: the limit is
  // on where the colon stands, not on the line's length.
  QTest::newRow("long definition after an id")
      << (QByteArray("7:") + QByteArray(1000, 'x') + "\n") << 1 << ECharFormat::IdNumber;
}

void CLineFormatTest::LinesAreColouredByTheirKind() {
  QFETCH(QByteArray, line);
  QFETCH(int, colon);
  QFETCH(ECharFormat, format);
  // The colon belongs to the second run: "12:abc" with colon 2 expects {0, 2, IdNumber} and then
  // {2, kEnd, IdDefinition}. For ":xy" the first run is still expected, from 0 to 0.
  const std::vector<CFormatRun> expected =
      colon < 0 ? whole(format)
                : std::vector<CFormatRun>{{0, colon, format}, {colon, kEnd, ECharFormat::IdDefinition}};
  QCOMPARE(vecLineRuns(line.toStdString()), expected);
}

// No application object is created, which suffices because the rules work on a plain string.
QTEST_APPLESS_MAIN(CLineFormatTest)
#include "CLineFormat_test.moc"
