#pragma once
// The grammar file format and safe file access for the document and the
// command-line tool. A grammar file is 8-bit text with no header; on disk
// every line, the last included, is followed by CR LF. A UTF-8 byte-order
// mark that an editor put at its start belongs to no line.

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The lines of a file's bytes. CR LF and a lone LF each end a line; a CR not
// followed by LF stays in the line; a line end right before the end of the
// bytes does not begin a further line. Lines of any length are kept whole,
// and every other byte (NUL and Ctrl-Z included) is kept as it is.
std::vector<std::string> vecSplitGrammarText(std::string_view strBytes);

// Removes a UTF-8 byte-order mark from the start of the bytes; true when
// there was one.
bool bSkipByteOrderMark(std::string_view& strBytes);

// The bytes of a file holding these lines: each followed by CR LF, after a
// byte-order mark when bByteOrderMark is set.
std::string strJoinGrammarText(const std::vector<std::string>& vecLines,
                               bool bByteOrderMark = false);

// The most bytes a grammar or sample may have: the engine's positions are
// 32-bit signed.
inline constexpr std::size_t kMaxReadBytes = 0x7FFFFFFF;
// Why a text of more than kMaxReadBytes is refused.
std::string strTooLargeReason();

// Reads the whole file. On failure returns false and sets strReason to why
// (as the system words it, or strTooLargeReason for a file, a device or a
// pipe that gives more than kMaxReadBytes).
bool bReadWholeFile(const std::string& strPath, std::string& strBytes, std::string& strReason);

// Writes the bytes to a new file in the same folder and renames it over the
// path only once it is completely written and closed, so that a full disk or
// a crash leaves the old file as it was. The old file's permissions carry
// over; a symbolic link stays a link and its target is replaced; a device or
// a pipe is written in place. On failure
// returns false, leaves no temporary file behind and sets strReason.
bool bWriteFileReplacing(const std::string& strPath, std::string_view strBytes,
                         std::string& strReason);
// The same for bytes too many to hold at once: write puts them into the open
// temporary file and returns false when it could not write them all.
bool bWriteFileReplacing(const std::string& strPath, const std::function<bool(std::FILE*)>& write,
                         std::string& strReason);
