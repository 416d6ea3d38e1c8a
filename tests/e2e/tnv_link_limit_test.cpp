// A file with more names than its file system lets one file have twice: the
// second backup cannot link every name to the first backup's file. Each name
// must still be there with its content, the file copied once more for the
// names the first one cannot take, and the earlier backup left as it was.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/sample_tree.h"
#include "tests/e2e/tnv_fixture.h"
#include "tests/support/log_file.h"

namespace tnv::test {
namespace {

namespace fs = std::filesystem;

#ifdef TNV_EXE_tnv

// Making names costs little; walking and copying a few tens of thousands is
// what the test can afford, so file systems with higher limits are skipped.
constexpr long kAffordableLimit = 70000;

class TnvLinkLimitTest : public TnvFixture {
 protected:
  // The file system's link limit where the test can afford to reach it; 0
  // (and the test skipped) elsewhere.
  long ReachableLimit() const {
    const long limit = ::pathconf(m_Temp.Path().c_str(), _PC_LINK_MAX);
    return limit <= 0 || limit > kAffordableLimit ? 0 : limit;
  }
  std::string WhyNoLimit() const {
    return "the temporary folder's file system allows " +
           std::to_string(::pathconf(m_Temp.Path().c_str(), _PC_LINK_MAX)) +
           " links per file (no limit, or more names than the test can afford to make)";
  }
  // SOURCE: one file with more than half the limit of names, so that the
  // second backup's names do not fit beside the first backup's. Gives the
  // number of names.
  long MakeManyNames(long limit) const {
    fs::create_directories(P("src/names"));
    const long names = limit / 2 + 300;
    MakeFile(P("src/names/n0"), "one file, many names\n");
    for (long n = 1; n < names; ++n) AddHardLink(P("src/names/n0"), P("src/names/n" + std::to_string(n)));
    return names;
  }
};

TEST_F(TnvLinkLimitTest, SecondBackupCopiesAFileAgainWhenItsNamesPassTheLimit) {
  const long limit = ReachableLimit();
  if (limit == 0) GTEST_SKIP() << WhyNoLimit();
  (void)MakeManyNames(limit);  // the count matters to the log test only

  ASSERT_EQ(Tnv({"backup", "--quiet", S("src"), S("vault")}).m_ExitCode, 0);
  const RunResult second = Tnv({"backup", "--quiet", "--log", S("second.log"), S("src"), S("vault")});
  EXPECT_EQ(second.m_ExitCode, 0) << second.m_Stdout << second.m_Stderr;

  std::vector<fs::path> backups;
  for (const auto& entry : fs::directory_iterator(P("vault"))) backups.push_back(entry.path());
  std::sort(backups.begin(), backups.end());
  ASSERT_EQ(backups.size(), 2u);
  const OracleTree first = Scan(backups[0]), last = Scan(backups[1]);
  ExpectSameItems(Scan(P("src")), first, "first backup");
  // The folder the names were added to (it was found unchanged) keeps the
  // time of that change, as a mirror leaves it.
  ExpectSameItems(Scan(P("src")), last, "second backup", /*directoryTimes=*/false);
  // Every name of the second backup is the first backup's file or one copy
  // of it; the first backup's file keeps all its own names.
  std::set<std::uint64_t> inodes;
  for (const auto& [name, item] : last) if (item.m_Type == 'f') inodes.insert(item.m_Inode);
  EXPECT_EQ(inodes.size(), 2u);
  EXPECT_EQ(inodes.count(first.at("names/n0").m_Inode), 1u);
  EXPECT_EQ(LinkPartition(first).size(), 1u);
}

// The same second backup, as its log tells it: its clone step links each
// name to the first backup's file until that file is full; each name it
// could not link is said so with an info line, and the mirror after it then
// puts that name there (a copy, or a link to the copy). No failure line, no
// failure counted, exit 0: the log, the counts and the status agree.
TEST_F(TnvLinkLimitTest, SecondBackupsLogSaysWhichNamesTheCloneLeftAtTheLimit) {
  const long limit = ReachableLimit();
  if (limit == 0) GTEST_SKIP() << WhyNoLimit();
  const long names = MakeManyNames(limit);
  ASSERT_EQ(Tnv({"backup", "--quiet", S("src"), S("vault")}).m_ExitCode, 0);
  const RunResult second = Tnv({"backup", "--quiet", "--log", S("second.log"), S("src"), S("vault")});
  EXPECT_EQ(second.m_ExitCode, 0) << second.m_Stdout << second.m_Stderr;

  // Per name of the new backup: the codes of its lines, in log order.
  std::map<std::string, std::vector<std::string>> codes;
  std::size_t failureLines = 0;
  for (const std::string& line : LogLines(P("second.log"))) {
    if (line.rfind("!", 0) == 0) ++failureLines;
    const std::size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    const std::string path = line.substr(space + 1);
    if (path.find("/names/n") != std::string::npos)
      codes[path.substr(path.rfind('/') + 1)].push_back(line.substr(0, space));
  }
  EXPECT_EQ(failureLines, 0u);
  ASSERT_EQ(codes.size(), static_cast<std::size_t>(names));
  // The first backup's file holds `names` names; the clone adds as many as
  // the limit lets it, and leaves the rest.
  const long left = names - (limit - names);
  long atLimit = 0;
  for (const auto& [name, its] : codes) {
    const long cloneLines = std::count(its.begin(), its.end(), "+h") + std::count(its.begin(), its.end(), "~h");
    EXPECT_EQ(cloneLines, 1) << name;
    const auto leftAt = std::find(its.begin(), its.end(), "~h");
    if (leftAt == its.end()) continue;
    ++atLimit;
    // After the clone's line, the mirror's: the name is made there.
    const bool made =
        std::find(leftAt, its.end(), "+f") != its.end() || std::find(leftAt, its.end(), "*h") != its.end();
    EXPECT_TRUE(made) << name << " was left by the clone and never made";
  }
  EXPECT_EQ(atLimit, left);
}

#endif

}  // namespace
}  // namespace tnv::test
