#pragma once
// Where a place of the sample lies in the two texts that hold it: the bytes
// the engine reads (UTF-8, every line break as CR LF), whose offsets the
// tokens and diagnostics give, and the text an editor shows (UTF-16 code
// units, a line break one position), whose positions a caret and a
// selection use. The evaluation dialog marks tokens and finds boxes with it.
//
// Checkpoints every kStep bytes keep each look-up short on a sample of many
// megabytes; building them reads the sample once.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CSamplePositions {
 public:
  CSamplePositions() = default;
  // Copies the sample.
  explicit CSamplePositions(std::string_view sample);

  // The editor position of the character that holds the byte at nOffset
  // (clamped to the sample); an offset on the LF of a CR LF is the line
  // break's position.
  std::int32_t nEditorPosition(std::int32_t nOffset) const;
  // The offset of the first byte of the character at the editor position
  // (clamped), the end of the sample at or after its last position.
  std::int32_t nSampleOffset(std::int32_t nPosition) const;

  std::int32_t nSampleSize() const { return static_cast<std::int32_t>(m_sample.size()); }

 private:
  static constexpr std::int32_t kStep = 4096;
  struct CMark {
    std::int32_t nOffset;
    std::int32_t nPosition;
  };
  // The code units the byte at nOffset begins: 0 for a UTF-8 continuation
  // byte and for the CR of a CR LF, 2 for the first byte of a four-byte
  // sequence, else 1.
  std::int32_t nUnitsAt(std::int32_t nOffset) const;
  // The last checkpoint at or before the offset, or before the position.
  const CMark& markAtOffset(std::int32_t nOffset) const;
  const CMark& markBeforePosition(std::int32_t nPosition) const;

  std::string m_sample;
  std::vector<CMark> m_marks;  // the first at offset 0, each on a character's first byte
};
