// The one seam between the Windows backend's copier and the system: the
// calls whose documented answers Wine does not give (hidden and system files
// re-created, reparse tags, raw encrypted transfers, volumes without named
// streams or compression) go through this table, as SQLite's VFS does, so
// that a test can stand a fake behind it that answers as the documentation
// says. The table defaults to the real API.
#pragma once

#include <windows.h>
#include <winternl.h>

namespace tnv::platform::win32 {

struct SystemCalls {
  DWORD(WINAPI* m_GetFileAttributes)(LPCWSTR name);
  HANDLE(WINAPI* m_CreateFile)(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                               DWORD disposition, DWORD flagsAndAttributes, HANDLE templateFile);
  BOOL(WINAPI* m_DeleteFile)(LPCWSTR name);
  HANDLE(WINAPI* m_FindFirstFile)(LPCWSTR name, LPWIN32_FIND_DATAW data);
  BOOL(WINAPI* m_FindClose)(HANDLE find);
  BOOL(WINAPI* m_GetFileInformationByHandle)(HANDLE file, LPBY_HANDLE_FILE_INFORMATION info);
  BOOL(WINAPI* m_CloseHandle)(HANDLE handle);
  NTSTATUS(NTAPI* m_NtQueryInformationFile)(HANDLE file, PIO_STATUS_BLOCK io, PVOID buffer, ULONG length,
                                            FILE_INFORMATION_CLASS infoClass);
  BOOL(WINAPI* m_DeviceIoControl)(HANDLE device, DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize,
                                  LPDWORD returned, LPOVERLAPPED overlapped);
  BOOL(WINAPI* m_GetVolumeInformationByHandle)(HANDLE file, LPWSTR volumeName, DWORD volumeNameSize,
                                               LPDWORD serial, LPDWORD maxComponent, LPDWORD fileSystemFlags,
                                               LPWSTR fileSystemName, DWORD fileSystemNameSize);
  DWORD(WINAPI* m_OpenEncryptedFileRaw)(LPCWSTR name, ULONG flags, PVOID* context);
  DWORD(WINAPI* m_ReadEncryptedFileRaw)(PFE_EXPORT_FUNC exportCallback, PVOID callbackContext, PVOID context);
  DWORD(WINAPI* m_WriteEncryptedFileRaw)(PFE_IMPORT_FUNC importCallback, PVOID callbackContext, PVOID context);
  VOID(WINAPI* m_CloseEncryptedFileRaw)(PVOID context);
};

// The table in force.
[[nodiscard]] const SystemCalls& Calls();
// The real API.
[[nodiscard]] const SystemCalls& RealCalls();

// Tests: `calls` answers for the backend while this lives (no copy may run
// on another thread meanwhile); the previous table comes back at the end.
class ScopedSystemCalls {
 public:
  explicit ScopedSystemCalls(const SystemCalls& calls);
  ~ScopedSystemCalls();
  ScopedSystemCalls(const ScopedSystemCalls&) = delete;
  ScopedSystemCalls& operator=(const ScopedSystemCalls&) = delete;

 private:
  const SystemCalls* m_Previous;
};

// The volume's file-system flags (FILE_NAMED_STREAMS, FILE_FILE_COMPRESSION,
// ...) for an open item; 0 when they cannot be read.
[[nodiscard]] DWORD FileSystemFlags(HANDLE item);

}  // namespace tnv::platform::win32
