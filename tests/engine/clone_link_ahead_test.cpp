// The hard links of a large clone made ahead on helper threads: the links on
// disk (checked through their file identities) and the log, failures and counters in the order
// of the range, as one thread gives them; and the cases in which the helpers
// must stay out because the order could change an answer.
#include "engine/links/clone_link_ahead.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/links/clone_files.h"
#include "tests/engine/tree_operation_fixture.h"
#include "tests/support/job_words.h"

namespace tnv {
namespace {

namespace fs = std::filesystem;
using test::Inode;

// The clone's path buffer, as CloneFiles sizes it.
constexpr std::size_t kBuffer = 8196;

class CloneLinkAheadTest : public test::TreeOperationTest {
 protected:
  void SetUp() override {
    test::TreeOperationTest::SetUp();
    m_C.m_ProcessorCount = 4;  // helpers whatever the machine running the test has
  }
  // `folders` folders of `files` files each; every tenth file has two more
  // names in the next two folders, so groups of three span folders and
  // chunks.
  void MakeTree(int folders, int files) {
    for (int d = 0; d < folders; ++d) fs::create_directories(m_Src / Folder(d));
    for (int d = 0; d < folders; ++d) {
      for (int f = 0; f < files; ++f) {
        const fs::path name = m_Src / Folder(d) / ("f" + std::to_string(f));
        test::WriteBytes(name, std::to_string(d * files + f));
        if (f % 10 != 0) continue;
        for (int k = 1; k <= 2; ++k)
          fs::create_hard_link(name, m_Src / Folder((d + k) % folders) / ("h" + std::to_string(d) + "_" +
                                                                           std::to_string(f) + "_" + std::to_string(k)));
      }
    }
  }
  static std::string Folder(int d) { return "d" + std::to_string(d); }
  void MakeDestinationFolders(int folders) {
    for (int d = 0; d < folders; ++d) fs::create_directories(m_Dst / Folder(d));
  }
  // The destination of an entry of the range, built here from its path.
  std::string DestinationOf(const FileInfo& entry) const {
    return m_Dst.string() + U8(entry.m_Path.View().substr(entry.m_RootLength));
  }
};

TEST_F(CloneLinkAheadTest, HelpersLinkEveryNameOfALargeRange) {
  MakeTree(12, 200);
  WalkAndPrepare(kOpSmartClone);
  MakeDestinationFolders(12);
  const std::size_t count = static_cast<std::size_t>(DirStart() - LinkStart());
  ASSERT_GE(count, kLinkAheadMinimum);
  LinkAhead ahead(m_C, LinkStart(), DirStart(), kBuffer);
  ASSERT_TRUE(ahead.Active());
  EXPECT_GE(ahead.Helpers(), 1u);
  for (std::size_t i = 0; i < count; ++i) {
    const std::optional<ErrorCode> answer = ahead.Take(i);
    ASSERT_TRUE(answer.has_value()) << i;
    EXPECT_EQ(*answer, kErrSuccess) << i;
  }
  for (auto it = LinkStart(); it != DirStart(); ++it)
    EXPECT_EQ(Inode(DestinationOf(**it)), Inode(U8((*it)->m_Path.View())));
}

// The log, the failure records and the counters come in the range's order,
// whichever thread made a link: names made anew, a name that is already a
// link of its source and a name that another file holds (both "=h", the
// other file left alone), and names whose folder is missing (failures).
TEST_F(CloneLinkAheadTest, LargeCloneAnswersInTheOrderOfTheRange) {
  MakeTree(12, 200);
  WalkAndPrepare(kOpSmartClone);
  MakeDestinationFolders(12);
  fs::remove(m_Dst / "d7");
  const std::string present = (m_Dst / "d3" / "f7").string();
  const std::string taken = (m_Dst / "d5" / "f9").string();
  fs::create_hard_link(m_Src / "d3" / "f7", present);
  test::WriteBytes(taken, "another file");
  ASSERT_EQ(CloneFiles(m_C, ContextOf(m_C, m_Stats, m_Failures), LinkStart(), DirStart()), 0u);

  std::vector<std::string> expected;
  std::vector<std::string> failed;
  for (auto it = LinkStart(); it != DirStart(); ++it) {
    const std::string destination = DestinationOf(**it);
    if (destination.rfind((m_Dst / "d7").string() + "/", 0) == 0) {
      failed.push_back(destination);
      continue;
    }
    expected.push_back((destination == present || destination == taken ? "=h " : "+h ") + destination);
    if (destination != taken) {
      EXPECT_EQ(Inode(destination), Inode(U8((*it)->m_Path.View()))) << destination;
    }
  }
  EXPECT_EQ(LogLines(), expected);
  EXPECT_EQ(test::ReadBytes(taken), "another file");
  std::vector<std::string> recorded;
  for (const PathNameStatus& f : m_Failures) {
    EXPECT_EQ(f.m_Kind, kFailCloneHardlink);
    EXPECT_EQ(f.m_Error, kErrPathNotFound);
    recorded.push_back(U8(f.m_Path));
  }
  EXPECT_EQ(recorded, failed);
  ASSERT_FALSE(failed.empty());
  const std::uint64_t count = static_cast<std::uint64_t>(DirStart() - LinkStart());
  EXPECT_EQ(m_Stats.Get(Counter::FilesLinked), count - 2 - failed.size());
  EXPECT_EQ(m_Stats.Get(Counter::FilesLinkPresent), 2u);
  EXPECT_EQ(m_Stats.Get(Counter::FilesLinkFailed), failed.size());
}

// When the helpers must stay out, the worker makes every link itself.
struct StayOutCase {
  const char* m_Name;
  void (*m_Arrange)(FileInfoContainer& c, const fs::path& temp);
  bool m_Active;
};

class CloneLinkAheadStaysOut : public CloneLinkAheadTest, public ::testing::WithParamInterface<StayOutCase> {};

TEST_P(CloneLinkAheadStaysOut, OnlyWhereTheOrderCannotMatter) {
  // Two trees: src into dst, and other into a destination the case chooses.
  MakeTree(2, 10);
  fs::create_directories(m_Temp / "other");
  test::WriteBytes(m_Temp / "other" / "g", "g");
  fs::path otherDestination = m_Temp / "elsewhere";
  if (std::string(GetParam().m_Name) == "DestinationInsideAnother") otherDestination = m_Dst / "inner";
  fs::create_directories(otherDestination);
  WalkAndPrepare({{m_Src, m_Dst}, {m_Temp / "other", otherDestination}}, kOpSmartClone);
  MakeDestinationFolders(2);
  GetParam().m_Arrange(m_C, m_Temp.Path());
  LinkAhead ahead(m_C, LinkStart(), DirStart(), kBuffer, 1);
  EXPECT_EQ(ahead.Active(), GetParam().m_Active);
  if (!GetParam().m_Active) {
    EXPECT_EQ(ahead.Helpers(), 0u);
    EXPECT_FALSE(ahead.Take(0).has_value());
    EXPECT_FALSE(fs::exists(m_Dst / "d0" / "f0"));  // nothing was linked
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CloneLinkAheadStaysOut,
    ::testing::Values(
        StayOutCase{"Plain", [](FileInfoContainer&, const fs::path&) {}, true},
        StayOutCase{"Plan", [](FileInfoContainer& c, const fs::path&) { test::AddJobFlags(c, 0, kFlags2Plan); }, false},
        StayOutCase{"SymbolicLinkClone",
                    [](FileInfoContainer& c, const fs::path&) { test::AddJobFlags(c, kFlagSymlinkToSource); }, false},
        StayOutCase{"OneProcessor", [](FileInfoContainer& c, const fs::path&) { c.m_ProcessorCount = 1; }, false},
        StayOutCase{"DestinationRootMissing",
                    [](FileInfoContainer&, const fs::path& temp) { fs::remove_all(temp / "elsewhere"); }, false},
        StayOutCase{"DestinationInsideAnother", [](FileInfoContainer&, const fs::path&) {}, false},
        StayOutCase{"FilesNumberedAlone",
                    [](FileInfoContainer& c, const fs::path&) {
                      for (std::size_t i = c.m_LinkStart; i < c.m_DirStart; ++i) c.m_Entries[i]->SetLinkCount(1);
                    },
                    false}),
    [](const ::testing::TestParamInfo<StayOutCase>& row) { return std::string(row.param.m_Name); });

}  // namespace
}  // namespace tnv
