// The temporary folder on Linux: $TMPDIR only when it is private to this
// user, so that nobody else can plant names where we write.
#include "platform/temp_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "platform/text.h"
#include "tests/support/test_support.h"

namespace tnv::platform {
namespace {

namespace fs = std::filesystem;

struct TmpDirCase {
  const char* name;
  mode_t mode;
  bool asLink;  // TMPDIR names a link to the folder
  bool used;
};

void PrintTo(const TmpDirCase& c, std::ostream* os) { *os << c.name; }

class TmpDirChoice : public ::testing::TestWithParam<TmpDirCase> {};

TEST_P(TmpDirChoice, IsUsedOnlyWhenPrivateToThisUser) {
  const TmpDirCase& c = GetParam();
  test::TempDir dir;
  const fs::path folder = dir / "tmp";
  fs::create_directory(folder);
  ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
  fs::path named = folder;
  if (c.asLink) {
    named = dir / "link";
    fs::create_directory_symlink(folder, named);
  }
  test::ScopedEnvironmentVariable tmp("TMPDIR", named.string());
  std::u16string path;
  ASSERT_EQ(TempFolderPath(path), 0u);
  if (c.used) {
    EXPECT_EQ(U8(path), named.string() + "/");
  } else {
    // The private fallback, never the folder others can write into.
    EXPECT_EQ(U8(path), "/tmp/tarnvell-" + std::to_string(::geteuid()) + "/");
    struct stat st {};
    ASSERT_EQ(::lstat(U8(path).c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0077, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, TmpDirChoice,
                         ::testing::Values(TmpDirCase{"private_0700", 0700, false, true},
                                           TmpDirCase{"readable_0755", 0755, false, true},
                                           TmpDirCase{"group_writable_0770", 0770, false, false},
                                           TmpDirCase{"world_writable_sticky_1777", 01777, false, false},
                                           TmpDirCase{"world_writable_0777", 0777, false, false},
                                           TmpDirCase{"link_to_a_private_folder", 0700, true, false}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tnv::platform
