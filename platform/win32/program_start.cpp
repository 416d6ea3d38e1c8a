/*
 * Starts other programs. RunProgramElevated goes through the shell, waits without a time limit for
 * the program to end and hands back its exit code, while StartProgram creates the process directly
 * and returns at once. DesktopShellPath builds the path of explorer.exe in the Windows directory.
 */
#include "platform/program_start.h"

#include <windows.h>
#include <shellapi.h>

#include "platform/win32/wide.h"

namespace tnv::platform {

ErrorCode RunProgramElevated(std::u16string_view program, std::u16string_view argument, std::u16string_view folder,
                             std::uint32_t& exitCode) {
  const std::wstring file = win32::Wide(program);
  const std::wstring parameters = L"\"" + win32::Wide(argument) + L"\"";
  const std::wstring directory = win32::Wide(folder);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  // Without this flag the shell would leave hProcess null, with nothing to wait on or to take the
  // exit code from.
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpVerb = nullptr;  // the helper's manifest asks for administrator rights
  info.lpFile = file.c_str();
  info.lpParameters = parameters.c_str();
  info.lpDirectory = directory.empty() ? nullptr : directory.c_str();
  info.nShow = SW_HIDE;
  if (!::ShellExecuteExW(&info)) return ::GetLastError();
  // The shell can succeed without handing over a process; exitCode is then left as it was.
  if (info.hProcess == nullptr) return ERROR_CANCELLED;
  win32::UniqueHandle process(info.hProcess);
  ::WaitForSingleObject(process.Get(), INFINITE);
  DWORD code = 0;
  if (!::GetExitCodeProcess(process.Get(), &code)) return ::GetLastError();
  exitCode = code;
  return ERROR_SUCCESS;
}

ErrorCode DesktopShellPath(std::u16string& out) {
  wchar_t folder[MAX_PATH] = {};
  const UINT length = ::GetWindowsDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return ::GetLastError();
  out = win32::FromWide(folder, length) + u"\\explorer.exe";
  return ERROR_SUCCESS;
}

ErrorCode StartProgram(std::u16string_view program) {
  std::wstring path = win32::Wide(program);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  // The path goes in as the application name, so no search path is tried.
  if (!::CreateProcessW(path.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return ::GetLastError();
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return ERROR_SUCCESS;
}


}  // namespace tnv::platform
