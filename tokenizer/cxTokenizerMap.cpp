/*
 * Builds two tries, one for separators and one for whole tokens, from the lines of a token map,
 * and steps through them one character at a time. vLoadFromStream passes lines to bLoadLine, which
 * remembers the current section and turns a definition into rule objects owned by vecRules; trie
 * nodes only point at them. After the last line vFinalize sorts the children and links the
 * separator literals. pStep searches by that order, so a map must be finalized before it is
 * stepped.
 */
#include "tokenizer/cxTokenizerMap.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <typeinfo>

#include "foundation/ctkErrors.h"
#include "foundation/ctkText.h"
#include "tokenizer/cxTokenRuleJson.h"
#include "tokenizer/cxTokenRuleRestOfLine.h"

namespace {

// Keys compare as signed 8-bit values, so 0x80..0xFF sort before the rule
// entries' key 0 and before all ASCII characters.
inline bool bKeyLess(char a, char b) {
  // The casts fix the order on platforms where plain char is unsigned. The sort and the binary
  // searches must share this one comparison.
  return static_cast<signed char>(a) < static_cast<signed char>(b);
}

// Children of a node in order, visited without recursion: tries are as deep as
// their longest literal, which is as long as a user's line.
template <typename Node, typename Visit>
void vPreOrder(Node& root, Visit visit) {
  std::vector<Node*> stack{&root};
  while (!stack.empty()) {
    Node* p = stack.back();
    stack.pop_back();
    // The node is visited before its children are read, so the visitor may reorder them, as
    // vFinalize's sort does.
    visit(*p);
    // Pushed last to first, so that the first child is popped next.
    for (auto it = p->vecChildren.rbegin(); it != p->vecChildren.rend(); ++it) {
      stack.push_back(it->pChild.get());
    }
  }
}

// The options of a rule line one by one: ",a,b," gives a and b.
std::vector<std::string> vecSplitOptions(const std::string& strOptions) {
  std::vector<std::string> vecOut;
  // Skips the leading comma. The text must also end with one: without it nComma would be npos, and
  // npos + 1 wraps to 0 and starts the scan again. An empty text gives no options.
  std::size_t nFrom = 1;
  while (nFrom < strOptions.size()) {
    const std::size_t nComma = strOptions.find(',', nFrom);
    vecOut.push_back(strOptions.substr(nFrom, nComma - nFrom));
    nFrom = nComma + 1;
  }
  return vecOut;
}

}  // namespace

cxTokenMapNode::~cxTokenMapNode() {
  // Unlink the subtree iteratively so that a long literal does not recurse.
  std::vector<std::unique_ptr<cxTokenMapNode>> pending;
  for (Entry& e : vecChildren) pending.push_back(std::move(e.pChild));
  vecChildren.clear();
  while (!pending.empty()) {
    std::unique_ptr<cxTokenMapNode> p = std::move(pending.back());
    pending.pop_back();
    // The children are moved out before p dies at the end of the pass, so each node is destroyed
    // with an empty list and destructors do not nest.
    for (Entry& e : p->vecChildren) pending.push_back(std::move(e.pChild));
    p->vecChildren.clear();
  }
}

const cxTokenMapNode* cxTokenMapNode::pFindChild(char chKey) const {
  // While the trie is being built, children stand in insertion order and are searched one by one.
  // Once bSorted is set, the binary search holds only as long as no further child is appended.
  if (bSorted) {
    const auto it = std::lower_bound(
        vecChildren.begin(), vecChildren.end(), chKey,
        [](const Entry& e, char k) { return bKeyLess(e.chKey, k); });
    return (it != vecChildren.end() && it->chKey == chKey) ? it->pChild.get() : nullptr;
  }
  for (const Entry& e : vecChildren) {
    if (e.chKey == chKey) return e.pChild.get();
  }
  return nullptr;
}

cxTokenMapNode* cxTokenMapNode::pFindOrAddChild(char chKey, const cxTokenRule* pNewRule) {
  // Key 0 skips the search and gets a new child each time, so several rule entries can stand side
  // by side under one node.
  cxTokenMapNode* pNode = chKey != 0 ? const_cast<cxTokenMapNode*>(pFindChild(chKey)) : nullptr;
  if (pNode == nullptr) {
    vecChildren.push_back({chKey, std::make_unique<cxTokenMapNode>()});
    pNode = vecChildren.back().pChild.get();
  }
  if (pNewRule != nullptr) {
    // Two literals with the same text end at the same node; the second is refused rather than
    // replacing the first. A literal that is only a prefix of another is fine, as its end node has
    // no rule yet.
    if (pNode->pRule != nullptr) throw cxTokenizerException(ERR_INVALID_RULE);
    pNode->pRule = pNewRule;
  }
  return pNode;
}

const cxTokenMapNode* cxTokenMapNode::pStep(cxTokenizerContext& ctx, char c, bool& bComplete,
                                            std::int32_t nStart, std::int32_t nIndex) const {
  // On a rule node the rule alone decides: the attempt stays here for as long as the rule accepts,
  // and the children are not looked at.
  if (bRuleNode) return pRule->bAcceptChar(ctx, c, bComplete, nStart, nIndex) ? this : nullptr;

  const auto begin = vecChildren.begin();
  const auto end = vecChildren.end();
  auto it = std::lower_bound(begin, end, c,
                             [](const Entry& e, char k) { return bKeyLess(e.chKey, k); });
  if (it != end && it->chKey == c) {
    // An entry found for the character is final: the rule entries are not tried.
    const cxTokenMapNode* pChild = it->pChild.get();
    // No rule here means the character lies inside a longer literal: the step succeeds and
    // bComplete is left as it was.
    if (pChild->pRule == nullptr) return pChild;
    return pChild->pRule->bAcceptChar(ctx, c, bComplete, nStart, nIndex) ? pChild : nullptr;
  }
  if (c != 0) {
    it = std::lower_bound(begin, end, '\0',
                          [](const Entry& e, char k) { return bKeyLess(e.chKey, k); });
  }
  // Rule entries are asked in order and the first that accepts takes the character; later ones are
  // not asked.
  for (; it != end && it->chKey == 0; ++it) {
    const cxTokenMapNode* pChild = it->pChild.get();
    if (pChild->pRule->bAcceptChar(ctx, c, bComplete, nStart, nIndex)) return pChild;
  }
  return nullptr;
}

// Members die in reverse order: the rules, then the separator trie, then the
// token trie.
cxTokenizerMap::~cxTokenizerMap() = default;

const cxTokenRule* cxTokenizerMap::pFindRule(std::uint32_t nId) const {
  for (const auto& p : vecRules) {
    // Ids need not be unique, as the opening literals added by bRuleDefinition get id 0. The rule
    // loaded first wins.
    if (p->nId == nId) return p.get();
  }
  return nullptr;
}

void cxTokenizerMap::vAttachTokenizer(int nOn, cxTokenizer* pTokenizer) const {
  const auto visit = [&](const cxTokenMapNode& n) {
    if (n.pRule != nullptr) n.pRule->vAttachTokenizer(nOn, pTokenizer);
  };
  // Only rules that sit on a node are reached. An empty literal is on none, and an opening's
  // literal has been replaced on its node by the rule it opens.
  vPreOrder(rootSeparators, visit);
  vPreOrder(rootTokens, visit);
}

cxTokenMapNode* cxTokenizerMap::pInsertLiteral(cxTokenMapNode& root, const cxTokenRule* pRule) {
  if (pRule == nullptr) throw cxTokenizerException(ERR_UNEXPECTED_NULL_PARAMETER);
  const std::string strText = pRule->strGetName();
  // Key 0 belongs to rule entries; a literal holding it cannot be entered.
  if (strText.find('\0') != std::string::npos) throw cxTokenizerException(ERR_INVALID_RULE);
  cxTokenMapNode* pNode = &root;
  for (std::size_t i = 0; i < strText.size(); ++i) {
    // Only the last character's node gets the rule; the nodes before it are shared. With "<" and
    // "<=", the node for '<' carries the first rule and its child '=' the second.
    pNode = pNode->pFindOrAddChild(strText[i], i + 1 == strText.size() ? pRule : nullptr);
    if (pNode == nullptr) throw cxTokenizerException(ERR_UNEXPECTED_NULL_PARAMETER);
  }
  return pNode;
}

bool cxTokenizerMap::bAddRuleEntry(cxTokenMapNode& root, const cxTokenRule* pRule) {
  if (pRule == nullptr) throw cxTokenizerException(ERR_UNEXPECTED_NULL_PARAMETER);
  cxTokenMapNode* pNode = root.pFindOrAddChild('\0', nullptr);
  pNode->pRule = pRule;
  pNode->bRuleNode = true;
  return true;
}

bool cxTokenizerMap::bAddStartLiteral(std::uint32_t nId, const std::string& strStart,
                                      const std::string& strSourceLine,
                                      const cxTokenRule* pCommentRule) {
  vecRules.push_back(
      std::make_unique<cxTokenRuleLiteral>(nId, 7, strStart.c_str(), strSourceLine));
  // Entered first as an ordinary literal, so an opening that already exists as a separator is
  // refused. Then the node is handed to pCommentRule, which the caller must move into vecRules.
  // For "//" the second '/' becomes a rule node with nStartLength 2.
  cxTokenMapNode* pEnd = pInsertLiteral(rootSeparators, vecRules.back().get());
  pEnd->bRuleNode = true;
  pEnd->nStartLength = static_cast<std::int32_t>(strStart.size());
  pEnd->pRule = pCommentRule;
  return true;
}

void cxTokenizerMap::vFinalize() {
  const auto sortNode = [](cxTokenMapNode& n) {
    n.bSorted = true;
    // The sort must be stable: rule entries all have key 0, and pStep takes the first that
    // accepts, so the order of their definitions decides between them.
    std::stable_sort(n.vecChildren.begin(), n.vecChildren.end(),
                     [](const cxTokenMapNode::Entry& a, const cxTokenMapNode::Entry& b) {
                       return bKeyLess(a.chKey, b.chKey);
                     });
  };
  vPreOrder(rootTokens, sortNode);
  vPreOrder(rootSeparators, sortNode);
  vLinkLiterals();
}

// Breadth first, so that a node's failure target, which is shallower, has
// its own links already; iterative, as a literal is as deep as a user's line.
void cxTokenizerMap::vLinkLiterals() {
  // Cleared first, so that the early return below leaves the links marked as unusable.
  bLiteralLinks = false;
  nLongestOpening = 0;
  vPreOrder(rootSeparators, [this](cxTokenMapNode& n) {
    if (n.bRuleNode) nLongestOpening = std::max(nLongestOpening, n.nStartLength);
    // Links from an earlier run are wiped, since the sums and chains below build on these starting
    // values.
    n.bPlain = n.bAccepted = n.bRuleChild = false;
    n.nDepth = n.nHidden = n.nHiddenGoneOn = 0;
    n.pFail = n.pFirstAccept = n.pRuleLink = nullptr;
  });
  const auto bIsPlain = [](const cxTokenMapNode& n) {
    // typeid compares the exact class, so a rule of a class derived from cxTokenRuleLiteral does
    // not count as plain.
    return !n.bRuleNode && (n.pRule == nullptr || typeid(*n.pRule) == typeid(cxTokenRuleLiteral));
  };
  cxTokenMapNode* const pRoot = &rootSeparators;
  pRoot->bPlain = true;
  std::vector<cxTokenMapNode*> queue{pRoot};
  // The vector grows while it is walked, so it is indexed: push_back may move its storage. The
  // parent reference stays good because it refers to the node, not to the vector's element.
  for (std::size_t nNext = 0; nNext < queue.size(); ++nNext) {
    cxTokenMapNode& parent = *queue[nNext];
    for (cxTokenMapNode::Entry& e : parent.vecChildren) {
      cxTokenMapNode& n = *e.pChild;
      if (e.chKey == '\0' && &parent != pRoot) return;  // a rule entry below the root
      if (!bIsPlain(n)) {
        // A child that is not plain is noted on its parent and not queued, so nothing below it
        // gets links. The root is left out.
        parent.bRuleChild = &parent != pRoot;
        continue;
      }
      n.bPlain = true;
      n.nDepth = parent.nDepth + 1;
      const bool bParentAccepted = &parent != pRoot && parent.bAccepted;
      // Stays true for the nodes below: it says that some literal has ended on the way here, not
      // that one ends exactly here.
      n.bAccepted = bParentAccepted || n.pRule != nullptr;
      const cxTokenMapNode* pFail = pRoot;
      if (&parent != pRoot) {
        // Finds the longest proper suffix of this path that is itself a path from the root, trying
        // the parent's failure targets from long to short. With "aab" and "ab", node "aa" fails to
        // "a", and "aab" fails to "ab" because "a" has a child 'b'. Children of the root keep the
        // root, or they would find themselves.
        for (const cxTokenMapNode* p = parent.pFail;; p = p->pFail) {
          if (const cxTokenMapNode* pTo = p->pPlainChild(e.chKey)) {
            pFail = pTo;
            break;
          }
          if (p == pRoot) break;
        }
      }
      n.pFail = pFail;
      // The chain sums: the failure target, shallower, was found earlier.
      n.nHidden = (n.bAccepted ? 0 : 1) + pFail->nHidden;
      // Counts the nodes on the chain, this one included, that were stepped onto from an
      // unfinished path; depth 1 is left out as a fresh start. For "aaa" as the only literal,
      // nHidden along the path is 1, 2, 2 and nHiddenGoneOn is 0, 1, 2.
      n.nHiddenGoneOn = (n.nDepth >= 2 && !bParentAccepted ? 1 : 0) + pFail->nHiddenGoneOn;
      // The nearest node on the chain where a first match completes. Nodes beyond a completed
      // match are passed over, as attempts there are already listed.
      n.pFirstAccept = n.bAccepted && !bParentAccepted ? &n : pFail->pFirstAccept;
      queue.push_back(&n);
    }
  }
  // Only now is every node's bRuleChild known.
  for (std::size_t i = 1; i < queue.size(); ++i) {
    cxTokenMapNode& n = *queue[i];
    // The failure target comes earlier in the queue, so its link is final. The root's link stays
    // nullptr and ends the chain.
    n.pRuleLink = n.bRuleChild ? &n : n.pFail->pRuleLink;
  }
  bLiteralLinks = true;
}

bool cxTokenizerMap::bLiteralDefinition(Section section, std::uint32_t nId,
                                        const std::string& strDef, const std::string& strLine) {
  const std::uint32_t nFlags = section == Section::Separators ? 7u : 1u;
  // Key 0 belongs to rule entries, and the rule keeps its text zero-terminated.
  if (strDef.find('\0') != std::string::npos) throw cxTokenizerException(ERR_INVALID_RULE);
  // vecRules takes the rule before the trie points at it, so the pointer has an owner even when
  // the insertion throws.
  vecRules.push_back(std::make_unique<cxTokenRuleLiteral>(nId, nFlags, strDef.c_str(), strLine));
  const cxTokenRule* pRule = vecRules.back().get();
  if (strDef.empty()) return true;  // kept, but nothing to enter
  pInsertLiteral((nFlags & TRF_SEPARATOR_TRIE) ? rootSeparators : rootTokens, pRule);
  return true;
}

/* ruledef -> kind ["," options] */
bool cxTokenizerMap::bRuleDefinition(std::uint32_t nId, const std::string& strDef,
                                     const std::string& strLine) {
  const std::size_t nComma = strDef.find(',');
  const std::string strKind = strDef.substr(0, nComma);
  // Closing the options with a comma lets a whole word be found between two commas: "kind,collect"
  // gives ",collect,", which an option "collected" would not match.
  const std::string strOptions = nComma == std::string::npos ? std::string()
                                                             : strDef.substr(nComma) + ",";
  const bool bCollect = strOptions.find(",collect,") != std::string::npos;

  std::unique_ptr<cxTokenRule> pRule;
  // Set when the rule already sits on the node of its opening; it must then not be entered a
  // second time below.
  bool bAttached = false;
  try {
    if (bEqualsNoCase(strKind, "strings")) {
      pRule = std::make_unique<cxTokenRuleString>(nId, 6, strLine);
    } else if (bEqualsNoCase(strKind, "numbers")) {
      pRule = std::make_unique<cxTokenRuleNumber>(nId, 6, strLine);
    } else if (bEqualsNoCase(strKind, "cppmultilinecomments")) {
      pRule = std::make_unique<cxTokenRuleMultiLineComment>(nId, 6, strLine, bCollect);
      bAddStartLiteral(0, "/*", strLine, pRule.get());
      bAttached = true;
    } else if (bEqualsNoCase(strKind, "cppsinglelinecomments")) {
      pRule = std::make_unique<cxTokenRuleSingleLineComment>(nId, 6, strLine, bCollect);
      bAddStartLiteral(0, "//", strLine, pRule.get());
      bAttached = true;
    } else if (bEqualsNoCase(strKind, "jsonstrings")) {
      pRule = std::make_unique<cxTokenRuleJsonString>(nId, 6, strLine);
    } else if (bEqualsNoCase(strKind, "jsonnumbers")) {
      pRule = std::make_unique<cxTokenRuleJsonNumber>(nId, 6, strLine);
    } else if (bEqualsNoCase(strKind, "linecomments") || bEqualsNoCase(strKind, "linevalues")) {
      pRule = pRestOfLineRule(nId, strKind, strOptions, strLine);
      bAttached = true;
    } else {
      // An unknown kind is no error: the whole definition, commas included, becomes the name of
      // the rule.
      pRule = std::make_unique<cxTokenRuleNamed>(nId, 8, strDef.c_str(), std::string());
    }
    pRule->vSetOptions(strOptions);
  } catch (const cxTokenizerException&) {
    throw;  // the rule object made here dies with pRule
  } catch (...) {
    // Anything other than a tokenizer exception is reported and becomes false, which bLoadLine
    // turns into ERR_INVALID_RULE.
    vNotify("Unhandled Exception in cxTokenizerMap::vLoadFromStream.");
    return false;
  }

  const cxTokenRule* p = pRule.get();
  vecRules.push_back(std::move(pRule));
  if (bAttached) return true;
  cxTokenMapNode& root = (p->nFlags & TRF_SEPARATOR_TRIE) ? rootSeparators : rootTokens;
  if (p->nFlags & TRF_LITERAL) return bInsertLiteral(root, p);
  return bAddRuleEntry(root, p);
}

/* linerule -> ("linecomments" | "linevalues") "," opening {"," option} */
// The opening is taken exactly as written, blanks included; "collect" keeps a
// comment's text, "trim" drops blanks at both ends of the text, and other
// options are ignored, as for every kind.
std::unique_ptr<cxTokenRule> cxTokenizerMap::pRestOfLineRule(std::uint32_t nId,
                                                             const std::string& strKind,
                                                             const std::string& strOptions,
                                                             const std::string& strLine) {
  // The first option is the opening. It cannot contain a comma, not even as \x2C, because
  // bLoadLine has unescaped the definition before it is split here.
  const std::vector<std::string> vecOptions = vecSplitOptions(strOptions);
  // The tokenizer can take back at most kMaxRuleOpening characters in front
  // of a rule's opening (cxTokenizer::bSplitBeforeRule).
  if (vecOptions.empty() || vecOptions[0].empty() ||
      vecOptions[0].size() > kMaxRuleOpening) {
    throw cxTokenizerException(ERR_INVALID_RULE);
  }
  const std::string& strOpening = vecOptions[0];
  const auto bHas = [&](const char* pszOption) {
    // The search starts behind the opening, so an opening spelled "trim" does not switch trimming
    // on.
    return std::find(vecOptions.begin() + 1, vecOptions.end(), pszOption) != vecOptions.end();
  };
  const bool bComment = bEqualsNoCase(strKind, "linecomments");
  // A linevalue keeps its text in any case, a linecomment only with "collect".
  auto pRule = std::make_unique<cxTokenRuleRestOfLine>(
      nId, 6, strLine, bComment ? "linecomment" : "linevalue",
      static_cast<std::int32_t>(strOpening.size()), !bComment || bHas("collect"), bHas("trim"));
  bAddStartLiteral(0, strOpening, strLine, pRule.get());
  return pRule;
}

void cxTokenizerMap::vLoadFromStream(std::istream& in) {
  Section section = Section::None;
  std::string strLine;
  nLinesRead = 0;
  while (std::getline(in, strLine)) {
    ++nLinesRead;
    const std::size_t nRulesBefore = vecRules.size();
    try {
      const bool bEnd = bLoadLine(section, strLine);
      // One line can add two rules, an opening's literal and the rule it opens; both get the
      // line's zero-based index.
      for (std::size_t i = nRulesBefore; i < vecRules.size(); ++i) {
        vecRules[i]->nLineIndex = nLinesRead - 1;
      }
      // The line that ends the sections has been consumed, so the stream is left at the line after
      // it.
      if (bEnd) break;
    } catch (const cxTokenizerException& e) {
      // A line number that is already set is kept; otherwise the current line is filled in on a
      // copy, as e is const.
      if (e.nLine() >= 0) throw;
      cxTokenizerException copy(e);
      copy.vSetLine(nLinesRead - 1);
      throw copy;
    }
  }
  vFinalize();
}

// One line of the token sections; true at the line that ends them.
bool cxTokenizerMap::bLoadLine(Section& section, const std::string& strLine) {
  {
    if (strLine.empty() || strLine[0] == '\'') return false;
    if (bIsSeparatorsHeader(strLine)) {
      section = Section::Separators;
      return false;
    }
    if (bEqualsNoCase(strLine, "[tokens]")) {
      section = Section::Tokens;
      return false;
    }
    if (bEqualsNoCase(strLine, "[rules]")) {
      section = Section::Rules;
      return false;
    }
    if (bEqualsNoCase(strLine, "[ends]") || bEqualsNoCase(strLine, "[grammar]")) return true;

    // Only the first colon divides, so "12::" defines the literal ":" with id 12.
    const std::size_t nColon = strLine.find(':');
    if (nColon == std::string::npos) {
      throw cxTokenizerException(ERR_INVALID_RULE, strLine.c_str());
    }
    std::uint32_t nId = 0;
    if (eReadTokenId(std::string_view(strLine).substr(0, nColon), nId) != ENumberReading::Ok) {
      // Read as strtoul would, "x:-" would become id 0 and lose its "-".
      throw cxTokenizerException(ERR_INVALID_RULE, strLine.c_str());
    }
    const std::string strDef = strUnescape(strLine.substr(nColon + 1));

    bool bOk = false;
    try {
      switch (section) {
        case Section::Separators:
        case Section::Tokens:
          bOk = bLiteralDefinition(section, nId, strDef, strLine);
          break;
        case Section::Rules:
          bOk = bRuleDefinition(nId, strDef, strLine);
          break;
        case Section::None:
          // A definition in front of the first section header is refused.
          throw cxTokenizerException(ERR_INVALID_RULE);
      }
    } catch (const cxTokenizerException& e) {
      cxTokenizerException copy(e);
      // A text set closer to the failure is kept; otherwise the unescaped definition is attached.
      if (copy.pszText() == nullptr) copy.SetText(strDef.c_str());
      throw copy;
    }
    if (!bOk) throw cxTokenizerException(ERR_INVALID_RULE, strDef.c_str());
  }
  return false;
}

std::string strUnescape(const std::string& strText) {
  std::string out;
  out.reserve(strText.size());
  // Set after a backslash until the next character is read. A backslash at the very end of the
  // text therefore adds nothing.
  bool bEscape = false;
  for (std::size_t i = 0; i < strText.size(); ++i) {
    const char c = strText[i];
    if (!bEscape) {
      if (c == '\\') {
        bEscape = true;
      } else {
        out.push_back(c);
      }
      continue;
    }
    bEscape = false;
    switch (c) {
      case 'n':
        out.push_back('\n');
        break;
      case 'r':
        out.push_back('\r');
        break;
      case 'x':
        // Needs two characters behind the x: "\x41" gives 'A', while "\x4" gives "x4". Both are
        // consumed even if they are not hex digits; strtoul stops at the first that is not.
        if (strText.size() - i - 1 >= 2) {
          const char hex[3] = {strText[i + 1], strText[i + 2], '\0'};
          out.push_back(static_cast<char>(std::strtoul(hex, nullptr, 16) & 0xFF));
          i += 2;
        } else {
          out.push_back('x');
        }
        break;
      default:
        out.push_back(c);  // covers the backslash itself
        break;
    }
  }
  return out;
}

bool bIsSeparatorsHeader(std::string_view strLine) {
  return bEqualsNoCase(strLine, "[seperators]") || bEqualsNoCase(strLine, "[separators]");
}

ENumberReading eReadTokenId(std::string_view strText, std::uint32_t& nId) {
  std::int64_t nValue = 0;
  const ENumberReading eReading = eReadDecimal(strText, 0, 0xFFFFFFFF, false, nValue);
  // Read through 64 bits so that 0xFFFFFFFF fits. nId is written only on Ok, so after a failure
  // the caller's value is unchanged.
  if (eReading == ENumberReading::Ok) nId = static_cast<std::uint32_t>(nValue);
  return eReading;
}
