#pragma once
// What a document asks of the views attached to it: one operation, given a
// numbered update hint. The editor view and the tree view of the workbench
// implement it; tests implement it without a window.

#include <cstdint>

// The hints a grammar document sends. The numbers are part of the views'
// contract (they dispatch on them), so they never change.
enum : std::int32_t {
  HINT_REFRESH = 0,
  HINT_NEW_DOCUMENT = 104,
  HINT_REPARSE = 105,
  HINT_RENUMBER_WEAK = 106,
  HINT_RENUMBER_STRICT = 107,
};

class CDocView {
 public:
  virtual ~CDocView() = default;

  // Called for every hint the document sends; a view may call back into the
  // document (a reparse sends HINT_REFRESH while HINT_REPARSE is delivered).
  virtual void OnUpdate(std::int32_t nHint) = 0;
};
