#include "views/CGrammarLint.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "analyzer/cxAnalyzer.h"
#include "analyzer/cxAtomTable.h"
#include "analyzer/cxaRuleDef.h"
#include "compiler/cxCompiler.h"
#include "tokenizer/cxTokenRule.h"
#include "tokenizer/cxTokenizerMap.h"
#include "views/CCompiledLines.h"

namespace {

// Keep in step with ELintKind in CGrammarLint.h.
constexpr const char* kLintNames[] = {
    "never-finite",         "left-cycle",         "unreachable-rule", "unreachable-token",
    "unused-token",         "unproduced-literal", "never-tried",      "duplicate-alternative",
    "shadowed-alternative", "uncached-alike",
};

// At most this many lines or rules are named in one warning.
constexpr std::size_t kMaxNamed = 6;

using Graph = std::vector<std::vector<std::int32_t>>;

// The strongly connected component of every node, by Tarjan's algorithm
// with an explicit stack: rule chains are as long as the grammar.
std::vector<std::int32_t> vecComponents(const Graph& graph) {
  const std::size_t n = graph.size();
  std::vector<std::int32_t> index(n, -1);
  std::vector<std::int32_t> low(n, 0);
  std::vector<std::int32_t> component(n, -1);
  std::vector<char> onStack(n, 0);
  std::vector<std::int32_t> open;
  struct Frame {
    std::int32_t nNode;
    std::size_t nEdge;
  };
  std::vector<Frame> calls;
  std::int32_t nCounter = 0;
  std::int32_t nComponents = 0;
  const auto visit = [&](std::int32_t v) {
    index[v] = low[v] = nCounter++;
    open.push_back(v);
    onStack[v] = 1;
    calls.push_back({v, 0});
  };
  for (std::size_t nRoot = 0; nRoot < n; ++nRoot) {
    if (index[nRoot] != -1) continue;
    visit(static_cast<std::int32_t>(nRoot));
    while (!calls.empty()) {
      const std::int32_t v = calls.back().nNode;
      const std::size_t nEdge = calls.back().nEdge;
      if (nEdge < graph[v].size()) {
        ++calls.back().nEdge;
        const std::int32_t w = graph[v][nEdge];
        if (index[w] == -1) {
          visit(w);
        } else if (onStack[w]) {
          low[v] = std::min(low[v], index[w]);
        }
        continue;
      }
      if (low[v] == index[v]) {
        std::int32_t w = -1;
        do {
          w = open.back();
          open.pop_back();
          onStack[w] = 0;
          component[w] = nComponents;
        } while (w != v);
        ++nComponents;
      }
      calls.pop_back();
      if (!calls.empty()) low[calls.back().nNode] = std::min(low[calls.back().nNode], low[v]);
    }
  }
  return component;
}

// Finds the first of many texts inside another in one pass over it
// (Aho-Corasick), so that checking every token literal against every
// separator costs their lengths, not their product.
class CTextSearch {
 public:
  void vAdd(const std::string& strPattern, std::int32_t nId) {
    if (strPattern.empty()) return;
    std::int32_t nAt = 0;
    for (const char c : strPattern) {
      const auto key = static_cast<unsigned char>(c);
      const auto it = m_nodes[nAt].next.find(key);
      if (it != m_nodes[nAt].next.end()) {
        nAt = it->second;
        continue;
      }
      const auto nNew = static_cast<std::int32_t>(m_nodes.size());
      m_nodes[nAt].next.emplace(key, nNew);
      m_nodes.emplace_back();
      nAt = nNew;
    }
    if (m_nodes[nAt].nOut == -1) m_nodes[nAt].nOut = nId;
  }
  // Links each node to the longest proper suffix of its text that is a node
  // too; breadth first, so that the shorter suffixes are linked already.
  void vBuild() {
    std::vector<std::int32_t> queue;
    for (const auto& [key, nChild] : m_nodes[0].next) queue.push_back(nChild);
    for (std::size_t i = 0; i < queue.size(); ++i) {
      const std::int32_t u = queue[i];
      for (const auto& [key, v] : m_nodes[u].next) {
        std::int32_t f = m_nodes[u].nFail;
        while (f != 0 && m_nodes[f].next.count(key) == 0) f = m_nodes[f].nFail;
        const auto it = m_nodes[f].next.find(key);
        m_nodes[v].nFail = it != m_nodes[f].next.end() && it->second != v ? it->second : 0;
        if (m_nodes[v].nOut == -1) m_nodes[v].nOut = m_nodes[m_nodes[v].nFail].nOut;
        queue.push_back(v);
      }
    }
  }
  // The id of a pattern that occurs in the text, or -1.
  std::int32_t nFind(const std::string& strText) const {
    std::int32_t nAt = 0;
    for (const char c : strText) {
      const auto key = static_cast<unsigned char>(c);
      while (nAt != 0 && m_nodes[nAt].next.count(key) == 0) nAt = m_nodes[nAt].nFail;
      const auto it = m_nodes[nAt].next.find(key);
      if (it != m_nodes[nAt].next.end()) nAt = it->second;
      if (m_nodes[nAt].nOut != -1) return m_nodes[nAt].nOut;
    }
    return -1;
  }

 private:
  struct Node {
    std::map<unsigned char, std::int32_t> next;
    std::int32_t nFail = 0;
    std::int32_t nOut = -1;
  };
  std::vector<Node> m_nodes{1};
};

// A literal's text in a message: control characters written as escapes.
std::string strShownText(const std::string& strText) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char ch : strText) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += ch;
    }
  }
  return out;
}

// "a", "a and b", "a, b and c", with at most kMaxNamed items and a count of
// the rest.
std::string strList(const std::vector<std::string>& items) {
  std::string out;
  const std::size_t nShown = std::min(items.size(), kMaxNamed);
  for (std::size_t i = 0; i < nShown; ++i) {
    if (i > 0) out += (i + 1 == nShown && nShown == items.size()) ? " and " : ", ";
    out += items[i];
  }
  if (nShown < items.size()) out += " and " + std::to_string(items.size() - nShown) + " more";
  return out;
}

class CLinter {
 public:
  CLinter(const cxCompiler& compiler, const std::vector<CDocLine>& lines, std::int32_t nStartRule)
      : m_atoms(compiler.atoms()),
        m_analyzer(compiler.analyzer()),
        m_map(compiler.tokenMap()),
        m_nStartRule(nStartRule),
        m_nSlots(static_cast<std::size_t>(std::max(m_atoms.nNextId(), 1)) + 2),
        m_compiledToDoc(vecCompiledLines(lines)) {
    vIndexRules();
  }

  std::vector<CLintWarning> vecRun() {
    vCheckFiniteness();
    vCheckLeftCycles();
    if (m_nStartRule != 0) vCheckReachability();
    vCheckTokens();
    vCheckLiterals();
    vCheckNeverTried();
    vCheckDuplicates();
    vCheckAlike();
    std::stable_sort(
        m_warnings.begin(), m_warnings.end(),
        [](const CLintWarning& a, const CLintWarning& b) { return a.nLine < b.nLine; });
    return std::move(m_warnings);
  }

 private:
  std::size_t nSlot(std::int32_t nAtom) const { return static_cast<std::size_t>(nAtom + 2); }
  bool bInTable(std::int32_t nAtom) const { return nAtom >= -2 && nSlot(nAtom) < m_nSlots; }

  std::int32_t nDocLine(std::int32_t nCompiled) const {
    return nDocumentLine(m_compiledToDoc, nCompiled);
  }
  std::int32_t nLineOf(const cxaRuleDef& def) const { return nDocLine(def.nLineIndex); }
  static std::string strLineNo(std::int32_t nDoc) {
    return nDoc >= 0 ? std::to_string(nDoc + 1) : std::string("?");
  }

  std::string strRule(std::int32_t nAtom) const { return "'" + m_atoms.strAtomName(nAtom) + "'"; }
  // An element as a grammar line writes it, braces escaped.
  std::string strElement(std::int32_t nAtom) const {
    std::string out = "{";
    for (const char c : m_atoms.strAtomName(nAtom)) {
      if (c == '{' || c == '}' || c == '\\') out += '\\';
      out += c;
    }
    return out + "}";
  }
  static bool bIsRuleElement(const cxaRuleDef& def, std::int32_t i) {
    return def.apElements[i]->nMType == ATM_MTYPE_RULE;
  }
  static std::int32_t nElement(const cxaRuleDef& def, std::int32_t i) {
    return def.apElements[i]->nAtmType;
  }

  void vWarn(std::int32_t nLine, ELintKind eKind, std::string strDetail) {
    m_warnings.push_back({nLine, eKind, std::move(strDetail)});
  }

  // The grammar rules (atoms of main type rule) with their lines in line
  // order; lines of a rule named like a token stand apart, as the parser
  // never tries them.
  void vIndexRules() {
    m_isRule.assign(m_nSlots, 0);
    m_linesOf.assign(m_nSlots, {});
    for (const auto& pDef : m_analyzer.definitions()) {
      const cxAtomInfo* const pInfo = m_atoms.pAtomInfo(pDef->nRuleAtom);
      if (!bInTable(pDef->nRuleAtom) || pDef->nCount < 1 || !pDef->apElements) continue;
      if (pInfo == nullptr || pInfo->nMType != ATM_MTYPE_RULE) {
        m_tokenNamed.push_back(pDef.get());
        continue;
      }
      const std::size_t k = nSlot(pDef->nRuleAtom);
      if (!m_isRule[k]) m_rules.push_back(pDef->nRuleAtom);
      m_isRule[k] = 1;
      m_linesOf[k].push_back(pDef.get());
    }
  }
  std::int32_t nFirstLine(std::int32_t nRule) const { return nLineOf(*m_linesOf[nSlot(nRule)][0]); }
  const std::vector<const cxaRuleDef*>& trialOrder(std::int32_t nRule) const {
    static const std::vector<const cxaRuleDef*> kNone;
    const auto* const pList = m_analyzer.pAlternatives(nRule);
    return pList != nullptr ? *pList : kNone;
  }

  // A rule ends when one of its alternatives has only tokens and rules that
  // end: a work list from the alternatives without rule elements outward,
  // each element occurrence counted down once.
  void vCheckFiniteness() {
    std::unordered_map<const cxaRuleDef*, std::int32_t> missing;
    std::vector<std::vector<const cxaRuleDef*>> users(m_nSlots);
    std::vector<const cxaRuleDef*> ready;
    for (const std::int32_t nRule : m_rules) {
      for (const cxaRuleDef* pDef : m_linesOf[nSlot(nRule)]) {
        std::int32_t nMissing = 0;
        for (std::int32_t i = 0; i < pDef->nCount; ++i) {
          if (!bIsRuleElement(*pDef, i) || !bInTable(nElement(*pDef, i))) continue;
          ++nMissing;
          users[nSlot(nElement(*pDef, i))].push_back(pDef);
        }
        missing[pDef] = nMissing;
        if (nMissing == 0) ready.push_back(pDef);
      }
    }
    m_ends.assign(m_nSlots, 0);
    while (!ready.empty()) {
      const cxaRuleDef* const pDef = ready.back();
      ready.pop_back();
      const std::size_t k = nSlot(pDef->nRuleAtom);
      if (m_ends[k]) continue;
      m_ends[k] = 1;
      for (const cxaRuleDef* pUser : users[k]) {
        if (--missing[pUser] == 0) ready.push_back(pUser);
      }
    }
    for (const std::int32_t nRule : m_rules) {
      if (m_ends[nSlot(nRule)]) continue;
      std::vector<std::int32_t> blocking;
      for (const cxaRuleDef* pDef : m_linesOf[nSlot(nRule)]) {
        for (std::int32_t i = 0; i < pDef->nCount; ++i) {
          const std::int32_t nAtom = nElement(*pDef, i);
          if (!bIsRuleElement(*pDef, i) || !bInTable(nAtom) || m_ends[nSlot(nAtom)]) continue;
          if (std::find(blocking.begin(), blocking.end(), nAtom) == blocking.end()) {
            blocking.push_back(nAtom);
          }
        }
      }
      std::string strWhy;
      if (blocking.size() == 1 && blocking[0] == nRule) {
        strWhy = "every alternative needs " + strRule(nRule) + " itself before it can end";
      } else if (blocking.size() == 1) {
        strWhy = "every alternative needs " + strRule(blocking[0]) + ", which cannot end either";
      } else {
        std::vector<std::string> names;
        for (const std::int32_t nAtom : blocking) names.push_back(strRule(nAtom));
        strWhy = "every alternative needs one of " + strList(names) + ", none of which can end";
      }
      vWarn(nFirstLine(nRule), ELintKind::NeverFinite,
            "rule " + strRule(nRule) + " can never match anything finite: " + strWhy);
    }
  }

  // Rules that call each other as their first element, without reading a
  // token: the parser recurses through them until the nesting limit. A rule
  // that calls itself first is left recursion, which the parser grows.
  void vCheckLeftCycles() {
    Graph first(m_nSlots);
    for (const std::int32_t nRule : m_rules) {
      for (const cxaRuleDef* pDef : m_linesOf[nSlot(nRule)]) {
        const std::int32_t nAtom = nElement(*pDef, 0);
        if (!bIsRuleElement(*pDef, 0) || nAtom == nRule || !bInTable(nAtom)) continue;
        first[nSlot(nRule)].push_back(static_cast<std::int32_t>(nSlot(nAtom)));
      }
    }
    const std::vector<std::int32_t> component = vecComponents(first);
    std::vector<std::int32_t> size(m_nSlots, 0);
    for (std::size_t k = 0; k < m_nSlots; ++k) ++size[static_cast<std::size_t>(component[k])];
    // The rule of each cycle whose first line comes first speaks for it.
    std::map<std::int32_t, std::int32_t> leaderOf;  // component -> rule
    for (const std::int32_t nRule : m_rules) {
      const std::int32_t c = component[nSlot(nRule)];
      if (size[static_cast<std::size_t>(c)] < 2) continue;
      const auto it = leaderOf.find(c);
      if (it == leaderOf.end() || nFirstLine(nRule) < nFirstLine(it->second)) leaderOf[c] = nRule;
    }
    for (const auto& [c, nLeader] : leaderOf) vReportCycle(nLeader, component);
  }

  // The shortest way around the cycle from nLeader, breadth first within
  // its component, and the line that takes its first step.
  void vReportCycle(std::int32_t nLeader, const std::vector<std::int32_t>& component) {
    const std::int32_t c = component[nSlot(nLeader)];
    std::unordered_map<std::int32_t, std::pair<std::int32_t, const cxaRuleDef*>> from;
    std::vector<std::int32_t> queue{nLeader};
    const cxaRuleDef* pClosing = nullptr;
    std::int32_t nLast = 0;
    for (std::size_t i = 0; i < queue.size() && pClosing == nullptr; ++i) {
      const std::int32_t nAt = queue[i];
      for (const cxaRuleDef* pDef : m_linesOf[nSlot(nAt)]) {
        const std::int32_t nNext = nElement(*pDef, 0);
        if (!bIsRuleElement(*pDef, 0) || nNext == nAt || !bInTable(nNext) ||
            component[nSlot(nNext)] != c) {
          continue;
        }
        if (nNext == nLeader) {
          pClosing = pDef;
          nLast = nAt;
          break;
        }
        if (from.count(nNext) != 0) continue;
        from[nNext] = {nAt, pDef};
        queue.push_back(nNext);
      }
    }
    if (pClosing == nullptr) return;  // cannot happen in a component of two or more
    std::vector<std::int32_t> path;   // the rules after the leader, last first
    const cxaRuleDef* pFirstStep = pClosing;
    for (std::int32_t nAt = nLast; nAt != nLeader;) {
      path.push_back(nAt);
      pFirstStep = from[nAt].second;
      nAt = from[nAt].first;
    }
    std::reverse(path.begin(), path.end());
    std::vector<std::string> names;
    for (const std::int32_t nRule : path) names.push_back(strRule(nRule));
    vWarn(nLineOf(*pFirstStep), ELintKind::LeftCycle,
          "rule " + strRule(nLeader) + " calls itself through " + strList(names) +
              " without reading a token: a sample that reaches it stops at the nesting limit");
  }

  // Everything the start rule's alternatives mention, and theirs, and so on.
  void vCheckReachability() {
    m_reached.assign(m_nSlots, 0);
    if (!bInTable(m_nStartRule)) return;
    std::vector<std::int32_t> queue{m_nStartRule};
    m_reached[nSlot(m_nStartRule)] = 1;
    for (std::size_t i = 0; i < queue.size(); ++i) {
      const std::size_t k = nSlot(queue[i]);
      if (!m_isRule[k]) continue;
      for (const cxaRuleDef* pDef : m_linesOf[k]) {
        for (std::int32_t j = 0; j < pDef->nCount; ++j) {
          const std::int32_t nAtom = nElement(*pDef, j);
          if (!bInTable(nAtom) || m_reached[nSlot(nAtom)]) continue;
          m_reached[nSlot(nAtom)] = 1;
          queue.push_back(nAtom);
        }
      }
    }
    for (const std::int32_t nRule : m_rules) {
      if (m_reached[nSlot(nRule)]) continue;
      vWarn(nFirstLine(nRule), ELintKind::UnreachableRule,
            "rule " + strRule(nRule) + " cannot be reached from the start rule " +
                strRule(m_nStartRule));
    }
  }

  // Token definitions by line: a comment or line rule shares its line with
  // the literal of its opening, which comes first and has id 0.
  std::vector<const cxTokenRule*> vecTokenDefinitions() const {
    std::vector<const cxTokenRule*> defs;
    for (const auto& pRule : m_map.vecRules) {
      if (!defs.empty() && defs.back()->nLineIndex == pRule->nLineIndex && pRule->nLineIndex >= 0) {
        defs.back() = pRule.get();
        continue;
      }
      defs.push_back(pRule.get());
    }
    return defs;
  }

  void vCheckTokens() {
    std::vector<char> mentioned(m_nSlots, 0);
    for (const std::int32_t nRule : m_rules) {
      for (const cxaRuleDef* pDef : m_linesOf[nSlot(nRule)]) {
        for (std::int32_t i = 0; i < pDef->nCount; ++i) {
          if (bInTable(nElement(*pDef, i))) mentioned[nSlot(nElement(*pDef, i))] = 1;
        }
      }
    }
    for (const cxTokenRule* pRule : vecTokenDefinitions()) {
      if (pRule->nId == 0) continue;  // dropped from the token list on purpose
      const std::int32_t nAtom = m_atoms.nAtomByRule(pRule);
      if (nAtom == 0 || !bInTable(nAtom)) continue;
      const std::int32_t nLine = nDocLine(pRule->nLineIndex);
      if (!mentioned[nSlot(nAtom)]) {
        vWarn(nLine, ELintKind::UnusedToken,
              "no grammar rule mentions " + strElement(nAtom) +
                  ", so a sample that holds this token can never match");
      } else if (m_nStartRule != 0 && !m_reached[nSlot(nAtom)]) {
        vWarn(nLine, ELintKind::UnreachableToken,
              strElement(nAtom) + " is mentioned only by rules that the start rule " +
                  strRule(m_nStartRule) + " cannot reach");
      }
    }
  }

  // A literal element matches only a token of its own text. A separator
  // always stands for itself; a token literal is matched against a whole
  // word between separators, so one that holds a separator is never a word.
  // An element spelt like a literal may also name a rule of that name.
  void vCheckLiterals() {
    std::vector<const cxTokenRule*> separators;
    CTextSearch search;
    for (const auto& pRule : m_map.vecRules) {
      if ((pRule->nFlags & TRF_LITERAL) == 0 || (pRule->nFlags & TRF_SEPARATOR_TRIE) == 0) continue;
      search.vAdd(pRule->strText, static_cast<std::int32_t>(separators.size()));
      separators.push_back(pRule.get());
    }
    search.vBuild();
    std::vector<char> produced(m_nSlots, 0);
    std::vector<const cxTokenRule*> cutBy(m_nSlots, nullptr);
    for (const auto& pRule : m_map.vecRules) {
      if ((pRule->nFlags & TRF_LITERAL) == 0 || pRule->nId == 0) continue;
      const std::int32_t nAtom = m_atoms.nAtomByRule(pRule.get());
      if (nAtom == 0 || !bInTable(nAtom)) continue;
      const std::size_t k = nSlot(nAtom);
      if ((pRule->nFlags & TRF_SEPARATOR_TRIE) != 0) {
        produced[k] = 1;
        continue;
      }
      const std::int32_t nCut = search.nFind(pRule->strText);
      if (nCut < 0) {
        produced[k] = 1;
      } else if (cutBy[k] == nullptr) {
        cutBy[k] = separators[static_cast<std::size_t>(nCut)];
      }
    }
    for (const std::int32_t nRule : m_rules) {
      for (const cxaRuleDef* pDef : m_linesOf[nSlot(nRule)]) {
        std::vector<std::int32_t> reported;
        for (std::int32_t i = 0; i < pDef->nCount; ++i) {
          const std::int32_t nAtom = nElement(*pDef, i);
          if (!bInTable(nAtom) ||
              std::find(reported.begin(), reported.end(), nAtom) != reported.end()) {
            continue;
          }
          const std::string strName = m_atoms.strAtomName(nAtom);
          const cxAtomInfo& info = *pDef->apElements[i];
          std::string strDetail;
          if (info.nMType == ATM_MTYPE_TOKEN && !produced[nSlot(nAtom)] &&
              cutBy[nSlot(nAtom)] != nullptr) {
            const std::string strText = strShownText(strName.substr(0, strName.size() - 1));
            strDetail = strElement(nAtom) + " can never match: the separator '" +
                        strShownText(cutBy[nSlot(nAtom)]->strText) + "' cuts every '" + strText +
                        "' apart, so no token definition produces it";
          } else if (info.nMType == ATM_MTYPE_RULE && strName.size() > 1 && strName.back() == '$') {
            strDetail = strElement(nAtom) + " names the rule " + strRule(nAtom) +
                        ", not a token: no token definition produces '" +
                        strShownText(strName.substr(0, strName.size() - 1)) + "'";
          }
          if (strDetail.empty()) continue;
          reported.push_back(nAtom);
          vWarn(nLineOf(*pDef), ELintKind::UnproducedLiteral, std::move(strDetail));
        }
      }
    }
  }

  // A rule named exactly like a token shares the token's atom: every element
  // of that name means the token, and the rule's lines are never tried.
  void vCheckNeverTried() {
    for (const cxaRuleDef* pDef : m_tokenNamed) {
      vWarn(nLineOf(*pDef), ELintKind::NeverTried,
            "rule " + strRule(pDef->nRuleAtom) + " has the name of the token " +
                strElement(pDef->nRuleAtom) +
                ", so every element of that name means the token and this line is never tried");
    }
  }

  static std::vector<std::int32_t> vecElements(const cxaRuleDef& def) {
    std::vector<std::int32_t> atoms(static_cast<std::size_t>(def.nCount));
    for (std::int32_t i = 0; i < def.nCount; ++i)
      atoms[static_cast<std::size_t>(i)] = nElement(def, i);
    return atoms;
  }

  // Of two alternatives with the same elements, the one tried first answers
  // wherever the other would, with the same phrase: the other is never used.
  // A copy of the line is named before one that differs in id, flags or
  // priority.
  void vCheckDuplicates() {
    using LineKey = std::tuple<std::vector<std::int32_t>, bool, bool, std::int32_t, std::string>;
    for (const std::int32_t nRule : m_rules) {
      std::map<std::vector<std::int32_t>, const cxaRuleDef*> firstTried;
      std::map<LineKey, const cxaRuleDef*> sameLine;
      for (const cxaRuleDef* pDef : trialOrder(nRule)) {
        std::vector<std::int32_t> elements = vecElements(*pDef);
        const auto [itFirst, bNew] = firstTried.emplace(elements, pDef);
        LineKey key{std::move(elements), pDef->bCache, pDef->bHidden, pDef->nPrio,
                    pDef->strExpr ? *pDef->strExpr : std::string()};
        const auto [itSame, bNewLine] = sameLine.emplace(std::move(key), pDef);
        if (bNew) continue;
        if (!bNewLine) {
          vWarn(nLineOf(*pDef), ELintKind::DuplicateAlternative,
                "the same alternative as line " + strLineNo(nLineOf(*itSame->second)) +
                    ", which is tried first, so this line is never used");
          continue;
        }
        vWarn(nLineOf(*pDef), ELintKind::ShadowedAlternative,
              "line " + strLineNo(nLineOf(*itFirst->second)) +
                  " has the same elements and is tried first, so it gives the same match "
                  "wherever this line would, and this line is never used");
      }
    }
  }

  // Two alternatives that begin with the same elements read them once each.
  // Where those elements hold a rule that leads back to this one (not the
  // rule itself in first place, which the parser grows from the left), each
  // level of nesting multiplies the work; C on the alternatives lets the
  // second one take the first one's result. Alternatives are sorted by
  // their elements, so that the longest shared beginnings are neighbours.
  void vCheckAlike() {
    Graph calls(m_nSlots);
    std::vector<char> allCached(m_nSlots, 1);
    for (const std::int32_t nRule : m_rules) {
      for (const cxaRuleDef* pDef : m_linesOf[nSlot(nRule)]) {
        if (!pDef->bCache) allCached[nSlot(nRule)] = 0;
        for (std::int32_t i = 0; i < pDef->nCount; ++i) {
          if (bIsRuleElement(*pDef, i) && bInTable(nElement(*pDef, i))) {
            calls[nSlot(nRule)].push_back(static_cast<std::int32_t>(nSlot(nElement(*pDef, i))));
          }
        }
      }
    }
    const std::vector<std::int32_t> component = vecComponents(calls);
    for (const std::int32_t nRule : m_rules) {
      std::vector<const cxaRuleDef*> defs = m_linesOf[nSlot(nRule)];
      if (defs.size() < 2) continue;
      std::stable_sort(defs.begin(), defs.end(), [](const cxaRuleDef* a, const cxaRuleDef* b) {
        return std::lexicographical_compare(
            a->apElements.get(), a->apElements.get() + a->nCount, b->apElements.get(),
            b->apElements.get() + b->nCount,
            [](const cxAtomInfo* x, const cxAtomInfo* y) { return x->nAtmType < y->nAtmType; });
      });
      struct Pair {
        std::size_t nFirst;   // in defs; the second is the next one
        std::int32_t nAgain;  // the shared element read again
      };
      std::vector<Pair> pairs;
      for (std::size_t j = 1; j < defs.size(); ++j) {
        const cxaRuleDef& a = *defs[j - 1];
        const cxaRuleDef& b = *defs[j];
        if (a.bCache && b.bCache) continue;
        std::int32_t nShared = 0;
        while (nShared < a.nCount && nShared < b.nCount &&
               nElement(a, nShared) == nElement(b, nShared)) {
          ++nShared;
        }
        for (std::int32_t i = 0; i < nShared; ++i) {
          const std::int32_t nAtom = nElement(a, i);
          if (!bIsRuleElement(a, i) || !bInTable(nAtom) || (i == 0 && nAtom == nRule)) continue;
          if (component[nSlot(nAtom)] != component[nSlot(nRule)] || allCached[nSlot(nAtom)]) {
            continue;
          }
          pairs.push_back({j - 1, i});
          break;
        }
      }
      if (pairs.empty()) continue;
      // Neighbours that pair up chain into one group: the lines of a group
      // are reported together, with the beginning of its first pair.
      std::size_t p = 0;
      while (p < pairs.size()) {
        std::size_t q = p + 1;
        while (q < pairs.size() && pairs[q].nFirst == pairs[q - 1].nFirst + 1) ++q;
        std::vector<const cxaRuleDef*> members(
            defs.begin() + static_cast<std::ptrdiff_t>(pairs[p].nFirst),
            defs.begin() + static_cast<std::ptrdiff_t>(pairs[q - 1].nFirst + 2));
        std::sort(members.begin(), members.end(), [this](const cxaRuleDef* x, const cxaRuleDef* y) {
          return nLineOf(*x) < nLineOf(*y);
        });
        vReportAlike(nRule, members, *defs[pairs[p].nFirst], pairs[p].nAgain);
        p = q;
      }
    }
  }

  void vReportAlike(std::int32_t nRule, const std::vector<const cxaRuleDef*>& members,
                    const cxaRuleDef& example, std::int32_t nAgain) {
    std::vector<std::string> lineNos;
    for (const cxaRuleDef* pDef : members) lineNos.push_back(strLineNo(nLineOf(*pDef)));
    std::string strBeginning;
    for (std::int32_t i = 0; i <= nAgain; ++i) strBeginning += strElement(nElement(example, i));
    const std::int32_t nAtom = nElement(example, nAgain);
    const std::string strLoop = nAtom == nRule
                                    ? strRule(nRule) + " recurses there"
                                    : strRule(nAtom) + " leads back to " + strRule(nRule);
    const std::string strDetail =
        "lines " + strList(lineNos) + " begin alike with " + strBeginning + ", and " + strLoop +
        ": each of them reads that text again after the one before it failed, so the work "
        "grows exponentially with the nesting; mark them with C";
    for (const cxaRuleDef* pDef : members) {
      if (!pDef->bCache) vWarn(nLineOf(*pDef), ELintKind::UncachedAlike, strDetail);
    }
  }

  const cxAtomTable& m_atoms;
  const cxAnalyzer& m_analyzer;
  const cxTokenizerMap& m_map;
  const std::int32_t m_nStartRule;
  const std::size_t m_nSlots;  // atom id + 2 indexes every per-atom table
  const std::vector<std::int32_t> m_compiledToDoc;
  std::vector<std::int32_t> m_rules;  // rule atoms in the order of their first lines
  std::vector<char> m_isRule;
  std::vector<std::vector<const cxaRuleDef*>> m_linesOf;
  std::vector<const cxaRuleDef*> m_tokenNamed;
  std::vector<char> m_ends;
  std::vector<char> m_reached;
  std::vector<CLintWarning> m_warnings;
};

}  // namespace

const char* pszLintName(ELintKind eKind) { return kLintNames[static_cast<std::size_t>(eKind)]; }

std::string strLintSummary(const CLintWarning& warning) {
  return std::string(pszLintName(warning.eKind)) + ": " + warning.strDetail;
}

std::vector<CLintWarning> vecLintGrammar(const cxCompiler& compiler,
                                         const std::vector<CDocLine>& lines,
                                         std::int32_t nStartRule) {
  return CLinter(compiler, lines, nStartRule).vecRun();
}

std::string strGnuLintList(std::string_view strFile, const std::vector<CLintWarning>& warnings) {
  std::string strList;
  for (const CLintWarning& warning : warnings) {
    strList += strFile;
    if (warning.nLine >= 0) strList += ":" + std::to_string(warning.nLine + 1);
    strList += ": warning: " + strLintSummary(warning) + "\n";
  }
  return strList;
}
