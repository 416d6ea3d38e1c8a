#include "platform/program_start.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/posix/errno_map.h"
#include "platform/text.h"

extern char** environ;

namespace tnv::platform {
namespace {

class SpawnActions {
 public:
  SpawnActions() { ::posix_spawn_file_actions_init(&m_Actions); }
  ~SpawnActions() { ::posix_spawn_file_actions_destroy(&m_Actions); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t* Get() { return &m_Actions; }

 private:
  posix_spawn_file_actions_t m_Actions;
};

[[nodiscard]] ErrorCode WaitForExit(pid_t pid, std::uint32_t& exitCode) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return Win32ErrorFromErrno(errno);
  }
  // A program ended by a signal has no exit code of its own: report it as
  // the shell does (128 + signal).
  exitCode = WIFEXITED(status) ? static_cast<std::uint32_t>(WEXITSTATUS(status))
                               : 128u + static_cast<std::uint32_t>(WTERMSIG(status));
  return kErrSuccess;
}

}  // namespace

ErrorCode RunProgramElevated(std::u16string_view program, std::u16string_view argument, std::u16string_view folder,
                             std::uint32_t& exitCode) {
  const std::string programPath = U8(program);
  const std::string argumentText = U8(argument);
  const std::string folderPath = U8(folder);
  const bool asRoot = ::geteuid() == 0;
  std::string pkexec = "pkexec";
  std::vector<char*> argv;
  if (!asRoot) argv.push_back(pkexec.data());
  argv.push_back(const_cast<char*>(programPath.c_str()));
  argv.push_back(const_cast<char*>(argumentText.c_str()));
  argv.push_back(nullptr);

  SpawnActions actions;
  if (!folderPath.empty()) ::posix_spawn_file_actions_addchdir_np(actions.Get(), folderPath.c_str());
  pid_t pid = 0;
  const int error = asRoot ? ::posix_spawn(&pid, programPath.c_str(), actions.Get(), nullptr, argv.data(), environ)
                           : ::posix_spawnp(&pid, "pkexec", actions.Get(), nullptr, argv.data(), environ);
  if (error != 0) return Win32ErrorFromErrno(error);
  if (const ErrorCode waited = WaitForExit(pid, exitCode)) return waited;
  // pkexec reports a declined or failed authorisation as 126 and a missing
  // program as 127: then no helper ran.
  if (!asRoot && (exitCode == 126 || exitCode == 127)) return exitCode == 126 ? kErrAccessDenied : kErrFileNotFound;
  return kErrSuccess;
}

ErrorCode DesktopShellPath(std::u16string& out) {
  out.clear();
  return kErrNotSupported;
}

// Only Windows has a desktop shell to start; the started program is not
// waited for, as there.
ErrorCode StartProgram(std::u16string_view program) {
  const std::string path = U8(program);
  char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
  pid_t pid = 0;
  if (const int error = ::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ)) return Win32ErrorFromErrno(error);
  return kErrSuccess;
}


}  // namespace tnv::platform
