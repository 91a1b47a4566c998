#pragma once
// The lexical half of a grammar document: separator literals, token literals
// and token rules, stored in two character tries. Filled once from the token
// sections by vLoadFromStream and read-only afterwards.
//
// The separator trie is searched at every input position and cuts the input
// into pieces; the token trie is matched against a whole piece.

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/ctkText.h"
#include "tokenizer/cxTokenRule.h"

class cxTokenizer;
class cxTokenizerContext;

class cxTokenMapNode {
 public:
  cxTokenMapNode() = default;
  cxTokenMapNode(const cxTokenMapNode&) = delete;
  cxTokenMapNode& operator=(const cxTokenMapNode&) = delete;
  ~cxTokenMapNode();

  struct Entry {
    char chKey;
    std::unique_ptr<cxTokenMapNode> pChild;
  };

  // The node reached by c, or nullptr. Used on a finalised map only.
  const cxTokenMapNode* pStep(cxTokenizerContext& ctx, char c, bool& bComplete,
                              std::int32_t nStart, std::int32_t nIndex) const;
  void vFeed(cxTokenizerContext& ctx, char c, bool bComplete, std::int32_t nStart,
             std::int32_t nIndex) const {
    if (pRule != nullptr) pRule->vFeedChar(ctx, c, bComplete, nStart, nIndex);
  }
  // Key 0 always makes a new child (rule entries); throws ERR_INVALID_RULE when
  // a rule is given and the node reached already has one.
  cxTokenMapNode* pFindOrAddChild(char chKey, const cxTokenRule* pNewRule);
  const cxTokenMapNode* pFindChild(char chKey) const;

  // The child for c when it is a plain literal node, or nullptr.
  const cxTokenMapNode* pPlainChild(char c) const {
    const cxTokenMapNode* p = pFindChild(c);
    return p != nullptr && p->bPlain ? p : nullptr;
  }

  std::vector<Entry> vecChildren;
  bool bSorted = false;
  bool bRuleNode = false;
  std::int32_t nStartLength = 0;
  const cxTokenRule* pRule = nullptr;  // not owned; the map owns every rule

  // Links over the separator trie's plain literal nodes (no rule but a
  // literal's, reached through such nodes only), in the manner of Aho and
  // Corasick, set by vFinalize. The attempts still inside literals are the
  // suffixes of the pending text that spell a path of such nodes: the chain
  // of pFail links from the node of the longest one. The counts below are
  // summed over a node's chain, so the tokenizer can step them all at once
  // (cxTokenizer::vLiteralPass). An attempt that has completed a match is
  // "accepted"; one that has not is "hidden".
  bool bPlain = false;
  // This node or one above it (the root aside) ends a literal.
  bool bAccepted = false;
  // Some child is reached through a rule: a rule's opening goes on from here.
  bool bRuleChild = false;
  std::int32_t nDepth = 0;
  // The node of the longest proper suffix that is a plain path; the root for none.
  const cxTokenMapNode* pFail = nullptr;
  // On the chain: the nodes not accepted.
  std::int32_t nHidden = 0;
  // On the chain: the nodes below the first level whose parent is not
  // accepted, that is the hidden attempts that went on to them.
  std::int32_t nHiddenGoneOn = 0;
  // The first node on the chain that completes its path's first match, or nullptr.
  const cxTokenMapNode* pFirstAccept = nullptr;
  // The first node on the chain with bRuleChild, or nullptr.
  const cxTokenMapNode* pRuleLink = nullptr;
};

class cxTokenizerMap {
 public:
  cxTokenizerMap() = default;
  ~cxTokenizerMap();
  cxTokenizerMap(const cxTokenizerMap&) = delete;
  cxTokenizerMap& operator=(const cxTokenizerMap&) = delete;

  // Reads the token sections up to "[grammar]" or "[ends]" (that line is
  // consumed) or the end of the stream; throws cxTokenizerException on the
  // first bad definition.
  void vLoadFromStream(std::istream& in);
  // The first rule in creation order with this id, or nullptr.
  const cxTokenRule* pFindRule(std::uint32_t nId) const;
  void vAttachTokenizer(int nOn, cxTokenizer* pTokenizer) const;

  // Building blocks of the loader, public for tests.
  cxTokenMapNode* pInsertLiteral(cxTokenMapNode& root, const cxTokenRule* pRule);
  bool bInsertLiteral(cxTokenMapNode& root, const cxTokenRule* pRule) {
    pInsertLiteral(root, pRule);
    return true;
  }
  bool bAddRuleEntry(cxTokenMapNode& root, const cxTokenRule* pRule);
  bool bAddStartLiteral(std::uint32_t nId, const std::string& strStart,
                        const std::string& strSourceLine, const cxTokenRule* pCommentRule);
  // Sorts the children of both tries and links the separator trie's plain
  // literal nodes (bLiteralLinks).
  void vFinalize();

  cxTokenMapNode rootTokens;
  cxTokenMapNode rootSeparators;
  std::vector<std::unique_ptr<cxTokenRule>> vecRules;
  // Whether vFinalize linked the separator trie's plain literal nodes; not
  // when a rule entry stands below the root, where the links would not
  // describe how attempts step.
  bool bLiteralLinks = false;
  // The longest opening of a rule in the separator trie; set by vFinalize.
  std::int32_t nLongestOpening = 0;
  // Lines consumed by the last load, the closing "[grammar]" line included, so
  // that the grammar loader can number its lines on from here.
  std::int32_t nLinesRead = 0;

 private:
  enum class Section { None, Separators, Tokens, Rules };
  bool bLoadLine(Section& section, const std::string& strLine);
  bool bLiteralDefinition(Section section, std::uint32_t nId, const std::string& strDef,
                          const std::string& strLine);
  bool bRuleDefinition(std::uint32_t nId, const std::string& strDef, const std::string& strLine);
  void vLinkLiterals();
  // A line comment or line value rule, its opening already entered.
  std::unique_ptr<cxTokenRule> pRestOfLineRule(std::uint32_t nId, const std::string& strKind,
                                               const std::string& strOptions,
                                               const std::string& strLine);
};

// Backslash escapes of definition texts: \n, \r, \\, \xHH; any other escaped
// character stands for itself; a trailing backslash is dropped.
std::string strUnescape(const std::string& strText);

// "[seperators]" as the format has always spelt it, or "[separators]", in
// any letter case; the whole line.
bool bIsSeparatorsHeader(std::string_view strLine);

// The id of a token definition: the text before its colon, decimal digits
// with a value from 0 to 4294967295 (a negative id is out of range). nId is
// set only when the reading is Ok.
ENumberReading eReadTokenId(std::string_view strText, std::uint32_t& nId);
