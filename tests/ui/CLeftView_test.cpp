// The grammar tree view: its items from the engine, rebuilt on every update,
// and its context menu with the states and the target of its commands.

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <cstdlib>
#include <map>
#include <string>

#include "document/CLexorbisDoc.h"
#include "document/CMemoryEditor.h"
#include "analyzer/cxAtomTable.h"
#include "compiler/cxCompiler.h"
#include "ui/CDiagramWnd.h"
#include "ui/CDlgProperties.h"
#include "ui/CLeftView.h"
#include "ui/CModal.h"
#include "ui/CUiPrompter.h"
#include "views/CRuleDiagram.h"

namespace {

// Drives the grammar tree through a document: Bench parses a text, the tree fills itself from the
// engine, and the tests read its items, commands and pixels. Menus and dialogs would wait for a
// user, so MenuAnswer and DialogAnswer install replacement runners that record what they are given
// and answer at once. The runners are shared by the whole program, so an answer object must be
// alive while the command runs, and its destructor takes the runner away again. The prompter below
// keeps the document from asking anything.
class CSilentPrompter final : public CUiPrompter {
 public:
  void vShowErrorReport(const std::string&) override {}
  bool bAskSaveAnyway(const std::string&) override { return false; }
  void vShowFileError(const std::string&) override {}
  void vShowMessage(const std::string&) override {}
  ESaveAnswer eAskSaveChanges(const std::string&) override { return ESaveAnswer::Cancel; }
  std::string strAskOpenPath() override { return {}; }
  std::string strAskSavePath(const std::string&) override { return {}; }
};

// The tests lean on this shape: one rule, sum, with two definitions. Their ids 1 and 2 are what
// the tree keeps as the definitions' item data, so renumbering these lines changes the expected
// dumps.
const char* const kGrammar =
    "[tokens]\n20:while\n"
    "[seperators]\n0: \n10:+\n"
    "[rules]\n30:numbers\n"
    "[grammar]\n"
    "1:{sum}=10:{number!}{+$}{sum}\n"
    "2:{sum}=20:{number!}\n";

struct Bench {
  explicit Bench(const std::string& strText) {
    CMemoryEditor source(strText);
    std::string strReport;
    // All members exist before the constructor's body runs, so the tree is already attached to the
    // document and is filled by this parse; no test has to refresh it.
    doc.ReparseFromEditor(source, strReport);
  }
  // Walks down one level per path part, taking the first item whose text matches exactly, and
  // returns null as soon as a part has no match. For "[grammar]/sum" the first round scans the top
  // items and the second the children of "[grammar]". After an update of the document, look the
  // item up again, because the tree is rebuilt.
  QTreeWidgetItem* pItem(const QString& strPath) {
    // "[grammar]/sum": texts from the top, separated by slashes.
    QTreeWidgetItem* pFound = nullptr;
    for (const QString& strText : strPath.split('/')) {
      const int nCount = pFound ? pFound->childCount() : tree.topLevelItemCount();
      QTreeWidgetItem* pNext = nullptr;
      for (int i = 0; i < nCount && !pNext; ++i) {
        QTreeWidgetItem* const p = pFound ? pFound->child(i) : tree.topLevelItem(i);
        if (p->text(0) == strText) pNext = p;
      }
      if (!pNext) return nullptr;
      pFound = pNext;
    }
    return pFound;
  }

  // The order of these three matters: the document is built on the prompter and the tree on the
  // document, and destruction runs the other way round, so the tree goes first.
  CSilentPrompter prompter;
  CLexorbisDoc doc{prompter};
  CLeftView tree{doc};
};

// The tree as text: two blanks per level, the text, a tab, the item data.
QString strDump(const QTreeWidget& tree) {
  // Visits each parent before its children with an explicit stack. Siblings are pushed last to
  // first, so they are popped in display order. An item without data prints 0, because toInt() of
  // an empty variant is 0.
  QString strOut;
  std::vector<std::pair<const QTreeWidgetItem*, int>> stack;
  for (int i = tree.topLevelItemCount() - 1; i >= 0; --i) stack.push_back({tree.topLevelItem(i), 0});
  while (!stack.empty()) {
    // The pair is copied, not referenced: pop_back destroys the stack's element on the next line,
    // and both values are used after it.
    const auto [pItem, nDepth] = stack.back();
    stack.pop_back();
    strOut += QString(2 * nDepth, ' ') + pItem->text(0) + '\t' +
              QString::number(pItem->data(0, CLeftView::kItemDataRole).toInt()) + '\n';
    for (int i = pItem->childCount() - 1; i >= 0; --i) stack.push_back({pItem->child(i), nDepth + 1});
  }
  return strOut;
}

// Answers the context menu: records which items were enabled, and chooses
// the one named (none: the menu is dismissed).
struct MenuAnswer {
  explicit MenuAnswer(const QString& strChoice) {
    // The runner keeps a pointer to this object, so the object must stay where it was built. A
    // second MenuAnswer replaces the runner of the first, which then records nothing more.
    vSetMenuRunner([this, strChoice](QMenu& menu, const QPoint&) -> QAction* {
      QAction* pChosen = nullptr;
      for (QAction* const pAction : menu.actions()) {
        if (pAction->isSeparator()) {
          texts.push_back(QStringLiteral("-"));
          continue;
        }
        texts.push_back(pAction->text());
        enabled[pAction->text()] = pAction->isEnabled();
        // The choice is returned whether or not the action is enabled; the states are only
        // recorded. An empty choice matches no command, so the menu counts as dismissed.
        if (pAction->text() == strChoice) pChosen = pAction;
      }
      return pChosen;
    });
  }
  ~MenuAnswer() { vSetMenuRunner({}); }
  QStringList texts;
  std::map<QString, bool> enabled;
};

// Records the properties dialogs instead of showing them.
struct DialogAnswer {
  DialogAnswer() {
    vSetDialogRunner([this](QDialog& dlg) {
      // Only properties dialogs leave a text. Another kind of dialog would be accepted without a
      // trace, so an empty list means that no properties dialog was run.
      if (auto* const pProps = qobject_cast<CDlgProperties*>(&dlg)) texts.push_back(pProps->strText());
      return int(QDialog::Accepted);
    });
  }
  ~DialogAnswer() { vSetDialogRunner({}); }
  std::vector<std::string> texts;
};

}  // namespace

class CLeftViewTest : public QObject {
  Q_OBJECT

 private slots:
  void AnEmptyGrammarShowsTheFourSections();
  void ItemsFollowTheEngineAndAreRebuiltOnEveryUpdate();
  void ContextMenuStatesFollowTheTarget();
  void TheRightClickedItemIsTheTargetBeforeTheSelection();
  void WithoutATargetTheCommandsDoNothing();
  void ShowPropertiesTakesTheItemDataAsAtomId();
  void ShowDiagramIsOfferedOnRulesAndOpensTheirDiagram();
  void ChangingTheSelectionAsksForTheEditor();
  void TheSelectionSpansTheRowAndLinesJoinTheItems();
};

void CLeftViewTest::AnEmptyGrammarShowsTheFourSections() {
  Bench bench("[tokens]\n[seperators]\n[rules]\n[grammar]\n");
  QCOMPARE(strDump(bench.tree), QStringLiteral("[tokens]\t0\n[seperators]\t0\n[rules]\t0\n[grammar]\t0\n"));
  bench.doc.OnNewDocument();
  QCOMPARE(strDump(bench.tree), QStringLiteral("[tokens]\t0\n[seperators]\t0\n[rules]\t0\n[grammar]\t0\n"));
}

void CLeftViewTest::ItemsFollowTheEngineAndAreRebuiltOnEveryUpdate() {
  Bench bench(kGrammar);
  const QString strDumped = strDump(bench.tree);
  // The separator under [seperators], the literal under [tokens], the rule
  // kind under [rules], the rule with its two definitions in file order.
  QVERIFY(strDumped.startsWith(QStringLiteral("[tokens]\t0\n  while$\t")));
  QVERIFY(strDumped.contains(QStringLiteral("[seperators]\t0\n  +$\t")));
  QVERIFY(strDumped.contains(QStringLiteral("[rules]\t0\n  number!\t")));
  // The rule's own number is read from the tree, since the engine assigns it; the definitions' 1
  // and 2 are written out because they come from the grammar text.
  QVERIFY(strDumped.contains(
      QStringLiteral("  sum\t%1\n    {number!}{+$}{sum}\t1\n    {number!}\t2\n")
          .arg(bench.pItem("[grammar]/sum")->data(0, CLeftView::kItemDataRole).toInt())));

  // Expanding first gives the rebuild something to undo. On a tree that was never expanded, the
  // check after the update would pass even if nothing had been rebuilt.
  bench.pItem("[grammar]")->setExpanded(true);
  // Any hint rebuilds the tree, collapsed.
  bench.doc.UpdateAllViews(HINT_RENUMBER_WEAK);
  QVERIFY(!bench.pItem("[grammar]")->isExpanded());
  bench.doc.OnNewDocument();
  QCOMPARE(bench.tree.topLevelItemCount(), 4);
  QCOMPARE(bench.pItem("[grammar]")->childCount(), 0);
}

void CLeftViewTest::ContextMenuStatesFollowTheTarget() {
  Bench bench(kGrammar);
  {
    // Each menu gets its own block, so that its recorded texts and states do not mix with those of
    // the next. "+$" has no children, hence neither Expand nor Collapse is enabled.
    MenuAnswer menu(QString{});
    bench.tree.vRunContextMenu(bench.pItem("[seperators]/+$"), {});
    QCOMPARE(menu.texts, QStringList({"Expand", "Collapse", "-", "Show Properties ..."}));
    QCOMPARE(menu.enabled["Expand"], false);
    QCOMPARE(menu.enabled["Collapse"], false);
    QCOMPARE(menu.enabled["Show Properties ..."], true);
  }
  QTreeWidgetItem* const pGrammar = bench.pItem("[grammar]");
  {
    // The states are recorded before the chosen command takes effect: Expand is enabled here
    // because the item is still collapsed, and the check after the block sees it expanded.
    MenuAnswer menu(QStringLiteral("Expand"));
    bench.tree.vRunContextMenu(pGrammar, {});
    QCOMPARE(menu.enabled["Expand"], true);
    QCOMPARE(menu.enabled["Collapse"], false);
  }
  QVERIFY(pGrammar->isExpanded());
  {
    MenuAnswer menu(QStringLiteral("Collapse"));
    bench.tree.vRunContextMenu(pGrammar, {});
    QCOMPARE(menu.enabled["Expand"], false);
    QCOMPARE(menu.enabled["Collapse"], true);
  }
  QVERIFY(!pGrammar->isExpanded());
}

void CLeftViewTest::TheRightClickedItemIsTheTargetBeforeTheSelection() {
  Bench bench(kGrammar);
  bench.tree.resize(300, 400);
  bench.tree.show();
  QVERIFY(QTest::qWaitForWindowExposed(&bench.tree));
  // The selection is put on another item than the one clicked, so the checks can tell which of the
  // two the command took, and that the right click left the selection alone.
  bench.pItem("[rules]")->setSelected(true);
  QTreeWidgetItem* const pGrammar = bench.pItem("[grammar]");

  MenuAnswer menu(QStringLiteral("Expand"));
  const QPoint pt = bench.tree.visualItemRect(pGrammar).center();
  QContextMenuEvent click(QContextMenuEvent::Mouse, pt, bench.tree.viewport()->mapToGlobal(pt));
  QApplication::sendEvent(bench.tree.viewport(), &click);
  QVERIFY(pGrammar->isExpanded());
  QVERIFY(!bench.pItem("[rules]")->isExpanded());
  QVERIFY(bench.pItem("[rules]")->isSelected());

  // From the keyboard, the selection is the target.
  MenuAnswer fromKeys(QStringLiteral("Expand"));
  // The point (1, 1) lies in the top row, on "[tokens]". If the position counted for a keyboard
  // event, that item would be the target and "[rules]" would stay collapsed.
  QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(1, 1),
                        bench.tree.viewport()->mapToGlobal(QPoint(1, 1)));
  QApplication::sendEvent(bench.tree.viewport(), &key);
  QVERIFY(bench.pItem("[rules]")->isExpanded());
}

void CLeftViewTest::WithoutATargetTheCommandsDoNothing() {
  Bench bench(kGrammar);
  DialogAnswer dialogs;
  MenuAnswer menu(QStringLiteral("Show Properties ..."));
  bench.tree.vRunContextMenu(nullptr, {});
  QCOMPARE(menu.enabled["Expand"], false);
  QCOMPARE(menu.enabled["Collapse"], false);
  QVERIFY(dialogs.texts.empty());
}

void CLeftViewTest::ShowPropertiesTakesTheItemDataAsAtomId() {
  Bench bench(kGrammar);
  DialogAnswer dialogs;
  MenuAnswer menu(QStringLiteral("Show Properties ..."));
  // A section header carries 0, which yields the text "<NULL>"; sum carries its atom id, which
  // yields the properties of a rule.
  bench.tree.vRunContextMenu(bench.pItem("[tokens]"), {});
  bench.tree.vRunContextMenu(bench.pItem("[grammar]/sum"), {});
  QCOMPARE(dialogs.texts.size(), std::size_t(2));
  QCOMPARE(dialogs.texts[0], std::string("<NULL>"));
  QVERIFY(dialogs.texts[1].find("MType:\t\tATM_MTYPE_RULE\r\n") != std::string::npos);
}

void CLeftViewTest::ShowDiagramIsOfferedOnRulesAndOpensTheirDiagram() {
  // Definitions are no rules, though their data, a custom id, may equal a
  // rule's atom id: here the first one's 4 is sum's.
  Bench bench(
      "[tokens]\n20:while\n[seperators]\n0: \n10:+\n[rules]\n30:numbers\n[grammar]\n"
      "4:{sum}=10:{number!}{+$}{sum}\n5:{sum}=20:{number!}\n");
  // Checks the premise before the rows rely on it. Should a change to the grammar give sum another
  // atom id, this fails, instead of letting the definition's row pass without the clash it is
  // meant to cover.
  QCOMPARE(bench.pItem("[grammar]/sum/{number!}{+$}{sum}")->data(0, CLeftView::kItemDataRole),
           bench.pItem("[grammar]/sum")->data(0, CLeftView::kItemDataRole));
  const struct {
    const char* pszItem;
    bool bOffered;
  } rows[] = {
      {"[grammar]/sum", true},
      {"[grammar]", false},
      {"[grammar]/sum/{number!}{+$}{sum}", false},
      {"[grammar]/sum/{number!}", false},
      {"[seperators]/+$", false},
      {"[rules]/number!", false},
  };
  for (const auto& row : rows) {
    QTreeWidgetItem* const pItem = bench.pItem(QString::fromLatin1(row.pszItem));
    QVERIFY2(pItem != nullptr, row.pszItem);
    MenuAnswer menu(QString{});
    bench.tree.vRunContextMenu(pItem, {});
    QVERIFY2(menu.texts.contains("Show diagram") == row.bOffered, row.pszItem);
    // "Show diagram" comes after the four fixed entries, so the first four are the same for each
    // row, offered or not.
    QCOMPARE(menu.texts.mid(0, 4), QStringList({"Expand", "Collapse", "-", "Show Properties ..."}));
  }

  MenuAnswer menu(QStringLiteral("Show diagram"));
  bench.tree.vRunContextMenu(bench.pItem("[grammar]/sum"), {});
  // The window is found as a descendant of the tree, so Qt deletes it along with the tree at the
  // latest.
  const QList<CDiagramWnd*> windows = bench.tree.findChildren<CDiagramWnd*>();
  QCOMPARE(windows.size(), 1);
  QVERIFY(windows[0]->isVisible());
  QCOMPARE(windows[0]->strRule(), std::string("sum"));
  const std::int32_t nSum = bench.doc.compiler().atoms().nAtomByName("sum");
  QCOMPARE(windows[0]->strSvg(), CRuleDiagram(bench.doc.compiler(), bench.doc.lines(), nSum).strSvg());
  // A new document takes nothing from the window.
  bench.doc.OnNewDocument();
  QCOMPARE(windows[0]->strRule(), std::string("sum"));
  windows[0]->close();
}

void CLeftViewTest::ChangingTheSelectionAsksForTheEditor() {
  Bench bench(kGrammar);
  int nCalls = 0;
  bench.tree.vSetEnsureEditor([&nCalls] { ++nCalls; });
  bench.tree.setCurrentItem(bench.pItem("[rules]"));
  // A lower bound, so the test does not depend on how many notifications one change of the current
  // item causes.
  QVERIFY(nCalls >= 1);
}

void CLeftViewTest::TheSelectionSpansTheRowAndLinesJoinTheItems() {
  Bench bench(kGrammar);
  bench.tree.resize(300, 200);
  bench.tree.show();
  QVERIFY(QTest::qWaitForWindowExposed(&bench.tree));
  QTreeWidgetItem* const pGrammar = bench.pItem("[grammar]");
  pGrammar->setExpanded(true);
  QTreeWidgetItem* const pSum = bench.pItem("[grammar]/sum");
  bench.tree.setCurrentItem(pSum);
  const QImage image = bench.tree.viewport()->grab().toImage();
  const QRect rcSum = bench.tree.visualItemRect(pSum);
  const int nIndent = bench.tree.indentation();
  const int yMid = rcSum.center().y();
  const QColor crHighlight = bench.tree.palette().color(QPalette::Inactive, QPalette::Highlight);
  // The highlight runs from the left edge to the right edge, past the text
  // (the style may shade its own part a little).
  const auto bNear = [](const QColor& a, const QColor& b) {
    // Each colour channel may differ by up to 15: 200 against 215 passes, 200 against 216 does
    // not.
    return std::abs(a.red() - b.red()) < 16 && std::abs(a.green() - b.green()) < 16 &&
           std::abs(a.blue() - b.blue()) < 16;
  };
  QCOMPARE(image.pixelColor(image.width() - 2, yMid), crHighlight);
  QVERIFY(bNear(image.pixelColor(1, rcSum.top() + 1), crHighlight));

  // Dotted lines: down the top items' column, past the boxes, and across
  // to a definition, which has no box.
  const auto nDotsIn = [&image](const QRect& rc) {
    int nDots = 0;
    for (int y = rc.top(); y <= rc.bottom(); ++y) {
      for (int x = rc.left(); x <= rc.right(); ++x) nDots += image.pixelColor(x, y) == QColor(128, 128, 128);
    }
    return nDots;
  };
  const QColor crGrey(128, 128, 128);
  // Half an indentation is the middle of the first column, where the top items' lines and boxes
  // are drawn. With an indentation of 20 this is x = 10.
  const int xTop = nIndent / 2;
  const QRect rcRules = bench.tree.visualItemRect(bench.pItem("[rules]"));
  // Two pixels high, because a dotted line leaves gaps and a single pixel could fall into one.
  QVERIFY(nDotsIn(QRect(xTop, rcRules.top(), 1, 2)) >= 1);
  QTreeWidgetItem* const pDefinition = pSum->child(0);
  pSum->setExpanded(true);
  // A second picture is needed, as the definitions were hidden in the first. Expanding sum adds
  // rows only below it, so the rows of "[tokens]", "[rules]" and "[grammar]" measured from here on
  // still fit the first picture.
  const QImage expanded = bench.tree.viewport()->grab().toImage();
  const QRect rcDefinition = bench.tree.visualItemRect(pDefinition);
  int nAcross = 0;
  // Scans the third column from just right of its middle to just short of the item. With an
  // indentation of 20 that is x = 51 to 58, eight pixels, of which at least two must be grey.
  for (int x = 2 * nIndent + xTop + 1; x < 3 * nIndent - 1; ++x) {
    nAcross += expanded.pixelColor(x, rcDefinition.center().y()) == crGrey;
  }
  QVERIFY(nAcross >= 2);
  // The first item has no line above it.
  const QRect rcTokens = bench.tree.visualItemRect(bench.pItem("[tokens]"));
  QCOMPARE(nDotsIn(QRect(xTop, rcTokens.top(), 1, 2)), 0);
  // Boxes: a plus on the collapsed "[rules]", a minus on "[grammar]".
  const int yRules = rcRules.center().y();
  // Four pixels left of the middle is the box's edge. Two pixels above the middle tells the signs
  // apart: black is the plus's upright stroke, white the inside of a box with a minus.
  QCOMPARE(image.pixelColor(xTop - 4, yRules), crGrey);
  QCOMPARE(image.pixelColor(xTop, yRules - 2), QColor(Qt::black));
  const int yGrammar = bench.tree.visualItemRect(pGrammar).center().y();
  QCOMPARE(image.pixelColor(xTop, yGrammar - 2), QColor(Qt::white));
  QCOMPARE(image.pixelColor(xTop - 2, yGrammar), QColor(Qt::black));
}

QTEST_MAIN(CLeftViewTest)
#include "CLeftView_test.moc"
