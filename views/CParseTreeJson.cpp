#include "views/CParseTreeJson.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "analyzer/cxaParseTree.h"
#include "foundation/ctkText.h"
#include "tokenizer/cxToken.h"
#include "views/CAtomNames.h"

namespace {

// A valid UTF-8 run with JSON's escapes, without the quotes.
void vAppendEscapedRun(std::string& out, std::string_view run) {
  if (run.empty()) return;
  const std::string strQuoted = nlohmann::json(std::string(run)).dump();
  out.append(strQuoted, 1, strQuoted.size() - 2);
}

void vWriteBranchHead(std::ostream& out, const cxaParseBranch& branch, CAtomNames& names) {
  out << "{\"kind\":\"branch\",\"atom\":" << strJsonString(names.strName(branch.nAtmType))
      << ",\"atomId\":" << branch.nAtmType << ",\"id\":" << branch.nIDValue
      << ",\"prio\":" << branch.nPrio << ",\"left\":" << (branch.bLeftRec ? "true" : "false")
      << ",\"right\":" << (branch.bRightRec ? "true" : "false") << ",\"children\":[";
}

void vWriteLeaf(std::ostream& out, const cxaParseNode& leaf, CAtomNames& names) {
  const cxToken* const pToken = leaf.pToken;
  if (pToken == nullptr) {
    out << "{\"kind\":\"placeholder\"}";
    return;
  }
  out << "{\"kind\":\"token\",\"atom\":" << strJsonString(names.strName(pToken->nAtmType))
      << ",\"atomId\":" << pToken->nAtmType << ",\"id\":" << pToken->nIDValue << ",\"text\":"
      << (pToken->pszText ? strJsonString(pToken->pszText) : std::string("null"))
      << ",\"pos\":" << pToken->nTOID << '}';
}

}  // namespace

std::string strJsonString(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  std::size_t nRunStart = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t nLength = nUtf8SequenceLength(text.substr(i));
    if (nLength > 0) {
      i += nLength;
      continue;
    }
    vAppendEscapedRun(out, text.substr(nRunStart, i - nRunStart));
    const auto c = static_cast<unsigned char>(text[i]);
    out += "\\u00";
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
    nRunStart = ++i;
  }
  vAppendEscapedRun(out, text.substr(nRunStart));
  out += '"';
  return out;
}

void vWriteParseTreeJson(std::ostream& out, const cxaParseBranch& root, const cxAtomTable& atoms) {
  CAtomNames names(atoms);
  // One cursor per open branch: the next child to write, none once its
  // children are all written.
  std::vector<const cxaTreeItem*> cursors;
  vWriteBranchHead(out, root, names);
  cursors.push_back(root.pFirst);
  while (!cursors.empty()) {
    const cxaTreeItem* const pItem = cursors.back();
    if (pItem == nullptr) {
      out << "]}";
      cursors.pop_back();
      continue;
    }
    cursors.back() = pItem->pNext;
    if (pItem->pPrev != nullptr) out << ',';
    if (pItem->bIsLeaf()) {
      vWriteLeaf(out, static_cast<const cxaParseNode&>(*pItem), names);
      continue;
    }
    const auto& branch = static_cast<const cxaParseBranch&>(*pItem);
    vWriteBranchHead(out, branch, names);
    cursors.push_back(branch.pFirst);
  }
}
