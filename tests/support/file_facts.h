// Facts about files read with the system's own calls (lstat and stat on
// Linux, GetFileInformationByHandle on Windows), never through the code under
// test, and the few ways a test sets up a tree that the standard library does
// not offer on both platforms: hard and symbolic links, FIFOs, permission
// bits and file times. One header, a POSIX and a Windows implementation
// (support/posix/, support/win32/).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

namespace tnv::test {

// Whether a query looks at a symbolic link itself (lstat) or at what it
// leads to (stat).
enum class Follow { No, Yes };

// An identity: the inode number on Linux, the file index on Windows.
using FileId = std::uint64_t;

struct ItemFacts {
  bool m_Exists = false;
  // 'd' directory, 'f' regular file, 'l' symbolic link (on Windows any
  // reparse point: symbolic link, junction or mount point), 's' anything
  // else (FIFO, socket, device).
  char m_Kind = '?';
  FileId m_Id = 0;
  // The volume: st_dev on Linux, the volume serial number on Windows.
  std::uint64_t m_Volume = 0;
  std::uint64_t m_Links = 0;
  std::uint64_t m_Size = 0;
  // The permission bits (07777) on Linux; on Windows the attribute bits.
  std::uint32_t m_Mode = 0;
  // Last-write time in nanoseconds since 1970 (100 ns steps on Windows).
  std::int64_t m_MTimeNs = 0;
};

ItemFacts QueryItem(const std::filesystem::path& path, Follow follow);

// Shorthands over QueryItem. FileIdOf and LinkCountOf follow links (as
// stat -L), Exists and IsSymlink look at the name itself.
inline FileId FileIdOf(const std::filesystem::path& path) { return QueryItem(path, Follow::Yes).m_Id; }
inline std::uint64_t LinkCountOf(const std::filesystem::path& path) { return QueryItem(path, Follow::Yes).m_Links; }
inline bool Exists(const std::filesystem::path& path) { return QueryItem(path, Follow::No).m_Exists; }
inline bool IsSymlink(const std::filesystem::path& path) { return QueryItem(path, Follow::No).m_Kind == 'l'; }
inline bool LeadsToDirectory(const std::filesystem::path& path) { return QueryItem(path, Follow::Yes).m_Kind == 'd'; }

// The most names a file of that folder's file system can have: pathconf's
// _PC_LINK_MAX on Linux (0xFFFFFFFF when there is no limit), NTFS's 1023 on
// Windows (which has no call that tells).
std::uint32_t HardLinkLimitOf(const std::filesystem::path& folder);

// The stored text of the symbolic link at `path` (on Windows the print name
// of a symbolic link or junction), or "" when there is none.
std::string LinkTextOf(const std::filesystem::path& path);

// Sets the last-write and last-access times of the item itself (a link is
// not followed).
std::error_code SetTimesNs(const std::filesystem::path& path, std::int64_t ns);

// A hard link `link` to the existing file `existing`.
std::error_code MakeHardLink(const std::filesystem::path& existing, const std::filesystem::path& link);
// A symbolic link `link` holding `text` as given (relative stays relative);
// `directory` says what it leads to, which Windows records in the link.
std::error_code MakeSymlink(const std::string& text, const std::filesystem::path& link, bool directory);
// A FIFO; on Windows there is none (std::errc::not_supported).
std::error_code MakeFifo(const std::filesystem::path& path);
// Takes away or gives back the right to write the item: the write bits on
// Linux, the read-only attribute on Windows.
std::error_code SetWritable(const std::filesystem::path& path, bool writable);

// The DOS attributes (read-only 0x1, hidden 0x2, system 0x4, archive 0x20)
// as the system keeps them: on Windows the item's attributes, on Linux the
// extended attribute user.DOSATTRIB, whose text must read exactly "0x%x",
// with or without the one NUL that Samba ends it with (the setter writes it
// so). Where the file system keeps no extended attributes the error is
// std::errc::not_supported.
std::error_code DosAttributes(const std::filesystem::path& path, std::uint32_t& bits);
std::error_code SetDosAttributes(const std::filesystem::path& path, std::uint32_t bits);

}  // namespace tnv::test
