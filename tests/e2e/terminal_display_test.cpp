// The terminal display as a person sees it: a smart copy runs in a tmux pane,
// held after its directories at a pause point; the pane shows the operation,
// the bar and the current item with its folders; Ctrl-C typed into the pane
// stops the run, which then ends normally and leaves the pane clean.
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "platform/test_pause.h"
#include "tests/e2e/driver_harness.h"
#include "tests/support/job_words.h"

namespace tnv::test {
namespace {

namespace fs = std::filesystem;

std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// One tmux server of our own (its own socket), ended with the test.
class TmuxServer {
 public:
  TmuxServer() : m_Socket("tnvtest" + std::to_string(::getpid())) {}
  ~TmuxServer() { (void)Tmux({"kill-server"}); }

  RunResult Tmux(std::vector<std::string> args) const {
    std::vector<std::string> argv{m_Tmux, "-L", m_Socket, "-f", "/dev/null"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv, {{"TMUX", ""}});
  }
  std::string Pane() const { return Tmux({"capture-pane", "-p", "-t", "display"}).m_Stdout; }

  // Waits until the pane shows `text`; false after half a minute.
  bool WaitForText(const std::string& text) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (Pane().find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  const std::string m_Tmux = "/usr/bin/tmux";

 private:
  std::string m_Socket;
};

TEST(TerminalDisplay, ShowsTheCopyInAPaneAndClearsItAfterCtrlC) {
  if (!platform::TestPausePointsBuiltIn())
    GTEST_SKIP() << "this build has no pause points (configured without TNV_TEST_HOOKS)";
  if (!fs::exists("/usr/bin/tmux")) GTEST_SKIP() << "tmux is not installed (scripts/setup installs it)";
  DriverHarness h;
  const fs::path src = h.Dir() / "src";
  const fs::path dst = h.Dir() / "dst";
  MakeSampleTree(src);
  // Enough directories that the bar has moved once they stand.
  for (int i = 0; i < 100; ++i) fs::create_directories(src / "many" / test::Numbered("d", i));
  FileInfoContainer job;
  AddAnchor(job, src, dst);
  AddJobFlags(job, kJobWalk);
  const fs::path args = h.WriteArgs(h.Record('s') + h.Job(job) + DriverHarness::NoPlace());
  const fs::path marker = h.Dir() / "paused";

  // The shell in the pane ignores Ctrl-C itself, so that it lives on to show
  // the helper's exit code; the helper sets its own handling.
  std::string script = "trap '' INT\n";
  for (const auto& [name, value] : h.Environment({{"TNV_TEST_PAUSE", "copy-files:" + marker.string()}}))
    script += value.empty() ? "unset " + name + "\n" : "export " + name + "=" + Quoted(value) + "\n";
  script += Quoted(TNV_EXE_TnvUacHelper) + " " + Quoted(args.string()) + "\necho \"EXIT=$?\"\nsleep 600\n";
  WriteBytes(h.Dir() / "run.sh", script);

  TmuxServer tmux;
  const RunResult started = tmux.Tmux({"new-session", "-d", "-s", "display", "-x", "100", "-y", "20",
                                       "sh " + Quoted((h.Dir() / "run.sh").string())});
  ASSERT_EQ(started.m_ExitCode, 0) << started.m_Stderr;
  ASSERT_TRUE(WaitForFile(marker));

  // Held after its directories: the bar has moved, the last directory shows.
  ASSERT_TRUE(tmux.WaitForText("Smart copy  [##")) << tmux.Pane();
  const std::string pane = tmux.Pane();
  std::istringstream lines(pane);
  std::string status, location;
  std::getline(lines, status);
  std::getline(lines, location);
  EXPECT_EQ(status.rfind("Smart copy  [#", 0), 0u) << pane;
  EXPECT_NE(status.find(" items  "), std::string::npos) << pane;
  EXPECT_NE(status.find(" elapsed"), std::string::npos) << pane;
  EXPECT_LE(status.size(), 99u + 4) << "a line never reaches the last column";
  EXPECT_EQ(location.rfind("  ", 0), 0u) << pane;
  EXPECT_NE(location.find("  to " + dst.string()), std::string::npos) << pane;

  ASSERT_EQ(tmux.Tmux({"send-keys", "-t", "display", "C-c"}).m_ExitCode, 0);
  ASSERT_TRUE(tmux.WaitForText("EXIT=")) << tmux.Pane();
  const std::string after = tmux.Pane();
  EXPECT_NE(after.find("EXIT=1"), std::string::npos) << after;
  EXPECT_EQ(after.find("Smart copy"), std::string::npos) << "the display is cleared:\n" << after;
  EXPECT_EQ(after.find("  in "), std::string::npos) << after;
}

}  // namespace
}  // namespace tnv::test
