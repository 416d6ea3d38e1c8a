// A damaged argument file does nothing. Each sound file of a multi-item
// command (written by `tnv --argument-file`, as a user makes one) is cut
// short at every line end and at a sample of other unit boundaries; the
// helper, run on each cut, must end with 13 and leave the work folder and
// every folder above it as they were. Only a cut that ends exactly after a
// whole record is a sound file itself, and runs that record. And a mirror or
// a Tempvault copy whose source lies inside its destination is refused
// before anything changes.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/driver_harness.h"
#include "tests/e2e/tree_oracle.h"

namespace tnv::test {
namespace {

namespace fs = std::filesystem;

#if defined(TNV_EXE_TnvUacHelper) && defined(TNV_EXE_tnv)

constexpr int kExitNoSingleItemCommand = 1;
constexpr int kExitMalformed = 13;

// One item as a run could change it, in one comparable line.
std::string Describe(const OracleItem& item) {
  return std::string(1, item.m_Type) + " mode " + std::to_string(item.m_Mode) + " inode " +
         std::to_string(item.m_Inode) + " links " + std::to_string(item.m_Links) + " mtime " +
         std::to_string(item.m_MtimeTicks) + " bytes " + std::to_string(item.m_Content.size()) + ":" +
         std::to_string(std::hash<std::string>{}(item.m_Content)) + " link '" + item.m_Link + "'";
}

// What the disk holds where a run could change it: every item below the
// work folder, and in each folder above it the names that a path cut short
// could produce (any name that begins one of the work folder's components
// or one of the names below it).
using DiskState = std::map<std::string, std::string>;

class DamagedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(Work());
    // The settings store is made by the first run; it lies outside the work
    // folder, but settle it before anything is compared.
    ASSERT_EQ(m_H.Run("").m_ExitCode, kExitNoSingleItemCommand);
  }

  fs::path Work() const { return m_H.Dir() / "work"; }
  fs::path W(const std::string& name) const { return Work() / name; }
  std::string S(const std::string& name) const { return W(name).string(); }

  RunResult Tnv(std::vector<std::string> args) const {
    args.insert(args.begin(), TNV_EXE_tnv);
    return RunProgram(args, m_H.Environment());
  }

  // The argument file tnv writes for `args` (which must not name the file).
  std::string WrittenBy(std::vector<std::string> args) const {
    const fs::path file = m_H.Dir() / "written.args";
    args.insert(args.begin() + 1, {"--quiet", "--argument-file", file.string()});
    const RunResult r = Tnv(args);
    EXPECT_EQ(r.m_ExitCode, 0) << r.m_Stderr;
    return ReadBytes(file);
  }

  DiskState Capture() const {
    DiskState state;
    std::set<std::string> components;
    for (const auto& part : Work()) components.insert(part.string());
    const OracleTree tree = Scan(Work());
    for (const auto& [name, item] : tree) {
      state["work/" + name] = Describe(item);
      for (const auto& part : fs::path(name)) components.insert(part.string());
    }
    auto watched = [&](const std::string& name) {
      for (const std::string& component : components)
        if (component.rfind(name, 0) == 0) return true;
      return false;
    };
    for (fs::path above = Work().parent_path();; above = above.parent_path()) {
      if (DIR* dir = ::opendir(above.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
          const std::string name = entry->d_name;
          if (name != "." && name != ".." && watched(name)) state[above.string() + " holds " + name] = "";
        }
        ::closedir(dir);
      }
      if (above == above.parent_path()) break;
    }
    return state;
  }

  static void ExpectSameState(const DiskState& before, const DiskState& after, const std::string& what) {
    if (before == after) return;
    std::string differences;
    for (const auto& [key, value] : before) {
      const auto it = after.find(key);
      if (it == after.end()) differences += "  gone: " + key + "\n";
      else if (it->second != value) differences += "  changed: " + key + "\n";
    }
    for (const auto& [key, value] : after)
      if (before.count(key) == 0) differences += "  new: " + key + "\n";
    ADD_FAILURE() << what << " changed the disk:\n" << differences;
  }

  DriverHarness m_H;
};

// A small tree with what a job carries: folders, files, a hard-link group
// across folders, a symbolic link.
void MakeSmallTree(const fs::path& root) {
  MakeFile(root / "a.txt", "alpha\n", 0644, 10);
  MakeFile(root / "docs" / "b.txt", "beta\n", 0640, 20);
  MakeHardLink(root / "a.txt", root / "docs" / "a-again.txt");
  MakeSymlink("../a.txt", root / "docs" / "to-a");
  FixDirectoryTimes(root);
}

// Byte lengths at which to cut a file: 0, every line end, and every
// `stride`-th unit boundary, which falls inside a line or just before its LF
// (every unit boundary is tried in-process by the helper's own tests; a run
// of the program costs a process). The whole file is left out.
std::vector<std::size_t> CutPoints(const std::string& bytes, std::size_t stride) {
  std::set<std::size_t> cuts{0};
  for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
    if (bytes[at] == '\n' && bytes[at + 1] == 0) cuts.insert(at + 2);
    if ((at / 2) % stride == stride / 2) cuts.insert(at);
  }
  cuts.erase(bytes.size());
  return {cuts.begin(), cuts.end()};
}

enum class Kind { Copy, Clone, Move, Mirror, Backup };

struct KindCase {
  const char* m_Name;
  Kind m_Kind;
  char m_Letter;
};

class DamagedFileOfEachKind : public DamagedFileTest, public ::testing::WithParamInterface<KindCase> {
 protected:
  // Makes the trees and gives the argument file tnv writes for the kind.
  std::string Prepare() {
    MakeSmallTree(W("s"));
    switch (GetParam().m_Kind) {
      case Kind::Copy: return WrittenBy({"copy", "-T", S("s"), S("c")});
      case Kind::Clone: return WrittenBy({"clone", "-T", S("s"), S("c")});
      case Kind::Move: return WrittenBy({"move", S("s"), S("m")});
      case Kind::Mirror:
        // The destination differs: an extra file, a changed one, one missing.
        MakeSmallTree(W("d"));
        MakeFile(W("d") / "extra.txt", "only here\n");
        MakeFile(W("d") / "docs" / "b.txt", "changed\n", 0644, 5);
        fs::remove(W("d") / "docs" / "to-a");
        FixDirectoryTimes(W("d"));
        return WrittenBy({"mirror", S("s"), S("d")});
      case Kind::Backup: {
        const RunResult first = Tnv({"backup", "--quiet", S("s"), S("vault")});
        EXPECT_EQ(first.m_ExitCode, 0) << first.m_Stderr;
        MakeFile(W("s") / "new.txt", "after the first backup\n");
        return WrittenBy({"backup", S("s"), S("vault")});
      }
    }
    return {};
  }

  // What the whole file must have done.
  void ExpectTheRecordRan(const DiskState& before) {
    switch (GetParam().m_Kind) {
      case Kind::Copy:
      case Kind::Clone: EXPECT_EQ(Names(Scan(W("c"))), Names(Scan(W("s")))); break;
      case Kind::Mirror: EXPECT_EQ(Names(Scan(W("d"))), Names(Scan(W("s")))); break;
      case Kind::Backup: {
        std::size_t backups = 0;
        for (const auto& entry : fs::directory_iterator(W("vault"))) {
          (void)entry;
          ++backups;
        }
        EXPECT_EQ(backups, 2u);
        break;
      }
      case Kind::Move:
        // The smart move re-aims links where the tree now lies; the tree
        // was not moved here, so the record need not change anything.
        (void)before;
        break;
    }
  }
};

TEST_P(DamagedFileOfEachKind, EveryCutEndsWithThirteenAndChangesNothing) {
  const std::string bytes = Prepare();
  ASSERT_FALSE(HasFailure());
  ASSERT_GE(bytes.size(), 4u);
  ASSERT_EQ(bytes.substr(0, 4), std::string("-\0", 2) + GetParam().m_Letter + std::string(1, '\0'));
  const DiskState before = Capture();
  std::size_t tried = 0;
  for (const std::size_t cut : CutPoints(bytes, 97)) {
    const RunResult r = m_H.Run(bytes.substr(0, cut));
    ++tried;
    const std::string what = "the first " + std::to_string(cut) + " of " + std::to_string(bytes.size()) + " bytes";
    EXPECT_EQ(r.m_ExitCode, cut == 0 ? kExitNoSingleItemCommand : kExitMalformed) << what << "\n" << r.m_Stderr;
    ExpectSameState(before, Capture(), what);
    if (HasFailure()) break;  // one broken cut tells enough; the rest would repeat it
  }
  RecordProperty("cuts", static_cast<int>(tried));
  EXPECT_GT(tried, 20u);

  // The whole file is sound and runs.
  const RunResult whole = m_H.Run(bytes);
  EXPECT_EQ(whole.m_ExitCode, kExitNoSingleItemCommand) << whole.m_Stderr;
  ExpectTheRecordRan(before);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DamagedFileOfEachKind,
                         ::testing::Values(KindCase{"SmartCopy", Kind::Copy, 's'},
                                           KindCase{"SmartClone", Kind::Clone, 't'},
                                           KindCase{"SmartMove", Kind::Move, 'r'},
                                           KindCase{"Mirror", Kind::Mirror, 'w'},
                                           KindCase{"Tempvault", Kind::Backup, 'v'}),
                         [](const ::testing::TestParamInfo<KindCase>& c) { return std::string(c.param.m_Name); });

// Two records: a mirror, then a copy, both walked by the helper. A cut
// inside the first record runs nothing; a cut exactly after it runs the
// mirror alone and ends with 1; a cut inside the second runs the mirror and
// nothing more, and ends with 13. The mirror has been run until it had
// nothing left to change, so that each run of it leaves the disk as it is
// and only its log (outside the work folder) tells that it ran.
TEST_F(DamagedFileTest, ACutAfterAWholeRecordRunsThatRecordOnly) {
  MakeSmallTree(W("s"));
  MakeSmallTree(W("d"));
  MakeFile(W("d") / "extra.txt", "only here\n");
  FileInfoContainer mirrorSource, mirrorDestination, copy;
  AddAnchor(mirrorSource, W("s"), W("d"));
  mirrorSource.m_Flags |= kJobWalk;
  mirrorSource.m_Flags2 |= kJobLog;
  AddAnchor(mirrorDestination, W("d"), W("s"));
  mirrorDestination.m_Flags |= kJobWalk;
  AddAnchor(copy, W("s"), W("c"));
  copy.m_Flags |= kJobWalk;
  const std::string first = m_H.Record('w') + m_H.Job(mirrorSource) + m_H.Job(mirrorDestination) +
                            DriverHarness::NoPlace();
  const std::string bytes = first + m_H.Record('s') + m_H.Job(copy) + DriverHarness::NoPlace();
  for (int settle = 0; settle < 2; ++settle) ASSERT_EQ(m_H.Run(first).m_ExitCode, kExitNoSingleItemCommand);
  ASSERT_EQ(Names(Scan(W("d"))), Names(Scan(W("s"))));
  auto logSize = [&] { return fs::exists(m_H.LogPath()) ? fs::file_size(m_H.LogPath()) : 0; };

  const DiskState settled = Capture();
  std::set<std::size_t> cuts;
  for (const std::size_t cut : CutPoints(bytes, 97)) cuts.insert(cut);
  cuts.insert(first.size());
  for (const std::size_t cut : cuts) {
    const auto logBefore = logSize();
    const RunResult r = m_H.Run(bytes.substr(0, cut));
    const std::string what = "the first " + std::to_string(cut) + " of " + std::to_string(bytes.size()) + " bytes";
    const bool wholeRecords = cut == 0 || cut == first.size();
    EXPECT_EQ(r.m_ExitCode, wholeRecords ? kExitNoSingleItemCommand : kExitMalformed) << what;
    EXPECT_EQ(logSize() > logBefore, cut >= first.size()) << what << ": whether the mirror ran";
    ExpectSameState(settled, Capture(), what);
    if (HasFailure()) break;
  }
  RecordProperty("cuts", static_cast<int>(cuts.size()));
  EXPECT_EQ(m_H.Run(bytes).m_ExitCode, kExitNoSingleItemCommand);
  EXPECT_EQ(Names(Scan(W("c"))), Names(Scan(W("s"))));
}

// A mirror or a Tempvault copy whose source lies inside its destination
// would remove its own source; the helper refuses the record whole.
struct InsideCase {
  const char* m_Name;
  bool m_Tempvault;
  bool m_ThroughLink;  // the destination is named through a symbolic link
};

class SourceInsideDestination : public DamagedFileTest, public ::testing::WithParamInterface<InsideCase> {};

TEST_P(SourceInsideDestination, IsRefusedBeforeAnythingChanges) {
  MakeSmallTree(W("d") / "s");
  MakeSymlink(S("d"), W("alias"));
  const fs::path destination = GetParam().m_ThroughLink ? W("alias") : W("d");
  const fs::path source = W("d") / "s";
  std::string bytes;
  if (GetParam().m_Tempvault) {
    MakeSmallTree(W("previous"));
    FileInfoContainer last, src;
    AddAnchor(last, W("previous"), destination);
    last.m_Flags |= kJobWalk;
    AddAnchor(src, source, destination);
    src.m_Flags |= kJobWalk;
    bytes = m_H.Record('v') + m_H.Job(last) + DriverHarness::NoPlace() + m_H.Job(src) +
            DriverHarness::Line(destination.string());
  } else {
    FileInfoContainer src, dst;
    AddAnchor(src, source, destination);
    src.m_Flags |= kJobWalk;
    AddAnchor(dst, destination, source);
    dst.m_Flags |= kJobWalk;
    bytes = m_H.Record('w') + m_H.Job(src) + m_H.Job(dst) + DriverHarness::NoPlace();
  }
  const DiskState before = Capture();
  const RunResult r = m_H.Run(bytes);
  EXPECT_EQ(r.m_ExitCode, kExitMalformed) << r.m_Stderr;
  ExpectSameState(before, Capture(), "the refused record");
}

INSTANTIATE_TEST_SUITE_P(Records, SourceInsideDestination,
                         ::testing::Values(InsideCase{"Mirror", false, false},
                                           InsideCase{"MirrorThroughALink", false, true},
                                           InsideCase{"Tempvault", true, false},
                                           InsideCase{"TempvaultThroughALink", true, true}),
                         [](const ::testing::TestParamInfo<InsideCase>& c) { return std::string(c.param.m_Name); });

#endif

}  // namespace
}  // namespace tnv::test
