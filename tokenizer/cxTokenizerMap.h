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

  std::vector<Entry> vecChildren;
  bool bSorted = false;
  bool bRuleNode = false;
  std::int32_t nStartLength = 0;
  const cxTokenRule* pRule = nullptr;  // not owned; the map owns every rule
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
  void vFinalize();

  cxTokenMapNode rootTokens;
  cxTokenMapNode rootSeparators;
  std::vector<std::unique_ptr<cxTokenRule>> vecRules;
  // Lines consumed by the last load, the closing "[grammar]" line included, so
  // that the grammar loader can number its lines on from here.
  std::int32_t nLinesRead = 0;

 private:
  enum class Section { None, Separators, Tokens, Rules };
  bool bLoadLine(Section& section, const std::string& strLine);
  bool bLiteralDefinition(Section section, std::uint32_t nId, const std::string& strDef,
                          const std::string& strLine);
  bool bRuleDefinition(std::uint32_t nId, const std::string& strDef, const std::string& strLine);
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
