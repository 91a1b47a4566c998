#pragma once
// Parse trees as one line of text, for tests that compare shapes at a glance:
// a branch is its label followed by its children in braces, a leaf its token
// text, a placeholder "_", children separated by single blanks, as in
// «E{1 + T{2}}». The reverse direction builds hand-made trees from the same
// notation. Neither recurses, so deep trees print and build as well.

#include <cctype>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "analyzer/cxaParseTree.h"
#include "tokenizer/cxToken.h"

using BranchLabel = std::function<std::string(const cxaParseBranch&)>;
using AtomName = std::function<std::string(std::int32_t)>;

// Prints the branch and everything below it, labelling branches with fnLabel.
inline std::string strCompactTreeBy(const cxaParseBranch* pRoot, const BranchLabel& fnLabel) {
  if (pRoot == nullptr) return "<null>";
  std::string out = fnLabel(*pRoot) + "{";
  std::vector<const cxaTreeItem*> pending{pRoot->pFirst};  // next item per open level
  while (!pending.empty()) {
    const cxaTreeItem* const pItem = pending.back();
    if (pItem == nullptr) {
      out += "}";
      pending.pop_back();
      continue;
    }
    pending.back() = pItem->pNext();
    if (pItem->pPrev() != nullptr) out += " ";
    if (pItem->bIsBranch()) {
      const auto* const pBranch = static_cast<const cxaParseBranch*>(pItem);
      out += fnLabel(*pBranch) + "{";
      pending.push_back(pBranch->pFirst);
      continue;
    }
    const auto* const pLeaf = static_cast<const cxaParseNode*>(pItem);
    if (pLeaf->pGetToken() == nullptr) {
      out += "_";
    } else {
      out += pLeaf->pGetToken()->pszText ? pLeaf->pGetToken()->pszText : "<notext>";
    }
  }
  return out;
}

// Branches labelled by fnName of their atom, or the atom id without one.
inline std::string strCompactTree(const cxaParseBranch* pRoot, const AtomName& fnName = nullptr) {
  return strCompactTreeBy(pRoot, [&fnName](const cxaParseBranch& b) {
    return fnName ? fnName(b.nGetAtmType()) : std::to_string(b.nGetAtmType());
  });
}

// The label read back by pTreeFromText: name, "*" for a branch made by
// rebalancing, "@prio" unless the priority is the no-rule value, "<" and ">"
// for the recursion flags. «E*@10<» is a left-recursive rebalanced branch.
inline std::string strDetailedLabel(const cxaParseBranch& b, const AtomName& fnName) {
  std::string s = fnName ? fnName(b.nGetAtmType()) : std::to_string(b.nGetAtmType());
  if (b.nGetIDValue() == BRANCH_ID_REBALANCED) s += "*";
  if (b.nGetPrio() != BRANCH_PRIO_NONE) s += "@" + std::to_string(b.nGetPrio());
  if (b.bIsLeftRec()) s += "<";
  if (b.bIsRightRec()) s += ">";
  return s;
}

inline std::string strDetailedTree(const cxaParseBranch* pRoot, const AtomName& fnName) {
  return strCompactTreeBy(
      pRoot, [&fnName](const cxaParseBranch& b) { return strDetailedLabel(b, fnName); });
}

// Checks every parent, sibling and end link below pRoot; returns "" when all
// agree, else a description of the first inconsistency.
inline std::string strLinkFault(const cxaParseBranch* pRoot) {
  std::vector<const cxaParseBranch*> todo{pRoot};
  while (!todo.empty()) {
    const cxaParseBranch* const pBranch = todo.back();
    todo.pop_back();
    const cxaTreeItem* pPrev = nullptr;
    for (const cxaTreeItem* p = pBranch->pFirst; p != nullptr; p = p->pNext()) {
      if (p->pParent() != pBranch) return "child with a wrong parent";
      if (p->pPrev() != pPrev) return "child with a wrong previous sibling";
      if (p->bIsBranch()) todo.push_back(static_cast<const cxaParseBranch*>(p));
      pPrev = p;
    }
    if (pBranch->pLast() != pPrev) return "branch with a wrong last child";
  }
  return "";
}

// Tokens for hand-built trees; they live as long as the pool.
class TokenPool {
 public:
  cxToken* pMake(std::string_view text, std::int32_t nAtmType = 0, std::int32_t nIDValue = -1) {
    m_texts.emplace_back(text);
    cxToken& t = m_tokens.emplace_back();
    t.nTOID = static_cast<std::int32_t>(m_tokens.size());
    t.nAtmType = nAtmType;
    t.nIDValue = nIDValue;
    t.pszText = m_texts.back().c_str();
    return &t;
  }

 private:
  std::deque<std::string> m_texts;
  std::deque<cxToken> m_tokens;
};

// Builds a tree through the tree holder from the compact notation of the
// root's children, with the detailed labels of strDetailedLabel (branches not
// marked "*" get id value 0). fnAtom maps a label's name to its atom id.
// Leaves get tokens from the pool; "_" is a placeholder. Throws
// std::invalid_argument for text that does not fit the notation.
inline std::unique_ptr<cxaParseBranch> pTreeFromText(
    std::string_view text, TokenPool& pool,
    const std::function<std::int32_t(std::string_view)>& fnAtom) {
  cxaParseTree tree;
  std::size_t i = 0;
  const auto fail = [&](const char* pszWhat) {
    throw std::invalid_argument(std::string(pszWhat) + " at " + std::to_string(i) + " in '" +
                                std::string(text) + "'");
  };
  const auto bWordChar = [](char c) { return c != ' ' && c != '{' && c != '}'; };
  std::int32_t nOpen = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    if (text[i] == '}') {
      if (nOpen == 0) fail("unmatched '}'");
      tree.vCloseBranch();
      --nOpen;
      ++i;
      continue;
    }
    const std::size_t nStart = i;
    while (i < text.size() && bWordChar(text[i])) ++i;
    if (i == nStart) fail("empty label");
    const std::string_view word = text.substr(nStart, i - nStart);
    if (i >= text.size() || text[i] != '{') {
      tree.pAddLeaf(word == "_" ? nullptr : pool.pMake(word));
      continue;
    }
    ++i;  // the '{'
    std::size_t n = 0;
    while (n < word.size() && word[n] != '*' && word[n] != '@' && word[n] != '<' &&
           word[n] != '>') {
      ++n;
    }
    const std::int32_t nAtom = fnAtom(word.substr(0, n));
    std::int32_t nId = 0;
    std::int32_t nPrio = BRANCH_PRIO_NONE;
    bool bLeft = false;
    bool bRight = false;
    if (n < word.size() && word[n] == '*') {
      nId = BRANCH_ID_REBALANCED;
      ++n;
    }
    if (n < word.size() && word[n] == '@') {
      std::size_t nEnd = ++n;
      if (nEnd < word.size() && word[nEnd] == '-') ++nEnd;
      while (nEnd < word.size() && std::isdigit(static_cast<unsigned char>(word[nEnd]))) ++nEnd;
      if (nEnd == n) fail("priority without digits");
      nPrio = std::stoi(std::string(word.substr(n, nEnd - n)));
      n = nEnd;
    }
    if (n < word.size() && word[n] == '<') {
      bLeft = true;
      ++n;
    }
    if (n < word.size() && word[n] == '>') {
      bRight = true;
      ++n;
    }
    if (n != word.size()) fail("unreadable label");
    tree.pOpenBranch(nAtom, nId, nPrio, bLeft, bRight);
    ++nOpen;
  }
  if (nOpen != 0) fail("unclosed '{'");
  return std::move(tree.pRoot);
}

// Test atom names: the atom id of a name is its position in the list, so a
// list starting with the root's name gives it atom 0.
class AtomNames {
 public:
  AtomNames(std::initializer_list<std::string> names) : m_names(names) {}

  std::int32_t nAtom(std::string_view name) const {
    for (std::size_t i = 0; i < m_names.size(); ++i) {
      if (m_names[i] == name) return static_cast<std::int32_t>(i);
    }
    throw std::invalid_argument("unknown test atom name '" + std::string(name) + "'");
  }
  std::string strName(std::int32_t nAtom) const {
    if (nAtom < 0 || static_cast<std::size_t>(nAtom) >= m_names.size()) {
      return std::to_string(nAtom);
    }
    return m_names[static_cast<std::size_t>(nAtom)];
  }
  AtomName fnName() const {
    return [this](std::int32_t nAtom) { return strName(nAtom); };
  }
  std::function<std::int32_t(std::string_view)> fnAtom() const {
    return [this](std::string_view name) { return nAtom(name); };
  }

 private:
  std::vector<std::string> m_names;
};
