// The content copier and the tree deletion through the standard library's
// view of the result, so that the same cases run on both backends (the
// Windows one under Wine).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "engine/copy/copy_file_full.h"
#include "links/delete_tree.h"
#include "tests/support/test_support.h"

namespace tnv {
namespace {

namespace fs = std::filesystem;

std::u16string Native(const fs::path& path) { return path.u16string(); }

// The value steps by 7 and shifts by one per 64 KiB block, so data that lands in a neighbouring
// block is noticed: byte 0 is 0, byte 65536 is 458752 + 1, masked to 1.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 65536) & 0xFF);
  return bytes;
}

// Needs `data` to point to a live int, which it increments without a null check.
std::uint32_t CountCalls(std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, std::uint32_t, std::uint32_t,
                         std::intptr_t, std::intptr_t, void* data) {
  ++*static_cast<int*>(data);
  return kProgressContinue;
}

// Leaves `data` alone, so a copy can use it with the default null pointer.
std::uint32_t AnswerCancel(std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, std::uint32_t, std::uint32_t,
                           std::intptr_t, std::intptr_t, void*) {
  return kProgressCancel;
}

class PortableCopyTest : public ::testing::Test {
 protected:
  // Passes no cancel flag and no chunk size, so the copier's default chunk applies and the call
  // count expected below depends on it.
  [[nodiscard]] ErrorCode Copy(const fs::path& from, const fs::path& to, std::uint32_t flags, ProgressRoutine progress = nullptr,
                 void* data = nullptr) {
    return CopyFileFull(Native(from), Native(to), progress, data, nullptr, flags, m_Security, 0, m_Errors);
  }

  test::TempDir m_Dir;
  // Copies within one test share this buffer and the failure list; googletest builds a new fixture
  // for the next test.
  SecurityBuffer m_Security = SecurityBuffer(kInitialSecurityBufferSize);
  FailureList m_Errors;
};

TEST_F(PortableCopyTest, ContentArrivesInChunksWithTheWriteTime) {
  const fs::path from = m_Dir / "from";
  const std::string bytes = Pattern(16 * 1024 * 1024 + 1);
  test::WriteBytes(from, bytes);
  // 400 days back, so a destination that merely kept the time of its creation could not pass the
  // comparison below.
  const auto time = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
  fs::last_write_time(from, time);
  int calls = 0;
  EXPECT_EQ(Copy(from, m_Dir / "to", FCOPY_SKIP_UNCHANGED | FCOPY_WRITE_TIME, &CountCalls, &calls), 0u);
  EXPECT_TRUE(test::ReadBytes(m_Dir / "to") == bytes);
  EXPECT_EQ(calls, 2);  // a 16 MiB chunk and one of a single byte
  // Times travel in 100-ns units.
  const auto difference = fs::last_write_time(from) - fs::last_write_time(m_Dir / "to");
  // The copy may lose the part below 100 ns but may not be later than the source: 789 ns cut to
  // 700 leaves 89, within both bounds.
  EXPECT_GE(difference, fs::file_time_type::duration::zero());
  EXPECT_LT(difference, std::chrono::microseconds(1));

  // Unchanged now: left alone.
  EXPECT_EQ(Copy(from, m_Dir / "to", FCOPY_SKIP_UNCHANGED | FCOPY_WRITE_TIME), 183u);
}

TEST_F(PortableCopyTest, EmptyFileAndAChangedDestination) {
  test::WriteBytes(m_Dir / "empty", "");
  EXPECT_EQ(Copy(m_Dir / "empty", m_Dir / "copy", FCOPY_WRITE_TIME), 0u);
  EXPECT_EQ(fs::file_size(m_Dir / "copy"), 0u);
  // 5 bytes over 17: the sizes differ, so the skip flag does not apply, and a leftover tail of the
  // old text would show.
  test::WriteBytes(m_Dir / "from", "short");
  test::WriteBytes(m_Dir / "to", "a longer old text");
  EXPECT_EQ(Copy(m_Dir / "from", m_Dir / "to", FCOPY_SKIP_UNCHANGED | FCOPY_WRITE_TIME), 0u);
  EXPECT_EQ(test::ReadBytes(m_Dir / "to"), "short");
}

TEST_F(PortableCopyTest, ReadOnlyDestinationIsWrittenAndAMissingSourceFails) {
  test::WriteBytes(m_Dir / "from", "new");
  test::WriteBytes(m_Dir / "to", "old text");
  fs::permissions(m_Dir / "to", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  EXPECT_EQ(Copy(m_Dir / "from", m_Dir / "to", FCOPY_SKIP_UNCHANGED | FCOPY_WRITE_TIME), 0u);
  EXPECT_EQ(test::ReadBytes(m_Dir / "to"), "new");
  EXPECT_EQ(Copy(m_Dir / "missing", m_Dir / "other", FCOPY_WRITE_TIME), 2u);
}

TEST_F(PortableCopyTest, ProgressCancelGives995AfterTheRange) {
  const std::string bytes = Pattern(1024 * 1024);
  test::WriteBytes(m_Dir / "from", bytes);
  // 1 MiB fits in one default chunk, so the answer comes when the content is already written; the
  // result is still 995, not success.
  EXPECT_EQ(Copy(m_Dir / "from", m_Dir / "to", FCOPY_WRITE_TIME, &AnswerCancel), 995u);
  EXPECT_TRUE(test::ReadBytes(m_Dir / "to") == bytes);
}

TEST_F(PortableCopyTest, FileOntoADirectoryIsRefused) {
  test::WriteBytes(m_Dir / "file", "data");
  fs::create_directories(m_Dir / "dir" / "inner");
  EXPECT_EQ(Copy(m_Dir / "file", m_Dir / "dir", FCOPY_SKIP_UNCHANGED | FCOPY_WRITE_TIME), 80u);
  EXPECT_TRUE(fs::is_directory(m_Dir / "dir" / "inner"));
}

TEST_F(PortableCopyTest, DeleteTreeRemovesWhatIsBelow) {
  const fs::path tree = m_Dir / "tree";
  fs::create_directories(tree / "a" / "b");
  test::WriteBytes(tree / "one", "12");
  test::WriteBytes(tree / "a" / "b" / "two", "345");
  std::u16string path = Native(tree);
  DeleteCounters counters;
  // Keeps whatever the deletion prints out of the test output; the capture has to be ended by the
  // matching call below.
  testing::internal::CaptureStdout();
  EXPECT_EQ(DeleteTree(path, counters), kDeleteTreeDone);
  (void)testing::internal::GetCapturedStdout();
  EXPECT_TRUE(fs::exists(tree));
  EXPECT_TRUE(fs::is_empty(tree));
  // The root stays and is not counted: two files of 2 + 3 bytes, and the folders a and b.
  EXPECT_EQ(counters.m_Files, 2u);
  EXPECT_EQ(counters.m_Bytes, 5u);
  EXPECT_EQ(counters.m_Directories, 2u);
}

}  // namespace
}  // namespace tnv
