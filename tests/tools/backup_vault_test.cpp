// The names of the dated backups in a vault, made at times the test chooses:
// two backups within one second, and more than nine, still list in the order
// they were made.
#include "tools/tnv/backup_vault.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/text.h"
#include "tests/support/test_support.h"

namespace tnv::tool {
namespace {

namespace fs = std::filesystem;

platform::SystemTime At(std::uint16_t minute, std::uint16_t second) {
  platform::SystemTime time;
  time.m_Year = 2026;
  time.m_Month = 3;
  time.m_Day = 7;
  time.m_Hour = 9;
  time.m_Minute = minute;
  time.m_Second = second;
  return time;
}

class BackupVaultTest : public ::testing::Test {
 protected:
  std::u16string Vault() const { return Utf8ToUtf16(fs::path(m_Temp.Path()).make_preferred().string()); }

  // Names a backup made at `time` and makes its folder, as a backup run does.
  std::string Make(const platform::SystemTime& time) {
    std::u16string path;
    std::string error;
    EXPECT_TRUE(NewBackupName(Vault(), time, path, error)) << error;
    fs::create_directory(fs::path(path));
    return fs::path(path).filename().string();
  }

  std::vector<std::string> Listed() const {
    std::vector<std::string> names;
    for (const std::u16string& path : ListBackups(Vault())) names.push_back(fs::path(path).filename().string());
    return names;
  }

  test::TempDir m_Temp;
};

TEST_F(BackupVaultTest, BackupsWithinOneSecondGetSuffixesAndListAsMade) {
  EXPECT_EQ(Make(At(4, 5)), "2026-03-07_09-04-05");
  EXPECT_EQ(Make(At(4, 5)), "2026-03-07_09-04-05_2");
  EXPECT_EQ(Make(At(4, 5)), "2026-03-07_09-04-05_3");
  EXPECT_EQ(Make(At(4, 6)), "2026-03-07_09-04-06");
  EXPECT_EQ(Listed(), (std::vector<std::string>{"2026-03-07_09-04-05", "2026-03-07_09-04-05_2",
                                                "2026-03-07_09-04-05_3", "2026-03-07_09-04-06"}));
}

TEST_F(BackupVaultTest, TheTenthBackupOfASecondListsAfterTheNinth) {
  std::vector<std::string> made;
  for (int i = 0; i < 11; ++i) made.push_back(Make(At(59, 59)));
  EXPECT_EQ(made[9], "2026-03-07_09-59-59_10");
  EXPECT_EQ(Listed(), made) << "not the names' text order, where _10 comes before _2";
}

TEST_F(BackupVaultTest, FoldersNotNamedLikeABackupAreNoBackups) {
  fs::create_directory(m_Temp / "2026-03-07_09-04-05_x");
  fs::create_directory(m_Temp / "notes");
  test::WriteBytes(m_Temp / "2026-03-07_09-04-07", "a file, not a folder");
  Make(At(4, 6));
  EXPECT_EQ(Listed(), (std::vector<std::string>{"2026-03-07_09-04-06"}));
}

}  // namespace
}  // namespace tnv::tool
