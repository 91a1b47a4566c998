#include "views/CDisplayTree.h"

#include <ostream>
#include <sstream>

CDisplayBranch::~CDisplayBranch() {
  // Children of each doomed branch move onto the work list before it goes,
  // so every destructor that runs here finds no children of its own.
  std::vector<std::unique_ptr<CDisplayNode>> pending = std::move(children);
  while (!pending.empty()) {
    std::unique_ptr<CDisplayNode> pNode = std::move(pending.back());
    pending.pop_back();
    if (pNode->bLeaf) continue;
    auto& grandchildren = static_cast<CDisplayBranch&>(*pNode).children;
    for (auto& pChild : grandchildren) pending.push_back(std::move(pChild));
    grandchildren.clear();
  }
}

CDisplayNode* CDisplayBranch::pAppend(std::unique_ptr<CDisplayNode> pChild) {
  children.push_back(std::move(pChild));
  return children.back().get();
}

void vPrintDisplayTree(std::ostream& out, const CDisplayBranch& root) {
  struct Frame {
    const CDisplayBranch* pBranch;
    std::size_t nNext;  // index of the next child to print
  };
  std::vector<Frame> stack;
  if (root.bExpanded) stack.push_back({&root, 0});
  std::string strIndent;
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.nNext == frame.pBranch->children.size()) {
      stack.pop_back();
      if (!stack.empty()) strIndent.resize(strIndent.size() - 2);
      continue;
    }
    const CDisplayNode& node = *frame.pBranch->children[frame.nNext++];
    out << strIndent;
    if (node.bLeaf) {
      out << '[' << node.strLabel << "]\n";
      continue;
    }
    out << node.strLabel << '\n';
    const auto& branch = static_cast<const CDisplayBranch&>(node);
    if (!branch.bExpanded || branch.children.empty()) continue;
    stack.push_back({&branch, 0});  // invalidates frame; not used again
    strIndent.append(2, ' ');
  }
}

std::string strPrintDisplayTree(const CDisplayBranch& root) {
  std::ostringstream out;
  vPrintDisplayTree(out, root);
  return out.str();
}
