// Ctrl-C in the middle of a tnv copy, typed into a real terminal (tmux): the
// run stops cleanly, prints its report, says it was cancelled and exits with
// 130. The worker is held at a pause point while the key is sent, so the
// test does not depend on timing.
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/test_pause.h"
#include "tests/e2e/sample_tree.h"

namespace tnv::test {
namespace {

namespace fs = std::filesystem;

#ifdef TNV_EXE_tnv

bool WaitFor(const fs::path& path, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!fs::exists(path)) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::string Quote(const std::string& text) { return "'" + text + "'"; }

TEST(TnvInterruptTest, CtrlCInTheTerminalCancelsWithTheReportAndExit130) {
  if (!platform::TestPausePointsBuiltIn())
    GTEST_SKIP() << "this build has no pause points (configured without TNV_TEST_HOOKS)";
  if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
  TempDir temp;
  MakeSampleTree(temp / "src");
  const fs::path marker = temp / "paused", exitFile = temp / "exit";
  const std::string session = "tnv-int-" + std::to_string(::getpid());
  // The shell traps SIGINT (a handler, which its child does not inherit), so
  // that Ctrl-C reaches tnv but leaves the shell to record the exit status.
  const std::string command = "trap : INT; TNV_TEST_PAUSE=" + Quote("run:" + marker.string()) +
                              " TARNVELL_REGISTRY_DIR=" + Quote((temp / "registry").string()) + " " +
                              Quote(TNV_EXE_tnv) + " copy " + Quote((temp / "src").string()) + " " +
                              Quote((temp / "dst").string()) + "; echo $? > " + Quote(exitFile.string()) +
                              "; sleep 60";
  // The command goes into a script that tmux runs, so no quoting is nested.
  const fs::path script = temp / "run.sh";
  WriteBytes(script, command + "\n");
  ASSERT_EQ(std::system(("tmux new-session -d -s " + session + " -x 120 -y 40 sh " + Quote(script.string())).c_str()),
            0);
  struct Session {
    std::string m_Name;
    ~Session() { (void)std::system(("tmux kill-session -t " + m_Name + " 2>/dev/null").c_str()); }
  } guard{session};

  ASSERT_TRUE(WaitFor(marker, std::chrono::seconds(60))) << "the copy never reached its pause point";
  ASSERT_EQ(std::system(("tmux send-keys -t " + session + " C-c").c_str()), 0);
  ASSERT_TRUE(WaitFor(exitFile, std::chrono::seconds(60))) << "the copy did not end after Ctrl-C";
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(ReadBytes(exitFile), "130\n");

  const std::string pane = [&] {
    const std::string capture = (temp / "pane").string();
    (void)std::system(("tmux capture-pane -p -t " + session + " > " + Quote(capture)).c_str());
    return ReadBytes(capture);
  }();
  EXPECT_NE(pane.find("Folder:"), std::string::npos) << pane;
  EXPECT_NE(pane.find("cancelled"), std::string::npos) << pane;
  // Nothing was copied after the cancel: the walk ran, the copy did not.
  EXPECT_FALSE(fs::exists(temp / "dst" / "a.txt"));
}

#endif

}  // namespace
}  // namespace tnv::test
