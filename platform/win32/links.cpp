/*
 * Creates and reads hard links, symbolic links and junctions, and answers the path questions that
 * go with them. Symbolic links are made either by the system call or by writing reparse data onto
 * a fresh file or directory; junctions take the second way only. Both writers first get an item to
 * carry the data, then set it through SetReparseData, and on failure remove what they made.
 * ReadLinkData goes the other way and hands back the raw reparse bytes.
 */
#include "platform/links.h"

#include <windows.h>
#include <winioctl.h>

#include <vector>

#include "platform/os_version.h"
#include "platform/reparse_data.h"
#include "platform/win32/wide.h"

// windows.h maps these names to their W calls; ours are the portable operations.
#undef CreateSymbolicLink

namespace tnv::platform {
namespace {

constexpr DWORD kPathBufferSize = 8192;
constexpr DWORD kSymbolicLinkFlagDirectory = 0x1;
constexpr DWORD kSymbolicLinkFlagAllowUnprivileged = 0x2;

// The handle must be open for writing, and on the item itself, not on the target of a link.
[[nodiscard]] ErrorCode SetReparseData(HANDLE handle, std::vector<std::uint8_t>& data) {
  DWORD returned = 0;
  if (!::DeviceIoControl(handle, FSCTL_SET_REPARSE_POINT, data.data(), static_cast<DWORD>(data.size()), nullptr, 0,
                         &returned, nullptr)) {
    return ::GetLastError();
  }
  return kErrSuccess;
}

}  // namespace

bool NameExists(std::u16string_view path) {
  // The attributes are those of the name itself, so a symbolic link whose target is gone still
  // counts as existing.
  return ::GetFileAttributesW(win32::Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

ErrorCode QueryFileIdentity(std::u16string_view path, FileIdentity& out) {
  // Without backup semantics a directory does not open here, and without the reparse flag a
  // symbolic link is followed, so the identity is that of its target file.
  win32::UniqueHandle file(::CreateFileW(win32::Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                         OPEN_EXISTING, 0, nullptr));
  if (!file.Valid()) return ::GetLastError();
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file.Get(), &info)) return ::GetLastError();
  out.m_Volume = info.dwVolumeSerialNumber;
  // The two halves make one 64-bit index: high 1 and low 2 give 0x100000002. Names with equal
  // volume and index lead to the same file.
  out.m_FileIndex = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  out.m_LinkCount = info.nNumberOfLinks;
  return kErrSuccess;
}

ErrorCode FullPathName(std::u16string_view path, std::u16string& out) {
  std::vector<wchar_t> buffer(kPathBufferSize);
  const DWORD length = ::GetFullPathNameW(win32::Wide(path).c_str(), kPathBufferSize, buffer.data(), nullptr);
  if (length == 0) return ::GetLastError();
  // On success the length leaves out the terminator; when the buffer is too small it is the size
  // needed, terminator included. So a value of 8192 or more means that nothing usable was written.
  if (length >= kPathBufferSize) return kErrFilenameExcedRange;
  out = win32::FromWide(buffer.data(), length);
  return kErrSuccess;
}

ErrorCode MakeDirectory(std::u16string_view path) {
  if (!::CreateDirectoryW(win32::Wide(path).c_str(), nullptr)) return ::GetLastError();
  return kErrSuccess;
}

ErrorCode MakeHardLink(std::u16string_view existing, std::u16string_view newName) {
  // The system call takes the new name first, the reverse of the order of the parameters here.
  if (!::CreateHardLinkW(win32::Wide(newName).c_str(), win32::Wide(existing).c_str(), nullptr)) {
    return ::GetLastError();
  }
  return kErrSuccess;
}

ErrorCode CreateSymbolicLink(std::u16string_view link, std::u16string_view target, bool directory,
                             bool allowUnprivileged) {
  const DWORD flags = (directory ? kSymbolicLinkFlagDirectory : 0) |
                      (allowUnprivileged ? kSymbolicLinkFlagAllowUnprivileged : 0);
  const BOOLEAN made = ::CreateSymbolicLinkW(win32::Wide(link).c_str(), win32::Wide(target).c_str(), flags);
  // From Windows 10 on, a return value above 1 is itself the error code.
  if (RunningOsVersion().m_MajorVersion >= 10 && made > 1) {
    ::SetLastError(made);
    return made;
  }
  return made != 0 ? kErrSuccess : static_cast<ErrorCode>(::GetLastError());
}

ErrorCode WriteSymbolicLinkData(std::u16string_view link, std::u16string_view printName,
                                std::u16string_view substituteName, std::uint32_t flags, bool directory) {
  const std::wstring name = win32::Wide(link);
  // A directory that already exists fails here, so the clean-up below only ever removes one made
  // by this call.
  if (directory && !::CreateDirectoryW(name.c_str(), nullptr)) return ::GetLastError();
  // A missing file link is created by the open itself.
  win32::UniqueHandle handle(::CreateFileW(
      name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, directory ? OPEN_EXISTING : OPEN_ALWAYS,
      FILE_FLAG_BACKUP_SEMANTICS | (directory ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr));
  // Read at once, because OPEN_ALWAYS reports through the last error even when it succeeds:
  // ERROR_ALREADY_EXISTS tells an existing file from one just created.
  const DWORD opened = ::GetLastError();
  if (!handle.Valid()) {
    if (directory) ::RemoveDirectoryW(name.c_str());
    return opened;
  }
  if (!directory && opened == ERROR_ALREADY_EXISTS) return kErrAlreadyExists;  // an existing file stays as it is

  std::vector<std::uint8_t> data = BuildSymlinkReparseData(printName, substituteName, flags);
  const ErrorCode error = SetReparseData(handle.Get(), data);
  if (error == kErrSuccess) return kErrSuccess;
  // The handle does not share deletion, so it has to be closed before the item can be removed. The
  // removal may change the last error, which is why the first error is put back afterwards.
  handle.Reset();
  if (directory) {
    ::RemoveDirectoryW(name.c_str());
  } else {
    ::DeleteFileW(name.c_str());
  }
  ::SetLastError(error);
  return error;
}

ErrorCode WriteJunction(std::u16string_view junction, std::u16string_view substituteName,
                        std::u16string_view printName) {
  const std::wstring name = win32::Wide(junction);
  // Remembers whether the directory is ours, as the clean-up may remove only what this call made.
  bool created = true;
  if (!::CreateDirectoryW(name.c_str(), nullptr)) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_ALREADY_EXISTS) return error;
    created = false;  // re-pointed, or an existing empty directory made the junction
  }
  // Opens the junction itself, so that re-pointing an existing one does not touch its target. The
  // share mode of 0 keeps others from opening it for reading or writing meanwhile.
  win32::UniqueHandle handle(::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  ErrorCode error = handle.Valid() ? kErrSuccess : static_cast<ErrorCode>(::GetLastError());
  if (error == kErrSuccess) {
    std::vector<std::uint8_t> data = BuildMountPointReparseData(substituteName, printName);
    error = SetReparseData(handle.Get(), data);
  }
  if (error == kErrSuccess) return kErrSuccess;
  handle.Reset();
  // Only a directory made here goes; one that existed before stays.
  if (created) ::RemoveDirectoryW(name.c_str());
  ::SetLastError(error);
  return error;
}

// Failures are not reported: a missing path, an item that is no reparse point and a failed read
// all return the default LinkData.
LinkData ReadLinkData(std::u16string_view path) {
  LinkData data;
  const std::wstring name = win32::Wide(path);
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return data;
  // An access of 0 is enough to query reparse data, so the link is readable even where its
  // contents are not.
  win32::UniqueHandle handle(::CreateFileW(name.c_str(), 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!handle.Valid()) return data;
  std::vector<std::uint8_t> buffer(kReparseReadBufferSize);
  DWORD returned = 0;
  if (!::DeviceIoControl(handle.Get(), FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer.data(),
                         static_cast<DWORD>(buffer.size()), &returned, nullptr)) {
    return data;
  }
  // Cut to the bytes actually returned, so that the unused rest of the buffer is not taken for
  // data.
  buffer.resize(returned);
  data.m_Form = LinkData::Form::ReparseData;
  data.m_ReparseData = std::move(buffer);
  return data;
}

}  // namespace tnv::platform
