#pragma once
// Builds the display tree of the parse tree window from a parse tree, as the
// evaluation dialog does after Evaluate and after Rebalance.
//
// The children of each branch are walked with cxaChildIterator, so the
// display follows the iterator's rules: placeholders are left out; after a
// branch child, the sibling branches that follow it directly are passed over
// up to the next leaf; and when a branch's own children run out, the walk goes
// on into the children of its next sibling for as long as that is a branch.

#include <memory>

class cxAtomTable;
class cxaParseBranch;
class CDisplayBranch;

// The display root for pRoot, labelled like every branch with its atom's name
// (empty when the atom has none), all branches expanded; leaves are labelled
// with their token's text, "<NULL>" without one. nullptr when pRoot is null or
// when bParseTreeViewActive (the option "Parse tree view activated during
// evaluation") is off. Does not take ownership of anything: the parse tree
// must outlive the display tree, the atom table only the call.
std::unique_ptr<CDisplayBranch> pBuildDisplayTree(const cxaParseBranch* pRoot,
                                                  const cxAtomTable& atoms,
                                                  bool bParseTreeViewActive);
