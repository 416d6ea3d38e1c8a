// tnv dupes --link, run as a user runs it on a real tree: afterwards the
// inode partition of the tree's files is the partition of equal content
// (sha256sum's, not the code under test) within equal owner, group and mode;
// a dry run and a second run change nothing (an lstat snapshot of every
// item, folders' times included).
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/tnv_fixture.h"

namespace tnv::test {
namespace {

namespace fs = std::filesystem;

#ifdef TNV_EXE_tnv

// Every item below `root` with what a merge may change of it: identity, link
// count, mode, size and the write time to the nanosecond.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> out;
  std::vector<fs::path> items = {root};
  for (const fs::directory_entry& item : fs::recursive_directory_iterator(root)) items.push_back(item.path());
  for (const fs::path& item : items) {
    struct stat st {};
    if (::lstat(item.c_str(), &st) != 0) continue;
    out[item.string()] = std::to_string(st.st_ino) + " n" + std::to_string(st.st_nlink) + " m" +
                                std::to_string(st.st_mode) + " s" + std::to_string(st.st_size) + " t" +
                                std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
  }
  return out;
}

// The regular files below `root` that are not empty.
std::vector<std::string> Files(const fs::path& root) {
  std::vector<std::string> files;
  for (const fs::directory_entry& item : fs::recursive_directory_iterator(root))
    if (item.is_regular_file() && !item.is_symlink() && fs::file_size(item.path()) > 0)
      files.push_back(item.path().string());
  return files;
}

using Partition = std::set<std::set<std::string>>;

// The files grouped by sha256sum's digest together with owner, group and
// mode: the groups a merge may make.
Partition ExpectedPartition(const std::vector<std::string>& files) {
  std::vector<std::string> args = {"/usr/bin/sha256sum", "--"};
  args.insert(args.end(), files.begin(), files.end());
  const RunResult sums = RunProgram(args);
  EXPECT_EQ(sums.m_ExitCode, 0) << sums.m_Stderr;
  std::map<std::string, std::set<std::string>> groups;
  std::istringstream lines(sums.m_Stdout);
  std::string digest, path;
  while (lines >> digest && std::getline(lines >> std::ws, path)) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    groups[digest + " " + std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid) + " " +
           std::to_string(st.st_mode)]
        .insert(path);
  }
  Partition out;
  for (auto& [key, group] : groups) out.insert(group);
  return out;
}

// The files grouped by the inode they are names of.
Partition InodePartition(const std::vector<std::string>& files) {
  std::map<std::pair<dev_t, ino_t>, std::set<std::string>> groups;
  for (const std::string& file : files) {
    struct stat st {};
    EXPECT_EQ(::lstat(file.c_str(), &st), 0) << file;
    groups[{st.st_dev, st.st_ino}].insert(file);
  }
  Partition out;
  for (auto& [key, group] : groups) out.insert(group);
  return out;
}

class TnvDupesLink : public TnvFixture {
 protected:
  void SetUp() override {
    TnvFixture::SetUp();
    for (const char* folder : {"t/one", "t/two/deep", "t/empty"}) fs::create_directories(P(folder));
    const std::string big(200000, 'x');
    WriteBytes(P("t/big"), big);
    WriteBytes(P("t/one/big"), big);
    WriteBytes(P("t/two/deep/big"), big);
    fs::create_hard_link(P("t/one/big"), P("t/one/big-alias"));  // a name of one of them already
    WriteBytes(P("t/small"), "small but twice\n");
    WriteBytes(P("t/two/small"), "small but twice\n");
    WriteBytes(P("t/unique"), "only once\n");
    WriteBytes(P("t/empty/e1"), "");
    WriteBytes(P("t/empty/e2"), "");
    // Equal bytes, another mode: never a name of the 0644 ones.
    WriteBytes(P("t/private"), "small but twice\n");
    for (const char* file : {"t/big", "t/one/big", "t/two/deep/big", "t/small", "t/two/small", "t/unique"})
      ::chmod(S(file).c_str(), 0644);
    ::chmod(S("t/private").c_str(), 0600);
    fs::create_symlink("big", P("t/link-to-big"));
    // Folders with old times, which the merge must leave as they are.
    for (const char* folder : {"t/one", "t/two", "t/two/deep", "t"}) {
      const timespec times[2] = {{1500000000, 1}, {1500000000, 1}};
      ::utimensat(AT_FDCWD, S(folder).c_str(), times, 0);
    }
  }
};

TEST_F(TnvDupesLink, InodesFollowContentAndMetadata) {
  const std::vector<std::string> files = Files(P("t"));
  const Partition expected = ExpectedPartition(files);
  const std::map<std::string, std::string> before = Snapshot(P("t"));
  const RunResult run = Tnv({"dupes", "--link", "--json", S("t")});
  ASSERT_EQ(run.m_ExitCode, 0) << run.m_Stderr;
  EXPECT_EQ(InodePartition(files), expected);
  // Nothing but the merged names changed: the folders kept their times, the
  // symbolic link and the empty files their identities.
  const std::map<std::string, std::string> after = Snapshot(P("t"));
  for (const char* kept : {"t", "t/one", "t/two", "t/two/deep", "t/link-to-big", "t/empty/e1", "t/private",
                           "t/unique"})
    EXPECT_EQ(after.at(S(kept)), before.at(S(kept))) << kept;
  // Two big files and one small one are gone: 2 × 200000 + 16 bytes.
  EXPECT_NE(run.m_Stdout.find("\"setsMerged\":2,\"namesLinked\":4,\"bytesSaved\":400016"), std::string::npos)
      << run.m_Stdout;
  EXPECT_NE(run.m_Stdout.find("{\"notMerged\":\"" + S("t/private") + "\""), std::string::npos) << run.m_Stdout;
  EXPECT_NE(run.m_Stdout.find("\"reason\":\"mode differs\""), std::string::npos) << run.m_Stdout;
}

TEST_F(TnvDupesLink, ReportsInWordsAndBytes) {
  const RunResult run = Tnv({"dupes", "--link", S("t")});
  ASSERT_EQ(run.m_ExitCode, 0) << run.m_Stderr;
  EXPECT_NE(run.m_Stdout.find("merged 2 sets, 4 names linked, saved 390.6 KiB (400016 bytes); 1 not merged\n"),
            std::string::npos)
      << run.m_Stdout;
  EXPECT_NE(run.m_Stdout.find("not merged: " + S("t/private")), std::string::npos) << run.m_Stdout;
  EXPECT_NE(run.m_Stdout.find("mode differs"), std::string::npos) << run.m_Stdout;
}

TEST_F(TnvDupesLink, DryRunChangesNothing) {
  const std::map<std::string, std::string> before = Snapshot(P("t"));
  const RunResult run = Tnv({"dupes", "--link", "--dry-run", S("t")});
  ASSERT_EQ(run.m_ExitCode, 0) << run.m_Stderr;
  EXPECT_EQ(Snapshot(P("t")), before);
  EXPECT_NE(run.m_Stdout.find("would link "), std::string::npos) << run.m_Stdout;
  EXPECT_NE(run.m_Stdout.find("would merge 2 sets, 4 names would be linked"), std::string::npos) << run.m_Stdout;
}

TEST_F(TnvDupesLink, SecondRunLinksNothingMore) {
  ASSERT_EQ(Tnv({"dupes", "--link", S("t")}).m_ExitCode, 0);
  const std::map<std::string, std::string> before = Snapshot(P("t"));
  const RunResult again = Tnv({"dupes", "--link", "--json", S("t")});
  ASSERT_EQ(again.m_ExitCode, 0) << again.m_Stderr;
  EXPECT_EQ(Snapshot(P("t")), before);
  EXPECT_NE(again.m_Stdout.find("\"setsMerged\":0,\"namesLinked\":0,\"bytesSaved\":0"), std::string::npos)
      << again.m_Stdout;
}

// Files of equal content kept apart, each by one difference, and the reason
// the report gives for it.
struct KeptApartCase {
  const char* m_Name;
  // Gives the file its difference; false (with a reason) when this system
  // cannot.
  bool (*m_Make)(const fs::path&, std::string& why);
  const char* m_Reason;
};

void PrintTo(const KeptApartCase& c, std::ostream* os) { *os << c.m_Name; }

const KeptApartCase kKeptApartCases[] = {
    {"Mode", [](const fs::path& p, std::string&) { return ::chmod(p.c_str(), 0600) == 0; }, "mode differs"},
    {"ExtendedAttribute",
     [](const fs::path& p, std::string& why) {
       if (::setxattr(p.c_str(), "user.tag", "x", 1, 0) == 0) return true;
       why = "the file system takes no user attributes here";
       return false;
     },
     "ACLs or extended attributes differ"},
};

class TnvDupesKeptApart : public TnvFixture, public testing::WithParamInterface<KeptApartCase> {};

TEST_P(TnvDupesKeptApart, StaysApartWithTheReason) {
  fs::create_directories(P("k"));
  for (const char* name : {"k/a", "k/b", "k/odd"}) {
    WriteBytes(P(name), "equal bytes\n");
    ::chmod(S(name).c_str(), 0644);
  }
  std::string why;
  if (!GetParam().m_Make(P("k/odd"), why)) GTEST_SKIP() << why;
  const RunResult run = Tnv({"dupes", "--link", S("k")});
  ASSERT_EQ(run.m_ExitCode, 0) << run.m_Stderr;
  EXPECT_EQ(InodePartition(Files(P("k"))), (Partition{{S("k/a"), S("k/b")}, {S("k/odd")}}));
  EXPECT_NE(run.m_Stdout.find("not merged: " + S("k/odd") + " (equal to " + S("k/a") + ", but " +
                              GetParam().m_Reason + ")\n"),
            std::string::npos)
      << run.m_Stdout;
}

INSTANTIATE_TEST_SUITE_P(Cases, TnvDupesKeptApart, testing::ValuesIn(kKeptApartCases),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.m_Name); });

struct DupesUsage {
  const char* m_Name;
  std::vector<std::string> m_Args;
};

void PrintTo(const DupesUsage& c, std::ostream* os) { *os << c.m_Name; }

class TnvDupesUsage : public TnvFixture, public testing::WithParamInterface<DupesUsage> {};

TEST_P(TnvDupesUsage, IsRefused) {
  fs::create_directories(P("t"));
  const RunResult run = Tnv(ArgsIn(GetParam().m_Args));
  EXPECT_EQ(run.m_ExitCode, 2) << run.m_Stderr;
  EXPECT_NE(run.m_Stderr.find("Try 'tnv dupes --help'."), std::string::npos) << run.m_Stderr;
}

const DupesUsage kDupesUsages[] = {
    {"DryRunWithoutLink", {"dupes", "--dry-run", "@/t"}},
    {"LinkWithoutTree", {"dupes", "--link"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, TnvDupesUsage, testing::ValuesIn(kDupesUsages),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.m_Name); });

#endif

}  // namespace
}  // namespace tnv::test
