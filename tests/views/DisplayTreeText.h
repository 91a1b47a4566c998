#pragma once
// Builds display trees for the layout and window tests from a compact text:
// words are leaves, "Name(" opens an expanded branch, "Name[" a collapsed
// one, ")" or "]" closes it: "E( 1 + T[ 2 ] )". The root is unlabelled.

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "views/CDisplayTree.h"

inline std::unique_ptr<CDisplayBranch> pTree(const std::string& strText) {
  auto pRoot = CDisplayBranch::pNew("", nullptr);
  std::vector<CDisplayBranch*> open{pRoot.get()};
  std::istringstream in(strText);
  std::string strWord;
  while (in >> strWord) {
    const char cLast = strWord.back();
    if (strWord == ")" || strWord == "]") {
      open.pop_back();
    } else if (strWord.size() > 1 && (cLast == '(' || cLast == '[')) {
      auto pBranch =
          CDisplayBranch::pNew(strWord.substr(0, strWord.size() - 1), nullptr);
      pBranch->bExpanded = cLast == '(';
      open.push_back(static_cast<CDisplayBranch*>(open.back()->pAppend(std::move(pBranch))));
    } else {
      open.back()->pAppend(CDisplayNode::pNew(strWord, nullptr));
    }
  }
  return pRoot;
}
