#include "views/CTreeFind.h"

#include <algorithm>

#include "views/CDisplayTree.h"

namespace {

char cFolded(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool bLabelContains(std::string_view label, std::string_view text, bool bCaseSensitive) {
  if (text.empty()) return true;
  if (bCaseSensitive) return label.find(text) != std::string_view::npos;
  const auto it = std::search(label.begin(), label.end(), text.begin(), text.end(),
                              [](char a, char b) { return cFolded(a) == cFolded(b); });
  return it != label.end();
}

bool bRevealBox(CDisplayBranch& root, const CDisplayNode* pBox) {
  bool bExpanded = false;
  vVisitBoxes(root, [&](CDisplayNode& node, const std::vector<CBoxFrame>& path) {
    if (&node != pBox) return EBoxVisit::Enter;
    for (std::size_t i = 1; i < path.size(); ++i) {
      if (!path[i].pBranch->bExpanded) {
        path[i].pBranch->bExpanded = true;
        bExpanded = true;
      }
    }
    return EBoxVisit::Stop;
  });
  return bExpanded;
}

void CTreeFind::vSearch(CDisplayBranch* pRoot, std::string_view text, bool bCaseSensitive) {
  vClear();
  m_bSearched = !text.empty();
  if (pRoot == nullptr || text.empty()) return;
  vVisitBoxes(*pRoot, [&](CDisplayNode& node, const std::vector<CBoxFrame>&) {
    const bool bNeverShows =
        !node.bLeaf && static_cast<const CDisplayBranch&>(node).bExpanded &&
        static_cast<const CDisplayBranch&>(node).children.empty();
    // A label too short to hold the text is passed over without reading it:
    // most labels are a token's text, which lies away from the box.
    if (!bNeverShows && node.nLabelSize() >= text.size() &&
        bLabelContains(node.strLabel(), text, bCaseSensitive)) {
      m_matches.push_back(&node);
    }
    return EBoxVisit::Enter;
  });
}

void CTreeFind::vClear() {
  m_matches.clear();
  m_nCurrent = 0;
  m_bSearched = false;
}

CDisplayNode* CTreeFind::pCurrent() const {
  return m_matches.empty() ? nullptr : m_matches[m_nCurrent];
}

CDisplayNode* CTreeFind::pNext() {
  if (m_matches.empty()) return nullptr;
  m_nCurrent = (m_nCurrent + 1) % m_matches.size();
  return pCurrent();
}

CDisplayNode* CTreeFind::pPrevious() {
  if (m_matches.empty()) return nullptr;
  m_nCurrent = (m_nCurrent + m_matches.size() - 1) % m_matches.size();
  return pCurrent();
}

std::string CTreeFind::strStatus() const {
  if (!m_bSearched) return {};
  return std::to_string(nCurrent()) + " of " + std::to_string(nCount());
}
