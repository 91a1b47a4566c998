#pragma once
// Find in the parse tree window: the boxes whose label (a token's text or a
// rule's name) contains a text, in tree order (depth first, a branch before
// the boxes below it), and a current match that steps forward and back
// around them. Boxes inside collapsed branches are found too; the window
// expands the branches above a match to show it (bRevealBox).
//
// Holds pointers into one display tree and does not own it: search again,
// or clear, whenever the tree is replaced. Nothing here recurses on the
// depth of the tree.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class CDisplayBranch;
class CDisplayNode;

// Whether label contains text; without bCaseSensitive, ASCII letters match
// either case (other bytes match only themselves).
bool bLabelContains(std::string_view label, std::string_view text, bool bCaseSensitive);

// Expands every collapsed branch on the way from the root to pBox; whether
// any was expanded. A box that is not in the tree changes nothing.
bool bRevealBox(CDisplayBranch& root, const CDisplayNode* pBox);

class CTreeFind {
 public:
  // Every box of pRoot (nullptr for none) that the text finds, except
  // expanded branches without children, which never show; the first one
  // becomes current. An empty text finds nothing.
  void vSearch(CDisplayBranch* pRoot, std::string_view text, bool bCaseSensitive);
  void vClear();

  // The next and the previous match, around the ends; nullptr without any.
  CDisplayNode* pNext();
  CDisplayNode* pPrevious();

  CDisplayNode* pCurrent() const;
  std::size_t nCount() const { return m_matches.size(); }
  // 1 for the first match; 0 without any.
  std::size_t nCurrent() const { return m_matches.empty() ? 0 : m_nCurrent + 1; }
  const std::vector<CDisplayNode*>& matches() const { return m_matches; }
  // "N of M", or "0 of 0" when the text finds nothing; empty without a text.
  std::string strStatus() const;

 private:
  std::vector<CDisplayNode*> m_matches;  // not owned
  std::size_t m_nCurrent = 0;
  bool m_bSearched = false;  // with a text
};
