#pragma once
// From a box of the parse tree back to the grammar: the alternative (rule
// definition) that made a branch, the document line it was compiled from,
// and where that line stands in an editor whose text may have moved on
// since the last reparse.
//
// The engine compiles only the document's lines that carry no error, so a
// definition's line index counts those lines alone.

#include <cstdint>
#include <string>

class cxAnalyzer;
class cxaRuleDef;
class CDisplayNode;
class CEditorControl;
class CLexorbisDoc;

// The definition that made the box's branch: the last one with the
// branch's id, for the branch's rule, that makes branches at all. nullptr
// for a leaf, a branch made by rebalancing and a box without a parse item.
// The box's parse item must still be alive.
const cxaRuleDef* pDefinitionOfBox(const cxAnalyzer& analyzer, const CDisplayNode& box);

// The 0-based document line that the engine read as nCompiledLine; -1
// when there is none.
std::int32_t nDocumentLine(const CLexorbisDoc& doc, std::int32_t nCompiledLine);

// A document line with its text, or nLine -1.
struct CGrammarLine {
  std::int32_t nLine = -1;
  std::string strText;
};
// The document line of the box's definition, from the document's engine.
CGrammarLine grammarLineOfBox(const CLexorbisDoc& doc, const CDisplayNode& box);

// The editor line that holds strText: nLine itself when it does, else the
// nearest one that does (the earlier of two as near); -1 when none does.
std::int32_t nEditorLineOf(const CEditorControl& editor, std::int32_t nLine,
                           const std::string& strText);
