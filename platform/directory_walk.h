// Listing a directory with the identities of its items, as the tree walk
// needs it: the names from the directory itself and, per item, what one
// status query relative to the open directory gives (type, size, times,
// identity, link count, compressed, mount root). No plain file is opened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/error_codes.h"
#include "platform/file_attributes.h"

namespace tnv::platform {

// What one status query tells about an item. Times are FILETIME numbers
// (100 ns since 1601-01-01 UTC).
struct ItemStatus {
  // 0x10 for a directory, 0x80 for anything else that is not a link (a
  // special file with kAttrSpecialFile and its type's bits as well); 0x400 for
  // a symbolic link, with 0x10 when it leads to a directory or is a junction
  // (also one whose target is gone); 0x410 for a mount root; plus 0x800 when
  // the file system reports it compressed.
  std::uint32_t m_Attributes = 0;
  bool m_IsSymlink = false;
  bool m_IsMountRoot = false;
  std::uint64_t m_FileId = 0;
  std::uint64_t m_Size = 0;
  std::uint32_t m_LinkCount = 0;
  std::uint64_t m_CreationTime = 0;
  std::uint64_t m_LastAccessTime = 0;
  std::uint64_t m_LastWriteTime = 0;
  // The nanoseconds below the 100-ns unit (0-99) of the access and write
  // times, where the file system keeps them (Linux); 0 on Windows.
  std::uint8_t m_LastAccessBelowUnit = 0;
  std::uint8_t m_LastWriteBelowUnit = 0;
  std::uint64_t m_Device = 0;
  // A device node's own number (major in the upper 32 bits, minor in the
  // lower); 0 for anything else.
  std::uint64_t m_SpecialDevice = 0;
};

// Seconds and nanoseconds since 1970 to a FILETIME number.
constexpr std::uint64_t FileTimeFromUnix(std::int64_t seconds, std::uint32_t nanoseconds) {
  return static_cast<std::uint64_t>(seconds + 11644473600LL) * 10000000ULL + nanoseconds / 100;
}

// A name as the listing gives it: UTF-8 bytes on Linux (any bytes; they
// become UTF-16 losslessly, see text.h), UTF-16 units on Windows, where a
// name is kept as it is (NTFS allows unpaired surrogates, which UTF-8
// cannot carry).
#ifdef _WIN32
using NativeChar = char16_t;
#else
using NativeChar = char;
#endif
using NativeName = std::basic_string_view<NativeChar>;

// A listed name in the engine's UTF-16.
std::u16string NativeNameToUtf16(NativeName name);

// One open directory being listed. The object is small: its record buffer is
// on the heap, and a directory with few items gets a small one, so that a walk
// that keeps one listing per level of a deep tree keeps its stack frames small.
class DirectoryListing {
 public:
  DirectoryListing() = default;
  ~DirectoryListing() { Close(); }
  DirectoryListing(const DirectoryListing&) = delete;
  DirectoryListing& operator=(const DirectoryListing&) = delete;

  // `path` is the directory's full path. A symbolic link at the last
  // component is followed only when `follow` (the walk decides about links
  // itself, and walks through one only when it unrolls it).
  [[nodiscard]] ErrorCode Open(std::u16string_view path, bool follow = false);
  // Opens `name` (NUL-terminated) in `parent`: no path lookup from the root,
  // and no limit on the depth of the tree.
  [[nodiscard]] ErrorCode OpenAt(const DirectoryListing& parent, const NativeChar* name, bool follow = false);
  void Close();
  bool IsOpen() const { return m_Fd >= 0; }

  // The next item's name, NUL-terminated ("." and ".." are skipped); valid
  // until the next call. False at the end of the listing or on an error
  // (then `error`).
  bool Next(const NativeChar*& name, std::size_t& length, ErrorCode& error);

  // Status of an item of this directory, not following a link.
  [[nodiscard]] ErrorCode Status(const NativeChar* name, ItemStatus& out) const;
  // Status through an open descriptor of the item itself, as the walk of
  // network sources takes it (the item is opened for its attributes only,
  // never read); `follow` opens what a link leads to.
  [[nodiscard]] ErrorCode StatusByOpening(const NativeChar* name, bool follow, ItemStatus& out) const;

 private:
  // Gives the record buffer room for at least `bytes`.
  void Reserve(std::size_t bytes);

  int m_Fd = -1;
  std::size_t m_Position = 0;
  std::size_t m_End = 0;
  bool m_AtEnd = false;
  bool m_First = true;
  std::unique_ptr<unsigned char[]> m_Records;
  std::size_t m_Capacity = 0;
};

// Status of the item at `path`; `follow` follows a link at the last component.
[[nodiscard]] ErrorCode StatusOfPath(std::u16string_view path, bool follow, ItemStatus& out);

// The text of the symbolic link at `path`, as stored.
[[nodiscard]] ErrorCode ReadSymlinkText(std::u16string_view path, std::u16string& text);

// The absolute form of `path` (relative to the working directory), with "."
// and ".." resolved textually and no trailing separator except for the root.
[[nodiscard]] ErrorCode AbsolutePath(std::u16string_view path, std::u16string& out);

}  // namespace tnv::platform
