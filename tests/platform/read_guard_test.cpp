// The read guard on Linux: a view whose file was truncated after it was
// mapped faults (SIGBUS) when read; under the guard that is a failed read on
// the reading thread, elsewhere it still ends the process.
#include "platform/read_guard.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/address_space.h"
#include "platform/file.h"
#include "platform/mapped_view.h"
#include "platform/text.h"
#include "tests/support/sanitizer.h"
#include "tests/support/test_support.h"

namespace tnv::platform {
namespace {

struct Sum {
  const unsigned char* m_Data;
  std::size_t m_Length;
  unsigned m_Total = 0;
};

void AddUp(void* context) {
  auto* sum = static_cast<Sum*>(context);
  for (std::size_t i = 0; i < sum->m_Length; ++i) sum->m_Total += sum->m_Data[i];
}

// A file of three pages of 1s, mapped whole, then truncated to nothing: every
// page of the view faults.
class TruncatedViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Page = QueryAddressSpace().m_AllocationGranularity;
    m_Path = (m_Temp / "f").string();
    test::WriteBytes(m_Path, std::string(3 * m_Page, '\1'));
    std::uint64_t size = 0;
    ASSERT_EQ(OpenFileForMapping(Utf8ToUtf16(m_Path), m_File, size), kErrSuccess);
    ASSERT_EQ(CreateReadOnlyMapping(m_File, size, m_Mapping), kErrSuccess);
    ASSERT_EQ(MapReadOnlyView(m_Mapping, 0, size, m_View), kErrSuccess);
  }
  void Truncate() { ASSERT_EQ(::truncate(m_Path.c_str(), 0), 0); }
  Sum WholeView() const { return Sum{m_View.Data(), m_View.Length()}; }

  test::TempDir m_Temp;
  std::size_t m_Page = 0;
  std::string m_Path;
  FileHandle m_File;
  FileMapping m_Mapping;
  MappedView m_View;
};

TEST_F(TruncatedViewTest, ReadsNormallyWhileTheFileIsWhole) {
  Sum sum = WholeView();
  EXPECT_TRUE(GuardedRead(AddUp, &sum));
  EXPECT_EQ(sum.m_Total, 3 * m_Page);
}

TEST_F(TruncatedViewTest, FaultIsAFailedReadAgainAndAgain) {
  Truncate();
  // Twice: the first recovery must leave SIGBUS deliverable for the second.
  for (int round = 0; round < 2; ++round) {
    Sum sum = WholeView();
    EXPECT_FALSE(GuardedRead(AddUp, &sum)) << "round " << round;
  }
  unsigned char byte = 7;
  Sum ok{&byte, 1};
  EXPECT_TRUE(GuardedRead(AddUp, &ok));
}

TEST_F(TruncatedViewTest, FaultOnManyThreadsAtOnceIsEachThreadsOwn) {
  Truncate();
  std::vector<int> failed(8, 0);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < failed.size(); ++i)
    threads.emplace_back([&, i] {
      for (int round = 0; round < 50; ++round) {
        Sum sum = WholeView();
        if (!GuardedRead(AddUp, &sum)) ++failed[i];
      }
    });
  for (std::thread& t : threads) t.join();
  for (int f : failed) EXPECT_EQ(f, 50);
}

struct Nested {
  Sum* m_Inner;
  bool m_InnerResult = true;
  bool m_AfterInner = false;
};

void ReadInnerThenGoOn(void* context) {
  auto* nested = static_cast<Nested*>(context);
  nested->m_InnerResult = GuardedRead(AddUp, nested->m_Inner);
  nested->m_AfterInner = true;
}

TEST_F(TruncatedViewTest, InnerGuardCatchesItsOwnFaultAndTheOuterReadGoesOn) {
  Truncate();
  Sum inner = WholeView();
  Nested nested{&inner};
  EXPECT_TRUE(GuardedRead(ReadInnerThenGoOn, &nested));
  EXPECT_FALSE(nested.m_InnerResult);
  EXPECT_TRUE(nested.m_AfterInner);
}

using TruncatedViewDeathTest = TruncatedViewTest;

TEST_F(TruncatedViewDeathTest, FaultOutsideAGuardedReadStillEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Truncate();
  // The guard is installed by then: a guarded read ran first.
  unsigned char byte = 0;
  Sum ok{&byte, 1};
  ASSERT_TRUE(GuardedRead(AddUp, &ok));
  const auto readUnguarded = [this] {
    Sum sum = WholeView();
    AddUp(&sum);
    std::fprintf(stderr, "read %u\n", sum.m_Total);
  };
#ifdef TNV_TEST_ASAN
  // The sanitizer's own handler reports the fault and ends the process.
  EXPECT_DEATH(readUnguarded(), "");
#else
  EXPECT_EXIT(readUnguarded(), ::testing::KilledBySignal(SIGBUS), "");
#endif
}

// A view in a batch faults like any other when its file was cut: the
// guarded read fails, and the batch still gives its views back.
TEST(MappedViewTest, ViewOfABatchWhoseFileWasCutIsAFailedRead) {
  test::TempDir temp;
  const std::size_t page = QueryAddressSpace().m_AllocationGranularity;
  const std::string path = (temp / "f").string();
  test::WriteBytes(path, std::string(3 * page, '\1'));
  FileHandle file;
  std::uint64_t size = 0;
  ASSERT_EQ(OpenFileForMapping(Utf8ToUtf16(path), file, size), kErrSuccess);
  FileMapping mapping;
  ASSERT_EQ(CreateReadOnlyMapping(file, size, mapping), kErrSuccess);
  ViewBatch batch;
  MappedView view;
  ASSERT_EQ(batch.Map(mapping, 0, size, false, view), kErrSuccess);
  ASSERT_EQ(::truncate(path.c_str(), 0), 0);
  FillView(view);  // a hint that fails quietly on a cut file
  Sum sum{view.Data(), view.Length()};
  EXPECT_FALSE(GuardedRead(AddUp, &sum));
  EXPECT_EQ(batch.ReleaseAll(), kErrSuccess);
}

TEST(MappedViewTest, RangesPastTheMappingAndEmptyFilesAreRefused) {
  test::TempDir temp;
  const std::size_t page = QueryAddressSpace().m_AllocationGranularity;
  const std::string path = (temp / "f").string();
  test::WriteBytes(path, std::string(page + 10, 'x'));
  FileHandle file;
  std::uint64_t size = 0;
  ASSERT_EQ(OpenFileForMapping(Utf8ToUtf16(path), file, size), kErrSuccess);
  EXPECT_EQ(size, page + 10);
  FileMapping mapping;
  ASSERT_EQ(CreateReadOnlyMapping(file, size, mapping), kErrSuccess);
  MappedView view;
  EXPECT_EQ(MapReadOnlyView(mapping, 0, size + 1, view), kErrAccessDenied);
  EXPECT_EQ(MapReadOnlyView(mapping, page, 0, view), kErrAccessDenied);
  ASSERT_EQ(MapReadOnlyView(mapping, page, 10, view), kErrSuccess);
  EXPECT_EQ(std::memcmp(view.Data(), "xxxxxxxxxx", 10), 0);

  const std::string empty = (temp / "empty").string();
  test::WriteBytes(empty, "");
  FileHandle emptyFile;
  ASSERT_EQ(OpenFileForMapping(Utf8ToUtf16(empty), emptyFile, size), kErrSuccess);
  FileMapping emptyMapping;
  EXPECT_EQ(CreateReadOnlyMapping(emptyFile, size, emptyMapping), kErrFileInvalid);

  FileHandle missing;
  EXPECT_EQ(OpenFileForMapping(Utf8ToUtf16((temp / "missing").string()), missing, size), kErrFileNotFound);
  FileHandle directory;
  EXPECT_EQ(OpenFileForMapping(Utf8ToUtf16(temp.Str()), directory, size), kErrAccessDenied);
}

}  // namespace
}  // namespace tnv::platform
