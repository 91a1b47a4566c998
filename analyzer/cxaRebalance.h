#pragma once
// Reshapes a parse tree after the fact by precedence. The parser recognises
// recursive rules iteratively, so an operator chain comes out as a row of
// sibling branches of one rule with placeholders where the recursion was not
// expanded; rebalancing exchanges neighbouring branches of the chosen rule
// into each other's placeholders, nests or groups them by priority, and then
// flattens branches whose only child is a branch. Works in place, keeps no
// state and may be applied again.

#include <cstdint>

class cxaParseBranch;

// pRoot may be nullptr (nothing happens). Branches it creates carry
// BRANCH_ID_REBALANCED; branches it removes are destroyed with their
// placeholders. Does not recurse on the depth of the tree.
void vRebalance(cxaParseBranch* pRoot, std::int32_t nRuleAtom);
