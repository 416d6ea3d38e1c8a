// Running the helper's multi-item commands as the shell extension does: jobs
// written with WriteJob from containers the test fills, the driver lines
// after them, the helper started on the file with its settings and its
// temporary folder (and so its log) inside the test's folder.
#pragma once

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/model/file_info_container.h"
#include "platform/text.h"
#include "platform/utf16_writer.h"
#include "tests/e2e/helper_runner.h"
#include "tests/e2e/sample_tree.h"
#include "tests/support/log_file.h"

namespace tnv::test {

// The job bit that has the helper walk the sources itself, and the one that
// asks for the log.
inline constexpr std::uint32_t kJobWalk = 0x8000;
inline constexpr std::uint32_t kJobLog = 0x20;
// A re-made symbolic link is relative exactly when its source was.
inline constexpr std::uint32_t kJobKeepRelativeLinks = 0x4000;

// A job that names its anchors only and lets the helper walk them.
inline void AddAnchor(FileInfoContainer& job, const std::filesystem::path& source,
                      const std::filesystem::path& destination) {
  AnchorPath anchor;
  anchor.m_Source = Utf8ToUtf16(source.string());
  anchor.m_Destination = Utf8ToUtf16(destination.string());
  job.m_Anchors.Append(anchor);
}

class DriverHarness {
 public:
  DriverHarness() {
    std::filesystem::create_directories(Tmp());
    ::chmod(Tmp().c_str(), 0700);
  }

  const std::filesystem::path& Dir() const { return m_Dir.Path(); }
  std::filesystem::path Tmp() const { return m_Dir / "tmp"; }
  std::filesystem::path LogPath() const { return Tmp() / "Tarnvell.log"; }

  std::string User() const { return "S-1-22-1-" + std::to_string(::getuid()); }

  std::string Record(char letter) const {
    return Utf16LeBytes(HelperRecord(letter, "not used", "not used", User()));
  }

  // The job as WriteJob writes it.
  std::string Job(const FileInfoContainer& job) const {
    const std::filesystem::path scratch = m_Dir / "job.scratch";
    Utf16Writer writer;
    EXPECT_EQ(Utf16Writer::Open(Utf8ToUtf16(scratch.string()), Utf16Writer::Form::Binary, false, writer), 0u);
    EXPECT_EQ(job.WriteJob(writer), 0u);
    EXPECT_EQ(writer.Close(), 0u);
    return ReadBytes(scratch);
  }

  static std::string Line(const std::string& utf8) { return Utf16LeBytes(utf8 + "\n"); }
  static std::string NoPlace() { return Line("ffffffff,0,0,0"); }

  std::map<std::string, std::string> Environment(const std::map<std::string, std::string>& extra = {}) const {
    std::map<std::string, std::string> env = HelperEnvironment(Dir());
    env["TMPDIR"] = Tmp().string();
    env["TNV_TEST_PAUSE"] = "";
    for (const auto& [name, value] : extra) env[name] = value;
    return env;
  }

  std::filesystem::path WriteArgs(const std::string& bytes) const {
    const std::filesystem::path args = m_Dir / "uachelper.args";
    WriteBytes(args, bytes);
    return args;
  }

  // Runs the helper on `bytes` to its end; its exit code.
  RunResult Run(const std::string& bytes, const std::map<std::string, std::string>& extra = {}) const {
    return RunProgram({TNV_EXE_TnvUacHelper, WriteArgs(bytes).string()}, Environment(extra));
  }

  // Sets the user's gFlags through the settings tool, as the configuration
  // program would.
  void SetGFlags(std::uint32_t flags) const {
    const RunResult r = RunProgram({TNV_EXE_tnvreg, "add", "HKCU\\Software\\Tarnvell", "/v", "gFlags", "/t",
                                    "REG_DWORD", "/d", std::to_string(flags), "/f"},
                                   Environment());
    ASSERT_EQ(r.m_ExitCode, 0) << r.m_Stdout << r.m_Stderr;
  }

  // The log's lines: UTF-16LE with byte-order mark, CR LF.
  std::vector<std::string> LogLines() const {
    const LogFileText log = ReadLogFile(LogPath());
    if (!log.m_Lines.empty()) { EXPECT_TRUE(log.m_Bom) << "no byte-order mark"; }
    return log.m_Lines;
  }

 private:
  TempDir m_Dir;
};

// A helper started in the background, for the cancellation tests.
class BackgroundHelper {
 public:
  BackgroundHelper(const DriverHarness& harness, const std::string& bytes,
                   const std::map<std::string, std::string>& extra) {
    const std::filesystem::path args = harness.WriteArgs(bytes);
    const auto env = harness.Environment(extra);
    const std::string out = (harness.Dir() / "helper.out").string();
    m_Pid = ::fork();
    if (m_Pid == 0) {
      for (const auto& [name, value] : env) {
        if (value.empty()) ::unsetenv(name.c_str());
        else ::setenv(name.c_str(), value.c_str(), 1);
      }
      const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(fd, 1);
      ::dup2(fd, 2);
      ::execl(TNV_EXE_TnvUacHelper, TNV_EXE_TnvUacHelper, args.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~BackgroundHelper() {
    if (m_Pid > 0 && !m_Reaped) {
      ::kill(m_Pid, SIGKILL);
      (void)Wait();
    }
  }

  void Signal(int signal) const { ::kill(m_Pid, signal); }

  // The exit status, -1 when it was killed.
  int Wait() {
    int status = 0;
    while (::waitpid(m_Pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_Reaped = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t m_Pid = -1;
  bool m_Reaped = false;
};

// Waits until `path` exists (a paused worker's marker); false after a minute.
inline bool WaitForFile(const std::filesystem::path& path) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!std::filesystem::exists(path)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace tnv::test
