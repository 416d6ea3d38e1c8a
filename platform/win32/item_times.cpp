/*
 * Sets the times and attributes of an item in one call on an opened handle. Backup semantics let
 * the open reach directories too, and openReparse makes it stop at a link itself instead of going
 * on to the target.
 */
#include "platform/item_times.h"

#include <windows.h>

#include "platform/win32/wide.h"

namespace tnv::platform {

ErrorCode SetItemTimes(std::u16string_view path, const ItemTimes& times, std::uint32_t attributes,
                       bool openReparse) {
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (openReparse ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  win32::UniqueHandle item(::CreateFileW(win32::Wide(path).c_str(), GENERIC_READ | FILE_WRITE_ATTRIBUTES,
                                         FILE_SHARE_READ, nullptr, OPEN_EXISTING, flags, nullptr));
  if (!item.Valid()) return ::GetLastError();
  FILE_BASIC_INFO basic{};
  basic.CreationTime.QuadPart = static_cast<LONGLONG>(times.m_CreationTime);
  basic.LastAccessTime.QuadPart = static_cast<LONGLONG>(times.m_LastAccessTime);
  basic.LastWriteTime.QuadPart = static_cast<LONGLONG>(times.m_LastWriteTime);
  basic.ChangeTime.QuadPart = 0;  // unchanged
  // Windows takes 0 here, as in the time fields, to mean that the current value stays.
  basic.FileAttributes = attributes;
  if (!::SetFileInformationByHandle(item.Get(), FileBasicInfo, &basic, sizeof basic)) return ::GetLastError();
  return kErrSuccess;
}

}  // namespace tnv::platform
