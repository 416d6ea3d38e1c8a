// The multi-item commands end to end: the helper started on an argument file
// whose jobs the test wrote, the result checked with lstat, readlink and the
// files' bytes, the log compared line by line and its report with what the
// oracle counted.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>

#include "tests/e2e/driver_harness.h"
#include "tests/support/mount_guard.h"
#include "tests/support/job_words.h"

namespace tnv::test {
namespace {

namespace fs = std::filesystem;

// The item lines of a log: everything between the anchor section and the
// first failure line or the report's empty line.
std::vector<std::string> ItemLines(const std::vector<std::string>& lines) {
  // An item line has a code of two characters and then a blank, as in "+f /t/dst/a.txt", so its
  // first blank is at index 2. An anchor line such as /t/src"/t/dst"0,0,0 has none there and is
  // dropped. Lines that start with the degree sign (C2 B0 in UTF-8) are kept wherever their first
  // blank is. Lines of one or two characters are kept too, and CodesOf passes over those without a
  // blank.
  std::vector<std::string> items;
  for (const std::string& line : lines) {
    if (line.empty()) break;  // the report begins with an empty line
    if (line.size() > 2 && line[1] != ' ' && line[0] != '!' && line.find(' ') != 2 &&
        line.rfind("\xC2\xB0", 0) != 0)
      continue;  // anchor lines and counts
    // A failure line is skipped and does not end the loop, so items logged after a failure are
    // still collected.
    if (line[0] == '!') continue;
    items.push_back(line);
  }
  return items;
}

// Takes the whole log, in order, and does not stop at the report. An empty result means that no
// line begins with an exclamation mark.
std::vector<std::string> FailureLines(const std::vector<std::string>& lines) {
  std::vector<std::string> failures;
  for (const std::string& line : lines)
    if (!line.empty() && line[0] == '!') failures.push_back(line);
  return failures;
}

// A report row's numbers: label -> the columns in order.
std::vector<std::string> ReportRow(const std::vector<std::string>& lines, const std::string& label) {
  // The label must stand at the very start of the line, its leading blanks included. The first row
  // that matches is used: "    File:  9  3  0" gives "9", "3", "0". The cells stay strings because
  // a column can hold "-" instead of a number.
  for (const std::string& line : lines) {
    if (line.rfind(label, 0) != 0) continue;
    std::istringstream in(line.substr(label.size()));
    std::vector<std::string> cells;
    std::string cell;
    while (in >> cell) cells.push_back(cell);
    return cells;
  }
  // A missing row gives an empty list. Tests that index the cells must therefore assert the size
  // first, and a test can also check that a row is absent.
  return {};
}

std::string N(std::uint64_t value) { return std::to_string(value); }

// The code of each item line with that path, in order.
std::multiset<std::string> CodesOf(const std::vector<std::string>& items, const std::string& path) {
  // A multiset keeps repeats, so an item logged twice with the same code does not compare equal to
  // a single one.
  std::multiset<std::string> codes;
  for (const std::string& line : items) {
    // Only the first blank separates code and path, so paths with blanks stay whole: "-d
    // /t/dst/extra dir" splits into "-d" and "/t/dst/extra dir".
    const std::size_t space = line.find(' ');
    if (space != std::string::npos && line.substr(space + 1) == path) codes.insert(line.substr(0, space));
  }
  return codes;
}

class DriversEndToEnd : public ::testing::Test {
 protected:
  fs::path Src() const { return m_H.Dir() / "src"; }
  fs::path Dst() const { return m_H.Dir() / "dst"; }

  // s or t over the sample tree, walked by the helper, with the log.
  RunResult CopyWithWalk(char letter, bool makeTree = true) {
    // Pass false when the test has already built the source itself.
    if (makeTree) MakeSampleTree(Src());
    FileInfoContainer job;
    AddAnchor(job, Src(), Dst());
    AddJobFlags(job, kJobWalk | kJobKeepRelativeLinks, kJobLog);
    return m_H.Run(m_H.Record(letter) + m_H.Job(job) + DriverHarness::NoPlace());
  }

  DriverHarness m_H;
};

TEST_F(DriversEndToEnd, SmartCopyRebuildsTheTreeWithItsHardLinkGroupsAndLogsEveryItem) {
  const RunResult run = CopyWithWalk('s');
  EXPECT_EQ(run.m_ExitCode, 1) << "a multi-item command leaves the result code alone\n" << run.m_Stderr;

  const OracleTree source = Scan(Src());
  const OracleTree copy = Scan(Dst());
  ExpectSameItems(source, copy, "copy");
  // Equal partitions mean that the same names are hard-linked together on both sides. The next
  // check makes sure that the groups of the copy are its own files and not links to the source.
  EXPECT_EQ(LinkPartition(source), LinkPartition(copy));
  ExpectNoSharedInodes(source, copy);

  const std::vector<std::string> lines = m_H.LogLines();
  ASSERT_FALSE(lines.empty());
  // The anchor section: its count, then the anchors as the job reads them.
  const std::string anchorLine = Src().string() + "\"" + Dst().string() + "\"0,0,0";
  // The number of anchor lines is taken from the log, not assumed, and then compared with the
  // first line, which gives it in hexadecimal: one anchor is "1", ten would be "a".
  std::size_t anchors = 0;
  while (1 + anchors < lines.size() && lines[1 + anchors] == anchorLine) ++anchors;
  ASSERT_GE(anchors, 1u);
  std::ostringstream count;
  count << std::hex << anchors;
  EXPECT_EQ(lines[0], count.str());

  // Skips the count line and the anchors counted above, so only the lines after the anchor section
  // are filtered.
  const std::vector<std::string> items = ItemLines(std::vector<std::string>(lines.begin() + 1 + anchors, lines.end()));
  // gtest evaluates the streamed text only when the check fails, so the index 0 is not used on an
  // empty list.
  EXPECT_TRUE(FailureLines(lines).empty()) << FailureLines(lines)[0];
  // Every directory created once, every file group copied once and linked
  // for its other names, every link made.
  for (const auto& [name, item] : source) {
    const std::string path = (Dst() / name).string();
    if (item.m_Type == 'd') { EXPECT_EQ(CodesOf(items, path), std::multiset<std::string>{"+d"}) << name; }
    if (item.m_Type == 'l') { EXPECT_EQ(CodesOf(items, path), std::multiset<std::string>{"+s"}) << name; }
  }
  for (const std::set<std::string>& group : LinkPartition(source)) {
    // Which name of a group is copied and which are linked depends on the order of the walk, so
    // the codes are gathered over the whole group. A group of three names must give one "+f" and
    // two "*h", in whatever order.
    std::multiset<std::string> codes;
    for (const std::string& name : group) {
      const auto c = CodesOf(items, (Dst() / name).string());
      codes.insert(c.begin(), c.end());
    }
    std::multiset<std::string> expected{"+f"};
    for (std::size_t i = 1; i < group.size(); ++i) expected.insert("*h");
    EXPECT_EQ(codes, expected) << *group.begin();
  }

  // The report: no Removed column, the counts the oracle sees.
  const TreeCounts counts = Count(source);
  std::uint64_t groupBytes = 0;
  // The names of a group share their content, so one name stands for the group. Its size goes
  // under Copied, and what is left of the total goes under Linked.
  for (const std::set<std::string>& group : LinkPartition(source)) groupBytes += source.at(*group.begin()).m_Content.size();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "              Total    Copied    Linked   Skipped  Excluded    Failed"),
            lines.end());
  // Each group is copied once and its other names are linked: 6 files in 4 groups would give 6, 4
  // and 2.
  EXPECT_EQ(ReportRow(lines, "    File:"),
            (std::vector<std::string>{N(counts.m_Files), N(counts.m_Groups), N(counts.m_Files - counts.m_Groups), "0",
                                      "0", "0"}));
  EXPECT_EQ(ReportRow(lines, "    Byte:"),
            (std::vector<std::string>{N(counts.m_Bytes), N(groupBytes), N(counts.m_Bytes - groupBytes), "0", "0", "0"}));
  // Symbolic links that were made count as Linked, and their Copied cell holds "-".
  EXPECT_EQ(ReportRow(lines, " Symlink:"), (std::vector<std::string>{N(counts.m_Symlinks), "-", N(counts.m_Symlinks),
                                                                     "0", "0", "0"}));
  const std::vector<std::string> folder = ReportRow(lines, "  Folder:");
  ASSERT_EQ(folder.size(), 6u);
  EXPECT_EQ(folder[1], N(counts.m_Dirs + 1)) << "every directory and the destination root created";
  EXPECT_EQ(folder[5], "0");
  EXPECT_EQ(ReportRow(lines, "MountPnt:"), std::vector<std::string>{});
  // Guards the index below, since size() - 2 would wrap round on a shorter log.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "                      Overall");
  EXPECT_EQ(lines.back().rfind("   Times:", 0), 0u);
}

TEST_F(DriversEndToEnd, SmartCloneMakesEveryFileAHardLinkOfItsSource) {
  const RunResult run = CopyWithWalk('t');
  EXPECT_EQ(run.m_ExitCode, 1) << run.m_Stderr;
  const OracleTree source = Scan(Src());
  const OracleTree clone = Scan(Dst());
  // This must stop the test when the names differ, because clone.at below throws for a missing
  // one.
  ASSERT_EQ(Names(source), Names(clone));
  for (const auto& [name, item] : source) {
    const OracleItem& c = clone.at(name);
    EXPECT_EQ(item.m_Type, c.m_Type) << name;
    // Hard links share an inode, so equal numbers prove the link. Directories cannot be linked
    // this way: each must be a new one that carries the source's time. For symbolic links only the
    // target is compared.
    if (item.m_Type == 'f') { EXPECT_EQ(item.m_Inode, c.m_Inode) << name; }
    if (item.m_Type == 'd') {
      EXPECT_NE(item.m_Inode, c.m_Inode) << name;
      EXPECT_EQ(item.MtimeTicks(), c.MtimeTicks()) << name;
    }
    if (item.m_Type == 'l') { EXPECT_EQ(item.m_Link, c.m_Link) << name; }
  }
  EXPECT_TRUE(FailureLines(m_H.LogLines()).empty());
}

TEST_F(DriversEndToEnd, SmartCopyOfAListedJobWithoutLogRequestTouchesNoLog) {
  MakeSampleTree(Src());
  // The job lists every directory and file itself, as a writer that walked
  // the tree does; the helper does not walk.
  FileInfoContainer job;
  AddAnchor(job, Src(), Dst());
  const OracleTree source = Scan(Src());
  const std::u16string root = Utf8ToUtf16(Src().string());
  for (const auto& [name, item] : source) {
    // Symbolic links are left out of the job, so the expected tree below drops them as well.
    if (item.m_Type == 'l') continue;
    FileInfo* entry = job.NewEntry(Utf8ToUtf16((Src() / name).string()));
    // The length is in UTF-16 units, taken from the converted string. The byte length of the path
    // would differ as soon as it held a character outside ASCII.
    entry->m_RootLength = static_cast<std::uint32_t>(root.size());
    entry->m_AnchorIndex = 0;
    entry->m_LastWriteTime = static_cast<std::uint64_t>(item.MtimeTicks() + 116444736000000000LL);
    if (item.m_Type == 'd') {
      entry->m_Attributes = 0x10;
      entry->m_CreationTime = entry->m_LastWriteTime;
      entry->m_LastAccessTime = entry->m_LastWriteTime;
    } else {
      entry->m_Attributes = 0x80;
      // Names of one hard-link group get the same index, with one serial for all files. The job
      // thus carries the grouping that the last check of this test looks for in the copy.
      entry->m_FileIndex = item.m_Inode;
      entry->m_FileSize = item.m_Content.size();
      entry->m_VolumeSerial = 0x1234;
      entry->SetLinkCount(static_cast<std::uint32_t>(item.m_Links));
    }
    job.AddEntry(entry);
  }
  // AddJobFlags was not called for this job, so the test sets neither the walk bit nor the log
  // bit. That is why no log may exist afterwards.
  const RunResult run = m_H.Run(m_H.Record('s') + m_H.Job(job) + DriverHarness::NoPlace());
  EXPECT_EQ(run.m_ExitCode, 1) << run.m_Stderr;
  EXPECT_FALSE(fs::exists(m_H.LogPath()));
  OracleTree expected = source;
  std::erase_if(expected, [](const auto& pair) { return pair.second.m_Type == 'l'; });
  const OracleTree copy = Scan(Dst());
  ExpectSameItems(expected, copy, "listed copy");
  EXPECT_EQ(LinkPartition(expected), LinkPartition(copy));
}

TEST_F(DriversEndToEnd, MirrorRemovesExtrasCopiesWhatChangedAndLeavesTheRestAlone) {
  MakeSampleTree(Src());
  // The first copy gives the mirror a destination that matches the source. The tree already
  // exists, hence false.
  ASSERT_EQ(CopyWithWalk('s', false).m_ExitCode, 1);
  // The source moves on...
  MakeFile(Src() / "new.txt", "new file\n", 0644, 100);
  MakeFile(Src() / "a.txt", "alpha, changed and longer\n", 0644, 200);
  fs::remove(Src() / "pair" / "y.dat");
  // Adding and removing names changes the times of the directories that hold them, so this has to
  // follow the last change to the source.
  FixDirectoryTimes(Src());
  // ...and the destination gained things of its own.
  MakeFile(Dst() / "extra.txt", "only here\n");
  MakeFile(Dst() / "extra dir" / "inner.txt", "only here too\n");
  MakeSymlink("a.txt", Dst() / "extra-link");
  // Taken after the extras were added and before the mirror runs, so the inodes and times below
  // can be compared with it.
  const OracleTree before = Scan(Dst());
  // The first copy also asked for a log. Without it, the lines read later are those of the mirror
  // alone.
  fs::remove(m_H.LogPath());

  FileInfoContainer source, destination;
  AddAnchor(source, Src(), Dst());
  AddJobFlags(source, kJobWalk | kJobKeepRelativeLinks, kJobLog);
  // The second job describes the destination, with its anchor pointing back at the source. It does
  // not ask for the log, since the first job does.
  AddAnchor(destination, Dst(), Src());
  AddJobFlags(destination, kJobWalk);
  const RunResult run = m_H.Run(m_H.Record('w') + m_H.Job(source) + m_H.Job(destination) + DriverHarness::NoPlace());
  EXPECT_EQ(run.m_ExitCode, 1) << run.m_Stderr;

  const OracleTree src = Scan(Src());
  const OracleTree dst = Scan(Dst());
  ExpectSameItems(src, dst, "mirror", false);
  EXPECT_EQ(LinkPartition(src), LinkPartition(dst));
  // Unchanged files kept their inode and time; changed and new ones are new.
  for (const char* name : {"bin/run.sh", "docs/sub/deep.txt", "h1.bin", "docs/h2.bin", "pair/x.dat"}) {
    EXPECT_EQ(before.at(name).m_Inode, dst.at(name).m_Inode) << name;
    EXPECT_EQ(before.at(name).MtimeTicks(), dst.at(name).MtimeTicks()) << name;
  }
  EXPECT_EQ(dst.at("a.txt").m_Content, "alpha, changed and longer\n");

  const std::vector<std::string> lines = m_H.LogLines();
  const std::vector<std::string> items = ItemLines(lines);
  // Removals use the same letters as creations, with a minus: f for a file, d for a directory, s
  // for a symbolic link. The last of them, pair/y.dat, came with the first copy and goes because
  // the source lost it.
  EXPECT_EQ(CodesOf(items, (Dst() / "extra.txt").string()), std::multiset<std::string>{"-f"});
  EXPECT_EQ(CodesOf(items, (Dst() / "extra dir").string()), std::multiset<std::string>{"-d"});
  EXPECT_EQ(CodesOf(items, (Dst() / "extra-link").string()), std::multiset<std::string>{"-s"});
  EXPECT_EQ(CodesOf(items, (Dst() / "pair" / "y.dat").string()), std::multiset<std::string>{"-f"});
  EXPECT_EQ(CodesOf(items, (Dst() / "new.txt").string()), std::multiset<std::string>{"+f"});
  // One table, with the Removed column holding the removals.
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "              Total    Copied    Linked   Skipped   Removed  Excluded    Failed"),
            1);
  const std::vector<std::string> file = ReportRow(lines, "    File:");
  ASSERT_EQ(file.size(), 7u);
  EXPECT_EQ(file[1], "2") << "new.txt and a.txt copied";
  // With the Removed column the cells are Total 0, Copied 1, Linked 2, Skipped 3, Removed 4,
  // Excluded 5 and Failed 6. Without it, Failed is cell 5.
  EXPECT_EQ(file[4], "3") << "extra.txt, extra dir/inner.txt and pair/y.dat removed";
  const std::vector<std::string> folder = ReportRow(lines, "  Folder:");
  ASSERT_EQ(folder.size(), 7u);
  // Only "extra dir" was a directory of the destination's own. The link beside it is not a folder
  // and has a row of its own.
  EXPECT_EQ(folder[4], "1");
  EXPECT_TRUE(FailureLines(lines).empty()) << FailureLines(lines)[0];
}

// One Tempvault copy: the previous backup cloned into `next` and the source
// mirrored onto the clone.
RunResult Tempvault(const DriverHarness& h, const fs::path& source, const fs::path& previous, const fs::path& next) {
  // Both jobs have `next` as their destination: the first brings the previous backup there, the
  // second the source. Only the second asks for the log, and the final line repeats the path of
  // `next`.
  FileInfoContainer last, src;
  AddAnchor(last, previous, next);
  AddJobFlags(last, kJobWalk | kJobKeepRelativeLinks);
  AddAnchor(src, source, next);
  AddJobFlags(src, kJobWalk | kJobKeepRelativeLinks, kJobLog);
  return h.Run(h.Record('v') + h.Job(last) + DriverHarness::NoPlace() + h.Job(src) + DriverHarness::Line(next.string()));
}

TEST_F(DriversEndToEnd, TempvaultTwiceSharesUnchangedFilesAndNeverChangesTheEarlierBackup) {
  const fs::path b0 = m_H.Dir() / "backup-0";
  const fs::path b1 = m_H.Dir() / "backup-1";
  const fs::path b2 = m_H.Dir() / "backup-2";
  MakeSampleTree(Src());
  {
    // Backup 0 is a plain smart copy, because a Tempvault run needs an earlier backup to clone. It
    // asks for no log.
    FileInfoContainer job;
    AddAnchor(job, Src(), b0);
    AddJobFlags(job, kJobWalk | kJobKeepRelativeLinks);
    ASSERT_EQ(m_H.Run(m_H.Record('s') + m_H.Job(job) + DriverHarness::NoPlace()).m_ExitCode, 1);
  }
  MakeFile(Src() / "second.txt", "between backups 0 and 1\n", 0644, 300);
  FixDirectoryTimes(Src());
  RunResult run = Tempvault(m_H, Src(), b0, b1);
  EXPECT_EQ(run.m_ExitCode, 1) << run.m_Stderr;
  ExpectSameItems(Scan(Src()), Scan(b1), "first Tempvault backup", false);

  // Between the backups: one file changed, one removed, one added.
  MakeFile(Src() / "a.txt", "alpha, second version\n", 0644, 400);
  fs::remove(Src() / "bin" / "run.sh");
  MakeFile(Src() / "third.txt", "between backups 1 and 2\n", 0644, 500);
  FixDirectoryTimes(Src());
  // The state of backup 1 before the second run. It serves both to show that this backup stays as
  // it was and to find the files shared with backup 2.
  const OracleTree first = Scan(b1);
  fs::remove(m_H.LogPath());
  run = Tempvault(m_H, Src(), b1, b2);
  EXPECT_EQ(run.m_ExitCode, 1) << run.m_Stderr;

  const OracleTree second = Scan(b2);
  ExpectSameItems(Scan(Src()), second, "second Tempvault backup", false);
  ExpectSameItems(first, Scan(b1), "the first backup after the second run");
  // An equal inode in both backups means that the file is stored once, under a name in each.
  for (const char* name : {"docs/sub/deep.txt", "h1.bin", "docs/h2.bin", "second.txt", "Zürich café.txt"})
    EXPECT_EQ(first.at(name).m_Inode, second.at(name).m_Inode) << name << " should be shared";
  // Clone and earlier backup share their files, so writing the new text into the clone's a.txt
  // would change backup 1 too. A new inode here and the old text in backup 1 show that the file
  // was replaced instead.
  EXPECT_NE(first.at("a.txt").m_Inode, second.at("a.txt").m_Inode);
  EXPECT_EQ(first.at("a.txt").m_Content, "alpha\n");
  // The removal in the source reaches backup 2 only: the name goes there, while backup 1 keeps its
  // own.
  EXPECT_EQ(second.count("bin/run.sh"), 0u);
  EXPECT_EQ(first.count("bin/run.sh"), 1u);
  const std::vector<std::string> lines = m_H.LogLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "              Total    Copied    Linked   Skipped   Removed  Excluded    Failed"),
            1);
  EXPECT_TRUE(FailureLines(lines).empty()) << FailureLines(lines)[0];
}

TEST_F(DriversEndToEnd, SmartMoveLogsItsHeaderAndRemovesTheDirectoryLeftBehind) {
  // The trees were moved to `moved`; the old place is an empty directory.
  const fs::path moved = m_H.Dir() / "moved";
  MakeSampleTree(moved);
  fs::create_directories(Src());
  // This job does not ask for the log, so the log comes from the user's setting. An ASSERT that
  // fails inside SetGFlags leaves only that method, and the test would go on.
  m_H.SetGFlags(0x1000);  // GF_LOGGING
  FileInfoContainer job;
  AddAnchor(job, moved, Src().string() + "/");
  AddJobFlags(job, kJobWalk);
  const OracleTree before = Scan(moved);
  const RunResult run = m_H.Run(m_H.Record('r') + m_H.Job(job) + DriverHarness::NoPlace());
  EXPECT_EQ(run.m_ExitCode, 1) << run.m_Stderr;
  EXPECT_FALSE(fs::exists(Src())) << "the directory that the first anchor's destination names goes";
  const OracleTree after = Scan(moved);
  // Only the empty old directory may go. The moved tree is what the job walks, and it must come
  // out unchanged.
  ExpectSameItems(before, after, "moved tree");
  const std::vector<std::string> lines = m_H.LogLines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "SmartMove");
  // The setting 0x1000, written as eight hexadecimal digits.
  EXPECT_EQ(lines[1], "Flags: 00001000");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "              Total    Copied    Linked   Skipped  Excluded    Failed"),
            1);
}

TEST_F(DriversEndToEnd, ADestinationThatFillsUpRecordsEachFailedFileAndTheRunFinishes) {
  // Declared ahead of the mount, so its destructor runs on every way out of the test, the skip
  // included, and before the fixture's folder is destroyed.
  MountCleanup unmount(m_H.Dir());
  std::string why;
  if (!MountTmpfs(Dst(), why)) GTEST_SKIP() << why;  // 4 MiB
  // Eight files of 1 MiB each are twice what the destination holds, so some must fail whatever the
  // order of copying.
  for (int i = 0; i < 8; ++i) MakeFile(Src() / ("big" + std::to_string(i) + ".bin"), std::string(1 << 20, 'b'));
  MakeFile(Src() / "small" / "tiny.txt", "fits\n");
  FileInfoContainer job;
  AddAnchor(job, Src(), Dst());
  AddJobFlags(job, kJobWalk, kJobLog);
  const RunResult run = m_H.Run(m_H.Record('s') + m_H.Job(job) + DriverHarness::NoPlace());
  EXPECT_EQ(run.m_ExitCode, 1) << run.m_Stderr;

  const std::vector<std::string> lines = m_H.LogLines();
  const std::vector<std::string> failures = FailureLines(lines);
  std::size_t copied = 0;
  // The order of copying decides which files fit, so no name is expected to fail. Each copy is
  // read back: the full content counts as copied, and anything else, a partial file included, must
  // have its failure line.
  for (int i = 0; i < 8; ++i) {
    const std::string name = "big" + std::to_string(i) + ".bin";
    const std::string copy = ReadBytes(Dst() / name);
    // The record names the source file whose copy failed (112: the disk is full).
    const std::string line = "!+f(0x00000070) " + (Src() / name).string();
    if (copy == std::string(1 << 20, 'b')) {
      ++copied;
    } else {
      EXPECT_NE(std::find(failures.begin(), failures.end(), line), failures.end())
          << name << " not recorded as " << line << (failures.empty() ? std::string() : "; first: " + failures[0]);
    }
  }
  // Both limits are needed. With no copy the run would have stopped too early, and with all eight
  // the destination would not have filled up.
  EXPECT_GT(copied, 0u);
  EXPECT_LT(copied, 8u) << "4 MiB cannot hold 8 MiB";
  const std::vector<std::string> file = ReportRow(lines, "    File:");
  ASSERT_EQ(file.size(), 6u);
  // The eight big files and tiny.txt.
  EXPECT_EQ(file[0], "9");
  EXPECT_EQ(file[5], N(failures.size())) << "every failure line counted as a failed file";
  // tiny.txt may or may not find room, so it is added only if its content arrived. With 3 big
  // files and tiny.txt in place, the Copied cell must read "4".
  EXPECT_EQ(N(copied + (ReadBytes(Dst() / "small" / "tiny.txt") == "fits\n" ? 1 : 0)), file[1]);
}

}  // namespace
}  // namespace tnv::test
