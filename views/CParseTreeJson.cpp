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
  out << "{\"kind\":\"branch\",\"atom\":" << strJsonString(names.strName(branch.nGetAtmType()))
      << ",\"atomId\":" << branch.nGetAtmType() << ",\"id\":" << branch.nGetIDValue()
      << ",\"prio\":" << branch.nGetPrio()
      << ",\"left\":" << (branch.bIsLeftRec() ? "true" : "false")
      << ",\"right\":" << (branch.bIsRightRec() ? "true" : "false") << ",\"children\":[";
}

void vWriteSpan(std::ostream& out, const cxTokenSpan& span) {
  out << ",\"start\":" << span.nStart << ",\"end\":" << span.nEnd << ",\"line\":" << span.nLine
      << ",\"col\":" << span.nCol;
}

void vWriteToken(std::ostream& out, const cxToken* pToken, const cxTokenSpan& span,
                 CAtomNames& names) {
  out << "{\"kind\":\"token\",\"atom\":" << strJsonString(names.strName(pToken->nAtmType))
      << ",\"atomId\":" << pToken->nAtmType << ",\"id\":" << pToken->nIDValue << ",\"text\":"
      << (pToken->pszText ? strJsonString(pToken->pszText) : std::string("null"))
      << ",\"pos\":" << pToken->nTOID;
  vWriteSpan(out, span);
  out << '}';
}

// What a branch covers: from its first token's start to its last token's
// end, with the first token's line and column. Known only once its children
// are written, so it goes after them.
struct CCovered {
  bool bAny = false;
  cxTokenSpan span;

  void vAdd(const cxTokenSpan& s) {
    if (!bAny) {
      span = s;
      bAny = true;
      return;
    }
    span.nEnd = s.nEnd;
  }
  void vAdd(const CCovered& c) {
    if (c.bAny) vAdd(c.span);
  }
};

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
  // One frame per open branch: the next child to write, none once its
  // children are all written, and what its children cover so far.
  struct Frame {
    const cxaTreeItem* pNext;
    CCovered covered;
  };
  std::vector<Frame> frames;
  vWriteBranchHead(out, root, names);
  frames.push_back({root.pFirst, {}});
  while (!frames.empty()) {
    const cxaTreeItem* const pItem = frames.back().pNext;
    if (pItem == nullptr) {
      out << ']';
      const CCovered covered = frames.back().covered;
      if (covered.bAny) vWriteSpan(out, covered.span);
      out << '}';
      frames.pop_back();
      if (!frames.empty()) frames.back().covered.vAdd(covered);
      continue;
    }
    frames.back().pNext = pItem->pNext();
    if (pItem->pPrev() != nullptr) out << ',';
    if (pItem->bIsLeaf()) {
      const cxToken* const pToken = static_cast<const cxaParseNode&>(*pItem).pGetToken();
      if (pToken == nullptr) {
        out << "{\"kind\":\"placeholder\"}";
        continue;
      }
      // Found once: the line table is searched for every token.
      const cxTokenSpan span = cxTokenList::spanOf(pToken);
      vWriteToken(out, pToken, span, names);
      frames.back().covered.vAdd(span);
      continue;
    }
    const auto& branch = static_cast<const cxaParseBranch&>(*pItem);
    vWriteBranchHead(out, branch, names);
    frames.push_back({branch.pFirst, {}});
  }
}
