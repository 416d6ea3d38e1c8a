#include "platform/process.h"

#include <windows.h>
#include <psapi.h>
#include <winternl.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/win32/wide.h"

namespace tnv::platform {
namespace {

constexpr NTSTATUS kStatusInfoLengthMismatch = static_cast<NTSTATUS>(0xC0000004L);
constexpr SYSTEM_INFORMATION_CLASS kSystemProcessInformation = static_cast<SYSTEM_INFORMATION_CLASS>(5);


// Module lists are read into 1024 handles, module paths into 520 units.
constexpr DWORD kMaxModules = 1024;
constexpr DWORD kModulePathUnits = 520;

constexpr DWORD kQueryAndRead = PROCESS_QUERY_INFORMATION | PROCESS_VM_READ;  // 0x0410
constexpr DWORD kListModulesAll = 3;  // 32-bit and 64-bit modules

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

}  // namespace

ErrorCode ListProcesses(std::vector<ProcessEntry>& out, SnapshotSizes sizes) {
  out.clear();
  std::unique_ptr<void, FreeDeleter> buffer;
  // The first query uses sizes.m_First bytes, every retry sizes.m_Step more,
  // until the list fits.
  ULONG size = sizes.m_First - sizes.m_Step;
  NTSTATUS status;
  do {
    size += sizes.m_Step;
    buffer.reset(nullptr);  // freed before the larger one is taken
    buffer.reset(std::malloc(size));
    if (!buffer) return kErrNotEnoughMemory;
    status = ::NtQuerySystemInformation(kSystemProcessInformation, buffer.get(), size, nullptr);
  } while (status == kStatusInfoLengthMismatch);
  if (!NT_SUCCESS(status)) return ::RtlNtStatusToDosError(status);

  const auto* base = static_cast<const unsigned char*>(buffer.get());
  std::size_t offset = 0;
  for (;;) {
    const auto* record = reinterpret_cast<const SYSTEM_PROCESS_INFORMATION*>(base + offset);
    ProcessEntry entry;
    entry.m_Pid = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(record->UniqueProcessId));
    if (record->ImageName.Buffer != nullptr)
      entry.m_ImageName = win32::FromWide(record->ImageName.Buffer, record->ImageName.Length / sizeof(wchar_t));
    out.push_back(std::move(entry));
    // The record whose next offset is 0 is the last one, and it counts too.
    if (record->NextEntryOffset == 0) break;
    offset += record->NextEntryOffset;
  }
  return kErrSuccess;
}

ErrorCode ListProcessModules(std::uint32_t pid, std::vector<std::u16string>& out) {
  out.clear();
  win32::UniqueHandle process(::OpenProcess(kQueryAndRead, FALSE, pid));
  if (!process.Valid()) return ::GetLastError();
  std::vector<HMODULE> modules(kMaxModules);
  DWORD needed = 0;
  if (!::K32EnumProcessModulesEx(process.Get(), modules.data(), static_cast<DWORD>(modules.size() * sizeof(HMODULE)),
                                 &needed, kListModulesAll))
    return ::GetLastError();
  const DWORD count = std::min<DWORD>(needed / sizeof(HMODULE), kMaxModules);
  wchar_t path[kModulePathUnits];
  for (DWORD i = 0; i < count; ++i) {
    const DWORD n = ::K32GetModuleFileNameExW(process.Get(), modules[i], path, kModulePathUnits);
    if (n == 0) continue;  // a module that went away meanwhile
    out.push_back(win32::FromWide(path, n));
  }
  return kErrSuccess;
}

ErrorCode TerminateProcessById(std::uint32_t pid, std::uint32_t exitCode) {
  win32::UniqueHandle process(::OpenProcess(PROCESS_TERMINATE, FALSE, pid));
  if (!process.Valid()) return ::GetLastError();
  if (!::TerminateProcess(process.Get(), exitCode)) return ::GetLastError();
  return kErrSuccess;
}

std::uint32_t CurrentProcessId() { return ::GetCurrentProcessId(); }

std::u16string CurrentProgramPath() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    // A path that filled the buffer may have been cut short.
    if (n < buffer.size()) return win32::FromWide(buffer.data(), n);
    if (buffer.size() >= 32768) return {};
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace tnv::platform
