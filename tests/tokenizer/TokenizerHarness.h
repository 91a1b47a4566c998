#pragma once
// Loads a token map from section text and tokenizes samples with a sink that
// records every delivery as "text|id|position" (id -1 without a rule) and,
// when it knows its tokenizer, the token's place as "start-end@line:col".

#include <sstream>
#include <string>
#include <vector>

#include "foundation/ctkErrors.h"
#include "foundation/cxCharStream.h"
#include "tokenizer/cxTokenizer.h"
#include "tokenizer/cxTokenizerMap.h"

struct RecordingSink : cxTokenSink {
  bool bAutoDelete() const override { return false; }
  std::int32_t nOnToken(const std::string& strText, const cxTokenRule* pRule,
                        cxCharSource* pSource) override {
    std::string id = pRule ? std::to_string(static_cast<std::int32_t>(pRule->nId)) : "-1";
    seen.push_back(strText + "|" + id + "|" +
                   std::to_string(pSource ? pSource->nGetPosition() : -99));
    if (pTokenizer != nullptr) {
      const cxTokenSpan& s = pTokenizer->span();
      spans.push_back(std::to_string(s.nStart) + "-" + std::to_string(s.nEnd) + "@" +
                      std::to_string(s.nLine) + ":" + std::to_string(s.nCol));
    }
    return static_cast<std::int32_t>(seen.size());
  }
  std::vector<std::string> seen;
  std::vector<std::string> spans;
  const cxTokenizer* pTokenizer = nullptr;  // not owned
};

inline std::unique_ptr<cxTokenizerMap> pLoadMap(const std::string& strSections) {
  auto map = std::make_unique<cxTokenizerMap>();
  std::istringstream in(strSections);
  map->vLoadFromStream(in);
  return map;
}

// Tokenizes the whole sample as the compiler facade does.
inline std::vector<std::string> tokenize(const cxTokenizerMap& map, const std::string& strSample) {
  RecordingSink sink;
  auto stream = pMakeStringStream(strSample);  // must outlive the tokenizer
  cxTokenizer tokenizer(map, &sink);
  tokenizer.vPushInput(stream.get());
  while (!stream->bAtEnd()) tokenizer.vNextToken(false);
  tokenizer.vPopInput(stream.get());
  return sink.seen;
}

// The whole sample with the tokenizer's shortcuts on or off: the deliveries,
// an engine error as "throw NAME", then the places, for the tests that
// compare a fast path with the long way.
inline std::vector<std::string> tokenizeWith(const cxTokenizerMap& map, const std::string& strSample,
                                             bool bShortcuts) {
  RecordingSink sink;
  auto stream = pMakeStringStream(strSample);
  cxTokenizer tokenizer(map, &sink);
  sink.pTokenizer = &tokenizer;
  tokenizer.vSetShortcuts(bShortcuts);
  tokenizer.vPushInput(stream.get());
  try {
    while (!stream->bAtEnd()) tokenizer.vNextToken(false);
  } catch (const ctkExceptionBase& e) {
    sink.seen.push_back(std::string("throw ") + pszErrorName(e.nCode()));
  }
  tokenizer.vPopInput(stream.get());
  std::vector<std::string> out = sink.seen;
  out.insert(out.end(), sink.spans.begin(), sink.spans.end());
  return out;
}

// Where two recordings part, with the entries around it: gtest prints long
// recordings without their difference.
inline std::string strFirstDifference(const std::vector<std::string>& a,
                                      const std::vector<std::string>& b) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  if (i == a.size() && i == b.size()) return "the same";
  std::string out = "first difference at entry " + std::to_string(i) + ":";
  for (std::size_t k = i >= 3 ? i - 3 : 0; k < i + 3; ++k) {
    out += "\n  " + (k < a.size() ? a[k] : "(none)") + "   vs   " + (k < b.size() ? b[k] : "(none)");
  }
  return out;
}
