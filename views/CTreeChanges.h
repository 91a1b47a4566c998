#pragma once
// What changed between two evaluations of the same sample with the same
// rule, typically around an edit of the grammar: the boxes of the new tree
// that the previous tree did not have, and how many of the previous tree's
// boxes are gone. Boxes are compared by structure, not by identity: a branch
// by its rule's name and the sample bytes its tokens cover (first token's
// start to last token's end), a leaf by its token's bytes. Equal boxes pair
// off one to one, so a rule that now nests once more inside itself over the
// same tokens counts as one new box.
//
// The history outlives the trees it compares: it keeps a compact key per box
// (no pointers into the tree, whose parse items die with the evaluation).
// It keeps the last tree as evaluated and the last as rebalanced apart, so
// that each is compared with its own kind. Nothing here recurses on the
// depth of the tree.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CDisplayBranch;

struct CTreeChangeCount {
  std::int64_t nNew = 0;   // boxes of the new tree without an equal in the old
  std::int64_t nGone = 0;  // boxes of the old tree without an equal in the new
  friend constexpr bool operator==(const CTreeChangeCount&, const CTreeChangeCount&) = default;
};

// "3 boxes new, 2 gone since the last evaluation" ("1 box new" for one).
std::string strChangeSummary(const CTreeChangeCount& count);

class CTreeHistory {
 public:
  // Compares the tree with the last one remembered for the same sample, rule
  // and kind, sets bChanged on exactly its new boxes (and clears it on every
  // other box), then remembers this tree in that one's place. nullopt, with
  // no box marked, when there is nothing to compare with. Boxes without a
  // token below them (a display tree built without a parse tree) are left
  // out. The tree's parse items and their tokens must be alive for the call.
  std::optional<CTreeChangeCount> markChanges(CDisplayBranch& root, std::string_view sample,
                                              const std::string& strRule, bool bRebalanced);
  void vClear();

  // Ordered by start, then the longer first, then the higher name: the
  // order in which a walk from the root meets boxes, nearly, so that
  // sorting them costs little more than reading them.
  struct CBoxKey {
    std::int32_t nStart;
    std::int32_t nEnd;
    std::int32_t nName;  // an index into m_names; -1 for a leaf
    friend constexpr bool operator==(const CBoxKey&, const CBoxKey&) = default;
  };
  static bool bBefore(const CBoxKey& a, const CBoxKey& b);
  // Sorts slots of keys by their keys, of equal keys the higher slot first.
  // Slots in walk order are sorted but for runs of one span (a chain of
  // rules over the same tokens), which are then all that is sorted.
  static void vSortSlots(const std::vector<CBoxKey>& keys, std::vector<std::uint32_t>& order);

 private:
  struct CRemembered {
    bool bValid = false;
    std::size_t nSampleHash = 0;
    std::size_t nSampleSize = 0;
    std::string strRule;
    std::vector<CBoxKey> keys;  // sorted
  };
  std::int32_t nNameIndex(std::string_view name);

  // Looks labels up as the boxes hold them, without a copy.
  struct CNameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const {
      return std::hash<std::string_view>{}(name);
    }
  };
  // branch labels, shared by both kinds
  std::unordered_map<std::string, std::int32_t, CNameHash, std::equal_to<>> m_names;
  CRemembered m_trees[2];                                 // as evaluated, as rebalanced
};
