// The race a user who owns part of a destination can run against a root
// run: a loop swaps (renameat2 with RENAME_EXCHANGE, atomically) a folder
// of the destination with a symbolic link to a folder elsewhere, while tnv
// copies, mirrors and backs up into that destination, and while the helper
// carries out the same operations from an argument file written before the
// loop began. Whichever name the run meets at any instant, the folder behind
// the link never changes and never receives a file, checked with lstat.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/tnv_fixture.h"
#include "tests/e2e/sample_tree.h"
#include "tests/support/tree_oracle.h"

namespace tnv::test {
namespace {

namespace fs = std::filesystem;

#if defined(TNV_EXE_tnv) && defined(SYS_renameat2)

#ifndef RENAME_EXCHANGE
#define RENAME_EXCHANGE (1 << 1)
#endif

// Swaps two names over and over on its own thread until it is destroyed;
// counts the swaps that took place.
class SwapLoop {
 public:
  SwapLoop(fs::path first, fs::path second)
      : m_First(std::move(first)), m_Second(std::move(second)), m_Thread([this] { Run(); }) {}
  ~SwapLoop() {
    m_Stop = true;
    m_Thread.join();
  }
  SwapLoop(const SwapLoop&) = delete;
  SwapLoop& operator=(const SwapLoop&) = delete;

  long Swaps() const { return m_Swaps.load(); }
  // The errors other than a name being briefly gone (a run replacing it).
  int OtherError() const { return m_OtherError.load(); }

 private:
  void Run() {
    while (!m_Stop) {
      if (::syscall(SYS_renameat2, AT_FDCWD, m_First.c_str(), AT_FDCWD, m_Second.c_str(), RENAME_EXCHANGE) == 0) {
        ++m_Swaps;
      } else if (errno != ENOENT) {
        m_OtherError = errno;
        return;
      }
    }
  }

  const fs::path m_First;
  const fs::path m_Second;
  std::atomic<bool> m_Stop{false};
  std::atomic<long> m_Swaps{0};
  std::atomic<int> m_OtherError{0};
  std::thread m_Thread;
};

struct RaceCase {
  const char* m_Name;
  // The program's arguments; "@" stands for the test's folder.
  std::vector<std::string> m_Args;
  // The destination folder swapped with the link ("vault/*" is the
  // finished backup, which a later backup reads to link from).
  const char* m_Swapped;
  bool m_ByHelper;  // the arguments write an argument file that the helper runs
};

constexpr int kRuns = 12;

class TnvDestinationRaceTest : public TnvFixture, public testing::WithParamInterface<RaceCase> {
 protected:
  std::string DatedBackup() const {
    for (const auto& item : fs::directory_iterator(P("vault")))
      if (item.is_directory() && !item.is_symlink()) return item.path().filename().string();
    return {};
  }

  // Runs the case once. Its exit status depends on which name it met (a
  // folder swapped away in the middle of its walk is a failure, and a mirror
  // then writes no argument file); the outside folder is what counts.
  void RunOnce(const RaceCase& c) {
    const RunResult run = Tnv(ArgsIn(c.m_Args));
    if (!c.m_ByHelper || run.m_ExitCode != 0) return;
#ifdef TNV_EXE_TnvUacHelper
    ++m_HelperRuns;
    (void)RunProgram({TNV_EXE_TnvUacHelper, S("args")},
                     {{"TARNVELL_REGISTRY_DIR", S("registry")}, {"TMPDIR", S("tmp")}});
#endif
  }

  int m_HelperRuns = 0;
};

TEST_P(TnvDestinationRaceTest, TheFolderBehindTheSwappedLinkNeverChanges) {
  const RaceCase& c = GetParam();
#ifndef TNV_EXE_TnvUacHelper
  if (c.m_ByHelper) GTEST_SKIP() << "the helper is not built";
#endif
  for (int i = 0; i < 40; ++i)
    MakeFile(P("src/sub/f" + std::to_string(i) + ".txt"), "source " + std::to_string(i) + "\n", 0644, 500 + i);
  MakeFile(P("src/sub/deeper/more.txt"), "more\n", 0644, 600);
  ASSERT_EQ(Tnv(ArgsIn({"mirror", "--quiet", "@/src", "@/dst"})).m_ExitCode, 0);
  ASSERT_EQ(Tnv(ArgsIn({"backup", "--quiet", "@/src", "@/vault"})).m_ExitCode, 0);
  // Extra files in the destination's folder, which a mirror removes, and
  // changed ones in the source, which every run writes.
  for (int i = 0; i < 20; ++i) MakeFile(P("dst/sub/extra" + std::to_string(i) + ".txt"), "extra\n", 0644, 700);
  for (int i = 0; i < 40; i += 3) MakeFile(P("src/sub/f" + std::to_string(i) + ".txt"), "changed\n", 0644, 800 + i);
  for (int i = 0; i < 20; ++i) MakeFile(P("outside/extra" + std::to_string(i) + ".txt"), "mine\n", 0600, 300);
  MakeFile(P("outside/f0.txt"), "not to be touched\n", 0600, 310);
  // The twin of an unchanged source file: a backup that read its last
  // backup through the link would take this file for it and link to it.
  MakeFile(P("outside/f1.txt"), "source 1\n", 0644, 501);
  MakeFile(P("outside/deeper/more.txt"), "neither\n", 0600, 320);
  // Each run adds one file to the source and drops the one the run before
  // added, so that every mirror has a file to remove: the outside folder
  // holds files of those names too.
  for (int run = 0; run < kRuns; ++run) MakeFile(P("outside/gone" + std::to_string(run) + ".txt"), "mine\n", 0600, 330);

  std::string swapped = c.m_Swapped;
  if (swapped.rfind("vault/*", 0) == 0) swapped = "vault/" + DatedBackup() + swapped.substr(7);
  fs::create_directories(P("spare"));
  fs::create_directory_symlink(P("outside"), P("spare/sub"));
  const auto outsideBefore = Snapshot(P("outside"));
  {
    SwapLoop loop(P(swapped), P("spare/sub"));
    for (int run = 0; run < kRuns; ++run) {
      MakeFile(P("src/sub/gone" + std::to_string(run) + ".txt"), "for a while\n", 0644, 900 + run);
      if (run > 0) fs::remove(P("src/sub/gone" + std::to_string(run - 1) + ".txt"));
      RunOnce(c);
    }
    EXPECT_GT(loop.Swaps(), kRuns) << "the loop hardly swapped: the race did not run";
    if (c.m_ByHelper) {
      EXPECT_GT(m_HelperRuns, 0) << "no argument file was written: the helper never ran";
    }
    EXPECT_EQ(loop.OtherError(), 0);
  }
  EXPECT_EQ(Snapshot(P("outside")), outsideBefore) << "a run changed the folder behind the link";
}

const RaceCase kRaceCases[] = {
    {"Copy", {"copy", "--quiet", "-T", "@/src", "@/dst"}, "dst/sub", false},
    {"Mirror", {"mirror", "--quiet", "@/src", "@/dst"}, "dst/sub", false},
    {"BackupLinkingFromTheLastOne", {"backup", "--quiet", "@/src", "@/vault"}, "vault/*/sub", false},
    {"HelperSmartCopy", {"copy", "--argument-file", "@/args", "-T", "@/src", "@/dst"}, "dst/sub", true},
    {"HelperMirror", {"mirror", "--argument-file", "@/args", "@/src", "@/dst"}, "dst/sub", true},
    {"HelperBackup", {"backup", "--argument-file", "@/args", "@/src", "@/vault"}, "vault/*/sub", true},
};

INSTANTIATE_TEST_SUITE_P(Runs, TnvDestinationRaceTest, testing::ValuesIn(kRaceCases),
                         [](const testing::TestParamInfo<RaceCase>& named) { return std::string(named.param.m_Name); });

#endif

}  // namespace
}  // namespace tnv::test
