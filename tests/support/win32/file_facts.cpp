// The Windows side of file_facts.h, over the wide Windows API:
// GetFileInformationByHandle on a handle opened with backup semantics (so
// directories open too), the reparse buffer for a link's text, and
// CreateHardLinkW and CreateSymbolicLinkW for links.
#include "tests/support/file_facts.h"

#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <vector>

#include "platform/text.h"

namespace tnv::test {
namespace {

// Takes the calling thread's last error, so it has to run straight after the call that failed. In
// a return statement its value is formed before a local Handle is destroyed, so CloseHandle cannot
// replace the code.
std::error_code LastError() { return {static_cast<int>(::GetLastError()), std::system_category()}; }

// A handle of the item itself (OPEN_REPARSE_POINT) or of what it leads to.
class Handle {
 public:
  // Opens an existing item and never creates one. Sharing read, write and delete lets the open
  // succeed beside other holders that allow it. A failed open does not throw, so callers must test
  // Valid() before Get().
  Handle(const std::filesystem::path& path, Follow follow, DWORD access)
      : m_Handle(::CreateFileW(path.wstring().c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS | (follow == Follow::No ? FILE_FLAG_OPEN_REPARSE_POINT : 0),
                               nullptr)) {}
  ~Handle() {
    if (Valid()) ::CloseHandle(m_Handle);
  }
  // The destructor closes the handle, so a copy would close it twice.
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  // CreateFileW reports failure as INVALID_HANDLE_VALUE, not as null.
  bool Valid() const { return m_Handle != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return m_Handle; }

 private:
  HANDLE m_Handle;
};

// FILETIME counts 100 ns from 1601; the facts count ns from 1970.
constexpr std::int64_t kEpochDifference = 116444736000000000LL;

// The high half is widened before the shift, or its bits would be lost. 116444736010000000 ticks
// less the difference leave 10000000, times 100 gives 1000000000 ns: one second into 1970. Earlier
// times come out negative.
std::int64_t ToNs(const FILETIME& time) {
  const std::int64_t ticks = static_cast<std::int64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
  return (ticks - kEpochDifference) * 100;
}

// The inverse of ToNs, except that the division drops what is finer than a tick: 1000000250 ns
// reads back as 1000000200.
FILETIME ToFileTime(std::int64_t ns) {
  const std::uint64_t ticks = static_cast<std::uint64_t>(ns / 100 + kEpochDifference);
  return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

constexpr DWORD kReparseTagMountPoint = 0xA0000003;
constexpr DWORD kReparseTagSymlink = 0xA000000C;

// Little-endian: bytes 34 12 (hex) give 0x1234. A read past the end gives 0 instead of touching
// memory outside the buffer.
std::uint16_t Read16(const std::vector<unsigned char>& bytes, std::size_t at) {
  return at + 2 <= bytes.size() ? static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8) : 0;
}

}  // namespace

ItemFacts QueryItem(const std::filesystem::path& path, Follow follow) {
  ItemFacts facts;
  const Handle handle(path, follow, FILE_READ_ATTRIBUTES);
  BY_HANDLE_FILE_INFORMATION info{};
  // A failed open or query returns the untouched facts without an error code, so a missing item
  // and an inaccessible one look alike.
  if (!handle.Valid() || !::GetFileInformationByHandle(handle.Get(), &info)) return facts;
  facts.m_Exists = true;
  const DWORD attributes = info.dwFileAttributes;
  // The link test comes first because a directory link carries both attributes and would otherwise
  // count as 'd'. With following on, the handle is already that of the target.
  facts.m_Kind = (follow == Follow::No && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) ? 'l'
                 : (attributes & FILE_ATTRIBUTE_DIRECTORY)                             ? 'd'
                                                                                       : 'f';
  // The index identifies a file only within its volume, so comparisons need m_Volume too.
  facts.m_Id = static_cast<FileId>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
  facts.m_Volume = info.dwVolumeSerialNumber;
  facts.m_Links = info.nNumberOfLinks;
  facts.m_Size = static_cast<std::uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
  facts.m_Mode = attributes;
  facts.m_MTimeNs = ToNs(info.ftLastWriteTime);
  return facts;
}

std::uint32_t HardLinkLimitOf(const std::filesystem::path& /*folder*/) { return 1023; }

std::string LinkTextOf(const std::filesystem::path& path) {
  const Handle handle(path, Follow::No, FILE_READ_ATTRIBUTES);
  if (!handle.Valid()) return {};
  // The largest size reparse data can have, so one call is enough.
  std::vector<unsigned char> buffer(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
  DWORD returned = 0;
  if (!::DeviceIoControl(handle.Get(), FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer.data(),
                         static_cast<DWORD>(buffer.size()), &returned, nullptr))
    return {};
  // Cut to what was returned, so that the checks below measure real data.
  buffer.resize(returned);
  // The last fixed field read below ends at byte 16.
  if (buffer.size() < 16) return {};
  DWORD tag = 0;
  std::memcpy(&tag, buffer.data(), sizeof tag);
  // Header of 8 bytes, then substitute and print name (offset, length) and,
  // for a symbolic link, 4 bytes of flags before the names.
  std::size_t names = 0;
  if (tag == kReparseTagSymlink) names = 20;
  else if (tag == kReparseTagMountPoint) names = 16;
  else return {};
  // Offset and length count bytes, and the offset starts at the names. For a symbolic link with
  // print name offset 20 and length 12, the text starts at byte 40 and has 6 units.
  const std::size_t offset = names + Read16(buffer, 12);
  const std::size_t length = Read16(buffer, 14);
  if (offset + length > buffer.size()) return {};
  std::u16string text(length / 2, u'\0');
  std::memcpy(text.data(), buffer.data() + offset, length);
  return Utf16ToUtf8(text);
}

// Sets a link's own times, not its target's. The null argument leaves the creation time alone;
// access and write time both get ns.
std::error_code SetTimesNs(const std::filesystem::path& path, std::int64_t ns) {
  const Handle handle(path, Follow::No, FILE_WRITE_ATTRIBUTES);
  if (!handle.Valid()) return LastError();
  const FILETIME time = ToFileTime(ns);
  return ::SetFileTime(handle.Get(), nullptr, &time, &time) ? std::error_code() : LastError();
}

std::error_code MakeHardLink(const std::filesystem::path& existing, const std::filesystem::path& link) {
  // The API takes the new name first, the reverse of this function's parameters.
  return ::CreateHardLinkW(link.wstring().c_str(), existing.wstring().c_str(), nullptr) ? std::error_code()
                                                                                       : LastError();
}

std::error_code MakeSymlink(const std::string& text, const std::filesystem::path& link, bool directory) {
  // Unprivileged creation works in developer mode; elsewhere it needs the
  // symbolic-link privilege, and the call says so.
  constexpr DWORD kAllowUnprivileged = 0x2;
  const std::u16string target = Utf8ToUtf16(text);
  // wchar_t is 16 bits on Windows, so copying unit by unit keeps surrogate pairs whole.
  const std::wstring wideTarget(target.begin(), target.end());
  const DWORD flags = (directory ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | kAllowUnprivileged;
  return ::CreateSymbolicLinkW(link.wstring().c_str(), wideTarget.c_str(), flags) ? std::error_code() : LastError();
}

std::error_code MakeFifo(const std::filesystem::path& /*path*/) {
  return std::make_error_code(std::errc::not_supported);
}

std::error_code SetWritable(const std::filesystem::path& path, bool writable) {
  const std::wstring wide = path.wstring();
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
  // SetFileAttributesW replaces the whole set, so the other bits are carried over.
  const DWORD wanted = writable ? (attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY))
                                : (attributes | FILE_ATTRIBUTE_READONLY);
  return ::SetFileAttributesW(wide.c_str(), wanted) ? std::error_code() : LastError();
}

// Writes bits only on success.
std::error_code DosAttributes(const std::filesystem::path& path, std::uint32_t& bits) {
  const DWORD attributes = ::GetFileAttributesW(path.wstring().c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
  bits = attributes;
  return {};
}

std::error_code SetDosAttributes(const std::filesystem::path& path, std::uint32_t bits) {
  return ::SetFileAttributesW(path.wstring().c_str(), bits) ? std::error_code() : LastError();
}

}  // namespace tnv::test
