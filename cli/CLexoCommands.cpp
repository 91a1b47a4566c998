#include "cli/CLexoCommands.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "analyzer/cxAtomTable.h"
#include "analyzer/cxaProfile.h"
#include "cli/COpenGrammar.h"
#include "views/CParseTreeJson.h"
#include "compiler/cxCompiler.h"
#include "document/CCaseFile.h"
#include "document/CIdRenumber.h"
#include "document/CGrammarFile.h"
#include "document/CLexorbisDoc.h"
#include "document/CMemoryEditor.h"
#include "document/CRecordingPrompter.h"
#include "foundation/ctkErrors.h"
#include "foundation/ctkText.h"
#include "foundation/cxCharStream.h"
#include "views/CAtomNames.h"
#include "views/CCaseRunner.h"
#include "views/CDisplayTree.h"
#include "views/CDisplayTreeBuilder.h"
#include "views/CErrorListing.h"
#include "views/CGrammarCoverage.h"
#include "views/CGrammarOutline.h"
#include "views/CPropertiesText.h"
#include "views/CEvaluation.h"
#include "views/CParseProfile.h"
#include "views/CStageTiming.h"
#include "views/CTreeLabel.h"
#include "views/CTreeSvg.h"

namespace {

bool bReadInput(const std::string& strInput, std::string& strText) {
  if (strInput != "-") {
    std::string strReason;
    if (bReadWholeFile(strInput, strText, strReason)) return true;
    nUsageError("Could not read the file '" + strInput + "': " + strReason + ".");
    return false;
  }
  return bReadStandardInput(strText);
}

// The name that messages give the sample: its file, or "<stdin>".
std::string strSourceName(const std::string& strInput) {
  return strInput == "-" ? std::string("<stdin>") : strInput;
}

void vPrintTime(const char* pszLabel, std::int64_t nMicroseconds) {
  std::cerr << pszLabel << strStageMsec(nMicroseconds);
}

// The failure as one JSON object for --json, on standard output, so that a
// script reading it always gets a document.
void vPrintErrorJson(const CEvaluation& eval, const cxAtomTable& atoms, bool bPartial) {
  const CSyntaxDiagnostic& d = eval.diagnostic();
  const bool bSyntax = eval.eVerdict() == EVerdict::SyntaxError;
  // Written by hand with the tree's string escaping, which keeps every byte
  // of a sample that is not UTF-8.
  std::cout << "{\"error\":" << (bSyntax ? "\"syntax\"" : "\"engine\"");
  if (!bSyntax) std::cout << ",\"name\":" << strJsonString(eval.strErrorName());
  if (bSyntax || eval.bErrorPlaced()) {
    std::cout << ",\"line\":" << d.nLine << ",\"col\":" << d.nCol << ",\"offset\":" << d.nOffset;
  }
  if (bSyntax) {
    std::cout << ",\"unexpected\":" << (d.bAtEnd ? std::string("null") : strJsonString(d.strUnexpected))
              << ",\"expected\":[";
    for (std::size_t i = 0; i < d.vecExpected.size(); ++i) {
      std::cout << (i == 0 ? "" : ",") << strJsonString(d.vecExpected[i]);
    }
    std::cout << ']';
  }
  std::cout << ",\"message\":" << strJsonString(eval.strMessage());
  if (bPartial && eval.pTree() != nullptr) {
    std::cout << ",\"partial\":";
    vWriteParseTreeJson(std::cout, *eval.pTree(), atoms);
  }
  std::cout << "}\n";
}

void vPrintTokens(const cxTokenList& list) {
  for (const cxToken* p = list.pFirst(); !list.bIsEnd(p); p = cxTokenList::pNext(p)) {
    std::cout << strTokenStreamLine(*p) << '\n';
  }
}

// One JSON object per line and token: where it is as well as what it is.
void vPrintTokensJson(const cxTokenList& list, const cxAtomTable& atoms) {
  CAtomNames names(atoms);
  for (const cxToken* p = list.pFirst(); !list.bIsEnd(p); p = cxTokenList::pNext(p)) {
    const cxTokenSpan span = cxTokenList::spanOf(p);
    std::cout << "{\"text\":" << (p->pszText ? strJsonString(p->pszText) : std::string("null"))
              << ",\"atom\":" << strJsonString(names.strName(p->nAtmType))
              << ",\"atomId\":" << p->nAtmType << ",\"id\":" << p->nIDValue
              << ",\"pos\":" << p->nTOID << ",\"start\":" << p->nStart
              << ",\"end\":" << p->nEnd << ",\"line\":" << span.nLine
              << ",\"col\":" << span.nCol << "}\n";
  }
}

// An output stream's buffer that writes to an open file; a short write puts
// the stream in its failed state.
class FileBuffer : public std::streambuf {
 public:
  explicit FileBuffer(std::FILE* pFile) : m_pFile(pFile) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    return std::fputc(c, m_pFile) == EOF ? traits_type::eof() : c;
  }
  std::streamsize xsputn(const char* p, std::streamsize n) override {
    return static_cast<std::streamsize>(std::fwrite(p, 1, static_cast<std::size_t>(n), m_pFile));
  }

 private:
  std::FILE* m_pFile;
};

// --svg: the tree as the evaluation dialog draws it at 100 %, all expanded,
// streamed, since the picture of a large tree runs to hundreds of megabytes.
int nWriteTreeSvg(const std::string& strPath, const cxaParseBranch& tree, const cxAtomTable& atoms) {
  const auto pDisplay = pBuildDisplayTree(&tree, atoms, true);
  CParseTreeLayout layout;
  layout.vPlace(pDisplay.get());
  const CFixedLabelMetrics metrics;
  if (strPath == "-") {
    vWriteTreeSvg(std::cout, layout, kTreeZoomNone, metrics, false);
    return LEXO_OK;
  }
  // Written beside the file and renamed over it when complete, so that a
  // full disk leaves no half picture where an old one was.
  std::string strReason;
  const bool bWritten = bWriteFileReplacing(
      strPath,
      [&](std::FILE* pFile) {
        FileBuffer buffer(pFile);
        std::ostream out(&buffer);
        vWriteTreeSvg(out, layout, kTreeZoomNone, metrics, false);
        out.flush();
        return static_cast<bool>(out);
      },
      strReason);
  if (bWritten) return LEXO_OK;
  return nUsageError("Could not write the file '" + strPath + "': " + strReason + ".");
}

int nEvaluate(const CLexorbisDoc& doc, std::int32_t nRule, const std::string& strText,
              const CParseOptions& options) {
  cxCompiler& compiler = doc.compiler();
  CEvaluation eval(compiler);
  cxaProfile profile;
  CEvaluationOptions run;
  run.bRebalance = options.bRebalance;
  run.pDump = options.bDump ? stdout : nullptr;
  run.strSourceName = strSourceName(options.strInput);
  run.nMaxSteps = options.limits.nMaxSteps;
  run.nMaxDepth = options.limits.nMaxDepth;
  if (!options.strProfile.empty()) run.pProfile = &profile;
  eval.vRun(nRule, strText, run);
  std::fflush(stdout);  // the dump so far goes before any message

  const bool bMatched = eval.bMatched();
  if (!bMatched) {
    if (options.bJson) vPrintErrorJson(eval, compiler.atoms(), options.bPartial);
    std::cout.flush();
    std::cerr << eval.strMessage() << '\n';
  }
  const bool bShowTree = eval.pTree() != nullptr && (bMatched || options.bPartial);
  if (bShowTree && !options.bQuiet && !(options.bJson && !bMatched)) {
    if (options.bJson) {
      vWriteParseTreeJson(std::cout, *eval.pTree(), compiler.atoms());
      std::cout << '\n';
    } else {
      const auto pDisplay = pBuildDisplayTree(eval.pTree(), compiler.atoms(), true);
      vPrintDisplayTree(std::cout, *pDisplay);
    }
  }
  if (bShowTree && !options.strSvg.empty()) {
    const int nStatus = nWriteTreeSvg(options.strSvg, *eval.pTree(), compiler.atoms());
    if (nStatus != LEXO_OK) return nStatus;
  }
  if (options.bTime && eval.bTimed()) {
    std::cout.flush();
    vPrintTime("Tokenizing stage msec:", eval.nTokenizeMicroseconds());
    vPrintTime("Analyzing stage msec:", eval.nAnalyzeMicroseconds());
  }
  // After the run, whatever its end: a parse stopped by its budget is the
  // one most worth a profile.
  if (!options.strProfile.empty()) {
    const CParseProfile rows = profileOf(profile, doc, strText);
    if (options.strProfile == "json") {
      vPrintProfileJson(std::cout, rows);
    } else {
      vPrintProfile(std::cout, rows);
    }
  }
  return bMatched ? LEXO_OK : LEXO_FAILED;
}

// The document's lines after renumbering them in an editor that holds what
// the workbench's editor holds after opening: every line followed by one
// line-end character. Only that character is taken off again, so that
// renumbering changes nothing but ids.
std::vector<std::string> vecRenumbered(const CLexorbisDoc& doc, bool bStrict) {
  std::string strText;
  for (const CDocLine& line : doc.lines()) {
    strText += line.strLine;
    strText += '\n';
  }
  CMemoryEditor editor(strText);
  vRenumberIds(editor, bStrict);
  std::vector<std::string> vecLines;
  for (std::int32_t i = 0; i < doc.nLineCount(); ++i) {
    std::string strLine = editor.strLine(i);
    if (!strLine.empty() && strLine.back() == '\n') strLine.pop_back();
    vecLines.push_back(std::move(strLine));
  }
  return vecLines;
}

bool bIsRegularFile(const std::string& strPath) {
  std::error_code ec;
  return std::filesystem::is_regular_file(strPath, ec);
}

// -i: the grammar is replaced only once the new content is completely
// written, so a failure leaves it as it was.
int nReplaceFile(const std::string& strPath, const std::string& strBytes) {
  if (!bIsRegularFile(strPath)) {
    return nUsageError("Could not replace '" + strPath + "': it is not a regular file.");
  }
  std::string strReason;
  if (bWriteFileReplacing(strPath, strBytes, strReason)) return LEXO_OK;
  return nUsageError("Could not write the file '" + strPath + "': " + strReason + ".");
}

// -o: a new or regular file is replaced as safely as with -i; anything else
// that exists (a device, a pipe) is written into directly, because renaming a
// file over it would replace the device itself.
int nWriteOutput(const std::string& strPath, const std::string& strBytes) {
  std::error_code ec;
  if (!std::filesystem::exists(strPath, ec) || bIsRegularFile(strPath)) {
    std::string strReason;
    if (bWriteFileReplacing(strPath, strBytes, strReason)) return LEXO_OK;
    return nUsageError("Could not write the file '" + strPath + "': " + strReason + ".");
  }
  errno = 0;
  std::FILE* const pFile = std::fopen(strPath.c_str(), "wb");
  bool bWritten = pFile != nullptr &&
                  std::fwrite(strBytes.data(), 1, strBytes.size(), pFile) == strBytes.size();
  bWritten = bWritten && std::fflush(pFile) == 0;
  const int nError = errno;
  const bool bClosed = pFile != nullptr && std::fclose(pFile) == 0;
  if (bWritten && bClosed) return LEXO_OK;
  const int nReason = nError != 0 ? nError : errno;
  return nUsageError("Could not write the file '" + strPath +
                     "': " + (nReason != 0 ? std::strerror(nReason) : "write failed") + ".");
}

}  // namespace

int nUsageError(const std::string& strMessage) {
  std::cerr << "lexo: " << strMessage << '\n';
  return LEXO_USAGE;
}

int nRunCheck(const std::string& strGrammar, ECheckFormat eFormat) {
  const auto pGrammar = pOpen(strGrammar, false);
  if (!pGrammar) return LEXO_USAGE;
  const std::string strReport = pGrammar->prompter.strReports();
  std::cout << (eFormat == ECheckFormat::Gnu ? strGnuErrorList(strGrammar, pGrammar->doc)
                                             : strCrLfToLf(strReport));
  return strReport.empty() ? LEXO_OK : LEXO_FAILED;
}

int nRunAtoms(const std::string& strGrammar) {
  const auto pGrammar = pOpen(strGrammar, true);
  if (!pGrammar) return LEXO_USAGE;
  struct CPrintSink final : cxAtomDumpSink {
    void vBegin() override {}
    void vLine(std::int32_t, const char* pszText) override { std::cout << pszText << '\n'; }
    void vEnd() override {}
  } sink;
  pGrammar->doc.compiler().atoms().vDump(sink);
  return LEXO_OK;
}

int nRunOutline(const std::string& strGrammar) {
  const auto pGrammar = pOpen(strGrammar, true);
  if (!pGrammar) return LEXO_USAGE;
  CGrammarOutline(pGrammar->doc.compiler()).vPrint(std::cout);
  return LEXO_OK;
}

int nRunTokens(const CTokensOptions& options) {
  const auto pGrammar = pOpen(options.strGrammar, true);
  if (!pGrammar) return LEXO_USAGE;
  std::string strText;
  if (!bReadInput(options.strInput, strText)) return LEXO_USAGE;
  cxCompiler& compiler = pGrammar->doc.compiler();
  CEvaluation eval(compiler);
  CEvaluationOptions run;
  run.strSourceName = strSourceName(options.strInput);
  run.nMaxSteps = options.limits.nMaxSteps;
  run.nMaxDepth = options.limits.nMaxDepth;
  eval.vTokenize(strText, run);
  // After an engine error the tokens delivered before it are printed all
  // the same: they show where it happened.
  if (options.bJson) {
    vPrintTokensJson(compiler.tokenList(), compiler.atoms());
  } else {
    vPrintTokens(compiler.tokenList());
  }
  if (eval.eVerdict() != EVerdict::EngineError) return LEXO_OK;
  std::cout.flush();
  std::cerr << eval.strMessage() << '\n';
  return LEXO_FAILED;
}

int nRunParse(const CParseOptions& options) {
  const auto pGrammar = pOpen(options.strGrammar, true);
  if (!pGrammar) return LEXO_USAGE;
  cxCompiler& compiler = pGrammar->doc.compiler();
  const std::int32_t nRule = nGrammarRuleAtom(compiler.atoms(), options.strRule);
  if (nRule == 0) return nNoSuchRule(compiler.atoms(), options.strRule);
  std::string strText;
  if (!bReadInput(options.strInput, strText)) return LEXO_USAGE;
  return nEvaluate(pGrammar->doc, nRule, strText, options);
}

int nRunRenumber(const CRenumberOptions& options) {
  const auto pGrammar = pOpen(options.strGrammar, false);
  if (!pGrammar) return LEXO_USAGE;
  const std::string strBytes = strJoinGrammarText(vecRenumbered(pGrammar->doc, options.bStrict),
                                                  pGrammar->doc.bByteOrderMark());
  if (options.bInPlace) return nReplaceFile(options.strGrammar, strBytes);
  if (options.strOutput) return nWriteOutput(*options.strOutput, strBytes);
  std::cout << strBytes;
  return LEXO_OK;
}

// Every case of the file, or those whose name contains the filter; one line
// each, a diff for each failure, the totals last. --update rewrites the
// expectations of the failing cases with what they gave instead.
int nRunTest(const CTestOptions& options) {
  const std::string strCases =
      options.strCases.empty() ? strCaseFileFor(options.strGrammar) : options.strCases;
  auto pGrammar = pOpen(options.strGrammar, true);
  if (!pGrammar) return LEXO_USAGE;
  std::string strBytes;
  std::string strReason;
  if (!bReadWholeFile(strCases, strBytes, strReason)) {
    return nUsageError("Could not read the file '" + strCases + "': " + strReason + ".");
  }
  CCaseFile file;
  std::string strError;
  if (!bReadCaseFile(strBytes, file, strError)) {
    return nUsageError(strCases + ": " + strError + "; no case was run");
  }

  cxCompiler& compiler = pGrammar->doc.compiler();
  std::vector<CCaseReplacement> vecReplace(file.cases.size());
  std::vector<std::string> vecUpdated;
  int nPassed = 0;
  int nFailed = 0;
  // With --coverage=json the lines go into the document instead.
  const bool bJson = options.strCoverage == "json";
  std::ostringstream held;
  std::ostream& out = bJson ? held : std::cout;
  std::unique_ptr<CGrammarCoverage> pCoverage;
  if (!options.strCoverage.empty()) {
    pCoverage = std::make_unique<CGrammarCoverage>(compiler, pGrammar->doc.lines());
  }
  std::string strResults;  // for JSON: {"name":..,"passed":..,"diff":..} each
  for (std::size_t i = 0; i < file.cases.size(); ++i) {
    const CGrammarCase& gCase = file.cases[i];
    if (gCase.strName.find(options.strFilter) == std::string::npos) continue;
    CEvaluationOptions limits;
    limits.nMaxSteps = options.limits.nMaxSteps;
    limits.nMaxDepth = options.limits.nMaxDepth;
    cxUseRecord use;
    if (pCoverage) limits.pUse = &use;
    const CCaseOutcome outcome = evaluateCase(compiler, gCase, limits);
    if (pCoverage) pCoverage->vAddCase(use);
    strResults += (strResults.empty() ? "{\"name\":" : ",{\"name\":");
    strResults += strJsonString(gCase.strName);
    if (bCaseHolds(gCase, outcome)) {
      ++nPassed;
      out << "ok   " << gCase.strName << '\n';
      strResults += ",\"passed\":true}";
      continue;
    }
    ++nFailed;
    const bool bReplace = options.bUpdate && outcome.strMessage.empty();
    if (!bReplace) out << "FAIL " << gCase.strName << '\n';
    const std::string strDiff = strUnifiedDiff(strExpectedText(gCase),
                                               strActualText(gCase, outcome), "expected", "actual");
    out << strDiff;
    strResults += ",\"passed\":false,\"diff\":" + strJsonString(strDiff) + "}";
    if (bReplace) {
      vecReplace[i] = replacementFor(gCase, outcome);
      vecUpdated.push_back(gCase.strName);
    }
  }
  if (nPassed + nFailed == 0 && !file.cases.empty()) {
    std::cerr << "lexo: no case name contains '" << options.strFilter << "'\n";
    return LEXO_FAILED;
  }
  int nStatus = nFailed == 0 ? LEXO_OK : LEXO_FAILED;
  if (options.bUpdate) {
    // Said only once it is true: the file is written first.
    if (!vecUpdated.empty()) {
      const int nWritten = nReplaceFile(strCases, strWriteCaseFile(file, vecReplace));
      if (nWritten != LEXO_OK) return nWritten;
    }
    for (const std::string& strName : vecUpdated) out << "updated " << strName << '\n';
    const int nUnchanged = nFailed - static_cast<int>(vecUpdated.size());
    out << nPassed << " passed, " << vecUpdated.size() << " updated";
    if (nUnchanged > 0) out << ", " << nUnchanged << " failed";
    out << '\n';
    nStatus = nUnchanged == 0 ? LEXO_OK : LEXO_FAILED;
  } else {
    out << nPassed << " passed, " << nFailed << " failed\n";
  }
  if (!pCoverage) return nStatus;
  if (!bJson) {
    std::cout << pCoverage->strReport();
    return nStatus;
  }
  std::string strUpdated;
  for (const std::string& strName : vecUpdated) {
    strUpdated += (strUpdated.empty() ? "" : ",") + strJsonString(strName);
  }
  std::cout << "{\"passed\":" << nPassed << ",\"failed\":" << nFailed << ",\"updated\":["
            << strUpdated << "],\"results\":[" << strResults << "],"
            << pCoverage->strJsonMembers() << "}\n";
  return nStatus;
}
