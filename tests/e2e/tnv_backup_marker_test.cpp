// A tnv backup that is interrupted must not pass for a finished one: its
// folder keeps the marker NAME.incomplete beside it, the next backup links
// from the last finished backup instead, and --keep neither counts nor
// removes it. A backup written to an argument file and run by the helper
// later keeps the same marker. The run is held at a pause point while the signal is sent, so
// no timing is involved; what it leaves is checked with lstat.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/test_pause.h"
#include "tests/e2e/sample_tree.h"
#include "tests/e2e/tnv_fixture.h"

namespace tnv::test {
namespace {

namespace fs = std::filesystem;

#ifdef TNV_EXE_tnv

// Names in a vault, sorted: backups and markers alike.
std::vector<std::string> Entries(const fs::path& vault) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(vault)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

ino_t InodeOf(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status.st_ino;
}

bool Exists(const fs::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

class TnvBackupMarkerTest : public TnvFixture {
 protected:
  void SetUp() override {
    if (!platform::TestPausePointsBuiltIn())
      GTEST_SKIP() << "this build has no pause points (configured without TNV_TEST_HOOKS)";
    TnvFixture::SetUp();
    MakeSampleTree(P("src"));
  }

  // Runs tnv backup SRC VAULT held at `point`, sends `signal` once it is
  // there, and gives the exit status (-1 when killed).
  int BackupInterrupted(const std::string& point, int signal) {
    return RunInterrupted({TNV_EXE_tnv, "backup", S("src"), S("vault")}, point, signal);
  }

  // Runs the program `argv` held at `point`, sends `signal` once it is
  // there, and gives the exit status (-1 when killed).
  int RunInterrupted(const std::vector<std::string>& argv, const std::string& point, int signal) {
    const fs::path marker = P("paused");
    fs::remove(marker);
    const std::string pause = point + ":" + marker.string(), out = S("interrupted.out");
    const std::string registry = S("registry"), tmp = S("tmp");
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::setenv("TNV_TEST_PAUSE", pause.c_str(), 1);
      ::setenv("TARNVELL_REGISTRY_DIR", registry.c_str(), 1);
      ::setenv("TMPDIR", tmp.c_str(), 1);
      const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(fd, 1);
      ::dup2(fd, 2);
      ::execv(args[0], args.data());
      ::_exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!fs::exists(marker) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(fs::exists(marker)) << "the backup never reached " << point << ": " << ReadBytes(out);
    ::kill(pid, fs::exists(marker) ? signal : SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  void BackupFinished(std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"backup", "--quiet"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(S("src"));
    args.push_back(S("vault"));
    const RunResult r = Tnv(args);
    ASSERT_EQ(r.m_ExitCode, 0) << r.m_Stderr;
    m_LastStderr = r.m_Stderr;
  }

  std::string m_LastStderr;
};

struct InterruptCase {
  const char* m_Name;
  bool m_AfterAFinishedOne;  // a clone-and-mirror backup rather than the first, full copy
  const char* m_Point;
  int m_Signal;
};

class TnvBackupInterrupted : public TnvBackupMarkerTest, public testing::WithParamInterface<InterruptCase> {};

TEST_P(TnvBackupInterrupted, LeavesItsFolderMarkedUnfinishedAndFails) {
  const InterruptCase& c = GetParam();
  if (c.m_AfterAFinishedOne) {
    BackupFinished();
    fs::remove(P("src/a.txt"));
  }
  const std::vector<std::string> before = fs::exists(P("vault")) ? Entries(P("vault")) : std::vector<std::string>{};
  EXPECT_NE(BackupInterrupted(c.m_Point, c.m_Signal), 0);
  std::vector<std::string> made;
  for (const std::string& name : Entries(P("vault")))
    if (std::find(before.begin(), before.end(), name) == before.end()) made.push_back(name);
  ASSERT_EQ(made.size(), 2u) << "the unfinished folder and its marker";
  EXPECT_TRUE(fs::is_directory(P("vault") / made[0])) << made[0];
  EXPECT_EQ(made[1], made[0] + ".incomplete");
  EXPECT_TRUE(fs::is_regular_file(P("vault") / made[1]));
}

INSTANTIATE_TEST_SUITE_P(
    Points, TnvBackupInterrupted,
    testing::Values(InterruptCase{"FirstBackupBeforeItsFiles", false, "copy-files", SIGTERM},
                    InterruptCase{"LaterBackupBeforeItsNewFiles", true, "mirror-copy", SIGTERM},
                    InterruptCase{"LaterBackupByCtrlC", true, "mirror-copy", SIGINT}),
    [](const testing::TestParamInfo<InterruptCase>& param) { return std::string(param.param.m_Name); });

// The unfinished backup lacks a.txt (its mirror removed it, then stopped);
// a.txt is back, unchanged, for the next run. Linked from the finished
// backup, its a.txt is that backup's file; linked from the unfinished one it
// would be a fresh copy.
TEST_F(TnvBackupMarkerTest, NextBackupLinksFromTheLastFinishedAndKeepLeavesTheUnfinished) {
  BackupFinished();
  const std::vector<std::string> first = Entries(P("vault"));
  ASSERT_EQ(first.size(), 1u) << "a finished backup leaves no marker";
  const ino_t finishedA = InodeOf(P("vault") / first[0] / "a.txt");
  fs::remove(P("src/a.txt"));
  ASSERT_NE(BackupInterrupted("mirror-copy", SIGTERM), 0);
  std::vector<std::string> second = Entries(P("vault"));
  ASSERT_EQ(second.size(), 3u);
  const std::string unfinished = second[1];
  ASSERT_EQ(second[2], unfinished + ".incomplete");
  ASSERT_FALSE(Exists(P("vault") / unfinished / "a.txt"));
  const ino_t unfinishedDeep = InodeOf(P("vault") / unfinished / "docs/sub/deep.txt");
  MakeFile(P("src/a.txt"), "alpha\n");

  BackupFinished({"--keep", "1"});
  EXPECT_NE(m_LastStderr.find(unfinished), std::string::npos) << "a warning names the unfinished backup";
  EXPECT_EQ(std::count(m_LastStderr.begin(), m_LastStderr.end(), '\n'), 1) << m_LastStderr;
  const std::vector<std::string> last = Entries(P("vault"));
  ASSERT_EQ(last.size(), 3u) << "the finished backup beyond --keep 1 went; the unfinished one stays, marked";
  EXPECT_EQ(last[0], unfinished);
  EXPECT_EQ(last[1], unfinished + ".incomplete");
  const fs::path newest = P("vault") / last[2];
  EXPECT_NE(last[2], first[0]);
  EXPECT_EQ(InodeOf(newest / "a.txt"), finishedA) << "linked from the finished backup";
  EXPECT_EQ(InodeOf(newest / "docs/sub/deep.txt"), unfinishedDeep) << "the unchanged file is still one inode";
  EXPECT_EQ(InodeOf(P("vault") / unfinished / "docs/sub/deep.txt"), unfinishedDeep) << "left as it was";
}

#ifdef TNV_EXE_TnvUacHelper

// The helper's backup record, written by tnv backup --argument-file and run
// later: cut short, the new folder stays marked unfinished; run to its end,
// it is left without a marker, as tnv backup leaves one.
struct HelperBackupCase {
  const char* m_Name;
  const char* m_Point;  // where the helper is stopped; empty for a run to its end
};

class TnvHelperBackupMarker : public TnvBackupMarkerTest, public testing::WithParamInterface<HelperBackupCase> {};

TEST_P(TnvHelperBackupMarker, MarksTheBackupWhileItRuns) {
  const HelperBackupCase& c = GetParam();
  BackupFinished();
  fs::remove(P("src/a.txt"));
  const std::vector<std::string> before = Entries(P("vault"));
  const RunResult written = Tnv({"backup", "--quiet", "--argument-file", S("args"), S("src"), S("vault")});
  ASSERT_EQ(written.m_ExitCode, 0) << written.m_Stderr;
  ASSERT_EQ(Entries(P("vault")), before) << "writing the file makes nothing";

  const std::vector<std::string> helper{TNV_EXE_TnvUacHelper, S("args")};
  if (*c.m_Point != '\0') {
    (void)RunInterrupted(helper, c.m_Point, SIGTERM);  // how it ends is the signal's
  } else {
    // Its exit status is the last single-item record's, and there is none.
    (void)RunProgram(helper, {{"TARNVELL_REGISTRY_DIR", S("registry")}, {"TMPDIR", S("tmp")}});
  }
  std::vector<std::string> made;
  for (const std::string& name : Entries(P("vault")))
    if (std::find(before.begin(), before.end(), name) == before.end()) made.push_back(name);
  ASSERT_FALSE(made.empty()) << "the helper made the backup's folder";
  EXPECT_TRUE(fs::is_directory(P("vault") / made[0])) << made[0];
  if (*c.m_Point != '\0') {
    ASSERT_EQ(made.size(), 2u) << "the unfinished folder and its marker";
    EXPECT_EQ(made[1], made[0] + ".incomplete");
    EXPECT_TRUE(fs::is_regular_file(P("vault") / made[1]));
  } else {
    EXPECT_EQ(made.size(), 1u) << "a finished backup leaves no marker";
    EXPECT_FALSE(Exists(P("vault") / made[0] / "a.txt")) << "the mirror ran";
    EXPECT_TRUE(Exists(P("vault") / made[0] / "docs/sub/deep.txt"));
  }
}

INSTANTIATE_TEST_SUITE_P(Ends, TnvHelperBackupMarker,
                         testing::Values(HelperBackupCase{"CutShortBeforeItsNewFiles", "mirror-copy"},
                                         HelperBackupCase{"RunToItsEnd", ""}),
                         [](const testing::TestParamInfo<HelperBackupCase>& param) {
                           return std::string(param.param.m_Name);
                         });

#endif

#endif

}  // namespace
}  // namespace tnv::test
