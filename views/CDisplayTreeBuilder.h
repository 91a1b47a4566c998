#pragma once
// Builds the display tree of the parse tree window from a parse tree, as the
// evaluation dialog does after Evaluate and after Rebalance.
//
// The display is the parse tree as it stands: every branch is a box of its
// own with all its children in order, and only placeholders are left out.
// It does not use cxaChildIterator, whose walk runs on into the children of a
// following sibling branch and passes over sibling branches after a branch;
// that drops the rows of sibling branches that recursion and rebalancing make.

#include <memory>

class cxAtomTable;
class cxaParseBranch;
class CDisplayBranch;

// The display root for pRoot, labelled like every branch with its atom's name
// (empty when the atom has none), all branches expanded; leaves are labelled
// with their token's text, "<NULL>" without one. nullptr when pRoot is null or
// when bParseTreeViewActive (the option "Parse tree view activated during
// evaluation") is off. Does not take ownership of anything: the parse tree
// must outlive the display tree, the atom table only the call. Does not
// recurse on the depth of the tree. bArena false makes every box on the
// heap, the reference the arena is tested against.
std::unique_ptr<CDisplayBranch> pBuildDisplayTree(const cxaParseBranch* pRoot,
                                                  const cxAtomTable& atoms,
                                                  bool bParseTreeViewActive, bool bArena = true);
