// tnv -v as a user runs it: after a first run, a second one over known
// changes prints exactly a line per changed item (code, space, path relative
// to the tree's root) and nothing for the unchanged ones; a run with nothing
// to do prints nothing. The dry runs of copy, clone and move change nothing
// (an lstat snapshot of the whole test folder before and after) and print the
// lines the real run then prints.
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/sample_tree.h"
#include "tests/e2e/tnv_fixture.h"

namespace tnv::test {
namespace {

namespace fs = std::filesystem;

#ifdef TNV_EXE_tnv

// The lines of an output, sorted: the order of the lines is the log's, which
// a test need not pin down.
std::vector<std::string> SortedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

struct ItemizeCase {
  const char* m_Name;
  std::vector<std::string> m_Command;  // before SOURCE and DEST
  std::vector<std::string> m_Expected;  // sorted
};

class TnvItemizeTest : public TnvFixture, public testing::WithParamInterface<ItemizeCase> {};

TEST_P(TnvItemizeTest, ASecondRunListsExactlyItsChanges) {
  const ItemizeCase& c = GetParam();
  auto run = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = c.m_Command;
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(S("src"));
    args.push_back(S("dst"));
    return Tnv(args);
  };
  MakeSampleTree(P("src"));
  const RunResult first = run({"--quiet"});
  ASSERT_EQ(first.m_ExitCode, 0) << first.m_Stderr;

  MakeFile(P("src/new.txt"), "new\n", 0644, 100);             // created
  AddHardLink(P("src/new.txt"), P("src/pair/new-twin.txt"));   // a hard link
  MakeFile(P("src/a.txt"), "alpha, longer now\n", 0644, 110);  // content changed
  ASSERT_EQ(::chmod(P("src/bin/run.sh").c_str(), 0700), 0);    // only the mode changed
  fs::remove(P("src/docs/to-a"));                              // a link re-aimed
  MakeSymlink("../h1.bin", P("src/docs/to-a"));
  MakeFile(P("dst/extra.txt"), "only here\n", 0644, 120);      // removed by a mirror
  FixDirectoryTimes(P("src"));

  const RunResult second = run({"-v", "--quiet"});
  ASSERT_EQ(second.m_ExitCode, 0) << second.m_Stderr;
  EXPECT_EQ(SortedLines(second.m_Stdout), c.m_Expected) << second.m_Stdout;
  EXPECT_EQ(second.m_Stderr, "");
  // The lines say what happened: checked on the disk.
  const bool modeListed = second.m_Stdout.find("+f bin/run.sh\n") != std::string::npos;
  struct stat script {};
  ASSERT_EQ(::lstat(P("dst/bin/run.sh").c_str(), &script), 0);
  EXPECT_EQ((script.st_mode & 07777) == 0700, modeListed);
  const bool linkListed = second.m_Stdout.find("+s docs/to-a\n") != std::string::npos;
  EXPECT_EQ(fs::read_symlink(P("dst/docs/to-a")) == "../h1.bin", linkListed);
  EXPECT_EQ(fs::exists(fs::symlink_status(P("dst/extra.txt"))),
            second.m_Stdout.find("-f extra.txt\n") == std::string::npos);
  EXPECT_TRUE(fs::equivalent(P("dst/new.txt"), P("dst/pair/new-twin.txt")));

  const RunResult third = run({"--itemize", "--quiet"});
  ASSERT_EQ(third.m_ExitCode, 0) << third.m_Stderr;
  EXPECT_EQ(third.m_Stdout, "") << "a run with nothing to do lists something";
}

// The new pair of hard links is copied once, under the name that comes first
// in the walk, and linked for the other. A copy over an earlier copy, like a
// mirror, gives the script its new mode and makes the re-aimed link anew, and
// says so.
const ItemizeCase kItemizeCases[] = {
    {"Mirror",
     {"mirror"},
     {"*h new.txt", "+f a.txt", "+f bin/run.sh", "+f pair/new-twin.txt", "+s docs/to-a", "-f extra.txt"}},
    {"Copy",
     {"copy", "-T"},
     {"*h new.txt", "+f a.txt", "+f bin/run.sh", "+f pair/new-twin.txt", "+s docs/to-a"}},
};
INSTANTIATE_TEST_SUITE_P(Cases, TnvItemizeTest, testing::ValuesIn(kItemizeCases),
                         [](const testing::TestParamInfo<ItemizeCase>& row) { return row.param.m_Name; });

class TnvItemizeFixture : public TnvFixture {};

// With --json standard output is the one report object: no change lines.
TEST_F(TnvItemizeFixture, JsonKeepsTheChangeLinesOut) {
  MakeSampleTree(P("src"));
  const RunResult r = Tnv({"copy", "-v", "--json", S("src"), S("dst")});
  ASSERT_EQ(r.m_ExitCode, 0) << r.m_Stderr;
  ASSERT_FALSE(r.m_Stdout.empty());
  EXPECT_EQ(r.m_Stdout.front(), '{') << r.m_Stdout;
  EXPECT_EQ(r.m_Stdout.find("+f "), std::string::npos) << r.m_Stdout;
}

struct PlanCase {
  const char* m_Name;
  const char* m_Command;
};

class TnvPlanTest : public TnvFixture, public testing::WithParamInterface<PlanCase> {};

TEST_P(TnvPlanTest, ChangesNothingAndListsWhatTheRealRunDoes) {
  const char* command = GetParam().m_Command;
  MakeSampleTree(P("src"));
  // An absolute link into the tree, which a move re-aims and a copy re-makes.
  MakeSymlink(S("src/a.txt"), P("src/docs/abs-a"));
  const auto before = Snapshot(m_Temp.Path());

  const RunResult plan = Tnv({command, "--dry-run", "--quiet", S("src"), S("dst")});
  ASSERT_EQ(plan.m_ExitCode, 0) << plan.m_Stderr;
  EXPECT_EQ(Snapshot(m_Temp.Path()), before) << "the plan changed something";
  EXPECT_FALSE(plan.m_Stdout.empty());

  const RunResult real = Tnv({command, "-v", "--quiet", S("src"), S("dst")});
  ASSERT_EQ(real.m_ExitCode, 0) << real.m_Stderr;
  EXPECT_EQ(SortedLines(plan.m_Stdout), SortedLines(real.m_Stdout)) << plan.m_Stdout << "---\n" << real.m_Stdout;
  EXPECT_TRUE(fs::is_symlink(P("dst/docs/abs-a"))) << "the real run did not run";
}

const PlanCase kPlanCases[] = {{"Copy", "copy"}, {"Clone", "clone"}, {"Move", "move"}};
INSTANTIATE_TEST_SUITE_P(Cases, TnvPlanTest, testing::ValuesIn(kPlanCases),
                         [](const testing::TestParamInfo<PlanCase>& row) { return row.param.m_Name; });

// A change of metadata alone (no content, size or time moved) is a change a
// mirror makes in place: -v lists it once, and a run after it lists nothing.
// The item's metadata afterwards is checked on the disk, against the source.
struct MetadataCase {
  const char* m_Name;
  const char* m_Item;  // below src and dst
  enum class Needs { Nothing, UserAttributes, AccessLists } m_Needs;
  std::function<void(const fs::path&)> m_Change;
  const char* m_Expected;  // the one line of -v
};

void PrintTo(const MetadataCase& c, std::ostream* out) { *out << c.m_Name; }

// One extended attribute of `path` (not followed), or "" without it.
std::string AttributeOf(const fs::path& path, const char* name) {
  char value[4096];
  const ssize_t size = ::lgetxattr(path.c_str(), name, value, sizeof value);
  return size < 0 ? std::string() : std::string(value, static_cast<std::size_t>(size));
}

void SetFacl(const fs::path& path, const char* entry) {
  const RunResult r = RunProgram({"/usr/bin/setfacl", "-m", entry, path.string()});
  ASSERT_EQ(r.m_ExitCode, 0) << r.m_Stderr;
}

// Why the case cannot run in `folder`, or "" when it can.
std::string MissingFor(MetadataCase::Needs needs, const fs::path& folder) {
  const fs::path probe = folder / "probe";
  std::ofstream(probe) << "x";
  std::string missing;
  if (needs == MetadataCase::Needs::UserAttributes && ::setxattr(probe.c_str(), "user.probe", "1", 1, 0) != 0)
    missing = "the temporary folder's file system keeps no user extended attributes";
  if (needs == MetadataCase::Needs::AccessLists) {
    if (::access("/usr/bin/setfacl", X_OK) != 0)
      missing = "setfacl is not installed (package acl)";
    else if (RunProgram({"/usr/bin/setfacl", "-m", "u:daemon:r", probe.string()}).m_ExitCode != 0)
      missing = "the temporary folder's file system keeps no POSIX ACLs";
  }
  fs::remove(probe);
  return missing;
}

class TnvItemizeMetadataTest : public TnvFixture, public testing::WithParamInterface<MetadataCase> {};

TEST_P(TnvItemizeMetadataTest, AChangeInPlaceIsListedOnce) {
  const MetadataCase& c = GetParam();
  if (const std::string missing = MissingFor(c.m_Needs, m_Temp.Path()); !missing.empty()) GTEST_SKIP() << missing;
  MakeFile(P("src/f.txt"), "content\n", 0644, 10);
  MakeFile(P("src/sub/g.txt"), "more\n", 0644, 20);
  ASSERT_EQ(::chmod(P("src/sub").c_str(), 0755), 0);
  FixDirectoryTimes(P("src"));
  const RunResult first = Tnv({"mirror", "--quiet", S("src"), S("dst")});
  ASSERT_EQ(first.m_ExitCode, 0) << first.m_Stderr;

  const fs::path source = P("src") / c.m_Item;
  struct stat before {};
  ASSERT_EQ(::lstat(source.c_str(), &before), 0);
  c.m_Change(source);
  struct stat after {};
  ASSERT_EQ(::lstat(source.c_str(), &after), 0);
  ASSERT_EQ(after.st_size, before.st_size);
  ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec) << "the change moved the time";
  ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << "the change moved the time";

  const RunResult second = Tnv({"mirror", "-v", "--quiet", S("src"), S("dst")});
  ASSERT_EQ(second.m_ExitCode, 0) << second.m_Stderr;
  EXPECT_EQ(second.m_Stdout, std::string(c.m_Expected) + "\n");
  const fs::path copy = P("dst") / c.m_Item;
  struct stat made {};
  ASSERT_EQ(::lstat(copy.c_str(), &made), 0);
  EXPECT_EQ(made.st_mode & 07777, after.st_mode & 07777);
  for (const char* name : {"system.posix_acl_access", "user.note"})
    EXPECT_EQ(AttributeOf(copy, name), AttributeOf(source, name)) << name;

  const RunResult third = Tnv({"mirror", "-v", "--quiet", S("src"), S("dst")});
  ASSERT_EQ(third.m_ExitCode, 0) << third.m_Stderr;
  EXPECT_EQ(third.m_Stdout, "") << "a run with nothing to do lists something";
}

using Needs = MetadataCase::Needs;
const MetadataCase kMetadataCases[] = {
    {"FileMode", "f.txt", Needs::Nothing, [](const fs::path& p) { ASSERT_EQ(::chmod(p.c_str(), 0600), 0); },
     "+f f.txt"},
    {"FileAccessList", "f.txt", Needs::AccessLists, [](const fs::path& p) { SetFacl(p, "u:daemon:r"); },
     "+f f.txt"},
    {"FileUserAttribute", "f.txt", Needs::UserAttributes,
     [](const fs::path& p) { ASSERT_EQ(::lsetxattr(p.c_str(), "user.note", "v2", 2, 0), 0); }, "+f f.txt"},
    {"FolderMode", "sub", Needs::Nothing, [](const fs::path& p) { ASSERT_EQ(::chmod(p.c_str(), 0700), 0); },
     "^d sub"},
    {"FolderAccessList", "sub", Needs::AccessLists, [](const fs::path& p) { SetFacl(p, "u:daemon:rx"); },
     "^d sub"},
};
INSTANTIATE_TEST_SUITE_P(Cases, TnvItemizeMetadataTest, testing::ValuesIn(kMetadataCases),
                         [](const testing::TestParamInfo<MetadataCase>& row) { return row.param.m_Name; });

#endif  // TNV_EXE_tnv

}  // namespace
}  // namespace tnv::test
