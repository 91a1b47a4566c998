#pragma once
// Builds parse trees for the view-model tests from a compact text: words are
// token leaves, "_" a placeholder, "~" a leaf whose token has no text, and
// "Name(" ... ")" a branch of the rule atom Name (created in the atom table
// on first use). Items are separated by blanks: "E( 1 + T( 2 ) ) 5".

#include <deque>
#include <memory>
#include <sstream>
#include <string>

#include "analyzer/cxAtomTable.h"
#include "analyzer/cxaParseTree.h"
#include "tokenizer/cxToken.h"

class ParseTreeText {
 public:
  // The root (atom 0, id -1) with the items of strText as its children.
  std::unique_ptr<cxaParseBranch> pBuild(const std::string& strText) {
    cxaParseTree holder;
    std::istringstream in(strText);
    std::string strWord;
    while (in >> strWord) {
      if (strWord == ")") {
        holder.vCloseBranch();
      } else if (strWord.size() > 1 && strWord.back() == '(') {
        const std::int32_t nAtom = atoms.nAtomByName(strWord.substr(0, strWord.size() - 1), true);
        holder.pOpenBranch(nAtom, 1, 10, false, false);
      } else if (strWord == "_") {
        holder.pAddLeaf(nullptr);
      } else {
        holder.pAddLeaf(pToken(strWord == "~" ? nullptr : strWord.c_str()));
      }
    }
    return std::move(holder.pRoot);
  }

  cxToken* pToken(const char* pszText) {
    cxToken& token = tokens.emplace_back();
    token.nTOID = static_cast<std::int32_t>(tokens.size());
    token.nAtmType = -1;
    token.nIDValue = -1;
    if (pszText != nullptr) token.pszText = texts.emplace_back(pszText).c_str();
    return &token;
  }

  cxAtomTable atoms;
  std::deque<cxToken> tokens;  // deques: leaves keep pointers into them
  std::deque<std::string> texts;
};
