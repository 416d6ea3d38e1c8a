/*
 * Converts between link names and the little-endian byte layout of reparse data. The two builders
 * size a zeroed buffer from the name lengths and then write the fields at fixed offsets, so bytes
 * they skip stay zero. The reader goes the other way: the tag decides where the path buffer
 * begins, and both names are then found through their stored offsets, in whatever order they lie.
 * No state is kept between calls.
 */
#include "platform/reparse_data.h"

#include <algorithm>

namespace tnv::platform {
namespace {

constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kMountPointBufferStart = 16;
constexpr std::size_t kSymlinkBufferStart = 20;
constexpr std::size_t kNameCapacity = 8191;  // a path buffer without its terminator

void Put16(std::vector<std::uint8_t>& data, std::size_t at, std::size_t value) {
  data[at] = static_cast<std::uint8_t>(value & 0xFF);
  data[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

void Put32(std::vector<std::uint8_t>& data, std::size_t at, std::uint32_t value) {
  Put16(data, at, value & 0xFFFF);
  Put16(data, at + 2, value >> 16);
}

void PutName(std::vector<std::uint8_t>& data, std::size_t at, std::u16string_view name) {
  for (const char16_t unit : name) {
    Put16(data, at, unit);
    at += 2;
  }
}

std::uint32_t Get16(std::span<const std::uint8_t> data, std::size_t at) {
  return static_cast<std::uint32_t>(data[at] | (data[at + 1] << 8));
}

std::uint32_t Get32(std::span<const std::uint8_t> data, std::size_t at) {
  // Get16 returns an unsigned 32-bit value, so shifting the high half by 16 cannot overflow a
  // signed int.
  return Get16(data, at) | (Get16(data, at + 2) << 16);
}

bool GetName(std::span<const std::uint8_t> data, std::size_t bufferStart, std::size_t offset, std::size_t length,
             std::u16string& name) {
  const std::size_t begin = bufferStart + offset;
  // Subtracting only after `begin` is known to be within the data keeps the unsigned difference
  // from wrapping.
  if (begin > data.size() || length > data.size() - begin) return false;
  // An odd byte length loses its last byte. The cut comes after the bounds check, so an overlong
  // name must still lie wholly inside the data.
  const std::size_t units = std::min(length / 2, kNameCapacity);
  name.resize(units);
  for (std::size_t i = 0; i < units; ++i) name[i] = static_cast<char16_t>(Get16(data, begin + 2 * i));
  return true;
}

}  // namespace

std::vector<std::uint8_t> BuildMountPointReparseData(std::u16string_view substituteName, std::u16string_view printName) {
  const std::size_t substituteBytes = substituteName.size() * 2;
  const std::size_t printBytes = printName.size() * 2;
  // The 12 is 8 bytes of name fields plus a 2-byte NUL after each name. Names of 4 and 2 units
  // give 12 + 8 + 4 = 24, a buffer of 32 bytes, and a print name at offset 10.
  const std::size_t dataLength = 12 + substituteBytes + printBytes;
  std::vector<std::uint8_t> data(kHeaderSize + dataLength, 0);
  Put32(data, 0, kReparseTagMountPoint);
  Put16(data, 4, dataLength);
  Put16(data, 8, 0);
  Put16(data, 10, substituteBytes);
  Put16(data, 12, substituteBytes + 2);
  Put16(data, 14, printBytes);
  PutName(data, kMountPointBufferStart, substituteName);
  PutName(data, kMountPointBufferStart + substituteBytes + 2, printName);
  return data;
}

std::vector<std::uint8_t> BuildSymlinkReparseData(std::u16string_view printName, std::u16string_view substituteName,
                                                  std::uint32_t flags) {
  const std::size_t printBytes = printName.size() * 2;
  const std::size_t substituteBytes = substituteName.size() * 2;
  // Here the 12 is 8 bytes of name fields plus 4 of flags, so the substitute name ends exactly at
  // the buffer's end.
  const std::size_t dataLength = 12 + printBytes + substituteBytes;
  // The NUL after the names is counted by no length and not handed over.
  std::vector<std::uint8_t> data(kHeaderSize + dataLength, 0);
  Put32(data, 0, kReparseTagSymlink);
  Put16(data, 4, dataLength);
  Put16(data, 8, printBytes);
  Put16(data, 10, substituteBytes);
  Put16(data, 12, 0);
  Put16(data, 14, printBytes);
  Put32(data, 16, flags);
  PutName(data, kSymlinkBufferStart, printName);
  PutName(data, kSymlinkBufferStart + printBytes, substituteName);
  return data;
}

bool ReadReparseNames(std::span<const std::uint8_t> data, ReparseNames& out) {
  if (data.size() < kHeaderSize) return false;
  // Clears results of an earlier call; data shorter than the header leaves `out` as it was.
  out = ReparseNames{};
  out.m_Tag = Get32(data, 0);
  std::size_t bufferStart = 0;
  if (out.m_Tag == kReparseTagMountPoint) {
    bufferStart = kMountPointBufferStart;
  } else if (out.m_Tag == kReparseTagSymlink) {
    bufferStart = kSymlinkBufferStart;
  } else {
    return true;
  }
  // Covers every fixed field read below, flags included, since they all lie before the path
  // buffer.
  if (data.size() < bufferStart) return false;
  if (out.m_Tag == kReparseTagSymlink) out.m_Flags = Get32(data, 16);
  // If the substitute name fails, the print name is not read, but the tag and flags stay set.
  return GetName(data, bufferStart, Get16(data, 8), Get16(data, 10), out.m_SubstituteName) &&
         GetName(data, bufferStart, Get16(data, 12), Get16(data, 14), out.m_PrintName);
}

}  // namespace tnv::platform
