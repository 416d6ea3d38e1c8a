#include "links/reparse_data.h"

#include <algorithm>

#include "links/path_forms.h"
#include "links/path_style.h"

namespace tnv {
namespace {

constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kMountPointBufferStart = 16;
constexpr std::size_t kSymlinkBufferStart = 20;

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
  return Get16(data, at) | (Get16(data, at + 2) << 16);
}

// One name of the path buffer, at most a path buffer's worth of characters.
bool GetName(std::span<const std::uint8_t> data, std::size_t bufferStart, std::size_t offset, std::size_t length,
             std::u16string& name) {
  const std::size_t begin = bufferStart + offset;
  if (begin > data.size() || length > data.size() - begin) return false;
  const std::size_t units = std::min(length / 2, kPathBufferSize - 1);
  name.resize(units);
  for (std::size_t i = 0; i < units; ++i) name[i] = static_cast<char16_t>(Get16(data, begin + 2 * i));
  return true;
}

}  // namespace

std::vector<std::uint8_t> BuildMountPointReparseData(std::u16string_view substituteName, std::u16string_view printName) {
  const std::size_t substituteBytes = substituteName.size() * 2;
  const std::size_t printBytes = printName.size() * 2;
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
  const std::size_t dataLength = 12 + printBytes + substituteBytes;
  // The terminating NUL after the names is not counted by any length.
  std::vector<std::uint8_t> data(kHeaderSize + dataLength + 2, 0);
  Put32(data, 0, kReparseTagSymlink);
  Put16(data, 4, dataLength);
  Put16(data, 8, printBytes);
  Put16(data, 10, substituteBytes);
  Put16(data, 12, 0);
  Put16(data, 14, printBytes);
  Put32(data, 16, flags);
  PutName(data, kSymlinkBufferStart, printName);
  PutName(data, kSymlinkBufferStart + printBytes, substituteName);
  data.resize(kHeaderSize + dataLength);
  return data;
}

LinkKind ParseReparseData(std::span<const std::uint8_t> data, std::u16string* target) {
  if (data.size() < kMountPointBufferStart) return LinkKind::None;
  const std::uint32_t tag = Get32(data, 0);
  std::u16string substitute;
  std::u16string print;
  if (tag == kReparseTagMountPoint) {
    if (!GetName(data, kMountPointBufferStart, Get16(data, 8), Get16(data, 10), substitute) ||
        !GetName(data, kMountPointBufferStart, Get16(data, 12), Get16(data, 14), print)) {
      return LinkKind::None;
    }
    const std::size_t colon = substitute.find(u':');
    if (colon != std::u16string::npos) {
      if (target != nullptr) target->assign(substitute, colon == 0 ? 0 : colon - 1);
      return LinkKind::Junction;
    }
    if (substitute.starts_with(u"\\??\\")) substitute[1] = u'\\';
    if (target != nullptr) *target = std::move(substitute);
    return LinkKind::MountPoint;
  }
  if (tag == kReparseTagSymlink) {
    if (data.size() < kSymlinkBufferStart ||
        !GetName(data, kSymlinkBufferStart, Get16(data, 8), Get16(data, 10), substitute) ||
        !GetName(data, kSymlinkBufferStart, Get16(data, 12), Get16(data, 14), print)) {
      return LinkKind::None;
    }
    if (target != nullptr) target->assign(WithoutLongPathPrefix(print, PathStyle::Windows));
    return LinkKind::SymbolicLink;
  }
  return LinkKind::None;
}

}  // namespace tnv
