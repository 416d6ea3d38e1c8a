// Cancelling the multi-item commands at known points: a worker of the helper
// is held at a named pause point until the run is cancelled, the test sends
// the signal a user's Ctrl-C (or a system's SIGTERM) sends while it is held
// there, and then checks what the run left behind. No timing is involved:
// the worker goes on only once the main thread has turned the signal into
// its cancel flag.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/test_pause.h"
#include "tests/e2e/driver_harness.h"
#include "tests/support/job_words.h"

namespace tnv::test {
namespace {

namespace fs = std::filesystem;

// Reports are matched as whole lines, so every blank in these two headings counts. They differ
// only in the Removed column, which the smart copy lacks and the mirror and Tempvault tests
// expect.
const char* const kReportHeader = "              Total    Copied    Linked   Skipped  Excluded    Failed";
const char* const kMirrorReportHeader = "              Total    Copied    Linked   Skipped   Removed  Excluded    Failed";

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::size_t CountFiles(const OracleTree& tree) {
  return static_cast<std::size_t>(
      std::count_if(tree.begin(), tree.end(), [](const auto& pair) { return pair.second.m_Type == 'f'; }));
}

class DriverCancel : public ::testing::Test {
 protected:
  // GTEST_SKIP returns from SetUp and keeps the test body from running. Without pause points no
  // marker would appear, and each test would sit in WaitForFile for its full minute before
  // failing.
  void SetUp() override {
    if (!platform::TestPausePointsBuiltIn())
      GTEST_SKIP() << "this build has no pause points (configured without TNV_TEST_HOOKS)";
    MakeSampleTree(Src());
  }
  fs::path Src() const { return m_H.Dir() / "src"; }
  fs::path Dst() const { return m_H.Dir() / "dst"; }
  fs::path Marker() const { return m_H.Dir() / "paused"; }

  // The parts follow one another in a fixed order: the record with the command letter, the job,
  // then the line that names no place.
  std::string SmartCopyArgs() const {
    FileInfoContainer job;
    AddAnchor(job, Src(), Dst());
    AddJobFlags(job, kJobWalk, kJobLog);
    return m_H.Record('s') + m_H.Job(job) + DriverHarness::NoPlace();
  }

  // Runs `args` with a worker held at `point`, sends `signals` once it is
  // there, and gives the helper's exit status.
  int RunCancelled(const std::string& args, const std::string& point, std::vector<int> signals = {SIGINT}) {
    // The variable holds the point's name, a colon and the marker's path, for example "walk:"
    // followed by the path of `paused`. It replaces the empty value that Environment sets, which
    // would have unset the variable in the child.
    BackgroundHelper helper(m_H, args, {{"TNV_TEST_PAUSE", point + ":" + Marker().string()}});
    // An ASSERT cannot be used in a function that returns a value. After a failed wait the signals
    // are still sent and the helper is still reaped below.
    EXPECT_TRUE(WaitForFile(Marker())) << "the worker never reached " << point;
    for (int signal : signals) helper.Signal(signal);
    // Wait gives -1 for a helper that a signal killed, so the 1 the tests expect also shows that
    // it exited by itself.
    return helper.Wait();
  }

  DriverHarness m_H;
};

TEST_F(DriverCancel, DuringTheWalkOfASmartCopyNothingIsCopiedAndTheLogStillGetsItsReport) {
  EXPECT_EQ(RunCancelled(SmartCopyArgs(), "walk"), 1) << "the exit code is the result code, unchanged";
  EXPECT_EQ(CountFiles(Scan(Dst())), 0u);
  const std::vector<std::string> lines = m_H.LogLines();
  EXPECT_TRUE(HasLine(lines, kReportHeader));
  // rfind with position 0 looks only at the start of the line, so 0 means that the line logs a
  // copied file.
  for (const std::string& line : lines) EXPECT_NE(line.rfind("+f ", 0), 0u) << line;
}

struct SignalCase {
  const char* m_Name;
  std::vector<int> m_Signals;
};

class DriverCancelBySignal : public DriverCancel, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(DriverCancelBySignal, AfterTheDirectoriesOfASmartCopyNoFileIsCopiedAndTheRunEndsNormally) {
  // The signals go out without a pause between them. In the CtrlCTwice case the second SIGINT may
  // merge with a first one that is still pending, so the helper may see one or two.
  EXPECT_EQ(RunCancelled(SmartCopyArgs(), "copy-files", GetParam().m_Signals), 1)
      << "the helper ends by itself, not by the signal";
  const OracleTree copy = Scan(Dst());
  // count is asked first because at throws for a name that is not in the tree.
  EXPECT_TRUE(copy.count("docs/sub") == 1 && copy.at("docs/sub").m_Type == 'd') << "the directories stand";
  EXPECT_EQ(CountFiles(copy), 0u);
  EXPECT_TRUE(HasLine(m_H.LogLines(), kReportHeader));
}

// gtest appends these names to the test's name, so they must be unique and hold no blanks or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Signals, DriverCancelBySignal,
                         ::testing::Values(SignalCase{"CtrlC", {SIGINT}}, SignalCase{"CtrlCTwice", {SIGINT, SIGINT}},
                                           SignalCase{"Terminate", {SIGTERM}}),
                         [](const ::testing::TestParamInfo<SignalCase>& param) { return param.param.m_Name; });

TEST_F(DriverCancel, DuringTheFirstMirrorPhaseNothingIsCopiedToTheDestination) {
  {
    // A complete run without a pause fills the destination first. Its job does not ask for the
    // log, so the log checked at the end belongs to the cancelled mirror.
    FileInfoContainer job;
    AddAnchor(job, Src(), Dst());
    AddJobFlags(job, kJobWalk);
    ASSERT_EQ(m_H.Run(m_H.Record('s') + m_H.Job(job) + DriverHarness::NoPlace()).m_ExitCode, 1);
  }
  // Made after the first copy, this is the one file the destination lacks. If it turned up there,
  // the mirror would have gone on to copying.
  MakeFile(Src() / "new.txt", "new\n");
  FileInfoContainer source, destination;
  AddAnchor(source, Src(), Dst());
  AddJobFlags(source, kJobWalk, kJobLog);
  // The second job of a mirror has its anchor the other way round, from the destination back to
  // the source. Only the first job asks for the log.
  AddAnchor(destination, Dst(), Src());
  AddJobFlags(destination, kJobWalk);
  const std::string args = m_H.Record('w') + m_H.Job(source) + m_H.Job(destination) + DriverHarness::NoPlace();
  EXPECT_EQ(RunCancelled(args, "mirror-delete"), 1);
  EXPECT_FALSE(fs::exists(Dst() / "new.txt"));
  EXPECT_TRUE(HasLine(m_H.LogLines(), kMirrorReportHeader));
}

TEST_F(DriverCancel, DuringTheSecondWalkOfATempvaultCopyTheCloneIsNeverMade) {
  // An empty previous backup is enough here, because the test asks only whether `next` comes into
  // being.
  const fs::path previous = m_H.Dir() / "backup-0";
  const fs::path next = m_H.Dir() / "backup-1";
  fs::create_directories(previous);
  FileInfoContainer last, src;
  AddAnchor(last, previous, next);
  AddJobFlags(last, kJobWalk);
  AddAnchor(src, Src(), next);
  AddJobFlags(src, kJobWalk, kJobLog);
  // The order differs from the mirror's: the job for the clone, its place line, the job for the
  // source, and last a line with the new backup's path.
  const std::string args = m_H.Record('v') + m_H.Job(last) + DriverHarness::NoPlace() + m_H.Job(src) +
                           DriverHarness::Line(next.string());
  EXPECT_EQ(RunCancelled(args, "walk2"), 1);
  EXPECT_FALSE(fs::exists(next));
  EXPECT_TRUE(HasLine(m_H.LogLines(), kMirrorReportHeader));
}

}  // namespace
}  // namespace tnv::test
