// Reader for the UTF-16LE files the system reads in binary mode (the argument
// file with its jobs): raw 16-bit units, no byte-order mark handling, no line
// end translation. It offers the pieces of formatted wide input the formats
// are defined with (fgetws, "%x", "%[^\"]", "%s") and the end-of-file
// indicator as the C library keeps it: set once a read found no more units.
//
// Every scan is bounded by the caller's limit; nothing is read past a buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file.h"

namespace tnv {

class Utf16Reader {
 public:
  // Reads from an open file, which the reader owns.
  explicit Utf16Reader(platform::FileHandle file);
  // Reads from units held in memory (tests, tools).
  explicit Utf16Reader(std::u16string units);
  // Reads from raw bytes held in memory, as a file with those bytes would.
  static Utf16Reader FromBytes(const std::string& bytes);

  Utf16Reader(Utf16Reader&&) = default;
  Utf16Reader& operator=(Utf16Reader&&) = default;

  static constexpr int kEnd = -1;

  // One unit, or kEnd (which sets the end-of-file indicator).
  int Get();
  // Puts back the last unit read (one level, as ungetwc); no-op after kEnd.
  void Unget();
  int Peek();
  bool Eof() const { return m_Eof; }
  // True when the underlying file reported a read error.
  bool Failed() const { return m_Error != 0; }

  // fgetws: reads at most capacity-1 units, stopping after an LF, and
  // terminates with NUL. False when nothing could be read.
  bool ReadLine(char16_t* buffer, std::size_t capacity);

  static bool IsSpace(int unit);
  // A white-space directive of a format: skips any run of white space.
  void SkipWhitespace();
  // A literal unit of a format; on a mismatch nothing is consumed.
  bool Match(char16_t unit);

  // "%x" into 32 bits: skips white space, takes an optional sign and hex
  // digits; the value wraps as strtoul does ("-1" gives ffffffff). False when
  // no digit was found (nothing but white space and the sign consumed).
  bool ScanHex32(std::uint32_t& value);
  // "%I64x" / "%llx".
  bool ScanHex64(std::uint64_t& value);

  enum class SetResult { Ok, Empty, TooLong };
  // "%[^X]" with a width: reads units other than `stop` (the stop unit is left
  // unread). Empty when the first unit is `stop` or the end; TooLong when
  // `maxUnits` units were read and the next is still not `stop` (the read
  // units stay in `out`; the rest of the field is left unread).
  [[nodiscard]] SetResult ScanUntil(char16_t stop, std::u16string& out, std::size_t maxUnits);

  // "%s" with a width: skips white space, then reads up to `maxUnits`
  // non-white units. False when the end came first.
  bool ScanToken(std::u16string& out, std::size_t maxUnits);

  // Reads up to and including the next LF, at most `maxUnits` units in all.
  void SkipLine(std::size_t maxUnits);

 private:
  bool Fill();

  platform::FileHandle m_File;
  std::vector<char16_t> m_Buffer;
  std::size_t m_Pos = 0;
  std::size_t m_Len = 0;
  bool m_FromFile = false;
  bool m_Eof = false;
  bool m_CanUnget = false;
  unsigned char m_PendingByte = 0;  // an odd byte carried to the next fill
  bool m_HasPendingByte = false;
  ErrorCode m_Error = 0;
};

}  // namespace tnv
