#include "platform/privileges.h"

#include <windows.h>

#include "platform/win32/wide.h"

namespace tnv::platform {

// Enabling goes in two steps: the first adjustment (attributes 0) tells
// whether the token holds the privilege at all and hands back its previous
// state; the second switches that state to enabled. The thread's last error
// is left as the failing or final step set it, for the caller to read.
bool EnablePrivilege(std::u16string_view name) {
  HANDLE rawToken = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &rawToken)) return false;
  win32::UniqueHandle token(rawToken);

  LUID luid{};
  if (!::LookupPrivilegeValueW(nullptr, win32::Wide(name).c_str(), &luid)) return false;

  TOKEN_PRIVILEGES request{};
  request.PrivilegeCount = 1;
  request.Privileges[0].Luid = luid;
  request.Privileges[0].Attributes = 0;
  TOKEN_PRIVILEGES previous{};  // one entry: 16 bytes
  DWORD previousSize = sizeof(previous);
  ::AdjustTokenPrivileges(token.Get(), FALSE, &request, sizeof(previous), &previous, &previousSize);
  if (::GetLastError() != ERROR_SUCCESS) return false;

  previous.PrivilegeCount = 1;
  previous.Privileges[0].Luid = luid;
  previous.Privileges[0].Attributes |= SE_PRIVILEGE_ENABLED;
  ::AdjustTokenPrivileges(token.Get(), FALSE, &previous, 0, nullptr, nullptr);
  return ::GetLastError() == ERROR_SUCCESS;
}

}  // namespace tnv::platform
