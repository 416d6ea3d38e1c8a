/*
 * Tests RestartExplorer, which asks a yes/no question and, on Yes, terminates the processes named
 * explorer.exe. Both the message boxes and the process control are passed in, so most tests script
 * the answer, hand over a made-up snapshot and then look at which pids were tried. The last test
 * uses real children instead: copies of /bin/sleep under chosen names, behind a filter that
 * confines listing and termination to those children.
 */
#include "uachelper/explorer_restart.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "tests/support/test_support.h"
#include "tests/uachelper/helper_test_support.h"

namespace tnv {
namespace {

using platform::MessageBoxAnswer;
using platform::ProcessEntry;

class FakeProcesses final : public ProcessControl {
 public:
  std::vector<ProcessEntry> m_Snapshot;
  ErrorCode m_ListResult = 0;
  std::set<std::uint32_t> m_Refuse;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> m_Terminated;  // pid, exit code
  std::vector<std::uint32_t> m_Tried;

  // Fills the snapshot even when it reports a failure, so a caller that ignored the error code
  // would find processes to end and be noticed.
  ErrorCode List(std::vector<ProcessEntry>& out) override {
    out = m_Snapshot;
    return m_ListResult;
  }
  ErrorCode Terminate(std::uint32_t pid, std::uint32_t exitCode) override {
    // Recorded before the refusal is decided, so m_Tried also holds the pids whose termination
    // failed.
    m_Tried.push_back(pid);
    if (m_Refuse.count(pid) != 0) return kErrAccessDenied;
    m_Terminated.emplace_back(pid, exitCode);
    return 0;
  }
};

TEST(RestartExplorer, AsksWithTheBuiltInTexts) {
  test::ScriptedMessageBoxes boxes;
  FakeProcesses processes;
  RestartExplorer(boxes, processes);
  ASSERT_EQ(boxes.m_Shown.size(), 1u);
  // The question's title names the program, not a placeholder word.
  EXPECT_EQ(boxes.m_Shown[0].m_Caption, u"Tarnvell");
  EXPECT_EQ(boxes.m_Shown[0].m_Text,
            u"To apply your changes Explorer.exe must be restarted\r\n\r\nPress Yes to restart or No to quit");
  EXPECT_EQ(boxes.m_Shown[0].m_Style, platform::MessageBoxStyle::YesNoWarning);
}

TEST(RestartExplorer, NoEndsNothing) {
  test::ScriptedMessageBoxes boxes;
  boxes.m_Answers = {MessageBoxAnswer::No};
  FakeProcesses processes;
  processes.m_Snapshot = {{10, u"explorer.exe"}};
  RestartExplorer(boxes, processes);
  EXPECT_TRUE(processes.m_Tried.empty());
}

TEST(RestartExplorer, YesEndsEveryExplorerWithoutRegardToCaseAndSkipsFailures) {
  test::ScriptedMessageBoxes boxes;
  boxes.m_Answers = {MessageBoxAnswer::Yes};
  FakeProcesses processes;
  // Only 10, 11 and 14 match: 12 lacks the extension, 13 has an extra first letter and 15 a
  // trailing space. Since 11 is refused, reaching 14 shows that one failure does not end the loop.
  processes.m_Snapshot = {{0, u""},           {4, u"System"},        {10, u"explorer.exe"}, {11, u"EXPLORER.EXE"},
                          {12, u"explorer"},  {13, u"xexplorer.exe"}, {14, u"Explorer.Exe"}, {15, u"explorer.exe "}};
  processes.m_Refuse = {11};
  RestartExplorer(boxes, processes);
  EXPECT_EQ(processes.m_Tried, (std::vector<std::uint32_t>{10, 11, 14}));
  EXPECT_EQ(processes.m_Terminated,
            (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{10, kExplorerExitCode}, {14, kExplorerExitCode}}));
}

TEST(RestartExplorer, EndsAtMost256AndNothingWhenTheSnapshotFails) {
  test::ScriptedMessageBoxes boxes;
  // One Yes for each call: without the second, the box would answer No and the failed snapshot
  // would not be what stops the run.
  boxes.m_Answers = {MessageBoxAnswer::Yes, MessageBoxAnswer::Yes};
  FakeProcesses processes;
  // 300 matching processes with pids 100 to 399; after 256 of them the last one tried is 355.
  for (std::uint32_t pid = 100; pid < 400; ++pid) processes.m_Snapshot.push_back({pid, u"explorer.exe"});
  RestartExplorer(boxes, processes);
  ASSERT_EQ(processes.m_Tried.size(), kMaxExplorerProcesses);
  EXPECT_EQ(processes.m_Tried.back(), 100u + 255u);

  processes.m_Tried.clear();
  processes.m_ListResult = kErrNotEnoughMemory;
  RestartExplorer(boxes, processes);
  EXPECT_TRUE(processes.m_Tried.empty());
}

// The real process list and termination, narrowed to the processes this test
// started, so that nothing else on the machine is touched.
class OwnChildren final : public ProcessControl {
 public:
  std::set<std::uint32_t> m_Pids;
  ErrorCode List(std::vector<ProcessEntry>& out) override {
    std::vector<ProcessEntry> all;
    const ErrorCode rc = SystemProcesses().List(all);
    out.clear();
    for (auto& entry : all) {
      if (m_Pids.count(entry.m_Pid) != 0) out.push_back(std::move(entry));
    }
    return rc;
  }
  ErrorCode Terminate(std::uint32_t pid, std::uint32_t exitCode) override {
    // Guards termination separately from the listing, so a pid outside the set never reaches the
    // real call.
    if (m_Pids.count(pid) == 0) return kErrAccessDenied;
    return SystemProcesses().Terminate(pid, exitCode);
  }
};

class Child {
 public:
  // Waits at most about one second (500 times 2 ms) for the name to change and reports no timeout,
  // so the test must check Name() itself.
  Child(const std::filesystem::path& program, const std::string& expectedName) {
    const std::string path = program.string();
    char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>("30"), nullptr};
    if (::posix_spawn(&m_Pid, path.c_str(), nullptr, nullptr, argv, environ) != 0) m_Pid = -1;
    // The name is the program's only once exec has happened.
    for (int i = 0; i < 500 && m_Pid > 0 && Name() != expectedName; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ~Child() {
    if (m_Pid <= 0) return;
    ::kill(m_Pid, SIGKILL);
    Wait(0);
  }
  // Linux cuts comm to 15 characters, so an expected name must not be longer; "explorer.exe" has
  // 12.
  std::string Name() const {
    std::ifstream comm("/proc/" + std::to_string(m_Pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
  }
  // True when the child was ended by SIGKILL; false when it still runs.
  bool WasKilled() {
    const int status = Wait(WNOHANG);
    return m_Reaped && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }
  std::uint32_t Pid() const { return static_cast<std::uint32_t>(m_Pid); }

 private:
  // With flags 0 waitpid blocks until the child ends. With WNOHANG a child that keeps running is
  // polled for about 100 ms (50 sleeps of 2 ms), then 0 is returned with m_Reaped still false. The
  // status is kept because a child can be reaped only once.
  int Wait(int flags) {
    if (m_Reaped) return m_Status;
    // A killed process needs a moment to become reapable.
    for (int i = 0; i < 500; ++i) {
      const pid_t done = ::waitpid(m_Pid, &m_Status, flags);
      if (done == m_Pid) {
        m_Reaped = true;
        return m_Status;
      }
      if (flags == 0 || done < 0) break;
      if (i < 50) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      } else {
        break;
      }
    }
    return 0;
  }

  pid_t m_Pid = -1;
  int m_Status = 0;
  bool m_Reaped = false;
};

TEST(RestartExplorer, YesEndsTwoRunningExplorersAndLeavesOthers) {
  test::TempDir dir;
  std::filesystem::copy_file("/bin/sleep", dir / "explorer.exe");
  std::filesystem::copy_file("/bin/sleep", dir / "Explorer.EXE");
  std::filesystem::copy_file("/bin/sleep", dir / "bystander");
  Child first(dir / "explorer.exe", "explorer.exe");
  Child second(dir / "Explorer.EXE", "Explorer.EXE");
  Child other(dir / "bystander", "bystander");
  ASSERT_EQ(first.Name(), "explorer.exe");
  ASSERT_EQ(second.Name(), "Explorer.EXE");

  OwnChildren processes;
  // The bystander is listed too, so it survives because of its name and not because the filter
  // hides it.
  processes.m_Pids = {first.Pid(), second.Pid(), other.Pid()};
  test::ScriptedMessageBoxes boxes;
  boxes.m_Answers = {MessageBoxAnswer::No, MessageBoxAnswer::Yes};

  RestartExplorer(boxes, processes);  // No
  EXPECT_FALSE(first.WasKilled());
  EXPECT_FALSE(second.WasKilled());

  RestartExplorer(boxes, processes);  // Yes
  EXPECT_TRUE(first.WasKilled());
  EXPECT_TRUE(second.WasKilled());
  EXPECT_FALSE(other.WasKilled());
}

}  // namespace
}  // namespace tnv
