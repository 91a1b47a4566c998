/*
 * Leads from a box of the displayed parse tree back to the grammar line that defined it, and from
 * there to that line in an editor. The box's branch identifies a rule definition, whose compiled
 * line index is turned into a document index by skipping the lines marked as errors. Since the
 * editor's text may have shifted, nEditorLineOf looks for the line by its text, starting from the
 * expected place.
 */
#include "views/CGrammarLine.h"

#include <algorithm>

#include "analyzer/cxAnalyzer.h"
#include "analyzer/cxaParseTree.h"
#include "analyzer/cxaRuleDef.h"
#include "compiler/cxCompiler.h"
#include "document/CEditorControl.h"
#include "document/CLexorbisDoc.h"
#include "views/CDisplayTree.h"

namespace {

// An editor line without its line end, as the document keeps its lines.
std::string strEditorText(const CEditorControl& editor, std::int32_t nLine) {
  std::string strLine = editor.strLine(nLine);
  // The line feed goes first, as a carriage return before it is only then the last character.
  if (!strLine.empty() && strLine.back() == '\n') strLine.pop_back();
  if (!strLine.empty() && strLine.back() == '\r') strLine.pop_back();
  return strLine;
}

}  // namespace

const cxaRuleDef* pDefinitionOfBox(const cxAnalyzer& analyzer, const CDisplayNode& box) {
  const cxaParseItem* const pItem = box.pParseNode;
  if (box.bLeaf || pItem == nullptr || !pItem->bIsBranch()) return nullptr;
  const auto& branch = static_cast<const cxaParseBranch&>(*pItem);
  // A hidden alternative makes no branch, so its id, which may equal the
  // id rebalancing gives its branches, never names one.
  const cxaRuleDef* pFound = nullptr;
  for (const auto& pDef : analyzer.definitions()) {
    // Both the id and the rule's atom must agree. The search runs to the end, so the last of
    // several matching definitions wins.
    if (pDef->nCustId == branch.nGetIDValue() && pDef->nRuleAtom == branch.nGetAtmType() &&
        !pDef->bHidden) {
      pFound = pDef.get();
    }
  }
  return pFound;
}

std::int32_t nDocumentLine(const CLexorbisDoc& doc, std::int32_t nCompiledLine) {
  if (nCompiledLine < 0) return -1;
  std::int32_t nSeen = 0;
  for (std::int32_t i = 0; i < doc.nLineCount(); ++i) {
    if (doc.line(i).bError) continue;
    if (nSeen++ == nCompiledLine) return i;
  }
  return -1;
}

CGrammarLine grammarLineOfBox(const CLexorbisDoc& doc, const CDisplayNode& box) {
  const cxaRuleDef* const pDef = pDefinitionOfBox(doc.compiler().analyzer(), box);
  if (pDef == nullptr) return {};
  const std::int32_t nLine = nDocumentLine(doc, pDef->nLineIndex);
  if (nLine < 0) return {};
  return {nLine, doc.line(nLine).strLine};
}

std::int32_t nEditorLineOf(const CEditorControl& editor, std::int32_t nLine,
                           const std::string& strText) {
  const std::int32_t nCount = editor.nLineCount();
  if (nCount <= 0) return -1;
  // An empty editor has returned already, as clamp needs an upper bound of at least 0.
  nLine = std::clamp(nLine, 0, nCount - 1);
  for (std::int32_t nDistance = 0; nDistance < nCount; ++nDistance) {
    if (nLine - nDistance >= 0 && strEditorText(editor, nLine - nDistance) == strText) {
      return nLine - nDistance;
    }
    if (nDistance > 0 && nLine + nDistance < nCount &&
        strEditorText(editor, nLine + nDistance) == strText) {
      return nLine + nDistance;
    }
  }
  return -1;
}
