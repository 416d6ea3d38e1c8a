// Copies keep their source's access and write times to the nanosecond, as
// `cp -a` and `rsync -a` do: tools that compare times (make and its kind)
// see a copy as new or old as its source only when they are equal to the
// last digit. Every item has times whose nanoseconds are not a multiple of
// 100, so a copy that keeps only 100-ns units shows. Checked with statx on
// both sides, nanoseconds as numbers.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/sample_tree.h"
#include "tests/e2e/tnv_fixture.h"

namespace tnv::test {
namespace {

namespace fs = std::filesystem;

#ifdef TNV_EXE_tnv

struct ItemTimes {
  struct timespec m_Access {};
  struct timespec m_Write {};
  struct timespec m_Change {};
};

ItemTimes TimesOf(const fs::path& path) {
  struct statx sx {};
  ItemTimes times;
  EXPECT_EQ(::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_ATIME | STATX_MTIME | STATX_CTIME, &sx), 0)
      << path;
  times.m_Access = {static_cast<time_t>(sx.stx_atime.tv_sec), static_cast<long>(sx.stx_atime.tv_nsec)};
  times.m_Write = {static_cast<time_t>(sx.stx_mtime.tv_sec), static_cast<long>(sx.stx_mtime.tv_nsec)};
  times.m_Change = {static_cast<time_t>(sx.stx_ctime.tv_sec), static_cast<long>(sx.stx_ctime.tv_nsec)};
  return times;
}

bool Equal(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

std::string Text(const struct timespec& t) { return std::to_string(t.tv_sec) + "." + std::to_string(t.tv_nsec); }

// The items below the source root, as relative names, deepest first so that
// a folder's times are set after its content.
const std::vector<std::string> kItems = {"folder/inner.txt", "folder", "a.txt", "link", "fifo"};
// The items whose times a copy takes from the walk and gives back at the end.
bool FolderOrLink(const std::string& name) { return name == "folder" || name == "link"; }

// Which access times a command keeps: a copy and a backup keep those of
// folders and links and leave a file's to the system (reading the source
// and writing the copy); a mirror keeps every one. An item that a run leaves
// alone keeps the access time its own reading gave it.
enum class AccessTimes { None, Folders, FoldersAndLinks, All };

class TnvNanosecondTimesTest : public TnvFixture {
 protected:
  void SetUp() override {
    TnvFixture::SetUp();
    MakeFile(P("src/a.txt"), "alpha\n");
    MakeFile(P("src/folder/inner.txt"), std::string(70000, 'i'));
    fs::create_symlink("a.txt", P("src/link"));
    ASSERT_EQ(::mkfifo(P("src/fifo").c_str(), 0644), 0);
  }

  // Gives every item (and the root) times with nanoseconds that no 100-ns
  // unit holds. Set again before each run: reading a file or listing a
  // folder moves its access time on.
  void SetSourceTimes() {
    long step = 0;
    for (const std::string& name : kItems) SetTimes(P("src") / name, ++step);
    SetTimes(P("src"), ++step);
  }
  void SetTimes(const fs::path& path, long step) {
    const struct timespec times[2] = {{1500000000 + step, 123456789 - step}, {1600000000 + step, 182457001 + step}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
    m_Expected[path.lexically_relative(P("src")).string()] = {times[0], times[1], {}};
  }

  // Every item of the copy at `destination` has its source's write time and,
  // where the command keeps it, its access time; the root its write time
  // (its access time moves as the copy lists it).
  void ExpectSameTimes(const fs::path& destination, AccessTimes access) {
    for (const std::string& name : kItems) {
      const ItemTimes copy = TimesOf(destination / name);
      EXPECT_TRUE(Equal(copy.m_Write, m_Expected[name].m_Write))
          << name << ": write time " << Text(copy.m_Write) << ", source " << Text(m_Expected[name].m_Write);
      const bool kept = access == AccessTimes::All || (access == AccessTimes::FoldersAndLinks && FolderOrLink(name)) ||
                        (access == AccessTimes::Folders && name == "folder");
      if (!kept) continue;
      EXPECT_TRUE(Equal(copy.m_Access, m_Expected[name].m_Access))
          << name << ": access time " << Text(copy.m_Access) << ", source " << Text(m_Expected[name].m_Access);
    }
    const ItemTimes root = TimesOf(destination);
    EXPECT_TRUE(Equal(root.m_Write, m_Expected["."].m_Write))
        << "root: write time " << Text(root.m_Write) << ", source " << Text(m_Expected["."].m_Write);
  }

  void Run(std::vector<std::string> args) {
    const RunResult r = Tnv(std::move(args));
    ASSERT_EQ(r.m_ExitCode, 0) << r.m_Stdout << r.m_Stderr;
  }

  std::map<std::string, ItemTimes> m_Expected;
};

TEST_F(TnvNanosecondTimesTest, CopyKeepsEveryItemsTimesToTheNanosecond) {
  SetSourceTimes();
  Run({"copy", "--quiet", "-T", S("src"), S("dst")});
  ExpectSameTimes(P("dst"), AccessTimes::FoldersAndLinks);
}

TEST_F(TnvNanosecondTimesTest, MirrorKeepsThemAndASecondMirrorChangesNothing) {
  SetSourceTimes();
  Run({"mirror", "--quiet", S("src"), S("dst")});
  ExpectSameTimes(P("dst"), AccessTimes::All);

  // Nothing is written again: any write of content, times or attributes
  // would move an item's change time.
  std::map<std::string, struct timespec> changed;
  for (const std::string& name : kItems) changed[name] = TimesOf(P("dst") / name).m_Change;
  SetSourceTimes();
  Run({"mirror", "--quiet", S("src"), S("dst")});
  // The mirror lists the destination's folders (which moves their access
  // times on) and writes nothing.
  ExpectSameTimes(P("dst"), AccessTimes::None);
  for (const std::string& name : kItems)
    EXPECT_TRUE(Equal(TimesOf(P("dst") / name).m_Change, changed[name])) << name << " was written again";
}

// A mirror over a copy whose times were cut to 100-ns units (as older
// versions left them) takes the items as unchanged: nothing is copied again.
TEST_F(TnvNanosecondTimesTest, MirrorTakesTimesCutTo100NanosecondsAsUnchanged) {
  SetSourceTimes();
  Run({"mirror", "--quiet", S("src"), S("dst")});
  for (const std::string& name : {std::string("a.txt"), std::string("folder/inner.txt")}) {
    const ItemTimes source = m_Expected[name];
    const struct timespec cut[2] = {{source.m_Access.tv_sec, source.m_Access.tv_nsec / 100 * 100},
                                    {source.m_Write.tv_sec, source.m_Write.tv_nsec / 100 * 100}};
    ASSERT_EQ(::utimensat(AT_FDCWD, P("dst/" + name).c_str(), cut, AT_SYMLINK_NOFOLLOW), 0);
  }
  std::map<std::string, struct timespec> changed;
  for (const char* name : {"a.txt", "folder/inner.txt"}) changed[name] = TimesOf(P("dst") / name).m_Change;
  SetSourceTimes();
  Run({"mirror", "--quiet", S("src"), S("dst")});
  for (const char* name : {"a.txt", "folder/inner.txt"})
    EXPECT_TRUE(Equal(TimesOf(P("dst") / name).m_Change, changed[name])) << name << " was copied again";
}

TEST_F(TnvNanosecondTimesTest, BackupKeepsThemInTheFirstAndInALaterBackup) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "first backup (a copy)" : "later backup (a clone and a mirror)");
    SetSourceTimes();
    const std::vector<fs::path> before = [&] {
      std::vector<fs::path> made;
      if (fs::exists(P("vault")))
        for (const auto& entry : fs::directory_iterator(P("vault"))) made.push_back(entry.path());
      return made;
    }();
    Run({"backup", "--quiet", S("src"), S("vault")});
    fs::path newest;
    for (const auto& entry : fs::directory_iterator(P("vault")))
      if (entry.is_directory() && std::find(before.begin(), before.end(), entry.path()) == before.end())
        newest = entry.path();
    ASSERT_FALSE(newest.empty()) << "no new backup folder";
    // A later backup's folders are made anew; its files are the earlier
    // backup's, linked. Its links are the earlier backup's, copied, and then
    // read to see whether they still lead where the source's do: reading a
    // link moves its access time on (relatime), so only the write time of a
    // link in a later backup is the source's.
    ExpectSameTimes(newest, round == 0 ? AccessTimes::FoldersAndLinks : AccessTimes::Folders);
  }
}

#endif

}  // namespace
}  // namespace tnv::test
