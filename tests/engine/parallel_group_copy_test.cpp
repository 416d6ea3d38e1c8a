// The content copy on several threads gives what one thread gives: the same
// destination, the same log lines in the same order, the same failure list
// and the same counters. Each run copies the same source into its own
// destination, in which the same obstacles were placed beforehand, so that
// some items fail in both.
#include "engine/copy/parallel_group_copy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/copy/tree_copy.h"
#include "engine/plan/prepare.h"
#include "engine/walk/enumerate.h"
#include "platform/text.h"
#include "tests/engine/tree_run_support.h"
#include "tests/support/case_name.h"
#include "tests/support/file_facts.h"

namespace tnv {
namespace {

namespace fs = std::filesystem;

// What one copy run left behind, with its destination's path replaced by
// "DST" so that two runs can be compared.
struct RunRecord {
  std::vector<std::string> m_Lines;
  std::vector<std::string> m_Failures;
  std::vector<std::uint64_t> m_Counters;
  std::uint64_t m_Points = 0, m_Bytes = 0, m_Items = 0;
  ErrorCode m_Result = kErrGenFailure;
};

std::string Neutral(std::string text, const std::string& destination) {
  for (std::size_t at = text.find(destination); at != std::string::npos; at = text.find(destination))
    text.replace(at, destination.size(), "DST");
  return text;
}

class ParallelGroupCopyTest : public ::testing::TestWithParam<std::uint32_t> {
 protected:
  fs::path Src() const { return m_Temp / "src"; }

  // 120 files in 6 folders: every fifth in a group of 2 or 3 names (one name
  // in another folder), sizes from 0 to about 70 KB.
  void MakeSource() {
    using test::Numbered;
    for (int d = 0; d < 6; ++d) fs::create_directories(Src() / Numbered("d", d));
    for (int i = 0; i < 120; ++i) {
      const fs::path file = Src() / Numbered("d", i % 6) / Numbered("f", i);
      test::WriteBytes(file, std::string(static_cast<std::size_t>(i * 577 % 70000), static_cast<char>('a' + i % 26)));
      if (i % 5 == 0) {
        ASSERT_FALSE(test::MakeHardLink(file, Src() / Numbered("d", (i + 1) % 6) / Numbered("g", i)));
      }
      if (i % 10 == 0) {
        ASSERT_FALSE(test::MakeHardLink(file, Src() / Numbered("d", (i + 2) % 6) / Numbered("h", i)));
      }
    }
  }

  // Obstacles: non-empty folders where a single file, the first name of a
  // group and another name of a group must go.
  static void PlaceObstacles(const fs::path& destination) {
    for (const char* name : {"d1/f7", "d0/f30", "d2/h10", "d5/f5", "d0/g5"}) {
      fs::create_directories(destination / name);
      test::WriteBytes(destination / name / "keep", "kept");
      ASSERT_FALSE(test::SetTimesNs(destination / name / "keep", 1'500'000'000LL * 1'000'000'000LL));
    }
  }

  // A smart copy (kind 128) into a destination with the obstacles, or a
  // mirror copy (kind 32) onto what the destination holds.
  RunRecord Copy(const fs::path& destination, std::uint32_t threads, OperationKind kind = kOpSmartCopy) {
    FileInfoContainer reference;
    if (kind == kOpMirrorCopy) {
      CopyStatistics referenceStatistics;
      FailureList referenceFailures;
      EXPECT_EQ(Enumerate(reference, {test::TestAnchor(destination, Src())}, referenceStatistics,
                          referenceFailures, nullptr),
                kErrSuccess);
      EXPECT_EQ(Prepare(reference, kOpMirrorDelete, referenceStatistics), 0);
      BuildPathIndex(reference);
    } else {
      PlaceObstacles(destination);
    }
    FileInfoContainer c;
    c.m_CopyThreads = threads;
    if (kind == kOpMirrorCopy) c.m_Reference = &reference;
    CopyStatistics walkStatistics;
    FailureList walkFailures;
    EXPECT_EQ(Enumerate(c, {test::TestAnchor(Src(), destination)}, walkStatistics, walkFailures, nullptr),
              kErrSuccess);
    EXPECT_EQ(Prepare(c, kind, walkStatistics), 0);
    const fs::path logPath = destination.string() + ".log";
    Utf16Writer log;
    EXPECT_EQ(Utf16Writer::Open(U16(logPath.string()), Utf16Writer::Form::Text, true, log), kErrSuccess);
    c.m_Log = &log;
    CopyStatistics statistics;
    FailureList failures;
    ProgressChannel channel;
    auto& e = c.m_Entries;
    const auto dirs = e.begin() + static_cast<std::ptrdiff_t>(c.m_DirStart);
    const auto files = e.begin() + static_cast<std::ptrdiff_t>(c.m_LinkStart);
    RunRecord run;
    const OperationContext op = ContextOf(c, statistics, failures, &channel);
    run.m_Result = CopyDirectories(c, op, c.m_Roots.begin(), c.m_Roots.end(), kind);
    if (run.m_Result == kErrSuccess) run.m_Result = CopyDirectories(c, op, dirs, e.end(), kind);
    if (run.m_Result == kErrSuccess) run.m_Result = CopyGroups(c, op, files, dirs, kind);
    (void)log.Close();  // read back below
    c.m_Log = nullptr;
    const std::string shown = destination.string();
    for (const std::string& line : test::LogLines(logPath)) run.m_Lines.push_back(Neutral(line, shown));
    for (const PathNameStatus& f : failures)
      run.m_Failures.push_back(std::to_string(f.m_Kind) + " " + std::to_string(f.m_Error) + " " +
                               Neutral(U8(f.m_Path), shown));
    for (std::size_t i = 0; i < kCounterCount; ++i) run.m_Counters.push_back(statistics.Get(static_cast<Counter>(i)));
    run.m_Points = channel.m_PointsDone.load();
    run.m_Bytes = channel.m_BytesDone.load();
    run.m_Items = channel.m_ItemsDone.load();
    return run;
  }

  test::TempDir m_Temp;
};

INSTANTIATE_TEST_SUITE_P(Threads, ParallelGroupCopyTest, ::testing::Values(2u, 4u, 8u, 200u),
                         [](const auto& row) { return test::CaseName(row.index, row.param, "threads"); });

TEST_P(ParallelGroupCopyTest, GivesWhatOneThreadGivesLineForLine) {
  MakeSource();
  const RunRecord one = Copy(m_Temp / "one", 1);
  const RunRecord many = Copy(m_Temp / "many", GetParam());

  EXPECT_EQ(one.m_Result, kErrSuccess);
  EXPECT_EQ(many.m_Result, kErrSuccess);
  // The obstacles fail in both runs (with the other names of their groups).
  EXPECT_GE(one.m_Failures.size(), 3u) << ::testing::PrintToString(one.m_Failures);
  EXPECT_EQ(many.m_Failures, one.m_Failures);
  EXPECT_EQ(many.m_Lines, one.m_Lines);
  EXPECT_EQ(many.m_Counters, one.m_Counters);
  EXPECT_EQ(many.m_Points, one.m_Points);
  EXPECT_EQ(many.m_Bytes, one.m_Bytes);
  EXPECT_EQ(many.m_Items, one.m_Items);
  // Same names, contents, link partition and times.
  test::ExpectSameTree(m_Temp / "one", m_Temp / "many");
}

TEST_P(ParallelGroupCopyTest, MirrorCopyGivesWhatOneThreadGivesLineForLine) {
  MakeSource();
  ASSERT_EQ(Copy(m_Temp / "one", 1).m_Result, kErrSuccess);
  ASSERT_EQ(Copy(m_Temp / "many", 1).m_Result, kErrSuccess);
  // Changed content and times, a grown group, new files; the obstacles stay.
  for (int i = 3; i < 120; i += 9) {
    const fs::path file = Src() / test::Numbered("d", i % 6) / test::Numbered("f", i);
    test::WriteBytes(file, test::Numbered("changed ", i));
    ASSERT_FALSE(test::SetTimesNs(file, (1'700'000'000LL + i) * 1'000'000'000LL));
  }
  ASSERT_FALSE(test::MakeHardLink(Src() / "d0" / "f0", Src() / "d4" / "k0"));
  for (int i = 0; i < 10; ++i) test::WriteBytes(Src() / "d3" / test::Numbered("new", i), std::string(i * 100, 'n'));

  const RunRecord one = Copy(m_Temp / "one", 1, kOpMirrorCopy);
  const RunRecord many = Copy(m_Temp / "many", GetParam(), kOpMirrorCopy);
  EXPECT_EQ(one.m_Result, kErrSuccess);
  EXPECT_EQ(many.m_Result, kErrSuccess);
  EXPECT_EQ(many.m_Failures, one.m_Failures);
  EXPECT_EQ(many.m_Lines, one.m_Lines);
  EXPECT_EQ(many.m_Counters, one.m_Counters);
  EXPECT_EQ(many.m_Points, one.m_Points);
  EXPECT_EQ(many.m_Items, one.m_Items);
  EXPECT_GT(one.m_Counters[static_cast<std::size_t>(Counter::FilesCopied)], 20u);
  EXPECT_GT(one.m_Counters[static_cast<std::size_t>(Counter::FilesUnchanged)], 50u);
  test::ExpectSameTree(m_Temp / "one", m_Temp / "many");
}

TEST(ParallelGroupCopy, CancelledChannelCopiesNothing) {
  test::TempDir temp;
  fs::create_directories(temp / "src");
  for (int i = 0; i < 20; ++i) test::WriteBytes(temp / "src" / test::Numbered("f", i), "x");
  fs::create_directories(temp / "dst");
  FileInfoContainer c;
  CopyStatistics walkStatistics;
  FailureList walkFailures;
  ASSERT_EQ(Enumerate(c, {test::TestAnchor(temp / "src", temp / "dst")}, walkStatistics, walkFailures, nullptr),
            kErrSuccess);
  ASSERT_EQ(Prepare(c, kOpSmartCopy, walkStatistics), 0);
  ProgressChannel channel;
  channel.Cancel();
  CopyStatistics statistics;
  FailureList failures;
  auto& e = c.m_Entries;
  EXPECT_EQ(CopyGroupsParallel(c, ContextOf(c, statistics, failures, &channel),
                               e.begin() + static_cast<std::ptrdiff_t>(c.m_LinkStart),
                               e.begin() + static_cast<std::ptrdiff_t>(c.m_DirStart), kOpSmartCopy, 4),
            kErrRequestAborted);
  EXPECT_TRUE(fs::is_empty(temp / "dst"));
  EXPECT_EQ(statistics.Get(Counter::FilesCopied), 0u);
}

TEST(ParallelGroupCopy, DefaultThreadsAreTheProcessorsUpToEight) {
  EXPECT_EQ(DefaultCopyThreads(0), 1u);
  EXPECT_EQ(DefaultCopyThreads(1), 1u);
  EXPECT_EQ(DefaultCopyThreads(6), 6u);
  EXPECT_EQ(DefaultCopyThreads(64), 8u);
}

}  // namespace
}  // namespace tnv
