#include "views/CTreeChanges.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "analyzer/cxaParseTree.h"
#include "tokenizer/cxToken.h"
#include "views/CDisplayTree.h"

namespace {

// The token of a leaf box, or nullptr for a box without one.
const cxToken* pTokenOf(const CDisplayNode& node) {
  const cxaParseItem* const pItem = node.pParseNode;
  if (!node.bLeaf || pItem == nullptr || pItem->bIsBranch() || pItem->bIsPlaceholder()) {
    return nullptr;
  }
  return static_cast<const cxaParseNode*>(pItem)->pGetToken();
}

}  // namespace

std::string strChangeSummary(const CTreeChangeCount& count) {
  return std::to_string(count.nNew) + (count.nNew == 1 ? " box new, " : " boxes new, ") +
         std::to_string(count.nGone) + " gone since the last evaluation";
}

void CTreeHistory::vClear() {
  m_names.clear();
  for (CRemembered& tree : m_trees) tree = CRemembered{};
}

std::int32_t CTreeHistory::nNameIndex(std::string_view name) {
  if (const auto it = m_names.find(name); it != m_names.end()) return it->second;
  const auto nIndex = static_cast<std::int32_t>(m_names.size());
  m_names.emplace(std::string(name), nIndex);
  return nIndex;
}

bool CTreeHistory::bBefore(const CBoxKey& a, const CBoxKey& b) {
  if (a.nStart != b.nStart) return a.nStart < b.nStart;
  if (a.nEnd != b.nEnd) return a.nEnd > b.nEnd;
  return a.nName > b.nName;
}

void CTreeHistory::vSortSlots(const std::vector<CBoxKey>& keys, std::vector<std::uint32_t>& order) {
  const auto bLess = [&keys](std::uint32_t a, std::uint32_t b) {
    if (bBefore(keys[a], keys[b])) return true;
    if (bBefore(keys[b], keys[a])) return false;
    return a > b;
  };
  const auto bSameSpan = [&keys](std::uint32_t a, std::uint32_t b) {
    return keys[a].nStart == keys[b].nStart && keys[a].nEnd == keys[b].nEnd;
  };
  // Boxes below a branch lie inside its span, so a walk meets the spans in
  // order; anything else (tokens without a place, all at 0) is sorted whole.
  for (std::size_t i = 1; i < order.size(); ++i) {
    const CBoxKey& before = keys[order[i - 1]];
    const CBoxKey& key = keys[order[i]];
    if (before.nStart > key.nStart || (before.nStart == key.nStart && before.nEnd < key.nEnd)) {
      std::sort(order.begin(), order.end(), bLess);
      return;
    }
  }
  // The order is total, so sorting each run of one span where it stands
  // gives what sorting the whole would.
  for (std::size_t i = 0; i < order.size();) {
    std::size_t j = i + 1;
    while (j < order.size() && bSameSpan(order[i], order[j])) ++j;
    if (j - i > 1) std::sort(order.begin() + static_cast<std::ptrdiff_t>(i),
                             order.begin() + static_cast<std::ptrdiff_t>(j), bLess);
    i = j;
  }
}

std::optional<CTreeChangeCount> CTreeHistory::markChanges(CDisplayBranch& root,
                                                          std::string_view sample,
                                                          const std::string& strRule,
                                                          bool bRebalanced) {
  // Every box that covers a token, in walk order (a branch before the boxes
  // below it); a branch's key is filled in once its last child is done.
  std::vector<CBoxKey> keys;
  std::vector<CDisplayNode*> nodes;
  struct Frame {
    CDisplayBranch* pBranch;
    std::size_t nNext;
    std::size_t nSlot;  // of the branch in keys
    bool bCovers;       // a token lies below
  };
  std::vector<Frame> stack{{&root, 0, 0, false}};
  std::vector<bool> covered;  // per slot: whether its branch covers a token
  const auto vCover = [&](Frame& frame, std::int32_t nStart, std::int32_t nEnd) {
    if (frame.pBranch == &root) return;
    CBoxKey& key = keys[frame.nSlot];
    key.nStart = frame.bCovers ? std::min(key.nStart, nStart) : nStart;
    key.nEnd = frame.bCovers ? std::max(key.nEnd, nEnd) : nEnd;
    frame.bCovers = true;
  };
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.nNext == frame.pBranch->children.size()) {
      const Frame done = frame;
      stack.pop_back();
      if (stack.empty()) continue;
      covered[done.nSlot] = done.bCovers;
      if (done.bCovers) vCover(stack.back(), keys[done.nSlot].nStart, keys[done.nSlot].nEnd);
      continue;
    }
    CDisplayNode* const pNode = frame.pBranch->children[frame.nNext++].get();
    pNode->bChanged = false;
    if (!pNode->bLeaf) {
      auto* const pBranch = static_cast<CDisplayBranch*>(pNode);
      keys.push_back({0, 0, nNameIndex(pBranch->strLabel())});
      nodes.push_back(pBranch);
      covered.push_back(false);
      stack.push_back({pBranch, 0, keys.size() - 1, false});  // invalidates frame
      continue;
    }
    const cxToken* const pToken = pTokenOf(*pNode);
    if (pToken == nullptr) continue;
    keys.push_back({pToken->nStart, pToken->nEnd, -1});
    nodes.push_back(pNode);
    covered.push_back(true);
    vCover(frame, pToken->nStart, pToken->nEnd);
  }

  // Slots sorted by key; of equal keys the later in the walk first, so that
  // of boxes alike the outer ones are left over as new.
  std::vector<std::uint32_t> order;
  order.reserve(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (covered[i]) order.push_back(static_cast<std::uint32_t>(i));
  }
  vSortSlots(keys, order);

  CRemembered& last = m_trees[bRebalanced ? 1 : 0];
  const std::size_t nHash = std::hash<std::string_view>{}(sample);
  const bool bComparable = last.bValid && last.nSampleHash == nHash &&
                           last.nSampleSize == sample.size() && last.strRule == strRule;
  std::optional<CTreeChangeCount> count;
  if (bComparable) {
    count.emplace();
    std::size_t nOld = 0;
    for (const std::uint32_t nSlot : order) {
      const CBoxKey& key = keys[nSlot];
      while (nOld < last.keys.size() && bBefore(last.keys[nOld], key)) {
        ++nOld;
        ++count->nGone;
      }
      if (nOld < last.keys.size() && last.keys[nOld] == key) {
        ++nOld;
        continue;
      }
      nodes[nSlot]->bChanged = true;
      ++count->nNew;
    }
    count->nGone += static_cast<std::int64_t>(last.keys.size() - nOld);
  }

  last.bValid = true;
  last.nSampleHash = nHash;
  last.nSampleSize = sample.size();
  last.strRule = strRule;
  last.keys.clear();
  last.keys.reserve(order.size());
  for (const std::uint32_t nSlot : order) last.keys.push_back(keys[nSlot]);
  return count;
}
