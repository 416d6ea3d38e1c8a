// The content copier onto a file system that fills up: a small tmpfs mounted
// inside the test's own folder.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/copy/copy_file_full.h"
#include "platform/text.h"
#include "tests/support/mount_guard.h"
#include "tests/support/test_support.h"

namespace tnv {
namespace {

namespace fs = std::filesystem;

TEST(CopyFullDiskTest, FullDestinationGives112KeepsTheSourceAndNoSourceTime) {
  test::TempDir dir;
  const fs::path small = dir / "small";
  test::MountCleanup cleanup(dir.Path());
  std::string why;
  if (!test::MountTmpfs(small, why)) GTEST_SKIP() << why;  // 4 MiB

  const fs::path from = dir / "from";
  std::string bytes(8 * 1024 * 1024, 'q');
  test::WriteBytes(from, bytes);
  const struct timespec times[2] = {{1600000000, 0}, {1600000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, from.c_str(), times, 0), 0);

  SecurityBuffer security(kInitialSecurityBufferSize);
  FailureList errors;
  const ErrorCode result = CopyFileFull(Utf8ToUtf16(from.string()), Utf8ToUtf16((small / "to").string()), nullptr,
                                        nullptr, nullptr, FCOPY_SKIP_UNCHANGED | FCOPY_WRITE_TIME, security, 0,
                                        errors);
  EXPECT_EQ(result, 112u);
  EXPECT_TRUE(test::ReadBytes(from) == bytes);
  struct stat st {};
  if (::lstat((small / "to").c_str(), &st) == 0) {
    EXPECT_NE(st.st_mtim.tv_sec, 1600000000);
  }
  // A later run copies it again rather than finding it unchanged.
  EXPECT_EQ(CopyFileFull(Utf8ToUtf16(from.string()), Utf8ToUtf16((small / "to").string()), nullptr, nullptr, nullptr,
                         FCOPY_SKIP_UNCHANGED | FCOPY_WRITE_TIME, security, 0, errors),
            112u);
}

}  // namespace
}  // namespace tnv
