// The names of the dated backups in a vault, made at times the test chooses:
// two backups within one second, and more than nine, still list in the order
// they were made; a backup whose marker stands is unfinished, and neither
// listed as a backup nor removed by the pruning.
#include "tools/tnv/backup_vault.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/text.h"
#include "tests/support/test_support.h"

namespace tnv::tool {
namespace {

namespace fs = std::filesystem;

// Only minute and second vary, so expected names can be written out: At(4, 5) stands for
// 2026-03-07_09-04-05.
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
    // EXPECT, not ASSERT: a fatal assertion returns without a value, which a function returning a
    // string cannot do.
    EXPECT_TRUE(NewBackupName(Vault(), time, path, error)) << error;
    // The folder takes the name, so another Make with the same time is expected to move on to the
    // next suffix.
    fs::create_directory(fs::path(path));
    return fs::path(path).filename().string();
  }

  std::u16string PathOf(const std::string& name) const {
    return Utf8ToUtf16((m_Temp / name).make_preferred().string());
  }

  // Keeps the order ListBackups gives, so comparing with this checks order as well as content.
  std::vector<std::string> Listed() const {
    std::vector<std::string> names;
    for (const std::u16string& path : ListBackups(Vault())) names.push_back(fs::path(path).filename().string());
    return names;
  }

  // GoogleTest builds a new fixture for each test, so each starts with an empty vault of its own.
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
  // The first name has no suffix and the second gets _2, so index 9 holds _10 and index 10 holds
  // _11.
  for (int i = 0; i < 11; ++i) made.push_back(Make(At(59, 59)));
  EXPECT_EQ(made[9], "2026-03-07_09-59-59_10");
  EXPECT_EQ(Listed(), made) << "not the names' text order, where _10 comes before _2";
}

TEST_F(BackupVaultTest, FoldersNotNamedLikeABackupAreNoBackups) {
  // Three near misses: a date with a suffix that is no number, an unrelated name, and a proper
  // name on a file instead of a folder.
  fs::create_directory(m_Temp / "2026-03-07_09-04-05_x");
  fs::create_directory(m_Temp / "notes");
  test::WriteBytes(m_Temp / "2026-03-07_09-04-07", "a file, not a folder");
  Make(At(4, 6));
  EXPECT_EQ(Listed(), (std::vector<std::string>{"2026-03-07_09-04-06"}));
}

TEST_F(BackupVaultTest, AMarkedBackupIsUnfinishedAndItsMarkerTakesTheName) {
  const std::string first = Make(At(4, 5));
  const std::string second = Make(At(4, 5));
  std::string error;
  ASSERT_TRUE(MarkUnfinished(PathOf(second), error)) << error;
  EXPECT_EQ(Listed(), (std::vector<std::string>{first}));
  std::vector<std::string> unfinished;
  for (const std::u16string& path : ListUnfinishedBackups(Vault()))
    unfinished.push_back(fs::path(path).filename().string());
  EXPECT_EQ(unfinished, (std::vector<std::string>{second}));
  // A marker whose folder was never made still takes its name.
  test::WriteBytes(m_Temp / "2026-03-07_09-04-05_3.incomplete", "");
  // No folder _3 exists here; its marker alone makes the name taken, so the next is _4.
  EXPECT_EQ(Make(At(4, 5)), "2026-03-07_09-04-05_4");
  ASSERT_TRUE(MarkFinished(PathOf(second), error)) << error;
  // Once its marker is gone, second is listed again in its old place, while _3, a marker without a
  // folder, stays out.
  EXPECT_EQ(Listed(), (std::vector<std::string>{first, second, "2026-03-07_09-04-05_4"}));
}

struct PruneCase {
  const char* m_Name;
  std::vector<bool> m_Finished;  // per backup, oldest first
  std::size_t m_Keep;
  std::vector<std::size_t> m_Left;  // the indexes of the backups that stay
};

// The base is already a Test, so only the parameter interface is added; TestWithParam would bring
// in a second Test base.
class BackupPruneTest : public BackupVaultTest, public ::testing::WithParamInterface<PruneCase> {};

TEST_P(BackupPruneTest, UnfinishedBackupsAreNeitherCountedNorRemoved) {
  const PruneCase& c = GetParam();
  std::vector<std::string> names;
  for (std::size_t i = 0; i < c.m_Finished.size(); ++i) {
    // The index serves as the second, so names come out distinct and in order of age, oldest
    // first.
    names.push_back(Make(At(10, static_cast<std::uint16_t>(i))));
    std::string error;
    if (!c.m_Finished[i]) {
      ASSERT_TRUE(MarkUnfinished(PathOf(names.back()), error)) << error;
    }
  }
  // The newest backup plays the part of the one the current run has just made.
  const std::u16string current = PathOf(names.back());
  std::string error;
  ASSERT_TRUE(PruneBackups(Vault(), c.m_Keep, current, DeleteObserver(), error)) << error;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const bool left = std::find(c.m_Left.begin(), c.m_Left.end(), i) != c.m_Left.end();
    EXPECT_EQ(fs::exists(m_Temp / names[i]), left) << names[i];
    // Pruning must leave the markers too: one stands beside each unfinished backup afterwards, and
    // none beside a finished one.
    EXPECT_EQ(fs::exists(m_Temp / (names[i] + ".incomplete")), !c.m_Finished[i]) << names[i];
  }
}

// In the first case 0, 1 and 3 are finished and one is kept: 3 stays, 0 and 1 go, and 2 stays as
// unfinished. In the second, 2 and 3 fill the quota of two, so 1 goes while the older, unfinished
// 0 stays. In the third only 0 and 3 count, which is no more than two, so nothing goes.
INSTANTIATE_TEST_SUITE_P(
    Cases, BackupPruneTest,
    ::testing::Values(PruneCase{"UnfinishedNewestButOneStays", {true, true, false, true}, 1, {2, 3}},
                      PruneCase{"UnfinishedOldestStays", {false, true, true, true}, 2, {0, 2, 3}},
                      PruneCase{"OnlyFinishedOnesCount", {true, false, false, true}, 2, {0, 1, 2, 3}}),
    [](const ::testing::TestParamInfo<PruneCase>& param) { return std::string(param.param.m_Name); });

}  // namespace
}  // namespace tnv::tool
