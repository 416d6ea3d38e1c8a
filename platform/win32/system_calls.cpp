/*
 * Routes file calls through a table of function pointers that can be swapped for the whole
 * process. Calls returns the current table, RealCalls the system's own. ScopedSystemCalls installs
 * another and puts back the previous one when destroyed, so scopes must end in reverse order and
 * each table must outlive its scope.
 */
#include "platform/win32/system_calls.h"

#include <atomic>

namespace tnv::platform::win32 {
namespace {

// Filled by position, so the order must match the members of SystemCalls.
const SystemCalls kReal = {
    &::GetFileAttributesW,
    &::CreateFileW,
    &::DeleteFileW,
    &::FindFirstFileW,
    &::FindClose,
    &::GetFileInformationByHandle,
    &::CloseHandle,
    &::NtQueryInformationFile,
    &::DeviceIoControl,
    &::GetVolumeInformationByHandleW,
    &::OpenEncryptedFileRawW,
    &::ReadEncryptedFileRaw,
    &::WriteEncryptedFileRaw,
    &::CloseEncryptedFileRaw,
};

std::atomic<const SystemCalls*> g_Calls{&kReal};

}  // namespace

const SystemCalls& Calls() { return *g_Calls.load(std::memory_order_acquire); }
const SystemCalls& RealCalls() { return kReal; }

ScopedSystemCalls::ScopedSystemCalls(const SystemCalls& calls)
    : m_Previous(g_Calls.exchange(&calls, std::memory_order_acq_rel)) {}
ScopedSystemCalls::~ScopedSystemCalls() { g_Calls.store(m_Previous, std::memory_order_release); }

DWORD FileSystemFlags(HANDLE item) {
  DWORD flags = 0;
  if (!Calls().m_GetVolumeInformationByHandle(item, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0)) return 0;
  return flags;
}

}  // namespace tnv::platform::win32
