// A file with more names than its file system lets one file have twice: the
// second backup cannot link every name to the first backup's file. Each name
// must still be there with its content, the file copied once more for the
// names the first one cannot take, and the earlier backup left as it was.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/sample_tree.h"
#include "tests/e2e/tnv_fixture.h"

namespace tnv::test {
namespace {

namespace fs = std::filesystem;

#ifdef TNV_EXE_tnv

// Making names costs little; walking and copying a few tens of thousands is
// what the test can afford, so file systems with higher limits are skipped.
constexpr long kAffordableLimit = 70000;

class TnvLinkLimitTest : public TnvFixture {};

TEST_F(TnvLinkLimitTest, SecondBackupCopiesAFileAgainWhenItsNamesPassTheLimit) {
  fs::create_directories(P("src/names"));
  const long limit = ::pathconf(m_Temp.Path().c_str(), _PC_LINK_MAX);
  if (limit <= 0 || limit > kAffordableLimit)
    GTEST_SKIP() << "the temporary folder's file system allows " << limit << " links per file";
  // More than half the limit: the second backup's names do not fit beside
  // the first backup's.
  const long names = limit / 2 + 300;
  MakeFile(P("src/names/n0"), "one file, many names\n");
  for (long n = 1; n < names; ++n) AddHardLink(P("src/names/n0"), P("src/names/n" + std::to_string(n)));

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

#endif

}  // namespace
}  // namespace tnv::test
