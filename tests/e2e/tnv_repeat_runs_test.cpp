// Two identical runs in a row: the second finds the destination as the first
// left it and changes nothing on disk, down to the change time of every item
// (the destination root's own included), and its log names no item made or
// removed. The tree has files, a hard-link group, symbolic links, empty and
// nested folders, a FIFO and extended attributes; `rsync -aHX --delete` on
// the same tree is the peer that shows such a run is possible. Also: a FIFO
// or device already in place counts as present in a copy, and a copied root
// gets its source's access time.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/tnv_fixture.h"
#include "tests/support/log_file.h"

namespace tnv::test {
namespace {
// Its own names: the test programs are built as unity sources.
namespace repeat {

namespace fs = std::filesystem;

#ifdef TNV_EXE_tnv

// What statx tells of one item, with its extended attributes by name.
struct ItemFacts {
  std::uint64_t m_Inode = 0;
  std::uint32_t m_Mode = 0;
  std::uint32_t m_Owner = 0;
  std::uint32_t m_Group = 0;
  std::uint64_t m_Size = 0;
  std::uint32_t m_Links = 0;
  std::int64_t m_WriteSeconds = 0;
  std::uint32_t m_WriteNanoseconds = 0;
  std::int64_t m_ChangeSeconds = 0;
  std::uint32_t m_ChangeNanoseconds = 0;
  std::map<std::string, std::string> m_Attributes;
  bool operator==(const ItemFacts&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ItemFacts& f) {
  return out << "inode " << f.m_Inode << " mode " << std::oct << f.m_Mode << std::dec << " owner " << f.m_Owner
             << ":" << f.m_Group << " size " << f.m_Size << " links " << f.m_Links << " mtime " << f.m_WriteSeconds
             << "." << f.m_WriteNanoseconds << " ctime " << f.m_ChangeSeconds << "." << f.m_ChangeNanoseconds
             << " xattrs " << f.m_Attributes.size();
}

ItemFacts FactsOf(const fs::path& path) {
  ItemFacts facts;
  struct statx sx {};
  EXPECT_EQ(::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_ALL, &sx), 0) << path;
  facts = ItemFacts{sx.stx_ino,          sx.stx_mode,           sx.stx_uid,          sx.stx_gid,
                    sx.stx_size,         sx.stx_nlink,          sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec,
                    sx.stx_ctime.tv_sec, sx.stx_ctime.tv_nsec,  {}};
  char names[8192];
  const ssize_t length = ::llistxattr(path.c_str(), names, sizeof names);
  for (ssize_t at = 0; at < length;) {
    const std::string name(names + at);
    at += static_cast<ssize_t>(name.size()) + 1;
    char value[8192];
    const ssize_t size = ::lgetxattr(path.c_str(), name.c_str(), value, sizeof value);
    if (size >= 0) facts.m_Attributes[name].assign(value, static_cast<std::size_t>(size));
  }
  return facts;
}

// Every item below `root` and the root itself (""), by relative path.
std::map<std::string, ItemFacts> SnapshotOf(const fs::path& root) {
  std::map<std::string, ItemFacts> items;
  items[""] = FactsOf(root);
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
    items[fs::relative(it->path(), root).string()] = FactsOf(it->path());
  return items;
}

void WriteFile(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

bool KeepsUserAttributes(const fs::path& folder) {
  const fs::path probe = folder / "xattr-probe";
  WriteFile(probe, "x");
  const bool kept = ::setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0;
  fs::remove(probe);
  return kept;
}

void MakeTree(const fs::path& root, bool attributes) {
  fs::create_directories(root / "nested" / "deeper" / "deepest");
  fs::create_directories(root / "empty");
  WriteFile(root / "plain.txt", "plain words\n");
  WriteFile(root / "nested" / "inner.txt", "inner\n");
  WriteFile(root / "nested" / "deeper" / "group.txt", "one file, two names\n");
  fs::create_hard_link(root / "nested" / "deeper" / "group.txt", root / "group-again.txt");
  fs::create_symlink("nested/inner.txt", root / "relative-link");
  fs::create_symlink("/nowhere/at/all", root / "dangling-link");
  fs::create_directory_symlink("nested", root / "folder-link");
  ASSERT_EQ(::mkfifo((root / "nested" / "pipe").c_str(), 0640), 0);
  if (attributes) {
    ASSERT_EQ(::setxattr((root / "plain.txt").c_str(), "user.note", "kept", 4, 0), 0);
    ASSERT_EQ(::setxattr((root / "nested").c_str(), "user.folder", "here", 4, 0), 0);
  }
}

// The log's item lines that make or remove an item.
std::vector<std::string> CreationsAndRemovals(const fs::path& log) {
  std::vector<std::string> found;
  for (const std::string& line : LogLines(log))
    if (line.size() > 2 && (line[0] == '+' || line[0] == '-') && line[2] == ' ') found.push_back(line);
  return found;
}

struct RepeatCase {
  const char* m_Name;
  const char* m_First;   // the verb of the first run
  const char* m_Second;  // the verb of the second
};

const RepeatCase kRepeats[] = {
    {"CopyThenMirror", "copy", "mirror"},
    {"MirrorTwice", "mirror", "mirror"},
};

void PrintTo(const RepeatCase& repeat, std::ostream* out) { *out << repeat.m_Name; }

class TnvRepeatRunsTest : public TnvFixture, public testing::WithParamInterface<RepeatCase> {
 protected:
  void Run(const std::vector<std::string>& args) {
    const RunResult result = Tnv(args);
    ASSERT_EQ(result.m_ExitCode, 0) << result.m_Stdout << result.m_Stderr;
  }
};

void ExpectSame(const std::map<std::string, ItemFacts>& first, const std::map<std::string, ItemFacts>& second,
                const char* who) {
  ASSERT_EQ(first.size(), second.size()) << who;
  for (const auto& [name, facts] : first) {
    const auto found = second.find(name);
    ASSERT_NE(found, second.end()) << who << ": " << name;
    EXPECT_EQ(found->second, facts) << who << ": '" << name << "' changed in a run that had nothing to do";
  }
}

TEST_P(TnvRepeatRunsTest, SecondRunChangesNothing) {
  const RepeatCase& repeat = GetParam();
  const bool attributes = KeepsUserAttributes(P(""));
  MakeTree(P("src"), attributes);
  Run({repeat.m_First, "--quiet", S("src"), S("dest")});
  const std::map<std::string, ItemFacts> first = SnapshotOf(P("dest"));
  Run({repeat.m_Second, "--quiet", "--log", S("second.log"), S("src"), S("dest")});
  ExpectSame(first, SnapshotOf(P("dest")), "tnv");
  EXPECT_EQ(CreationsAndRemovals(P("second.log")), std::vector<std::string>{});
  if (!attributes) std::printf("the temporary folder keeps no user extended attributes: none in the tree\n");

  if (::access("/usr/bin/rsync", X_OK) != 0) return;
  const std::string from = S("src") + "/";
  ASSERT_EQ(RunProgram({"/usr/bin/rsync", "-aHX", "--delete", from, S("rdest")}).m_ExitCode, 0);
  const std::map<std::string, ItemFacts> rsyncFirst = SnapshotOf(P("rdest"));
  ASSERT_EQ(RunProgram({"/usr/bin/rsync", "-aHX", "--delete", from, S("rdest")}).m_ExitCode, 0);
  ExpectSame(rsyncFirst, SnapshotOf(P("rdest")), "rsync -aHX --delete");
}

INSTANTIATE_TEST_SUITE_P(Runs, TnvRepeatRunsTest, testing::ValuesIn(kRepeats),
                         [](const testing::TestParamInfo<RepeatCase>& param) { return param.param.m_Name; });

class TnvRepeatBackupTest : public TnvFixture {};

// A backup always makes a new dated folder; the second of two identical ones
// shares every file with the first (nothing copied afresh), leaves the first
// as it was but for the link counts and change times that sharing moves, and
// its log names no copied or removed item.
TEST_F(TnvRepeatBackupTest, SecondBackupCopiesNothing) {
  const bool attributes = KeepsUserAttributes(P(""));
  MakeTree(P("src"), attributes);
  ASSERT_EQ(Tnv({"backup", "--quiet", S("src"), S("vault")}).m_ExitCode, 0);
  std::vector<fs::path> backups;
  for (const auto& entry : fs::directory_iterator(P("vault"))) backups.push_back(entry.path());
  ASSERT_EQ(backups.size(), 1u);
  std::map<std::string, ItemFacts> before = SnapshotOf(backups[0]);
  ::sleep(1);  // the dated folders are named to the second
  ASSERT_EQ(Tnv({"backup", "--quiet", "--log", S("second.log"), S("src"), S("vault")}).m_ExitCode, 0);
  backups.clear();
  for (const auto& entry : fs::directory_iterator(P("vault"))) backups.push_back(entry.path());
  std::sort(backups.begin(), backups.end());
  ASSERT_EQ(backups.size(), 2u);
  std::map<std::string, ItemFacts> after = SnapshotOf(backups[0]);
  const std::map<std::string, ItemFacts> newer = SnapshotOf(backups[1]);
  for (auto* side : {&before, &after})
    for (auto& [name, facts] : *side)
      if (S_ISREG(facts.m_Mode) || S_ISFIFO(facts.m_Mode)) {
        facts.m_Links = 0;
        facts.m_ChangeSeconds = 0;
        facts.m_ChangeNanoseconds = 0;
      }
  ExpectSame(before, after, "the earlier backup");
  for (const auto& [name, facts] : SnapshotOf(backups[0])) {
    if (!S_ISREG(facts.m_Mode)) continue;
    ASSERT_EQ(newer.count(name), 1u) << name;
    EXPECT_EQ(newer.at(name).m_Inode, facts.m_Inode) << name << " was copied again rather than shared";
  }
  for (const std::string& line : LogLines(P("second.log"))) {
    EXPECT_FALSE(line.starts_with("+f ")) << line;
    EXPECT_FALSE(line.size() > 2 && line[0] == '-' && line[2] == ' ') << line;
  }
}

// The number after `"key":` inside the JSON object that follows `"section":{`.
long long JsonCount(const std::string& json, const std::string& section, const std::string& key) {
  const std::size_t start = json.find("\"" + section + "\":{");
  if (start == std::string::npos) return -1;
  const std::size_t end = json.find('}', start);
  const std::string field = "\"" + key + "\":";
  const std::size_t at = json.find(field, start);
  if (at == std::string::npos || at > end) return -1;
  return std::stoll(json.substr(at + field.size()));
}

class TnvBackupLinkCountTest : public TnvFixture {};

// A backup over an unchanged tree links every name of every file to the
// earlier backup's: each name counts as linked (a name of a hard-link group
// as much as its first), none as skipped, and the bytes linked are those of
// every name.
TEST_F(TnvBackupLinkCountTest, EveryNameOfAnUnchangedGroupCountsLinked) {
  fs::create_directories(P("src") / "sub");
  const std::map<std::string, std::string> files = {{"a", "three names\n"}, {"d", "alone\n"}, {"e", "two\n"}};
  for (const auto& [name, text] : files) std::ofstream(P("src") / name, std::ios::binary) << text;
  fs::create_hard_link(P("src") / "a", P("src") / "sub" / "b");
  fs::create_hard_link(P("src") / "a", P("src") / "c");
  fs::create_hard_link(P("src") / "e", P("src") / "sub" / "f");
  long long names = 0;
  long long bytes = 0;
  for (const auto& entry : fs::recursive_directory_iterator(P("src")))
    if (entry.is_regular_file()) {
      ++names;
      bytes += static_cast<long long>(entry.file_size());
    }
  ASSERT_EQ(Tnv({"backup", "--quiet", S("src"), S("vault")}).m_ExitCode, 0);
  ::sleep(1);  // the dated folders are named to the second
  const RunResult second = Tnv({"backup", "--json", S("src"), S("vault")});
  ASSERT_EQ(second.m_ExitCode, 0) << second.m_Stdout << second.m_Stderr;
  EXPECT_EQ(JsonCount(second.m_Stdout, "files", "linked"), names) << second.m_Stdout;
  EXPECT_EQ(JsonCount(second.m_Stdout, "files", "linkSkipped"), 0) << second.m_Stdout;
  EXPECT_EQ(JsonCount(second.m_Stdout, "files", "copied"), 0) << second.m_Stdout;
  EXPECT_EQ(JsonCount(second.m_Stdout, "bytes", "linked"), bytes) << second.m_Stdout;
  // Linked indeed: every name of the new backup is the earlier one's file.
  std::vector<fs::path> backups;
  for (const auto& entry : fs::directory_iterator(P("vault"))) backups.push_back(entry.path());
  std::sort(backups.begin(), backups.end());
  ASSERT_EQ(backups.size(), 2u);
  for (const auto& entry : fs::recursive_directory_iterator(P("src"))) {
    if (!entry.is_regular_file()) continue;
    const fs::path relative = fs::relative(entry.path(), P("src"));
    struct stat earlier {};
    struct stat newer {};
    ASSERT_EQ(::lstat((backups[0] / relative).c_str(), &earlier), 0) << relative;
    ASSERT_EQ(::lstat((backups[1] / relative).c_str(), &newer), 0) << relative;
    EXPECT_EQ(newer.st_ino, earlier.st_ino) << relative << " is not linked to the earlier backup";
  }
}

class TnvPresentSpecialFileTest : public TnvFixture {};

// A FIFO (and, as root, a device) already in place is present to a second
// copy into the same folder: not made again, and logged "=f".
TEST_F(TnvPresentSpecialFileTest, SecondCopyFindsThemPresent) {
  fs::create_directories(P("src"));
  fs::create_directories(P("dest"));
  WriteFile(P("src") / "plain.txt", "words\n");
  ASSERT_EQ(::mkfifo((P("src") / "pipe").c_str(), 0644), 0);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::mknod((P("src") / "device").c_str(), S_IFCHR | 0644, makedev(1, 3)), 0);
  }
  ASSERT_EQ(Tnv({"copy", "--quiet", S("src"), S("dest")}).m_ExitCode, 0);
  const std::map<std::string, ItemFacts> first = SnapshotOf(P("dest") / "src");
  ASSERT_EQ(Tnv({"copy", "--quiet", "--log", S("second.log"), S("src"), S("dest")}).m_ExitCode, 0);
  ExpectSame(first, SnapshotOf(P("dest") / "src"), "tnv copy");
  const std::vector<std::string> lines = LogLines(P("second.log"));
  std::vector<std::string> special{"pipe"};
  if (root) {
    special.push_back("device");
  } else {
    std::printf("not root: no device in the tree (only root makes devices)\n");
  }
  for (const std::string& name : special) {
    const std::string present = "=f " + (P("dest") / "src" / name).string();
    EXPECT_NE(std::find(lines.begin(), lines.end(), present), lines.end()) << "no line " << present;
  }
}

class TnvRootAccessTimeTest : public TnvFixture {};

// A copied root gets its source root's access time, as every folder below it
// does.
TEST_F(TnvRootAccessTimeTest, CopiedRootKeepsTheSourceAccessTime) {
  fs::create_directories(P("src") / "inner");
  WriteFile(P("src") / "inner" / "a.txt", "a\n");
  struct stat status {};
  ASSERT_EQ(::stat(P("src").c_str(), &status), 0);
  // Later than its write time and recent: reading the folder leaves it (relatime).
  struct timespec times[2] = {status.st_mtim, {0, UTIME_OMIT}};
  times[0].tv_sec += 1;
  times[0].tv_nsec = 123456789;
  ASSERT_EQ(::utimensat(AT_FDCWD, P("src").c_str(), times, 0), 0);
  ASSERT_EQ(Tnv({"copy", "--quiet", S("src"), S("dest")}).m_ExitCode, 0);
  struct stat source {};
  struct stat copy {};
  ASSERT_EQ(::stat(P("src").c_str(), &source), 0);
  ASSERT_EQ(::stat(P("dest").c_str(), &copy), 0);
  EXPECT_EQ(copy.st_atim.tv_sec, source.st_atim.tv_sec);
  EXPECT_EQ(copy.st_atim.tv_nsec, source.st_atim.tv_nsec);
}

#endif

}  // namespace repeat
}  // namespace
}  // namespace tnv::test
