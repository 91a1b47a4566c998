#include "document/CGrammarFile.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <system_error>

#include "foundation/ctkText.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

struct FileCloser {
  void operator()(std::FILE* pFile) const { std::fclose(pFile); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

std::string strErrnoReason(int nErrno) {
  if (nErrno == 0) return "unknown error";
  return std::generic_category().message(nErrno);
}

// A fresh name beside the target: hidden, and marked as ours, so that a
// crash between writing and renaming leaves a file a person can recognise.
fs::path pathTemporaryBeside(const fs::path& target, std::mt19937_64& random) {
  char szSuffix[32];
  std::snprintf(szSuffix, sizeof szSuffix, ".%016llx.tmp",
                static_cast<unsigned long long>(random()));
  return target.parent_path() / ("." + target.filename().string() + szSuffix);
}

// Creates the temporary file exclusively, so that another file of the same
// name is never overwritten.
FilePtr pCreateTemporary(const fs::path& target, fs::path& temp, std::string& strReason) {
  std::mt19937_64 random{std::random_device{}()};
  for (int nAttempt = 0; nAttempt < 100; ++nAttempt) {
    temp = pathTemporaryBeside(target, random);
    errno = 0;
    FilePtr pFile(std::fopen(temp.string().c_str(), "wbx"));
    if (pFile) return pFile;
    if (errno != EEXIST) {
      strReason = strErrnoReason(errno);
      return nullptr;
    }
  }
  strReason = "no free name for a temporary file";
  return nullptr;
}

bool bWriteAndClose(FilePtr pFile, const std::function<bool(std::FILE*)>& write,
                    std::string& strReason) {
  errno = 0;
  const bool bWritten = write(pFile.get()) && std::fflush(pFile.get()) == 0;
  if (!bWritten) {
    strReason = strErrnoReason(errno);
    return false;
  }
  // Closing can still report a write that the system deferred.
  errno = 0;
  if (std::fclose(pFile.release()) != 0) {
    strReason = strErrnoReason(errno);
    return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> vecSplitGrammarText(std::string_view strBytes) {
  std::vector<std::string> vecLines;
  for (const ctkTextLine& line : vecSplitLines(strBytes)) vecLines.emplace_back(line.strText);
  return vecLines;
}

bool bSkipByteOrderMark(std::string_view& strBytes) {
  if (strBytes.substr(0, kByteOrderMark.size()) != kByteOrderMark) return false;
  strBytes.remove_prefix(kByteOrderMark.size());
  return true;
}

std::string strJoinGrammarText(const std::vector<std::string>& vecLines, bool bByteOrderMark) {
  std::size_t nSize = kByteOrderMark.size();
  for (const std::string& strLine : vecLines) nSize += strLine.size() + 2;
  std::string strBytes;
  strBytes.reserve(nSize);
  if (bByteOrderMark) strBytes += kByteOrderMark;
  for (const std::string& strLine : vecLines) {
    strBytes += strLine;
    strBytes += "\r\n";
  }
  return strBytes;
}

std::string strTooLargeReason() {
  return "it is larger than 2 GiB, the most the engine can address";
}

bool bReadWholeFile(const std::string& strPath, std::string& strBytes, std::string& strReason) {
  errno = 0;
  const FilePtr pFile(std::fopen(strPath.c_str(), "rb"));
  if (!pFile) {
    strReason = strErrnoReason(errno);
    return false;
  }
  std::string strRead;
  // A regular file's size spares the string's doublings, each a copy of all
  // read so far; the loop still reads to the end, whatever the size said.
  std::error_code error;
  const std::uintmax_t nSize = std::filesystem::file_size(strPath, error);
  if (!error && nSize <= kMaxReadBytes) strRead.reserve(static_cast<std::size_t>(nSize));
  char buffer[65536];
  while (true) {
    errno = 0;
    const std::size_t nRead = std::fread(buffer, 1, sizeof buffer, pFile.get());
    // Positions in the engine are 32-bit; an endless device would otherwise
    // be read until memory runs out.
    if (strRead.size() + nRead > kMaxReadBytes) {
      strReason = strTooLargeReason();
      return false;
    }
    strRead.append(buffer, nRead);
    if (nRead == sizeof buffer) continue;
    if (std::ferror(pFile.get())) {
      // A folder opens on some systems and fails only when read.
      strReason = strErrnoReason(errno);
      return false;
    }
    break;
  }
  strBytes = std::move(strRead);
  return true;
}

bool bWriteFileReplacing(const std::string& strPath, std::string_view strBytes,
                         std::string& strReason) {
  return bWriteFileReplacing(
      strPath,
      [strBytes](std::FILE* pFile) {
        return std::fwrite(strBytes.data(), 1, strBytes.size(), pFile) == strBytes.size();
      },
      strReason);
}

bool bWriteFileReplacing(const std::string& strPath, const std::function<bool(std::FILE*)>& write,
                         std::string& strReason) {
  fs::path target(strPath);
  std::error_code ec;
  if (fs::is_symlink(target, ec)) {
    const fs::path resolved = fs::canonical(target, ec);
    if (!ec) target = resolved;
  }
  if (target.filename().empty()) {
    strReason = "the path names no file";
    return false;
  }
  // A device or a pipe has no contents to keep, and must not be replaced by
  // a plain file: it is written in place.
  const fs::file_status status = fs::status(target, ec);
  if (!ec && fs::exists(status) && !fs::is_regular_file(status) && !fs::is_directory(status)) {
    errno = 0;
    FilePtr pFile(std::fopen(target.string().c_str(), "wb"));
    if (!pFile) {
      strReason = strErrnoReason(errno);
      return false;
    }
    return bWriteAndClose(std::move(pFile), write, strReason);
  }

  fs::path temp;
  FilePtr pFile = pCreateTemporary(target, temp, strReason);
  if (!pFile) return false;
  if (!bWriteAndClose(std::move(pFile), write, strReason)) {
    fs::remove(temp, ec);
    return false;
  }

  const fs::file_status oldStatus = fs::status(target, ec);
  if (!ec && fs::is_regular_file(oldStatus)) {
    fs::permissions(temp, oldStatus.permissions(), ec);  // best effort
  }
  fs::rename(temp, target, ec);
  if (ec) {
    strReason = ec.message();
    fs::remove(temp, ec);
    return false;
  }
  return true;
}
