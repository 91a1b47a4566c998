// Peer 3: PEGTL, keeping its own parse tree (tao::pegtl::parse_tree).
// The selector keeps a node per number and per operator; a transform turns
// each flat run "a + b - c" into the left-leaning binary tree, each operator
// node above its two operands, so the tree matches the other peers'.
// Exit status: 0 parsed, 1 syntax error, 2 usage or unreadable file.

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <tao/pegtl.hpp>
#include <tao/pegtl/contrib/parse_tree.hpp>

#include "PeerArena.h"

namespace peg = tao::pegtl;

namespace arith {

// Parentheses are the only recursion; a bound keeps hostile input from
// overflowing the stack.
constexpr int kMaxNesting = 10000;

struct blanks : peg::star<peg::one<' ', '\t', '\r', '\n'>> {};
template <typename Rule>
struct token : peg::seq<Rule, blanks> {};

struct number : peg::plus<peg::digit> {};
struct plus : peg::one<'+'> {};
struct minus : peg::one<'-'> {};
struct times : peg::one<'*'> {};
struct divide : peg::one<'/'> {};
struct open : peg::one<'('> {};
struct close : peg::one<')'> {};

struct expr;

// expr, counting how deeply parentheses nest.
struct nested_expr {
  using rule_t = nested_expr;
  using subs_t = peg::type_list<expr>;

  template <peg::apply_mode A, peg::rewind_mode M, template <typename...> class Action,
            template <typename...> class Control, typename ParseInput, typename... States>
  static bool match(ParseInput& in, States&&... st) {
    static int s_nDepth = 0;
    if (++s_nDepth > kMaxNesting) throw peg::parse_error("too many nested parentheses", in);
    const bool bMatched = Control<expr>::template match<A, M, Action, Control>(in, st...);
    --s_nDepth;
    return bMatched;
  }
};

// factor -> NUMBER | '(' expr ')'
struct factor : peg::sor<token<number>, peg::if_must<token<open>, nested_expr, token<close>>> {};
// term -> factor { ('*' | '/') factor }
struct term : peg::seq<factor, peg::star<peg::if_must<peg::sor<token<times>, token<divide>>, factor>>> {};
// expr -> term { ('+' | '-') term }
struct expr : peg::seq<term, peg::star<peg::if_must<peg::sor<token<plus>, token<minus>>, term>>> {};
struct grammar : peg::must<blanks, expr, peg::eof> {};

template <typename Rule>
inline constexpr const char* error_message = nullptr;
template <> inline constexpr const char* error_message<factor> = "expected a number or '('";
template <> inline constexpr const char* error_message<term> = "expected a number or '('";
template <> inline constexpr const char* error_message<token<close>> = "expected an operator or ')'";
template <> inline constexpr const char* error_message<expr> = "expected a number or '('";
template <> inline constexpr const char* error_message<peg::eof> = "expected an operator or the end of the input";
template <> inline constexpr const char* error_message<blanks> = "expected blanks";
template <> inline constexpr const char* error_message<nested_expr> = "expected a number or '('";

struct error {
  template <typename Rule>
  static constexpr auto message = error_message<Rule>;
};
template <typename Rule>
using control = peg::must_if<error>::control<Rule>;

// a op b op c ... (flat children) -> ((a op b) op c) ...; a lone operand
// takes the place of its run.
struct fold_left : peg::parse_tree::apply<fold_left> {
  template <typename Node, typename... States>
  static void transform(std::unique_ptr<Node>& pNode, States&&...) {
    auto& vecChildren = pNode->children;
    std::unique_ptr<Node> pLeft = std::move(vecChildren.front());
    for (std::size_t i = 1; i + 1 < vecChildren.size(); i += 2) {
      std::unique_ptr<Node> pOp = std::move(vecChildren[i]);
      pOp->children.push_back(std::move(pLeft));
      pOp->children.push_back(std::move(vecChildren[i + 1]));
      pLeft = std::move(pOp);
    }
    pNode = std::move(pLeft);
  }
};

template <typename Rule>
using selector = peg::parse_tree::selector<
    Rule, peg::parse_tree::store_content::on<number, plus, minus, times, divide>,
    fold_left::on<expr, term>>;

}  // namespace arith

namespace {

using Node = peg::parse_tree::node;

// Same text as vDumpTree in PeerArena.h; an explicit stack, since a long sum
// is a left spine as deep as it has terms.
void vDumpTree(std::FILE* pOut, const Node& root) {
  std::vector<std::pair<const Node*, int>> vecStack{{&root, 0}};
  while (!vecStack.empty()) {
    auto& [pNode, nStep] = vecStack.back();
    const std::string_view strContent = pNode->string_view();
    if (pNode->children.empty()) {
      std::fwrite(strContent.data(), 1, strContent.size(), pOut);
      vecStack.pop_back();
      continue;
    }
    if (nStep == 0) {
      std::fprintf(pOut, "(%c ", strContent[0]);
      nStep = 1;
      vecStack.emplace_back(pNode->children[0].get(), 0);
    } else if (nStep == 1) {
      std::fputc(' ', pOut);
      nStep = 2;
      vecStack.emplace_back(pNode->children[1].get(), 0);
    } else {
      std::fputc(')', pOut);
      vecStack.pop_back();
    }
  }
  std::fputc('\n', pOut);
}

// The nodes' own destructors recurse down the left spine, which a long sum
// makes deep enough to overflow the stack: take the tree apart one node at
// a time.
void vDestroyTree(std::unique_ptr<Node> pRoot) {
  std::vector<std::unique_ptr<Node>> vecPending;
  vecPending.push_back(std::move(pRoot));
  while (!vecPending.empty()) {
    std::unique_ptr<Node> pNode = std::move(vecPending.back());
    vecPending.pop_back();
    for (auto& pChild : pNode->children) vecPending.push_back(std::move(pChild));
  }
}

}  // namespace

int main(int argc, char** argv) {
  PeerArgs args;
  if (!bParsePeerArgs(argc, argv, args)) return 2;
  std::string strText;
  if (!bReadWholeFile(args.pszPath, strText)) return 2;
  peg::memory_input<> in(strText.data(), strText.size(), args.pszPath);
  std::unique_ptr<Node> pRoot;
  try {
    pRoot = peg::parse_tree::parse<arith::grammar, arith::selector, peg::nothing, arith::control>(in);
  } catch (const peg::parse_error& e) {
    const auto& pos = e.positions().front();
    const std::string_view strMessage = e.message();
    std::fprintf(stderr, "syntax error at offset %zu: %.*s\n", pos.byte,
                 static_cast<int>(strMessage.size()), strMessage.data());
    return 1;
  }
  if (pRoot == nullptr || pRoot->children.size() != 1) {
    std::fputs("syntax error\n", stderr);
    return 1;
  }
  if (args.bDump) vDumpTree(stdout, *pRoot->children.front());
  vDestroyTree(std::move(pRoot));
  return 0;
}
