// The properties dialog: caption, read-only text and its OK button.

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <sstream>

#include "analyzer/cxAtomTable.h"
#include "analyzer/cxaParseTree.h"
#include "compiler/cxCompiler.h"
#include "foundation/cxCharStream.h"
#include "tests/CompiledGrammar.h"
#include "tokenizer/cxToken.h"
#include "ui/CDialogUnits.h"
#include "ui/CDlgProperties.h"
#include "views/CPropertiesText.h"

namespace {

// Compiles a small grammar and builds the properties dialog from an atom id, from a null second
// argument and from a token list. The expected text is taken from propertiesOfAtom at run time, so
// only the captions, the button and the geometry are pinned as literals.
const char* const kGrammar =
    "[seperators]\n0: \n1:+\n[rules]\n7:numbers\n[grammar]\n"
    "10:{sum}=10:{number!}{+$}{sum}\n11:{sum}=20:{number!}\n";

}  // namespace

class CDlgPropertiesTest : public QObject {
  Q_OBJECT

 private slots:
  void DialogShowsCaptionAndTextReadOnly();
  void OkClosesTheDialog();
};

void CDlgPropertiesTest::DialogShowsCaptionAndTextReadOnly() {
  const auto pEngine = pCompile(kGrammar);
  const std::int32_t nSum = pEngine->atoms().nAtomByName("sum");
  CDlgProperties dlg(*pEngine, nSum);
  QCOMPARE(dlg.windowTitle(), QStringLiteral("Analyzer Expression Class Properties"));
  QCOMPARE(dlg.strCaption(), std::string("Analyzer Expression Class Properties"));
  QCOMPARE(dlg.strText(), propertiesOfAtom(*pEngine, nSum).strText);

  auto* const pEdit = dlg.findChild<QPlainTextEdit*>();
  QVERIFY(pEdit != nullptr);
  QVERIFY(pEdit->isReadOnly());
  // The properties text ends its lines with "\r\n", while toPlainText gives back a bare "\n" for
  // each line break; without the replacement the two would differ at the first line end.
  QCOMPARE(pEdit->toPlainText(), QString::fromStdString(propertiesOfAtom(*pEngine, nSum).strText)
                                     .replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  // 186 x 111 dialog units of the dialog's own font.
  const CDialogUnits units(dlg.font());
  QCOMPARE(dlg.size(), units.size(186, 111));
  QCOMPARE(pEdit->geometry(), units.rect(7, 7, 172, 75));

  // No sample is run on the engine before this, and the text expected for its token list is empty.
  CDlgProperties tokens(pEngine->tokenList());
  QCOMPARE(tokens.windowTitle(), QStringLiteral("Raw token stream"));
  QCOMPARE(tokens.strText(), std::string());
}

void CDlgPropertiesTest::OkClosesTheDialog() {
  const auto pEngine = pCompile(kGrammar);
  CDlgProperties dlg(*pEngine, nullptr);
  auto* const pOk = dlg.findChild<QPushButton*>();
  QVERIFY(pOk != nullptr);
  QCOMPARE(pOk->text(), QStringLiteral("Ok"));
  QVERIFY(pOk->isDefault());
  dlg.show();
  // show() returns at once, where exec() would wait for a user. The click is delivered before
  // mouseClick returns, so result and visibility can be read right after it.
  QTest::mouseClick(pOk, Qt::LeftButton);
  QCOMPARE(dlg.result(), int(QDialog::Accepted));
  QVERIFY(!dlg.isVisible());
}

QTEST_MAIN(CDlgPropertiesTest)
#include "CDlgProperties_test.moc"
