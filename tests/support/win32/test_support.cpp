// The Windows twin of ../posix/test_support.cpp: the same helpers over the wide
// Windows API (the POSIX calls of the Linux file have no Windows form).
#include "tests/support/test_support.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "platform/text.h"
#include "tests/support/win32/posix_environment.h"

namespace tnv::test {
namespace {

std::wstring Wide(const std::string& utf8) {
  const std::u16string units = Utf8ToUtf16(utf8);
  return std::wstring(units.begin(), units.end());
}

std::wstring WidePath(const std::filesystem::path& path) { return path.wstring(); }

// Removes a tree without ever entering a reparse point: a junction or link
// inside a test folder is removed itself, never what it leads to. Read-only
// items are made writable first, as Windows refuses to delete them.
void RemoveTree(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  if (attributes & FILE_ATTRIBUTE_READONLY) ::SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    ::DeleteFileW(path.c_str());
    return;
  }
  if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    WIN32_FIND_DATAW found;
    const HANDLE find = ::FindFirstFileW((path + L"\\*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") RemoveTree(path + L"\\" + name);
      } while (::FindNextFileW(find, &found));
      ::FindClose(find);
    }
  }
  ::RemoveDirectoryW(path.c_str());
}

// One argument in the quoting that CommandLineToArgvW and the C runtime undo.
void AppendQuoted(std::wstring& line, const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += argument;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') line.append(backslashes * 2 + 1, L'\\');
    else line.append(backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

bool LessNoCase(const std::wstring& a, const std::wstring& b) {
  return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_LESS_THAN;
}

// The current environment with the changes applied, as a sorted block.
std::wstring EnvironmentBlock(const std::map<std::string, std::string>& changes) {
  std::vector<std::wstring> entries;
  if (wchar_t* block = ::GetEnvironmentStringsW()) {
    for (const wchar_t* p = block; *p != 0; p += ::wcslen(p) + 1) entries.emplace_back(p);
    ::FreeEnvironmentStringsW(block);
  }
  for (const auto& [name, value] : changes) {
    const std::wstring wideName = Wide(name);
    std::erase_if(entries, [&](const std::wstring& entry) {
      // Entries such as "=C:=C:\" start with '='; the name ends at the next one.
      const std::size_t equals = entry.find(L'=', 1);
      const std::wstring entryName = entry.substr(0, equals);
      return ::CompareStringOrdinal(entryName.c_str(), static_cast<int>(entryName.size()), wideName.c_str(),
                                    static_cast<int>(wideName.size()), TRUE) == CSTR_EQUAL;
    });
    if (!value.empty()) entries.push_back(wideName + L"=" + Wide(value));
  }
  std::sort(entries.begin(), entries.end(), LessNoCase);
  std::wstring out;
  for (const auto& entry : entries) {
    out += entry;
    out += L'\0';
  }
  out += L'\0';
  return out;
}

HANDLE OpenInheritable(const std::filesystem::path& path, bool write) {
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  return ::CreateFileW(WidePath(path).c_str(), write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       &inherit, write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

TempDir::TempDir() {
  static std::atomic<unsigned> counter{0};
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const unsigned stamp = ::GetCurrentProcessId() * 7919u + ::GetTickCount() + counter.fetch_add(1) * 104729u;
    wchar_t name[32];
    ::swprintf(name, 32, L"tnvtest-%08x", stamp);
    const std::filesystem::path candidate = base / name;
    if (::CreateDirectoryW(WidePath(candidate).c_str(), nullptr)) {
      m_Path = candidate;
      return;
    }
    if (::GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() { RemoveTree(WidePath(m_Path)); }

// The C runtime's copy of the environment, which the tests' own setenv and
// getenv use too (posix_environment.h); _putenv_s passes the change on to the
// process environment.
ScopedEnvironmentVariable::ScopedEnvironmentVariable(std::string name) : m_Name(std::move(name)) {
  if (const char* old = std::getenv(m_Name.c_str())) m_Old = old;
}

ScopedEnvironmentVariable::ScopedEnvironmentVariable(std::string name, const std::string& value)
    : ScopedEnvironmentVariable(std::move(name)) {
  (void)::setenv(m_Name.c_str(), value.c_str(), 1);  // a test sees a failed change in what it checks
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable() {
  if (m_Old) (void)::setenv(m_Name.c_str(), m_Old->c_str(), 1);  // nothing more to do when it fails
  else (void)::unsetenv(m_Name.c_str());
}

RunResult RunProgram(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                     const std::string& stdinText) {
  RunResult result;
  if (argv.empty()) return result;
  TempDir io;
  WriteBytes(io / "stdin", stdinText);
  const HANDLE in = OpenInheritable(io / "stdin", false);
  const HANDLE out = OpenInheritable(io / "stdout", true);
  const HANDLE err = OpenInheritable(io / "stderr", true);

  std::wstring line;
  for (std::size_t i = 0; i < argv.size(); ++i) {
    if (i > 0) line += L' ';
    AppendQuoted(line, Wide(argv[i]));
  }
  std::wstring environment = EnvironmentBlock(env);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  const std::wstring program = Wide(argv[0]);
  const BOOL started = ::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                                        environment.data(), nullptr, &startup, &process);
  for (HANDLE h : {in, out, err})
    if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
  if (!started) return result;
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(process.hProcess, &code);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  // The low 8 bits, as a POSIX parent sees an exit status, so that the
  // end-to-end tests read the same on both platforms (-1 gives 255).
  result.m_ExitCode = static_cast<int>(code & 0xFF);
  result.m_Stdout = ReadBytes(io / "stdout");
  result.m_Stderr = ReadBytes(io / "stderr");
  return result;
}

}  // namespace tnv::test
