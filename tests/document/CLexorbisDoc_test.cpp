// The grammar document's files: new, open, save, and what it asks of a person.

#include "document/CLexorbisDoc.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <system_error>

#include "compiler/cxCompiler.h"
#include "tests/document/DocumentHarness.h"

namespace fs = std::filesystem;

namespace {

// Fixed opening of the save question. The error entries follow it directly, each closed by an
// empty line, so a test compares the whole question by appending the entries it expects.
const std::string kQuestion =
    "The document has the following errors, should it be saved anyway?\r\n\r\n";

bool bContains(const std::string& strText, const std::string& strPart) {
  return strText.find(strPart) != std::string::npos;
}

}  // namespace

// Before OnNewDocument the document has no lines at all, not even the section headers. A name the
// engine doesn't hold is answered with -1, whereas the lookups by customer id in the other tests
// compare with 0.
TEST(CLexorbisDoc, StartsWithTheEmptyEngineAndNoLines) {
  RecordingPrompter prompter;
  const CLexorbisDoc doc(prompter);
  EXPECT_EQ(doc.nLineCount(), 0);
  EXPECT_EQ(doc.compiler().atoms().nAtomByName("#literal#"), -1);
  EXPECT_EQ(doc.GetTitle(), "Untitled");
  EXPECT_FALSE(doc.IsModified());
}

// The modified flag is set beforehand so that its clearing by OnNewDocument can be seen. The view
// has to be registered by then too, or the hint would not be recorded.
TEST(CLexorbisDoc, ANewDocumentSavesAsTheFourHeaderLines) {
  ScratchFolder folder;
  RecordingPrompter prompter;
  CLexorbisDoc doc(prompter);
  EditorView view(doc);
  doc.SetModifiedFlag(true);
  ASSERT_TRUE(doc.OnNewDocument());
  EXPECT_EQ(view.vecHints, std::vector<std::int32_t>{HINT_NEW_DOCUMENT});
  EXPECT_EQ(strLinesDump(doc), "[tokens]|[seperators]|[rules]|[grammar]|");
  EXPECT_FALSE(doc.IsModified());
  EXPECT_FALSE(doc.bCanSave());

  const std::string strPath = folder.strFile("new.grm");
  ASSERT_TRUE(doc.OnSaveDocument(strPath));
  EXPECT_EQ(strReadBytes(strPath), "[tokens]\r\n[seperators]\r\n[rules]\r\n[grammar]\r\n");
  // Each header counts with its two line end bytes: 10 + 14 + 9 + 11 = 44. This also rules out an
  // extra empty line at the end.
  EXPECT_EQ(strReadBytes(strPath).size(), 44u);
  EXPECT_EQ(doc.GetPathName(), strPath);
  EXPECT_EQ(doc.GetTitle(), "new.grm");
  EXPECT_TRUE(prompter.vecQuestions.empty());
}

// Each row gives the file's bytes, the lines held after opening, and the bytes written back. A
// last line without a line end gains one on saving, an empty file stays empty, and a CR with no LF
// after it stays inside its line: "'A\r'B\r\n" is one line, not two.
TEST(CLexorbisDoc, OpensLineEndVariantsAndSavesThemWithCrLf) {
  const struct {
    std::string strBytes;
    std::string strLines;
    std::string strSaved;
  } kCases[] = {
      {"", "", ""},
      {"'A\r\n'B\r\n", "'A|'B|", "'A\r\n'B\r\n"},
      {"'A\r\n'B", "'A|'B|", "'A\r\n'B\r\n"},
      {"'A\n'B", "'A|'B|", "'A\r\n'B\r\n"},
      {"'A\r'B\r\n", "'A\r'B|", "'A\r'B\r\n"},
      {"\r\n\n", "||", "\r\n\r\n"},
  };
  ScratchFolder folder;
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.strBytes));
    const std::string strPath = folder.strFile("in.grm");
    vWriteBytes(strPath, c.strBytes);
    RecordingPrompter prompter;
    CLexorbisDoc doc(prompter);
    ASSERT_TRUE(doc.OnOpenDocument(strPath));
    EXPECT_EQ(strLinesDump(doc), c.strLines);
    EXPECT_TRUE(prompter.vecReports.empty());
    ASSERT_TRUE(doc.OnSaveDocument(folder.strFile("out.grm")));
    EXPECT_EQ(strReadBytes(folder.strFile("out.grm")), c.strSaved);
  }
}

TEST(CLexorbisDoc, OpenAndSaveGiveBackTheSameBytes) {
  // Blank lines, comments, a CR inside a line, a line far longer than a
  // line buffer, and a line marked as an error are all stored unchanged.
  const std::string strBytes = "' demo\r\n\r\n[tokens]\r\n[seperators]\r\n1:+\r\n2:a\rb\r\n'" +
                               std::string(5000, 'x') + "\r\nwrong\r\n[grammar]\r\n" +
                               "3:{E}=0:{+$}\r\n";
  ScratchFolder folder;
  const std::string strPath = folder.strFile("demo.grm");
  vWriteBytes(strPath, strBytes);
  RecordingPrompter prompter;
  CLexorbisDoc doc(prompter);
  ASSERT_TRUE(doc.OnOpenDocument(strPath));
  ASSERT_EQ(prompter.vecReports.size(), 1u);
  EXPECT_EQ(prompter.vecReports[0], "Error 'ERR_INVALID_RULE' in line 8:\r\n'wrong'\r\n\r\n");
  EXPECT_EQ(doc.line(6).strLine.size(), 5001u);
  EXPECT_EQ(doc.GetTitle(), "demo.grm");
  EXPECT_FALSE(doc.IsModified());
  EXPECT_NE(doc.compiler().atoms().nAtomByCustId(3), 0) << "the engine holds the good lines";

  // The document is unmodified, yet the save still asks, because one of its lines is wrong. The
  // prompter's default Yes lets the write go on.
  ASSERT_TRUE(doc.OnSaveDocument(strPath));
  EXPECT_EQ(prompter.vecQuestions.size(), 1u);
  EXPECT_EQ(strReadBytes(strPath), strBytes);
}

TEST(CLexorbisDoc, AByteOrderMarkBelongsToNoLineAndIsWrittenBack) {
  const std::string kMark = "\xEF\xBB\xBF";
  // Without the mark taken off, the first header would be no header and
  // "1:+" a definition before any section.
  const std::string strBytes = kMark + "[seperators]\r\n1:+\r\n[grammar]\r\n2:{E}=0:{+$}\r\n";
  ScratchFolder folder;
  const std::string strPath = folder.strFile("bom.grm");
  vWriteBytes(strPath, strBytes);
  RecordingPrompter prompter;
  CLexorbisDoc doc(prompter);
  ASSERT_TRUE(doc.OnOpenDocument(strPath));
  EXPECT_TRUE(prompter.vecReports.empty());
  EXPECT_EQ(strLinesDump(doc), "[seperators]|1:+|[grammar]|2:{E}=0:{+$}|");
  EXPECT_TRUE(doc.bByteOrderMark());
  ASSERT_TRUE(doc.OnSaveDocument(strPath));
  EXPECT_EQ(strReadBytes(strPath), strBytes);

  // Only at the very start is it a mark; a new document has none.
  vWriteBytes(strPath, "' c\r\n" + kMark + "[tokens]\r\n");
  // The same document is opened again on purpose: the flag left true by the previous file must
  // fall back to false. In the second line the three bytes are ordinary text and stay in front of
  // the header.
  ASSERT_TRUE(doc.OnOpenDocument(strPath));
  EXPECT_FALSE(doc.bByteOrderMark());
  EXPECT_EQ(doc.line(1).strLine, kMark + "[tokens]");
  // A file holding nothing but the mark gives no lines, not one empty line, and still sets the
  // flag. That leaves it set for OnNewDocument to clear.
  vWriteBytes(strPath, kMark);
  ASSERT_TRUE(doc.OnOpenDocument(strPath));
  EXPECT_EQ(doc.nLineCount(), 0);
  EXPECT_TRUE(doc.bByteOrderMark());
  ASSERT_TRUE(doc.OnNewDocument());
  EXPECT_FALSE(doc.bByteOrderMark());
}

TEST(CLexorbisDoc, AFileThatCannotBeReadLeavesTheDocumentAsItWas) {
  ScratchFolder folder;
  const std::string strPath = folder.strFile("first.grm");
  vWriteBytes(strPath, "'kept\r\n");
  RecordingPrompter prompter;
  CLexorbisDoc doc(prompter);
  ASSERT_TRUE(doc.OnOpenDocument(strPath));
  // Set so that the last check means something: a failed open must not clear the flag, just as it
  // must not touch the lines or the path.
  doc.SetModifiedFlag(true);

  const std::string strMissing = folder.strFile("missing.grm");
  EXPECT_FALSE(doc.OnOpenDocument(strMissing));
  ASSERT_EQ(prompter.vecFileErrors.size(), 1u);
  EXPECT_TRUE(bContains(prompter.vecFileErrors[0], "'" + strMissing + "'"));
  // The expected reason is taken from the error code's own message, so the test does not depend on
  // the platform's wording.
  EXPECT_TRUE(bContains(prompter.vecFileErrors[0], std::generic_category().message(ENOENT)));
  EXPECT_EQ(strLinesDump(doc), "'kept|");
  EXPECT_EQ(doc.GetPathName(), strPath);
  EXPECT_TRUE(doc.IsModified());
}

TEST(CLexorbisDoc, SavingAModifiedDocumentTakesTheEditorTextFirst) {
  ScratchFolder folder;
  RecordingPrompter prompter;
  CLexorbisDoc doc(prompter);
  EditorView view(doc);
  doc.OnNewDocument();
  view.editor.vSetText("[tokens]\n1:+\n[grammar]\n2:{E}=0:{+$}\n");
  // Changing the editor text alone leaves the document's lines at the four headers. It is this
  // flag that makes the save fetch the text from the view.
  doc.SetModifiedFlag(true);
  view.vecHints.clear();

  const std::string strPath = folder.strFile("typed.grm");
  ASSERT_TRUE(doc.OnSaveDocument(strPath));
  // The save sends HINT_REPARSE, the view answers by calling ReparseFromEditor, and that sends
  // HINT_REFRESH once the lines are replaced. All of it has to happen before the file is written,
  // since the bytes come from the document's lines.
  EXPECT_EQ(view.vecHints, (std::vector<std::int32_t>{HINT_REPARSE, HINT_REFRESH}));
  EXPECT_EQ(strReadBytes(strPath), "[tokens]\r\n1:+\r\n[grammar]\r\n2:{E}=0:{+$}\r\n");
  EXPECT_NE(doc.compiler().atoms().nAtomByCustId(2), 0);
  EXPECT_FALSE(doc.IsModified());

  // Not modified: saved as it is, without a reparse.
  view.vecHints.clear();
  ASSERT_TRUE(doc.OnSaveDocument(strPath));
  EXPECT_TRUE(view.vecHints.empty());
}

TEST(CLexorbisDoc, AnsweringNoToTheSaveQuestionWritesNothingAndKeepsTheFlag) {
  ScratchFolder folder;
  const std::string strPath = folder.strFile("g.grm");
  vWriteBytes(strPath, "[tokens]\r\n1:+\r\n");
  RecordingPrompter prompter;
  CLexorbisDoc doc(prompter);
  EditorView view(doc);
  ASSERT_TRUE(doc.OnOpenDocument(strPath));
  view.OnUpdate(HINT_REFRESH);  // the views' first update after opening
  view.editor.vSetText("[tokens]\n1:+\nabc\n2:-\nxyz\n");
  doc.SetModifiedFlag(true);

  prompter.bAnswerYes = false;
  EXPECT_FALSE(doc.OnSaveDocument(strPath));
  ASSERT_EQ(prompter.vecQuestions.size(), 1u);
  EXPECT_EQ(prompter.vecQuestions[0], kQuestion +
                                          "Error 'ERR_INVALID_RULE' in line 3:\r\n'abc'\r\n\r\n"
                                          "Error 'ERR_INVALID_RULE' in line 5:\r\n'xyz'\r\n\r\n");
  EXPECT_EQ(strReadBytes(strPath), "[tokens]\r\n1:+\r\n");
  EXPECT_TRUE(doc.IsModified());
  EXPECT_EQ(folder.vecNames().size(), 1u);

  prompter.bAnswerYes = true;
  // The flag survived the refusal, so this save goes through the editor again. With Yes, the wrong
  // lines are written just as they were typed.
  ASSERT_TRUE(doc.OnSaveDocument(strPath));
  EXPECT_EQ(strReadBytes(strPath), "[tokens]\r\n1:+\r\nabc\r\n2:-\r\nxyz\r\n");
  EXPECT_FALSE(doc.IsModified());
}

// Saving must never lose text: every failure leaves the old file and the
// modified flag as they were, and names the file and the reason.
class CLexorbisDocSaveFailure : public testing::Test {
 protected:
  // Leaves a document opened from a 15-byte file, with different text in the editor and the flag
  // set. The new text is a comment line, so no save question comes before the file error under
  // test.
  void SetUp() override {
    m_strOld = folder.strFile("old.grm");
    vWriteBytes(m_strOld, "'the old text\r\n");
    ASSERT_TRUE(doc.OnOpenDocument(m_strOld));
    view.OnUpdate(HINT_REFRESH);
    view.editor.vSetText("' the new text, long enough to need more than a few bytes\n");
    doc.SetModifiedFlag(true);
  }

  // bSaved is what OnSaveDocument(strPath) answered.
  void vExpectFailedSave(bool bSaved, const std::string& strPath, const std::string& strReason) {
    // Shared checks for a failed save. Exactly one file error is expected, so a test that causes a
    // second failure must clear the recorded ones first. The path must stay the old one even when
    // the save was aimed at another file.
    EXPECT_FALSE(bSaved);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.GetPathName(), m_strOld);
    ASSERT_EQ(prompter.vecFileErrors.size(), 1u);
    EXPECT_TRUE(bContains(prompter.vecFileErrors[0], "'" + strPath + "'"))
        << prompter.vecFileErrors[0];
    EXPECT_TRUE(bContains(prompter.vecFileErrors[0], strReason)) << prompter.vecFileErrors[0];
    EXPECT_EQ(strReadBytes(m_strOld), "'the old text\r\n");
  }

  // The order of these members matters. The document is built with the prompter and the view with
  // the document, and destruction runs backwards: the view removes itself from a document that
  // still exists, and the folder is deleted last.
  ScratchFolder folder;
  RecordingPrompter prompter;
  CLexorbisDoc doc{prompter};
  EditorView view{doc};
  std::string m_strOld;
};

TEST_F(CLexorbisDocSaveFailure, AWriteCutShortKeepsTheOldFile) {
  // A file size limit cuts the write short as a full disk would, and works
  // whatever rights the tests run with.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Only the soft limit is lowered; the hard limit stays, so the process may raise the soft one
  // again afterwards.
  rlimit tight = saved;
  tight.rlim_cur = 16;
  // By default SIGXFSZ ends the process. With the signal ignored, the write fails with EFBIG
  // instead, which is the reason the report has to give.
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
  // The answer is only stored here. The limit holds for the whole process, so it and the signal
  // handler are put back before any check runs or prints.
  const bool bSaved = doc.OnSaveDocument(m_strOld);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);

  vExpectFailedSave(bSaved, m_strOld, std::generic_category().message(EFBIG));
  EXPECT_EQ(folder.vecNames(), std::vector<std::string>{"old.grm"}) << "temporary file left";
}

TEST_F(CLexorbisDocSaveFailure, AReadOnlyFolderKeepsTheOldFile) {
  // Without write permission no file can be created in the folder, though the old file itself
  // stays writable. The expected failure therefore holds only if the save needs a new file beside
  // the old one; overwriting in place would succeed. The folder's destructor gives the rights back
  // so that it can be removed.
  fs::permissions(folder.path(), fs::perms::owner_read | fs::perms::owner_exec);
  const std::string strProbe = folder.strFile("probe");
  // Some accounts, such as root, may write here regardless of the permissions. The test would then
  // fail for no good reason, so it tries out a file and skips if that works.
  if (std::FILE* pProbe = std::fopen(strProbe.c_str(), "wb")) {
    std::fclose(pProbe);
    std::remove(strProbe.c_str());
    GTEST_SKIP() << "these rights ignore folder permissions";
  }
  vExpectFailedSave(doc.OnSaveDocument(m_strOld), m_strOld,
                    std::generic_category().message(EACCES));
}

TEST_F(CLexorbisDocSaveFailure, APathThatCannotBeAFileFailsTheSave) {
  const std::string strPath = folder.strFile("no-such-folder/g.grm");
  vExpectFailedSave(doc.OnSaveDocument(strPath), strPath, std::generic_category().message(ENOENT));

  // A folder in the file's place stays a folder, with its content.
  prompter.vecFileErrors.clear();
  fs::create_directory(folder.path() / "taken");
  vWriteBytes(folder.strFile("taken/inside"), "x");
  EXPECT_FALSE(doc.OnSaveDocument(folder.strFile("taken")));
  EXPECT_TRUE(doc.IsModified());
  ASSERT_EQ(prompter.vecFileErrors.size(), 1u);
  EXPECT_TRUE(bContains(prompter.vecFileErrors[0], "'" + folder.strFile("taken") + "'"));
  EXPECT_EQ(strReadBytes(folder.strFile("taken/inside")), "x");
  // The two names are "old.grm" and "taken". The listing does not descend into folders, so
  // "inside" is not counted.
  EXPECT_EQ(folder.vecNames().size(), 2u) << "temporary file left";
}
