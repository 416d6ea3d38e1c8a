// Plan mode of the tree operations: a mirror (removal, then copy) planned over
// a destination with extra, changed, new and unchanged items logs line for
// line what the real run that follows logs, counts the same, and leaves the
// destination exactly as it was (checked with lstat: names, inodes, bytes,
// times).
#include "engine/destination/destination_tree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/plan/prepare.h"
#include "engine/run/tree_operations.h"
#include "engine/walk/enumerate.h"
#include "platform/text.h"
#include "tests/engine/tree_oracle.h"
#include "tests/support/wine.h"

namespace tnv {
namespace {

namespace fs = std::filesystem;
using test::OracleItem;
using test::TestAnchor;

constexpr long long kOld = 1500000000LL * 1000000000LL;
constexpr long long kNew = 1600000000LL * 1000000000LL;

void SetTime(const fs::path& path, long long ns) { ASSERT_FALSE(test::SetTimesNs(path, ns)) << path; }

void LinkWithText(const std::string& text, const fs::path& link) {
  ASSERT_FALSE(test::MakeSymlink(text, link, false)) << link;
}

// Wine fakes symbolic links: the trees hold none there.
bool WithLinks() { return !test::RunningUnderWine(); }

void File(const fs::path& path, const std::string& content, long long ns) {
  fs::create_directories(path.parent_path());
  test::WriteBytes(path, content);
  SetTime(path, ns);
}

// What one mirror run gave: its log lines and its statistics.
struct MirrorRun {
  std::vector<std::string> m_Lines;
  CopyStatistics m_Statistics;
  FailureList m_Failures;
};

class PlanModeTest : public ::testing::Test {
 protected:
  fs::path Src() const { return m_Temp / "src"; }
  fs::path Dst() const { return m_Temp / "dst"; }

  // The trees: the destination has an extra file, an extra folder with a
  // file, an extra link, a changed file, an unchanged file, and a file where
  // the source has a folder; the source has new files (a hard-link group
  // among them), a new folder and links into the tree, one of them to a
  // file that only the copy makes.
  void MakeTrees() {
    File(Src() / "a" / "same.txt", "same", kOld);
    File(Dst() / "a" / "same.txt", "same", kOld);
    File(Src() / "a" / "changed.txt", "new content", kNew);
    File(Dst() / "a" / "changed.txt", "old", kOld);
    File(Src() / "new.txt", "brand new", kNew);
    File(Src() / "g1", "grouped", kNew);
    ASSERT_FALSE(test::MakeHardLink(Src() / "g1", Src() / "g2"));
    File(Src() / "t" / "inner.txt", "inside", kNew);
    File(Dst() / "t", "a file where a folder goes", kOld);
    fs::create_directories(Src() / "newdir" / "empty");
    if (WithLinks()) {
      LinkWithText("a/same.txt", Src() / "link");
      LinkWithText("new.txt", Src() / "newlink");
    }
    File(Dst() / "extra.txt", "extra", kOld);
    File(Dst() / "extradir" / "x.txt", "xyz", kOld);
    if (WithLinks()) LinkWithText("a/same.txt", Dst() / "extralink");
  }

  // One mirror as the mirror driver runs it: both trees walked, the
  // destination's extras removed, then the source copied onto it.
  void Mirror(bool plan, const fs::path& logPath, MirrorRun& run) {
    FileInfoContainer source, destination;
    if (plan) {
      source.m_Flags2 |= kFlags2Plan;
      destination.m_Flags2 |= kFlags2Plan;
    }
    CopyStatistics walkStatistics;
    FailureList walkFailures;
    EXPECT_EQ(Enumerate(source, {TestAnchor(Src(), Dst())}, 0, walkStatistics, walkFailures, nullptr), kErrSuccess);
    EXPECT_EQ(Enumerate(destination, {TestAnchor(Dst(), Src())}, 0, walkStatistics, walkFailures, nullptr),
              kErrSuccess);
    EXPECT_TRUE(walkFailures.empty());
    (void)Prepare(source, kOpMirrorCopy, walkStatistics);  // the walk's counts are not compared
    (void)Prepare(destination, kOpMirrorDelete, walkStatistics);
    Utf16Writer log;
    EXPECT_EQ(Utf16Writer::Open(U16(logPath.string()), Utf16Writer::Form::Text, false, log), kErrSuccess);
    source.m_Log = &log;
    destination.m_Log = &log;
    destination.m_Reference = &source;
    BuildPathIndex(source);
    EXPECT_EQ(MirrorDelete(destination, run.m_Statistics, run.m_Failures, nullptr), kErrSuccess);
    source.m_Reference = &destination;
    BuildPathIndex(destination);
    EXPECT_EQ(MirrorCopy(source, run.m_Statistics, run.m_Failures, nullptr), kErrSuccess);
    source.m_Reference = nullptr;
    destination.m_Reference = nullptr;
    (void)log.Close();  // read back below
    run.m_Lines = test::LogLines(logPath);
  }

  test::TempDir m_Temp;
};

std::string Describe(const OracleItem& item) {
  return std::string(1, item.m_Kind) + " ino " + std::to_string(item.m_Inode) + " links " +
         std::to_string(item.m_Links) + " mode " + std::to_string(item.m_Mode) + " mtime " +
         std::to_string(item.m_MtimeSec) + "." + std::to_string(item.m_MtimeNsec) + " [" + item.m_Content + "]";
}

std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (const auto& [name, item] : test::OracleWalk(root)) out[name] = Describe(item);
  // The root itself: a plan leaves its times as well.
  const test::ItemFacts facts = test::QueryItem(root, test::Follow::No);
  if (facts.m_Exists) out["."] = "ino " + std::to_string(facts.m_Id) + " mtime " + std::to_string(facts.m_MTimeNs);
  return out;
}

TEST_F(PlanModeTest, APlannedMirrorLogsAndCountsWhatTheRealRunDoesAndChangesNothing) {
  MakeTrees();
  SetTime(Dst() / "extradir", kOld);
  SetTime(Dst() / "a", kOld);
  SetTime(Dst(), kOld);
  const auto sourceBefore = Snapshot(Src());
  const auto before = Snapshot(Dst());

  MirrorRun planned;
  Mirror(true, m_Temp / "plan.log", planned);
  EXPECT_EQ(Snapshot(Dst()), before) << "the plan changed the destination";
  EXPECT_EQ(Snapshot(Src()), sourceBefore) << "the plan changed the source";
  EXPECT_TRUE(planned.m_Failures.empty());

  MirrorRun real;
  Mirror(false, m_Temp / "real.log", real);
  EXPECT_TRUE(real.m_Failures.empty());
  EXPECT_EQ(planned.m_Lines, real.m_Lines);
  for (std::size_t i = 0; i < kCounterCount; ++i) {
    EXPECT_EQ(planned.m_Statistics.Get(static_cast<Counter>(i)), real.m_Statistics.Get(static_cast<Counter>(i)))
        << "counter " << i;
  }
  // The real run did change the destination, so the plan had something to
  // show: every kind of change is among its lines.
  const auto d = [this](const std::string& relative) {
    return (Dst() / fs::path(relative).make_preferred()).string();
  };
  std::vector<std::string> expected = {"-f " + d("extra.txt"),  "-d " + d("extradir"),   "+f " + d("a/changed.txt"),
                                       "=f " + d("a/same.txt"), "+f " + d("new.txt"),    "*h " + d("g2"),
                                       "+d " + d("newdir/empty"), "-f " + d("t"),        "+d " + d("t")};
  if (WithLinks()) expected.insert(expected.end(), {"-s " + d("extralink"), "+s " + d("newlink"), "+s " + d("link")});
  for (const std::string& line : expected) {
    EXPECT_NE(std::find(planned.m_Lines.begin(), planned.m_Lines.end(), line), planned.m_Lines.end())
        << "missing: " << line;
  }
  EXPECT_FALSE(fs::exists(Dst() / "extra.txt"));
  if (WithLinks()) {
    EXPECT_EQ(test::LinkTextOf(Dst() / "newlink"), (Dst() / "new.txt").string());
  }
}

// A plan sees what it has made and removed: a second step that asks the disk
// gets the answer the real run would get.
TEST_F(PlanModeTest, ThePlanRemembersWhatItMadeAndRemoved) {
  fs::create_directories(m_Temp / "there");
  FileInfoContainer c, reference;
  c.m_Flags2 |= kFlags2Plan;
  reference.m_Flags2 |= kFlags2Plan;
  c.m_Reference = &reference;
  const std::u16string made = U16((m_Temp / "made").string());
  const std::u16string there = U16((m_Temp / "there").string());
  DestinationTree& plan = DestinationOf(c);
  EXPECT_TRUE(plan.Plans());
  EXPECT_FALSE(plan.NameExists(made));
  EXPECT_TRUE(plan.NameExists(there));
  EXPECT_EQ(plan.MakeDirectory(made), kErrSuccess);
  DestinationOf(reference).Record(there + static_cast<char16_t>(fs::path::preferred_separator), false);
  EXPECT_TRUE(plan.NameExists(made));
  EXPECT_FALSE(plan.NameExists(there)) << "the reference's removal counts";
  EXPECT_FALSE(fs::exists(m_Temp / "made"));
  EXPECT_TRUE(fs::exists(m_Temp / "there"));
  // Outside plan mode the change is made and the disk answers.
  FileInfoContainer real;
  DestinationTree& disk = DestinationOf(real);
  EXPECT_FALSE(disk.Plans());
  EXPECT_FALSE(disk.NameExists(made));
  EXPECT_EQ(disk.MakeDirectory(made), kErrSuccess);
  EXPECT_TRUE(fs::is_directory(m_Temp / "made"));
  EXPECT_TRUE(disk.NameExists(made));
}


// The planning twin cannot change the disk, whatever operation asks it:
// each operation runs planned over the same real trees, and an lstat
// snapshot of both trees is the same afterwards.
class PlanTwinTouchesNothing : public PlanModeTest, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(PlanTwinTouchesNothing, BothTreesStayAsTheyWere) {
  MakeTrees();
  const auto sourceBefore = Snapshot(Src());
  const auto destinationBefore = Snapshot(Dst());
  const std::uint32_t kind = GetParam();
  if (kind == kOpMirrorCopy) {
    MirrorRun run;
    Mirror(true, m_Temp / "plan.log", run);
    EXPECT_FALSE(run.m_Lines.empty()) << "the plan had changes to show";
  } else {
    FileInfoContainer c;
    c.m_Flags2 |= kFlags2Plan;
    CopyStatistics statistics;
    FailureList failures;
    EXPECT_EQ(Enumerate(c, {TestAnchor(Src(), Dst())}, 0, statistics, failures, nullptr), kErrSuccess);
    (void)Prepare(c, kind, statistics);  // the walk's counts are not compared
    EXPECT_EQ(RunOperation(kind, c, statistics, failures, nullptr), kErrSuccess);
    EXPECT_TRUE(DestinationOf(c).Plans());
  }
  EXPECT_EQ(Snapshot(Src()), sourceBefore) << "the plan changed the source";
  EXPECT_EQ(Snapshot(Dst()), destinationBefore) << "the plan changed the destination";
}

INSTANTIATE_TEST_SUITE_P(Operations, PlanTwinTouchesNothing,
                         ::testing::Values(kOpSmartCopy, kOpSmartClone, kOpSmartMove, kOpMirrorCopy),
                         [](const ::testing::TestParamInfo<std::uint32_t>& named) {
                           switch (named.param) {
                             case kOpSmartCopy: return std::string("Copy");
                             case kOpSmartClone: return std::string("Clone");
                             case kOpSmartMove: return std::string("Move");
                             default: return std::string("Mirror");
                           }
                         });

}  // namespace
}  // namespace tnv
