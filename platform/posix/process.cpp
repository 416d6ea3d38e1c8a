#include "platform/process.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "platform/posix/errno_map.h"
#include "platform/text.h"

namespace tnv::platform {
namespace {

struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};

bool IsPidName(const char* name, std::uint32_t& pid) {
  if (*name == 0) return false;
  std::uint64_t value = 0;
  for (const char* p = name; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    value = value * 10 + static_cast<std::uint64_t>(*p - '0');
    if (value > 0xFFFFFFFFu) return false;
  }
  pid = static_cast<std::uint32_t>(value);
  return true;
}

}  // namespace

ErrorCode ListProcesses(std::vector<ProcessEntry>& out, SnapshotSizes /*sizes: /proc needs no buffer*/) {
  out.clear();
  std::unique_ptr<DIR, DirCloser> proc(::opendir("/proc"));
  if (!proc) return Win32ErrorFromErrno(errno);
  while (const dirent* entry = ::readdir(proc.get())) {
    std::uint32_t pid = 0;
    if (!IsPidName(entry->d_name, pid)) continue;
    // comm is the name the process gives itself (Wine sets the Windows
    // program's name there); a process that ended meanwhile is skipped.
    std::ifstream comm(std::string("/proc/") + entry->d_name + "/comm");
    std::string name;
    if (!comm || !std::getline(comm, name)) continue;
    out.push_back(ProcessEntry{pid, Utf8ToUtf16(name)});
  }
  return kErrSuccess;
}

ErrorCode ListProcessModules(std::uint32_t pid, std::vector<std::u16string>& out) {
  out.clear();
  const std::string path = "/proc/" + std::to_string(pid) + "/maps";
  std::unique_ptr<FILE, int (*)(FILE*)> maps(std::fopen(path.c_str(), "re"), &std::fclose);
  if (!maps) return errno == ENOENT ? kErrInvalidParameter : Win32ErrorFromErrno(errno);
  std::set<std::string> seen;
  char* line = nullptr;
  std::size_t capacity = 0;
  ssize_t length;
  bool readAny = false;
  while ((length = ::getline(&line, &capacity, maps.get())) > 0) {
    readAny = true;
    std::string text(line, static_cast<std::size_t>(length));
    if (!text.empty() && text.back() == '\n') text.pop_back();
    // Fields: address perms offset dev inode [path]. Only a path field that
    // starts with '/' names a file: "[heap]", "[stack]" and the names a
    // process gives its anonymous memory ("[anon:/x/y]", free text) do not.
    std::string_view rest = text;
    for (int field = 0; field < 5; ++field) {
      rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
      rest.remove_prefix(std::min(rest.find(' '), rest.size()));
    }
    rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
    if (rest.empty() || rest.front() != '/') continue;
    std::string file(rest);
    constexpr std::string_view kDeleted = " (deleted)";
    if (file.size() > kDeleted.size() && file.compare(file.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0)
      file.resize(file.size() - kDeleted.size());
    if (seen.insert(file).second) out.push_back(Utf8ToUtf16(file));
  }
  const int readError = errno;
  std::free(line);
  // Reading another user's maps gives an empty file or EACCES, not an error at open.
  if (!readAny && pid != static_cast<std::uint32_t>(::getpid())) {
    (void)readError;
    return kErrAccessDenied;
  }
  return kErrSuccess;
}

ErrorCode TerminateProcessById(std::uint32_t pid, std::uint32_t /*exitCode*/) {
  if (::kill(static_cast<pid_t>(pid), SIGKILL) != 0) {
    return errno == ESRCH ? kErrInvalidParameter : Win32ErrorFromErrno(errno);
  }
  return kErrSuccess;
}

std::uint32_t CurrentProcessId() { return static_cast<std::uint32_t>(::getpid()); }

std::u16string CurrentProgramPath() {
  std::string buffer(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return {};
  buffer.resize(static_cast<std::size_t>(n));
  return Utf8ToUtf16(buffer);
}

}  // namespace tnv::platform
