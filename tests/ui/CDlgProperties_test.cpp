// The properties dialog in its three forms: the texts, and the dialog that
// shows them.

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <sstream>

#include "analyzer/cxAtomTable.h"
#include "analyzer/cxaParseTree.h"
#include "compiler/cxCompiler.h"
#include "foundation/cxCharStream.h"
#include "tokenizer/cxToken.h"
#include "ui/CDialogUnits.h"
#include "ui/CDlgProperties.h"
#include "ui/CPropertiesText.h"

namespace {

const char* const kGrammar =
    "[seperators]\n0: \n1:+\n[rules]\n7:numbers\n[grammar]\n"
    "10:{sum}=10:{number!}{+$}{sum}\n11:{sum}=20:{number!}\n";

std::unique_ptr<cxCompiler> pCompile(const std::string& strText) {
  std::istringstream in(strText);
  auto pCompiler = std::make_unique<cxCompiler>(in);
  pCompiler->vSetDumpSink(nullptr);
  return pCompiler;
}

void vTokenize(cxCompiler& engine, const std::string& strSample) {
  engine.vReset();
  cxCharStream stream(std::make_unique<std::istringstream>(strSample), "<unnamed>", false);
  engine.vSetInput(&stream);
  engine.vSetWatchedIds(nullptr, 0);
  engine.nTokenizeAll();
  engine.vSetInput(nullptr);
}

}  // namespace

class CDlgPropertiesTest : public QObject {
  Q_OBJECT

 private slots:
  void LeafShowsIdValueAtomAndText();
  void LeafWithoutTextShowsNull();
  void BranchShowsTheExpressionOfItsDefinition();
  void AtomShowsItsTypeNames();
  void AtomWithoutInformationShowsNull();
  void TypeNamesCoverEveryValue();
  void TokenStreamHasOneAlignedLinePerToken();
  void DialogShowsCaptionAndTextReadOnly();
  void OkClosesTheDialog();
};

void CDlgPropertiesTest::LeafShowsIdValueAtomAndText() {
  const auto pEngine = pCompile(kGrammar);
  cxToken token;
  token.nIDValue = 7;
  token.nAtmType = 3;
  token.pszText = "42";
  const cxaParseNode leaf(&token);
  const CPropertiesText texts = propertiesOfParseItem(*pEngine, &leaf);
  QCOMPARE(texts.strCaption, std::string("cxaParseNode Properties"));
  QCOMPARE(texts.strText, std::string("ID-Value:\t\t7\r\nAtmType:\t\t3\r\nText:\t\t42\r\n"));
}

void CDlgPropertiesTest::LeafWithoutTextShowsNull() {
  const auto pEngine = pCompile(kGrammar);
  cxToken token;
  token.nIDValue = -1;
  token.nAtmType = -1;
  const cxaParseNode leaf(&token);
  QCOMPARE(propertiesOfParseItem(*pEngine, &leaf).strText,
           std::string("ID-Value:\t\t-1\r\nAtmType:\t\t-1\r\nText:\t\tNULL\r\n"));
  const cxaParseNode placeholder(nullptr);
  QCOMPARE(propertiesOfParseItem(*pEngine, &placeholder).strText,
           std::string("ID-Value:\t\t0\r\nAtmType:\t\t0\r\nText:\t\tNULL\r\n"));
}

void CDlgPropertiesTest::BranchShowsTheExpressionOfItsDefinition() {
  const auto pEngine = pCompile(kGrammar);
  const std::int32_t nSum = pEngine->atoms().nAtomByName("sum");
  const cxaParseBranch branch(nSum, 10, 10, false, true);
  const CPropertiesText texts = propertiesOfParseItem(*pEngine, &branch);
  QCOMPARE(texts.strCaption, std::string("cxaParseBranch Properties"));
  QCOMPARE(texts.strText, "ID-Value:\t\t10\r\nAtmType:\t\t" + std::to_string(nSum) +
                              "\r\nPrec.Prio:\t\t10\r\nInit:\t\t{number!}{+$}{sum}\r\n");

  // The root and rebalanced branches have no definition of their own.
  const cxaParseBranch root(0, BRANCH_ID_ROOT, BRANCH_PRIO_NONE, false, false);
  QCOMPARE(propertiesOfParseItem(*pEngine, &root).strText,
           std::string("ID-Value:\t\t-1\r\nAtmType:\t\t0\r\nPrec.Prio:\t\t32767\r\nInit:\t\tNULL\r\n"));
  const auto pEmpty = pCompile("");
  QCOMPARE(propertiesOfParseItem(*pEmpty, &branch).strText,
           "ID-Value:\t\t10\r\nAtmType:\t\t" + std::to_string(nSum) +
               "\r\nPrec.Prio:\t\t10\r\nInit:\t\tNULL\r\n");
}

void CDlgPropertiesTest::AtomShowsItsTypeNames() {
  const auto pEngine = pCompile(kGrammar);
  const std::int32_t nSum = pEngine->atoms().nAtomByName("sum");
  const CPropertiesText texts = propertiesOfAtom(*pEngine, nSum);
  QCOMPARE(texts.strCaption, std::string("Analyzer Expression Class Properties"));
  // {sum} recurses on its right: an open rule.
  QCOMPARE(texts.strText, "nAtmType:\t" + std::to_string(nSum) +
                              "\r\nMType:\t\tATM_MTYPE_RULE\r\nSubType:\t\tATM_SUBT_RULE_OPEN\r\n");
  const std::int32_t nPlus = pEngine->atoms().nAtomByName("+$");
  QVERIFY(propertiesOfAtom(*pEngine, nPlus).strText.find("MType:\t\tATM_MTYPE_TOKEN\r\n") !=
          std::string::npos);
}

void CDlgPropertiesTest::AtomWithoutInformationShowsNull() {
  const auto pEngine = pCompile(kGrammar);
  QCOMPARE(propertiesOfAtom(*pEngine, 0).strText, std::string("<NULL>"));
  QCOMPARE(propertiesOfAtom(*pEngine, 9999).strText, std::string("<NULL>"));
  QCOMPARE(propertiesOfAtom(*pEngine, 0).strCaption,
           std::string("Analyzer Expression Class Properties"));
}

void CDlgPropertiesTest::TypeNamesCoverEveryValue() {
  QCOMPARE(std::string(pszMainTypeName(0)), std::string("ATM_MTYPE_TOKEN"));
  QCOMPARE(std::string(pszMainTypeName(1)), std::string("ATM_MTYPE_COMP_TOKEN"));
  QCOMPARE(std::string(pszMainTypeName(2)), std::string("ATM_MTYPE_RULE"));
  QCOMPARE(std::string(pszMainTypeName(3)), std::string("NULL"));
  QCOMPARE(std::string(pszMainTypeName(-1)), std::string("NULL"));
  QCOMPARE(std::string(pszSubTypeName(0)), std::string("ATM_SUBT_RULE_FINITE"));
  QCOMPARE(std::string(pszSubTypeName(1)), std::string("ATM_SUBT_RULE_OPEN"));
  QCOMPARE(std::string(pszSubTypeName(-1)), std::string("ATM_SUBT_RULE_UNDEF"));
  QCOMPARE(std::string(pszSubTypeName(2)), std::string("NULL"));
}

void CDlgPropertiesTest::TokenStreamHasOneAlignedLinePerToken() {
  const auto pEngine = pCompile(kGrammar);
  QCOMPARE(propertiesOfTokens(pEngine->tokenList()).strText, std::string());
  QCOMPARE(propertiesOfTokens(pEngine->tokenList()).strCaption, std::string("Raw token stream"));

  vTokenize(*pEngine, "12 + 345");
  const CPropertiesText texts = propertiesOfTokens(pEngine->tokenList());
  const cxToken* const p1 = pEngine->tokenList().pFirst();
  const cxToken* const p2 = p1->pNext;
  const cxToken* const p3 = p2->pNext;
  QVERIFY(pEngine->tokenList().bIsEnd(p3->pNext));
  char szExpected[512];
  std::snprintf(szExpected, sizeof szExpected,
                "AtmType:%3d, IDValue:%5d, TOID:%4d, Text: [12]\r\n"
                "AtmType:%3d, IDValue:%5d, TOID:%4d, Text: [+]\r\n"
                "AtmType:%3d, IDValue:%5d, TOID:%4d, Text: [345]\r\n",
                p1->nAtmType, p1->nIDValue, p1->nTOID, p2->nAtmType, p2->nIDValue, p2->nTOID,
                p3->nAtmType, p3->nIDValue, p3->nTOID);
  QCOMPARE(texts.strText, std::string(szExpected));
  // The id value of "+" is 1, right-aligned in five places.
  QVERIFY(texts.strText.find("IDValue:    1,") != std::string::npos);
}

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
  QCOMPARE(pEdit->toPlainText(), QString::fromStdString(propertiesOfAtom(*pEngine, nSum).strText)
                                     .replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  // 186 x 111 dialog units of the dialog's own font.
  const CDialogUnits units(dlg.font());
  QCOMPARE(dlg.size(), units.size(186, 111));
  QCOMPARE(pEdit->geometry(), units.rect(7, 7, 172, 75));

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
  QTest::mouseClick(pOk, Qt::LeftButton);
  QCOMPARE(dlg.result(), int(QDialog::Accepted));
  QVERIFY(!dlg.isVisible());
}

QTEST_MAIN(CDlgPropertiesTest)
#include "CDlgProperties_test.moc"
