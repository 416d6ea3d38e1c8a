/*
 * Wraps the system's volume calls: mounting a volume at a folder and unmounting it, naming a
 * volume, identifying the one a path lies on, and resolving a path to its final form. Failures
 * come back as the system's error code, and results are written only on success.
 */
#include "platform/volumes.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/win32/wide.h"

namespace tnv::platform {
namespace {

constexpr DWORD kVolumeNameSize = 260;
constexpr DWORD kPathBufferSize = 8192;

}  // namespace

// The path has to be a mount point or drive root ending in a backslash, as the system call
// demands; nothing is appended here.
ErrorCode VolumeNameForPath(std::u16string_view path, std::u16string& name) {
  wchar_t buffer[kVolumeNameSize] = {};
  if (!::GetVolumeNameForVolumeMountPointW(win32::Wide(path).c_str(), buffer, kVolumeNameSize)) {
    return ::GetLastError();
  }
  name = win32::FromWide(buffer);
  return kErrSuccess;
}

// The system call takes the folder first and the volume second, the reverse of this signature.
// Both must end in a backslash.
ErrorCode MountVolume(std::u16string_view volumeName, std::u16string_view directory) {
  if (!::SetVolumeMountPointW(win32::Wide(directory).c_str(), win32::Wide(volumeName).c_str())) {
    return ::GetLastError();
  }
  return kErrSuccess;
}

ErrorCode UnmountVolume(std::u16string_view directory) {
  if (!::DeleteVolumeMountPointW(win32::Wide(directory).c_str())) return ::GetLastError();
  return kErrSuccess;
}

ErrorCode VolumeOfNearestExisting(std::u16string_view path, std::uint64_t& volume) {
  // The volume's path is never longer than the path itself and a separator;
  // the call does not tell the size it needs.
  const std::wstring wide = win32::Wide(path);
  // A path of 10000 units gets 10002, while short ones get the fixed 8192.
  std::vector<wchar_t> root(std::max<std::size_t>(kPathBufferSize, wide.size() + 2));
  if (!::GetVolumePathNameW(wide.c_str(), root.data(), static_cast<DWORD>(root.size()))) return ::GetLastError();
  DWORD serial = 0;
  // The root arrives with the trailing backslash this call needs. Only the 32-bit serial is asked
  // for; it is then widened.
  if (!::GetVolumeInformationW(root.data(), nullptr, 0, &serial, nullptr, nullptr, nullptr, 0)) {
    return ::GetLastError();
  }
  volume = serial;
  return kErrSuccess;
}

ErrorCode RealPath(std::u16string_view path, std::u16string& out) {
  // Access 0 asks for no reading or writing of data, and FILE_FLAG_BACKUP_SEMANTICS is what lets a
  // directory be opened. Links are followed, since FILE_FLAG_OPEN_REPARSE_POINT is not given.
  win32::UniqueHandle handle(::CreateFileW(win32::Wide(path).c_str(), 0,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!handle.Valid()) return ::GetLastError();
  std::vector<wchar_t> buffer(kPathBufferSize);
  for (;;) {
    const DWORD length = ::GetFinalPathNameByHandleW(handle.Get(), buffer.data(), static_cast<DWORD>(buffer.size()),
                                                     FILE_NAME_NORMALIZED);
    if (length == 0) return ::GetLastError();
    if (length < buffer.size()) {
      // On success the length leaves out the terminator. The `\\?\` prefix of the system's answer
      // is kept.
      out = win32::FromWide(buffer.data(), length);
      return kErrSuccess;
    }
    // Too small: `length` is the size asked for, its terminator included.
    buffer.resize(length + 1);
  }
}

}  // namespace tnv::platform
