#include "views/CTreeFind.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "views/CDisplayTree.h"

namespace {

char cFolded(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Labels are mostly a token's text or a rule's name, a few bytes long: a
// plain loop over them costs less than the library's search, which is built
// for long texts.
bool bShortLabelContains(std::string_view label, std::string_view text) {
  const std::size_t nLast = label.size() - text.size();
  const char cFirst = text[0];
  for (std::size_t i = 0; i <= nLast; ++i) {
    if (label[i] != cFirst) continue;
    std::size_t j = 1;
    while (j < text.size() && label[i + j] == text[j]) ++j;
    if (j == text.size()) return true;
  }
  return false;
}

constexpr std::size_t kShortLabel = 32;

}  // namespace

bool bLabelContains(std::string_view label, std::string_view text, bool bCaseSensitive) {
  if (text.empty()) return true;
  if (label.size() < text.size()) return false;
  if (bCaseSensitive) {
    if (label.size() <= kShortLabel) return bShortLabelContains(label, text);
    return label.find(text) != std::string_view::npos;
  }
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
  // The branches of one rule share one text for its name, and a tree has a
  // handful of rules: whether a branch's label holds the text is decided
  // once per such text.
  struct Seen {
    const char* pText = nullptr;
    std::size_t nSize = 0;
    bool bFound = false;
  };
  std::array<Seen, 16> seen{};
  const auto bBranchFound = [&](std::string_view label) {
    Seen& slot = seen[(reinterpret_cast<std::uintptr_t>(label.data()) >> 3) % seen.size()];
    if (slot.pText != label.data() || slot.nSize != label.size()) {
      slot = {label.data(), label.size(), bLabelContains(label, text, bCaseSensitive)};
    }
    return slot.bFound;
  };
  vVisitBoxes(*pRoot, [&](CDisplayNode& node, const std::vector<CBoxFrame>&) {
    if (node.bLeaf) {
      // A label too short to hold the text is passed over without reading
      // it: most labels are a token's text, which lies away from the box.
      if (node.nLabelSize() >= text.size() &&
          bLabelContains(node.strLabel(), text, bCaseSensitive)) {
        m_matches.push_back(&node);
      }
      return EBoxVisit::Enter;
    }
    const auto& branch = static_cast<const CDisplayBranch&>(node);
    const bool bNeverShows = branch.bExpanded && branch.children.empty();
    if (!bNeverShows && bBranchFound(node.strLabel())) m_matches.push_back(&node);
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
