#pragma once
// Test doubles for the document: a prompter that records what a person would
// have been shown and answers the save question as told, an editor view that
// behaves as the workbench's (fill on refresh, reparse on HINT_REPARSE,
// renumber on the renumber hints) over an in-memory editor, and a scratch
// folder removed after the test.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "document/CDocView.h"
#include "document/CIdRenumber.h"
#include "document/CLexorbisDoc.h"
#include "document/CMemoryEditor.h"
#include "document/CRecordingPrompter.h"

// The document tests answer Yes to the save question unless they say otherwise.
struct RecordingPrompter : CRecordingPrompter {
  RecordingPrompter() : CRecordingPrompter(true) {}
};

class EditorView : public CDocView {
 public:
  explicit EditorView(CLexorbisDoc& doc) : m_doc(doc) { m_doc.vAddView(this); }
  ~EditorView() override { m_doc.vRemoveView(this); }

  void OnUpdate(std::int32_t nHint) override {
    vecHints.push_back(nHint);
    switch (nHint) {
      case HINT_REPARSE: {
        std::string strReport;
        m_doc.ReparseFromEditor(editor, strReport);
        return;
      }
      case HINT_RENUMBER_WEAK:
      case HINT_RENUMBER_STRICT:
        vRenumberIds(editor, nHint == HINT_RENUMBER_STRICT);
        return;
      default:
        editor.vSetText(m_doc.strEditorText());
    }
  }

  CMemoryEditor editor;
  std::vector<std::int32_t> vecHints;

 private:
  CLexorbisDoc& m_doc;
};

class ScratchFolder {
 public:
  ScratchFolder() {
    std::random_device random;
    m_path = std::filesystem::temp_directory_path() /
             ("lexorbis-doc-test-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(m_path);
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(m_path, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return m_path; }
  std::string strFile(const std::string& strName) const { return (m_path / strName).string(); }
  // The names in the folder, to see that no temporary file was left behind.
  std::vector<std::string> vecNames() const {
    std::vector<std::string> vecResult;
    for (const auto& entry : std::filesystem::directory_iterator(m_path)) {
      vecResult.push_back(entry.path().filename().string());
    }
    return vecResult;
  }

 private:
  std::filesystem::path m_path;
};

inline void vWriteBytes(const std::string& strPath, const std::string& strBytes) {
  std::ofstream out(strPath, std::ios::binary);
  out << strBytes;
}

inline std::string strReadBytes(const std::string& strPath) {
  std::ifstream in(strPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The document's lines as one text, "|" after each; a marked line is shown
// with a leading "!".
inline std::string strLinesDump(const CLexorbisDoc& doc) {
  std::string strDump;
  for (const CDocLine& line : doc.lines()) {
    if (line.bError) strDump += "!";
    strDump += line.strLine + "|";
  }
  return strDump;
}
