// examples/json.lexo against the corpus beside it: every valid-*.json must
// match the rule value as a whole, every invalid-*.json must not, and no file
// may end the evaluation with an engine error (bad strings are syntax errors).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/cxCompiler.h"
#include "foundation/ctkErrors.h"
#include "foundation/cxCharStream.h"

namespace {

const std::string kExamples = std::string(LEXORBIS_SOURCE_DIR) + "/examples/";

std::string strRead(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The grammar as the document hands it to the engine: lines joined by line
// feeds, without the carriage returns of the file.
std::unique_ptr<cxCompiler> pCompileExample(const std::string& strName) {
  std::string strText = strRead(kExamples + strName);
  strText.erase(std::remove(strText.begin(), strText.end(), '\r'), strText.end());
  std::istringstream in(strText);
  auto pCompiler = std::make_unique<cxCompiler>(in);
  pCompiler->vSetDumpSink(nullptr);
  return pCompiler;
}

// "match" only when the parse succeeds and stops at the end of the token
// list: the parser leaves trailing tokens to its caller.
std::string strVerdict(cxCompiler& compiler, const std::string& strRule,
                       const std::string& strSample) {
  const auto pStream = pMakeStringStream(strSample);
  compiler.vReset();
  compiler.vSetInput(pStream.get());
  try {
    compiler.nTokenizeAll();
    cxToken* pStop = nullptr;
    cxaParseProgress progress{};
    const auto pRoot =
        compiler.pParse(compiler.atoms().nAtomByName(strRule), &pStop, &progress);
    compiler.vSetInput(nullptr);
    if (pRoot == nullptr) return "syntax error";
    return compiler.tokenList().bIsEnd(pStop) ? "match" : "tokens left over";
  } catch (const ctkExceptionBase& e) {
    compiler.vSetInput(nullptr);
    return std::string("error ") + pszErrorName(e.nCode());
  }
}

}  // namespace

TEST(JsonCorpus, EveryFileGetsTheVerdictItsNameGives) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(kExamples + "json-corpus")) {
    if (entry.path().extension() == ".json") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  auto pCompiler = pCompileExample("json.lexo");
  int nValid = 0;
  int nInvalid = 0;
  for (const auto& path : files) {
    const std::string strName = path.filename().string();
    SCOPED_TRACE(strName);
    const bool bValid = strName.starts_with("valid-");
    ASSERT_TRUE(bValid || strName.starts_with("invalid-")) << "no label in the name";
    (bValid ? nValid : nInvalid)++;
    const std::string strVerdictGot = strVerdict(*pCompiler, "value", strRead(path));
    if (bValid) {
      EXPECT_EQ(strVerdictGot, "match");
    } else {
      EXPECT_TRUE(strVerdictGot == "syntax error" || strVerdictGot == "tokens left over")
          << strVerdictGot;
    }
  }
  // A wrong folder would pass vacuously.
  EXPECT_GT(nValid, 0);
  EXPECT_GT(nInvalid, 0);
}

// The grammar's sample and a document of every kind of value, read with the
// same engine one after the other: a refused document leaves nothing behind
// that changes the next verdict.
TEST(JsonCorpus, ARefusedDocumentDoesNotChangeTheNextVerdict) {
  auto pCompiler = pCompileExample("json.lexo");
  const std::string strSample = strRead(kExamples + "json.txt");
  EXPECT_EQ(strVerdict(*pCompiler, "value", strSample), "match");
  EXPECT_EQ(strVerdict(*pCompiler, "value", "[\"\\ud800"), "syntax error");
  EXPECT_EQ(strVerdict(*pCompiler, "value", "[1.5e"), "syntax error");
  EXPECT_EQ(strVerdict(*pCompiler, "value", "01"), "tokens left over");
  EXPECT_EQ(strVerdict(*pCompiler, "value", strSample), "match");
}
