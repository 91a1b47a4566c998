#pragma once
// What the hand-written peer and the flex + bison peer share: the whole
// input read into memory, a parse tree held in one arena (a node per number
// and per operation), a dump of the tree for the cross-check, and the
// command line of every peer: PROGRAM [--dump] FILE.
//
// Nodes refer to each other by index, so the arena can grow without
// invalidating them and the tree goes in one deallocation.

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

struct PeerNode {
  char cOp = 0;          // 0 for a number, else one of + - * /
  std::uint32_t nA = 0;  // number: first byte; operation: left operand
  std::uint32_t nB = 0;  // number: one past the last byte; operation: right operand
};

class PeerArena {
 public:
  void vReserve(std::size_t nNodes) { m_vecNodes.reserve(nNodes); }
  std::uint32_t nNumber(std::uint32_t nBegin, std::uint32_t nEnd) {
    return nAdd(PeerNode{0, nBegin, nEnd});
  }
  std::uint32_t nOperation(char cOp, std::uint32_t nLeft, std::uint32_t nRight) {
    return nAdd(PeerNode{cOp, nLeft, nRight});
  }
  const PeerNode& node(std::uint32_t n) const { return m_vecNodes[n]; }
  std::size_t nSize() const { return m_vecNodes.size(); }

 private:
  std::uint32_t nAdd(const PeerNode& node) {
    m_vecNodes.push_back(node);
    return static_cast<std::uint32_t>(m_vecNodes.size() - 1);
  }

  std::vector<PeerNode> m_vecNodes;
};

// The whole file, with nPadding zero bytes after it (flex scans in place and
// wants two). False with a message on standard error when it cannot be read.
inline bool bReadWholeFile(const char* pszPath, std::string& strText, std::size_t nPadding = 0) {
  std::FILE* pFile = std::fopen(pszPath, "rb");
  if (pFile == nullptr) {
    std::perror(pszPath);
    return false;
  }
  strText.clear();
  char buffer[1 << 16];
  std::size_t nRead = 0;
  while ((nRead = std::fread(buffer, 1, sizeof buffer, pFile)) > 0) strText.append(buffer, nRead);
  const bool bFailed = std::ferror(pFile) != 0;
  std::fclose(pFile);
  if (bFailed) {
    std::perror(pszPath);
    return false;
  }
  if (strText.size() > UINT32_MAX - nPadding) {
    std::fprintf(stderr, "%s: too large for 32-bit offsets\n", pszPath);
    return false;
  }
  strText.append(nPadding, '\0');
  return true;
}

// The tree in prefix form, "(+ 1 (* 2 3))", numbers as written. Every peer
// writes exactly this, so equal dumps mean equal trees. Iterates with an
// explicit stack: a long sum is a left spine as deep as it has terms.
inline void vDumpTree(std::FILE* pOut, const std::string& strText, const PeerArena& arena,
                      std::uint32_t nRoot) {
  // Second of the pair: 0 = not started, 1 = left done, 2 = both done.
  std::vector<std::pair<std::uint32_t, int>> vecStack{{nRoot, 0}};
  while (!vecStack.empty()) {
    auto& [nNode, nStep] = vecStack.back();
    const PeerNode& node = arena.node(nNode);
    if (node.cOp == 0) {
      std::fwrite(strText.data() + node.nA, 1, node.nB - node.nA, pOut);
      vecStack.pop_back();
      continue;
    }
    if (nStep == 0) {
      std::fprintf(pOut, "(%c ", node.cOp);
      nStep = 1;
      vecStack.emplace_back(node.nA, 0);
    } else if (nStep == 1) {
      std::fputc(' ', pOut);
      nStep = 2;
      vecStack.emplace_back(node.nB, 0);
    } else {
      std::fputc(')', pOut);
      vecStack.pop_back();
    }
  }
  std::fputc('\n', pOut);
}

struct PeerArgs {
  const char* pszPath = nullptr;
  bool bDump = false;
};

// PROGRAM [--dump] FILE; false with the usage on standard error otherwise.
inline bool bParsePeerArgs(int argc, char** argv, PeerArgs& args) {
  for (int i = 1; i < argc; ++i) {
    const std::string strArg = argv[i];
    if (strArg == "--dump") {
      args.bDump = true;
    } else if (args.pszPath == nullptr && (strArg.empty() || strArg[0] != '-')) {
      args.pszPath = argv[i];
    } else {
      args.pszPath = nullptr;
      break;
    }
  }
  if (args.pszPath != nullptr) return true;
  std::fprintf(stderr, "usage: %s [--dump] FILE\n", argc > 0 ? argv[0] : "peer");
  return false;
}
