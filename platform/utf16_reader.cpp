/*
 * Reads little-endian UTF-16 units from a file or from memory, one at a time and with one unit of
 * push-back. Get draws on the buffer and calls Fill when it runs out; the scanning methods are
 * built on Get and return the unit that stopped them with Unget. A read error looks like the end
 * of input to them, since Get gives kEnd for both, but it stays in m_Error and stops further
 * reads.
 */
#include "platform/utf16_reader.h"

#include <cstring>

namespace tnv {
namespace {
constexpr std::size_t kChunkUnits = 32768;

int HexDigit(int unit) {
  if (unit >= u'0' && unit <= u'9') return unit - u'0';
  if (unit >= u'a' && unit <= u'f') return unit - u'a' + 10;
  if (unit >= u'A' && unit <= u'F') return unit - u'A' + 10;
  return -1;
}
}  // namespace

Utf16Reader::Utf16Reader(platform::FileHandle file) : m_File(std::move(file)), m_FromFile(true) {
  // One slot more than a full chunk, for the unit that Fill carries over.
  m_Buffer.resize(kChunkUnits + 1);
}

Utf16Reader::Utf16Reader(std::u16string units) : m_Buffer(units.begin(), units.end()), m_Len(units.size()) {}

Utf16Reader Utf16Reader::FromBytes(const std::string& bytes) {
  std::u16string units(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  }
  return Utf16Reader(std::move(units));  // a trailing odd byte is no unit, as for a file
}

bool Utf16Reader::Fill() {
  if (!m_FromFile || m_Error != 0) return false;
  // Keep the last unit so that Unget still works across a refill.
  char16_t keep = 0;
  // The kept unit goes to index 0 and reading resumes at 1, so an Unget after the refill has a
  // unit to step back to.
  const bool haveKeep = m_Len > 0;
  if (haveKeep) keep = m_Buffer[m_Len - 1];
  unsigned char raw[kChunkUnits * 2];
  std::size_t have = 0;
  if (m_HasPendingByte) {
    raw[have++] = m_PendingByte;
    m_HasPendingByte = false;
  }
  // A read may deliver a single byte, so this goes on until there is one whole unit.
  while (have < 2) {
    std::size_t got = 0;
    const ErrorCode rc = m_File.Read(raw + have, sizeof(raw) - have, got);
    if (rc != 0) {
      m_Error = rc;
      return false;
    }
    if (got == 0) return false;  // an odd byte left alone at the end is no unit
    have += got;
  }
  const std::size_t units = have / 2;
  // Five bytes make two units, and the fifth waits to be the low byte of the next refill's first
  // unit.
  if (have % 2 != 0) {
    m_PendingByte = raw[have - 1];
    m_HasPendingByte = true;
  }
  std::size_t offset = 0;
  if (haveKeep) m_Buffer[offset++] = keep;
  for (std::size_t i = 0; i < units; ++i) {
    m_Buffer[offset + i] = static_cast<char16_t>(raw[2 * i] | (raw[2 * i + 1] << 8));
  }
  m_Pos = offset;
  m_Len = offset + units;
  return true;
}

int Utf16Reader::Get() {
  if (m_Pos >= m_Len && !Fill()) {
    m_Eof = true;
    m_CanUnget = false;
    return kEnd;
  }
  m_CanUnget = true;
  return m_Buffer[m_Pos++];
}

void Utf16Reader::Unget() {
  if (m_CanUnget && m_Pos > 0) {
    --m_Pos;
    // Only one step back is allowed; a second Unget does nothing until Get has delivered another
    // unit.
    m_CanUnget = false;
  }
}

int Utf16Reader::Peek() {
  const int unit = Get();
  // This uses up the one step back, so an Unget straight after Peek has no effect.
  if (unit != kEnd) Unget();
  return unit;
}

bool Utf16Reader::ReadLine(char16_t* buffer, std::size_t capacity) {
  if (capacity == 0) return false;
  std::size_t n = 0;
  // One place is kept for the final NUL. A longer line comes in pieces: with capacity 4,
  // "abcdef\n" is read as "abc", "def" and "\n".
  while (n + 1 < capacity) {
    const int unit = Get();
    if (unit == kEnd) break;
    buffer[n++] = static_cast<char16_t>(unit);
    if (unit == u'\n') break;
  }
  buffer[n] = 0;
  return n > 0;
}

bool Utf16Reader::IsSpace(int unit) {
  return unit == u' ' || unit == u'\t' || unit == u'\n' || unit == u'\v' || unit == u'\f' || unit == u'\r';
}

void Utf16Reader::SkipWhitespace() {
  for (;;) {
    const int unit = Get();
    if (unit == kEnd) return;
    if (!IsSpace(unit)) {
      Unget();
      return;
    }
  }
}

bool Utf16Reader::Match(char16_t expected) {
  const int unit = Get();
  if (unit == expected) return true;
  if (unit != kEnd) Unget();
  return false;
}

bool Utf16Reader::ScanHex64(std::uint64_t& value) {
  SkipWhitespace();
  bool negative = false;
  int unit = Get();
  if (unit == u'-' || unit == u'+') {
    negative = unit == u'-';
    unit = Get();
  }
  std::uint64_t result = 0;
  bool any = false;
  bool overflow = false;
  while (unit != kEnd && HexDigit(unit) >= 0) {
    // If any of the top four bits is set, the next shift would lose it, which happens at the
    // seventeenth significant digit.
    if (result >> 60) overflow = true;
    result = (result << 4) | static_cast<std::uint64_t>(HexDigit(unit));
    any = true;
    unit = Get();
  }
  if (unit != kEnd) Unget();
  // `value` is left untouched here, though the whitespace and any sign have been consumed.
  if (!any) return false;
  if (overflow) result = ~std::uint64_t{0};  // strtoull saturates
  // A minus sign wraps in two's complement, so "-1" gives all bits set.
  value = negative ? (~result + 1) : result;
  return true;
}

bool Utf16Reader::ScanHex32(std::uint32_t& value) {
  std::uint64_t wide = 0;
  if (!ScanHex64(wide)) return false;
  // Keeps the low 32 bits without a range check: "100000002" reads as 2.
  value = static_cast<std::uint32_t>(wide);
  return true;
}

Utf16Reader::SetResult Utf16Reader::ScanUntil(char16_t stop, std::u16string& out, std::size_t maxUnits) {
  out.clear();
  while (out.size() < maxUnits) {
    const int unit = Get();
    if (unit == kEnd) break;
    if (unit == stop) {
      Unget();
      break;
    }
    out.push_back(static_cast<char16_t>(unit));
  }
  if (out.empty()) return SetResult::Empty;
  if (out.size() == maxUnits) {
    // A text of exactly maxUnits is fine if the stop or the end follows: with a limit of 3 and
    // stop "=", "abc=" is Ok and "abcd=" is TooLong, leaving "abc" in `out`.
    const int next = Peek();
    if (next != kEnd && next != stop) return SetResult::TooLong;
  }
  return SetResult::Ok;
}

bool Utf16Reader::ScanToken(std::u16string& out, std::size_t maxUnits) {
  out.clear();
  SkipWhitespace();
  // A token over the limit is cut without notice, and its rest is what the next call reads.
  while (out.size() < maxUnits) {
    const int unit = Get();
    if (unit == kEnd) break;
    if (IsSpace(unit)) {
      Unget();
      break;
    }
    out.push_back(static_cast<char16_t>(unit));
  }
  return !out.empty();
}

void Utf16Reader::SkipLine(std::size_t maxUnits) {
  for (std::size_t i = 0; i < maxUnits; ++i) {
    const int unit = Get();
    if (unit == kEnd || unit == u'\n') return;
  }
}

}  // namespace tnv
