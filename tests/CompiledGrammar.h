#pragma once
// A grammar text compiled straight into an engine, without a document, and a
// sample tokenized on it as an evaluation does. The engine's event dump is
// off: the tests read trees, not standard output.

#include <memory>
#include <sstream>
#include <string>

#include "compiler/cxCompiler.h"
#include "foundation/cxCharStream.h"

inline std::unique_ptr<cxCompiler> pCompile(const std::string& strText) {
  std::istringstream in(strText);
  auto p = std::make_unique<cxCompiler>(in);
  p->vSetDumpSink(nullptr);
  return p;
}

inline void vTokenize(cxCompiler& engine, const std::string& strSample) {
  engine.vReset();
  cxCharStream stream(std::make_unique<std::istringstream>(strSample), "<unnamed>", false);
  engine.vSetInput(&stream);
  engine.vSetWatchedIds(nullptr, 0);
  engine.nTokenizeAll();
  engine.vSetInput(nullptr);
}
