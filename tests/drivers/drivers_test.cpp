// The drivers called in-process, as a front end calls them: containers made
// by the caller, a display of the caller's choice, the log opened where the
// caller says; cancel through the dialog while a worker is held at a pause
// point.
#include "drivers/drivers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/walk/enumerate.h"
#include "platform/test_pause.h"
#include "platform/text.h"
#include "platform/worker_thread.h"
#include "tests/support/test_support.h"
#include "tests/support/job_words.h"
#include "tests/support/log_file.h"

namespace tnv {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::WriteBytes;

// A dialog that records the calls the drivers make and answers cancelled
// once told to.
class ScriptedDialog final : public platform::ProgressDialog {
 public:
  // Holds a reference to the caller's vector, because the dialog itself is handed over to the
  // Progressbar. The vector has to outlive the dialog.
  explicit ScriptedDialog(std::vector<std::string>& calls, bool cancelled) : m_Calls(calls), m_Cancelled(cancelled) {}
  // Answers cancelled from the moment the file `cancelWhenThere` exists.
  ScriptedDialog(std::vector<std::string>& calls, fs::path cancelWhenThere)
      : m_Calls(calls), m_Cancelled(false), m_CancelWhenThere(std::move(cancelWhenThere)) {}
  // The empty overrides record nothing. The list holds SetMode and MoveWindow calls alone, so its
  // last entry is the last of those two kinds.
  void StartProgressDialog(std::uint32_t) override {}
  void StopProgressDialog() override {}
  void SetMode(std::uint32_t mode) override { m_Calls.push_back("SetMode " + std::to_string(mode)); }
  void SetOperation(std::uint32_t) override {}
  void UpdateProgress(std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t,
                      std::uint64_t) override {}
  void UpdateLocations(std::u16string_view, std::u16string_view) override {}
  void ShowWindow() override {}
  bool MoveWindow(std::int32_t l, std::int32_t t, std::int32_t w, std::int32_t h) override {
    m_Calls.push_back("MoveWindow " + std::to_string(l) + "," + std::to_string(t) + "," + std::to_string(w) + "," +
                      std::to_string(h));
    return true;
  }
  std::uint32_t GetOperationStatus() override {
    // Evaluated anew at each query, so the answer can change from running to cancelled in the
    // middle of a run. An empty path is never looked up and leaves the decision to m_Cancelled.
    const bool cancelled = m_Cancelled || (!m_CancelWhenThere.empty() && fs::exists(m_CancelWhenThere));
    return cancelled ? platform::kProgressStatusCancelled : platform::kProgressStatusRunning;
  }

 private:
  std::vector<std::string>& m_Calls;
  bool m_Cancelled;
  fs::path m_CancelWhenThere;
};

class InProcessDrivers : public ::testing::Test {
 protected:
  // Builds three names for two files: a.txt and sub/a-again.txt are hard links to the same data. A
  // copy that keeps links therefore counts two files copied and one linked.
  void SetUp() override {
    fs::create_directories(m_Src / "sub");
    WriteBytes(m_Src / "a.txt", "alpha");
    WriteBytes(m_Src / "sub" / "b.txt", "beta");
    fs::create_hard_link(m_Src / "a.txt", m_Src / "sub" / "a-again.txt");
  }
  // The environment belongs to the whole process; a pause point left set would hold the walks of
  // later tests. This also runs after a failed ASSERT.
  void TearDown() override { ::unsetenv("TNV_TEST_PAUSE"); }

  DriverContext Context(Progressbar& bar) {
    DriverContext context(bar);
    // The driver decides when to open the log and whether to append; the test only supplies the
    // path. The lambda captures `this`, so the context must not outlive the fixture.
    context.m_OpenLog = [this](bool append, Utf16Writer& out) {
      return Utf16Writer::Open(Utf8ToUtf16(m_Log.string()), Utf16Writer::Form::Text, append, out);
    };
    return context;
  }
  // Adds only the pair of paths and leaves the entries empty, so the driver has to do the walk;
  // Walk below delivers a container that is already filled.
  void AddAnchor(FileInfoContainer& job, const fs::path& source, const fs::path& destination) {
    job.m_Anchors.Append({Utf8ToUtf16(source.string()), Utf8ToUtf16(destination.string()), 0, 0, 0});
  }
  // A front end's walk: the container filled by Enumerate on a worker thread.
  void Walk(FileInfoContainer& job, const fs::path& source, const fs::path& destination) {
    std::vector<AnchorPath> anchors{{Utf8ToUtf16(source.string()), Utf8ToUtf16(destination.string()), 0, 0, 0}};
    CopyStatistics statistics;
    FailureList failures;
    // Starts as a failure, so a worker that never ran Enumerate cannot pass for a success.
    ErrorCode result = 1;
    platform::WorkerThread thread;
    ASSERT_EQ(thread.Start([&] { result = Enumerate(job, anchors, statistics, failures, nullptr); }), 0u);
    // The worker writes to `result` and the other locals by reference, so it must have ended
    // before they are read or go out of scope.
    thread.Join();
    ASSERT_EQ(result, 0u);
  }

  // Must stay ahead of the paths below: members are initialized in the order of declaration, and
  // those paths are built from it.
  test::TempDir m_Temp;
  fs::path m_Src = m_Temp / "src";
  fs::path m_Dst = m_Temp / "dst";
  fs::path m_Log = m_Temp / "Tarnvell.log";
  std::vector<std::string> m_Calls;
};

TEST_F(InProcessDrivers, AFrontEndsWalkedContainerIsCopiedWithTheReportInItsLog) {
  FileInfoContainer job;
  Walk(job, m_Src, m_Dst);
  test::AddJobFlags(job, 0, kFlags2WriteLog);
  // With a null dialog the driver runs without any display.
  Progressbar bar(nullptr);
  DriverContext context = Context(bar);
  CopyStatistics statistics;
  FailureList failures;
  const DriverOutcome outcome = SmartCopyDriver(job, kOpSmartCopy, context, statistics, failures);
  EXPECT_FALSE(outcome.m_Cancelled);
  EXPECT_TRUE(outcome.m_LogWritten);
  EXPECT_TRUE(failures.empty());
  EXPECT_EQ(ReadBytes(m_Dst / "sub" / "b.txt"), "beta");
  // Equivalent means one and the same file, so the hard link was recreated in the destination and
  // not copied as a second file.
  EXPECT_TRUE(fs::equivalent(m_Dst / "a.txt", m_Dst / "sub" / "a-again.txt"));
  EXPECT_EQ(statistics.Get(Counter::FilesCopied), 2u);
  EXPECT_EQ(statistics.Get(Counter::FilesLinked), 1u);
  EXPECT_NE(ReadBytes(m_Log).size(), 0u);
}

TEST_F(InProcessDrivers, ACancelDuringTheWalkSkipsTheRunAndIsReported) {
  if (!platform::TestPausePointsBuiltIn())
    GTEST_SKIP() << "this build has no pause points (configured without TNV_TEST_HOOKS)";
  ::setenv("TNV_TEST_PAUSE", ("walk:" + (m_Temp / "paused").string()).c_str(), 1);
  FileInfoContainer job;
  AddAnchor(job, m_Src, m_Dst);
  test::AddJobFlags(job, kFlagBackupMode);
  // This dialog answers cancelled from the first query on, so the held walk is released as soon as
  // the driver asks.
  Progressbar bar(std::make_unique<ScriptedDialog>(m_Calls, true));
  DriverContext context = Context(bar);
  CopyStatistics statistics;
  FailureList failures;
  const DriverOutcome outcome = SmartCopyDriver(job, kOpSmartCopy, context, statistics, failures);
  EXPECT_TRUE(outcome.m_Cancelled);
  // No destination folder shows that the copy never began, and the pause file checked next shows
  // that the walk did reach its pause point.
  EXPECT_FALSE(fs::exists(m_Dst));
  EXPECT_TRUE(fs::exists(m_Temp / "paused"));
  EXPECT_NE(std::find(m_Calls.begin(), m_Calls.end(), "SetMode 2"), m_Calls.end()) << "the walk was pumped";
  EXPECT_EQ(m_Calls.back(), "SetMode 0") << "the dialog is back in its default mode after the walk";
}

TEST_F(InProcessDrivers, AMirrorPlacesTheWindowOnceAtTheRectangle) {
  FileInfoContainer source, destination;
  Walk(source, m_Src, m_Dst);
  fs::create_directories(m_Dst);
  // The second job runs in the opposite direction, over a destination that was created empty just
  // before.
  Walk(destination, m_Dst, m_Src);
  Progressbar bar(std::make_unique<ScriptedDialog>(m_Calls, false));
  DriverContext context = Context(bar);
  // The rectangle is given by its edges, while MoveWindow takes a size: 0x1f4 - 0x64 is 500 - 100
  // = 400 wide, and 0x190 - 0x64 is 400 - 100 = 300 high.
  context.m_Rect = WindowRect{0x64, 0x64, 0x1f4, 0x190};
  CopyStatistics statistics;
  FailureList failures;
  const DriverOutcome outcome = MirrorPairDriver(source, destination, context, statistics, failures);
  EXPECT_FALSE(outcome.m_Cancelled);
  EXPECT_FALSE(outcome.m_LogWritten) << "job 1 asked for no log";
  // A mirror works through two jobs, so a count of exactly one shows that the second does not
  // place the window again.
  EXPECT_EQ(std::count(m_Calls.begin(), m_Calls.end(), "MoveWindow 100,100,400,300"), 1);
  EXPECT_EQ(ReadBytes(m_Dst / "a.txt"), "alpha");
  EXPECT_TRUE(source.m_Entries.empty() && destination.m_Entries.empty()) << "both released";
}

// The anchor lines of `root` in the log at `log` (the walked job's anchors,
// which the driver writes after its walk).
std::vector<std::string> AnchorLines(const fs::path& log, const fs::path& root) {
  std::vector<std::string> lines;
  for (const std::string& line : test::LogLines(log)) {
    // The closing quote ends the path, so a line for a folder below `root` does not match. rfind
    // with position 0 tests the start of the line only.
    if (line.rfind(root.string() + "\"", 0) == 0) lines.push_back(line);
  }
  return lines;
}

// The source's walk (job 2) is held before it starts while the last backup's
// walk ends; the anchors of job 2 reach the log only once that walk has
// ended, the same lines as a walked smart copy of the same job writes.
TEST_F(InProcessDrivers, TempvaultWritesTheSourceAnchorsOnlyAfterTheSourceWalk) {
  if (!platform::TestPausePointsBuiltIn())
    GTEST_SKIP() << "this build has no pause points (configured without TNV_TEST_HOOKS)";
  const fs::path b0 = m_Temp / "backup-0";
  const fs::path b1 = m_Temp / "backup-1";
  fs::create_directories(b0);
  WriteBytes(b0 / "old.txt", "old");
  const fs::path paused = m_Temp / "paused";
  ::setenv("TNV_TEST_PAUSE", ("walk2:" + paused.string()).c_str(), 1);
  FileInfoContainer previous, source;
  AddAnchor(previous, b0, b1);
  test::AddJobFlags(previous, kFlagBackupMode);
  AddAnchor(source, m_Src, b1);
  // Only the source job asks for a log; the previous backup's job does not.
  test::AddJobFlags(source, kFlagBackupMode, kFlags2WriteLog);
  {
    // The dialog cancels once the held walk is waiting, which releases it.
    Progressbar bar(std::make_unique<ScriptedDialog>(m_Calls, paused));
    DriverContext context = Context(bar);
    CopyStatistics statistics;
    FailureList failures;
    const DriverOutcome outcome =
        TempvaultDriver(previous, source, Utf8ToUtf16(b1.string()), context, statistics, failures);
    EXPECT_TRUE(outcome.m_Cancelled);
  }
  // Without the pause file the walk was never held, and the comparison below would prove nothing
  // about the order.
  ASSERT_TRUE(fs::exists(paused)) << "the source's walk was held";
  const std::vector<std::string> tempvaultAnchors = AnchorLines(m_Log, m_Src);
  ::unsetenv("TNV_TEST_PAUSE");

  const fs::path tempvaultLog = m_Temp / "tempvault.log";
  // Moves the first log out of the way, so the copy below starts a new one and the anchor lines of
  // the two runs cannot mix.
  fs::rename(m_Log, tempvaultLog);
  FileInfoContainer copy;
  // Same source, destination and flags as the source job above, so the anchor lines have to match
  // exactly.
  AddAnchor(copy, m_Src, b1);
  test::AddJobFlags(copy, kFlagBackupMode, kFlags2WriteLog);
  {
    Progressbar bar(nullptr);
    DriverContext context = Context(bar);
    CopyStatistics statistics;
    FailureList failures;
    (void)SmartCopyDriver(copy, kOpSmartCopy, context, statistics, failures);  // only its log's anchors matter
  }
  const std::vector<std::string> copyAnchors = AnchorLines(m_Log, m_Src);
  // Two empty lists would compare equal, so the reference run must have written at least one
  // anchor.
  ASSERT_FALSE(copyAnchors.empty());
  EXPECT_EQ(tempvaultAnchors, copyAnchors);
}

}  // namespace
}  // namespace tnv
