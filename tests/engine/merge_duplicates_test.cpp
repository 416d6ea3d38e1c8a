// Duplicate merging over real files in a temporary folder: which files end
// with one digest, which stay alone, and what is never opened.
#include "engine/copy/tree_copy.h"
#include "engine/dupes/merge_duplicates.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/dupes/hashing_pool.h"
#include "engine/model/md5.h"
#include "engine/plan/check_link_groups.h"
#include "engine/walk/enumerate.h"
#include "platform/directory_walk.h"
#include "platform/text.h"
#include "tests/support/test_support.h"

namespace tnv {
namespace {

namespace fs = std::filesystem;

// Builds the entries of m_C by hand, so a test chooses size, file index and volume serial freely,
// while content is read from real files in m_Temp. Tests then merge and ask Grouped and Alone
// about the outcome. Both helpers compare digests, which say nothing before merging has set them.
class MergeDuplicatesTest : public ::testing::Test {
 protected:
  // A file written with `content`, as an entry with the given identity.
  FileInfo* File(const std::string& name, const std::string& content, std::uint64_t index,
                 std::uint32_t serial = 7) {
    test::WriteBytes(m_Temp / name, content);
    return Entry(name, content.size(), index, serial);
  }
  // An entry whose file does not exist: merging must never need to open it.
  FileInfo* Missing(const std::string& name, std::uint64_t size, std::uint64_t index, std::uint32_t serial = 7) {
    return Entry(name, size, index, serial);
  }
  // A further name of the file of `of`.
  FileInfo* Name(const std::string& name, const FileInfo* of) {
    // A real hard link, entered with the same size, index and serial as the first name, so that
    // merging sees two names of one file.
    fs::create_hard_link(Utf16ToUtf8(of->m_Path.View()), m_Temp / name);
    return Entry(name, of->m_FileSize, of->m_FileIndex, of->m_VolumeSerial);
  }
  FileInfo* Entry(const std::string& name, std::uint64_t size, std::uint64_t index, std::uint32_t serial) {
    FileInfo* e = m_C.NewEntry(Utf8ToUtf16((m_Temp / name).string()));
    e->m_FileSize = size;
    e->m_FileIndex = index;
    e->m_VolumeSerial = serial;
    e->m_Attributes = kAttrNormal;
    e->SetLinkCount(1);
    m_C.AddEntry(e);
    return e;
  }

  // Takes the whole entry list as the file range, with no directories behind it. MergeAndGroup
  // checks afterwards that the bounds still span the list: no file has dropped out of it.
  int Merge() {
    m_LinkStart = 0;
    m_DirStart = m_C.m_Entries.size();
    return MergeDuplicates(m_C, m_LinkStart, m_DirStart, m_Failures, m_Stats, &m_Report);
  }
  // Merges and gives runs of equal digests their group numbers, as the
  // worker does before it prepares again.
  void MergeAndGroup() {
    // A failed ASSERT leaves just this helper, as GoogleTest returns from the current function;
    // the test itself goes on.
    ASSERT_EQ(Merge(), 0);
    EXPECT_EQ(m_LinkStart, 0u);
    ASSERT_EQ(m_DirStart, m_C.m_Entries.size());
    (void)GroupDigests(m_C.m_Entries.begin(), m_C.m_Entries.end());  // always 0
  }
  static bool SameDigest(const FileInfo* a, const FileInfo* b) { return DigestEqual(a, b); }
  // Equal digests are not enough: both must also carry one group number of 16 or more in
  // m_FileIndex. So two files that merely came in with the same small index, such as 9 on two
  // volumes, do not pass as grouped.
  static bool Grouped(const FileInfo* a, const FileInfo* b) {
    return a->m_FileIndex >= 16 && a->m_FileIndex == b->m_FileIndex && SameDigest(a, b);
  }
  bool Alone(const FileInfo* e) const {
    for (const FileInfo* other : m_C.m_Entries)
      if (other != e && SameDigest(other, e)) return false;
    return true;
  }

  // Declared first and so destroyed last: the entries, with any mapping of a file they still hold,
  // go before the folder object does.
  test::TempDir m_Temp;
  FileInfoContainer m_C;
  std::size_t m_LinkStart = 0;
  std::size_t m_DirStart = 0;
  FailureList m_Failures;
  CopyStatistics m_Stats;
  MergeReport m_Report;
};

TEST_F(MergeDuplicatesTest, EmptyRangeIsNothingToDo) {
  EXPECT_EQ(Merge(), kMergeNothingToDo);
}

TEST_F(MergeDuplicatesTest, TwoIdenticalFilesOfFiveBytesEndInOneGroup) {
  FileInfo* a = File("a", "hello", 100);
  FileInfo* b = File("b", "hello", 101);
  FileInfo* c = File("c", "world", 102);

  // Their first pass-1 digests hold their bytes, and that pass is complete.
  SharedFailureList shared(m_Failures);
  std::vector<FileInfo*> pair{a, b};
  // The result tells whether the files are complete after the pass: not yet after pass 0, but
  // after pass 1, since five bytes are within the 16 that this pass covers.
  EXPECT_EQ(HashPass(m_C, pair.begin(), pair.end(), 0, shared), 0);
  EXPECT_EQ(HashPass(m_C, pair.begin(), pair.end(), 1, shared), 1);
  EXPECT_EQ(std::memcmp(a->Digest().data(), "hello", 5), 0);
  EXPECT_TRUE(SameDigest(a, b));
  a->m_Mmf.reset();
  b->m_Mmf.reset();

  MergeAndGroup();
  EXPECT_TRUE(Grouped(a, b));
  EXPECT_EQ(a->LinkCount(), 2u);
  EXPECT_TRUE(Alone(c));
  EXPECT_EQ(c->m_DupeState & DUPE_UNIQUE, DUPE_UNIQUE);
  EXPECT_TRUE(m_Failures.empty());
  for (const FileInfo* e : m_C.m_Entries) EXPECT_EQ(e->m_Mmf, nullptr);
}

TEST_F(MergeDuplicatesTest, EmptyFilesSpecialFilesAndFilesUniqueBySizeAreNeverOpened) {
  // None of these files exists: opening one would leave a failure record.
  FileInfo* empty1 = Missing("empty1", 0, 40);
  FileInfo* empty2 = Missing("empty2", 0, 41);
  // The only file of its size, so no content can equal it and it needs no opening.
  FileInfo* unique = Missing("unique", 12345, 0x1122334455667788ull);
  // Special files of one size (devices): never opened for content.
  FileInfo* device1 = Missing("device1", 512, 50);
  FileInfo* device2 = Missing("device2", 512, 51);
  // Size 512 on both would make them candidates; the special-file attributes are what keeps them
  // out.
  device1->m_Attributes = device2->m_Attributes = kAttrNormal | SpecialFileAttributes(SpecialFileType::BlockDevice);
  MergeAndGroup();
  EXPECT_TRUE(m_Failures.empty());
  EXPECT_TRUE(Alone(empty1));
  EXPECT_TRUE(Alone(empty2));
  EXPECT_TRUE(Alone(device1));
  EXPECT_TRUE(Alone(device2));
  for (const FileInfo* e : {empty1, empty2, unique}) EXPECT_EQ(e->m_DupeState & DUPE_ERROR, 0u);

  // The digest of a file unique by size is the MD5 of its file index.
  const unsigned char index[8] = {0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11};
  // The bytes above are the index with its lowest byte first: 0x1122334455667788 begins with 0x88.
  const MD5::Digest expected = MD5::Of(index, sizeof index);
  EXPECT_EQ(unique->Digest(), expected);
  EXPECT_EQ(unique->m_FileIndex, 0x1122334455667788ull);
}

TEST_F(MergeDuplicatesTest, FileWithTwoNamesAndAnIdenticalThirdFileEndWithOneDigest) {
  FileInfo* first = File("a1", "same content here", 500);
  FileInfo* second = Name("a2", first);
  FileInfo* third = File("b", "same content here", 20);
  // Also 17 bytes long, so size alone does not set it apart.
  FileInfo* other = File("c", "different content", 30);
  MergeAndGroup();
  EXPECT_TRUE(Grouped(first, second));
  EXPECT_TRUE(Grouped(first, third));
  // Two names of one file and one copy make three.
  EXPECT_EQ(first->LinkCount(), 3u);
  EXPECT_TRUE(Alone(other));
}

TEST_F(MergeDuplicatesTest, FurtherNamesOfAFileUniqueBySizeShareItsIndexDigest) {
  FileInfo* first = File("a1", "only one of this size", 500);
  // Two entries have this size but they are one file, so there is nothing to compare. Both get the
  // digest made from index 500 and so fall into one group.
  FileInfo* second = Name("a2", first);
  File("b", "x", 20);
  MergeAndGroup();
  EXPECT_TRUE(Grouped(first, second));
  EXPECT_EQ(first->LinkCount(), 2u);
}

TEST_F(MergeDuplicatesTest, CandidateThatCannotBeOpenedIsRecordedAndTheOthersAreStillCompared) {
  // The size of 6 equals that of the two real files, which makes it a candidate and forces an
  // attempt to open it.
  FileInfo* missing = Missing("gone", 6, 10);
  FileInfo* b = File("b", "abcdef", 11);
  FileInfo* c = File("c", "abcdef", 12);
  MergeAndGroup();
  ASSERT_EQ(m_Failures.size(), 1u);
  EXPECT_EQ(m_Failures[0].m_Kind, kFailMergeOpen);
  EXPECT_EQ(m_Failures[0].m_Error, kErrFileNotFound);
  EXPECT_EQ(m_Failures[0].m_Path, Utf8ToUtf16((m_Temp / "gone").string()));
  EXPECT_NE(missing->m_DupeState & DUPE_ERROR, 0u);
  EXPECT_TRUE(Alone(missing));
  EXPECT_TRUE(Grouped(b, c));
}

TEST_F(MergeDuplicatesTest, EqualIndexesOnTwoVolumesAreTwoFiles) {
  // Same index and size, different volumes: two files that must be compared.
  FileInfo* a = File("a", "content one", 9, 1);
  // All three files hold 11 bytes. An identity is the volume serial and the index together; the
  // index alone would make them three names of one file and put b in with the others.
  FileInfo* b = File("b", "content two", 9, 2);
  FileInfo* c = File("c", "content one", 9, 3);
  MergeAndGroup();
  EXPECT_TRUE(m_Failures.empty());
  EXPECT_TRUE(Alone(b));
  EXPECT_TRUE(Grouped(a, c));
}

TEST_F(MergeDuplicatesTest, IndexesThatRepeatWithDifferentSizesAreRecordedAndEveryFileStandsAlone) {
  FileInfo* a = File("a", "12345", 9);
  // One index on one volume cannot have two sizes, 5 and 6 bytes, so the indexes are no identities
  // here. The clash is recorded once, and the files go on as separate ones: a has no partner of
  // its size, b and c are equal by content.
  FileInfo* b = File("b", "123456", 9);
  FileInfo* c = File("c", "123456", 10);
  MergeAndGroup();
  ASSERT_EQ(m_Failures.size(), 1u);
  EXPECT_EQ(m_Failures[0].m_Kind, kFailHardlink);
  EXPECT_EQ(m_Failures[0].m_Error, 1413u);
  EXPECT_TRUE(Alone(a));
  EXPECT_TRUE(Grouped(b, c));
}

// Files without an index (0: the first file of a volume whose files Prepare
// numbers) that have no duplicate stay in the range with digests of their
// own; those that have one are merged like any other.
TEST_F(MergeDuplicatesTest, FilesWithoutIndexStayWithDigestsOfTheirOwn) {
  // The three lone files all have index 0. A digest made from the index alone would be the same
  // for each and would turn three different files into one group.
  FileInfo* lone1 = File("lone1", "a", 0);
  FileInfo* lone2 = File("lone2", "bb", 0);
  FileInfo* empty = File("empty", "", 0);
  FileInfo* twin1 = File("twin1", "twins", 0);
  FileInfo* twin2 = File("twin2", "twins", 0);
  FileInfo* other = File("other", "twins", 77);
  MergeAndGroup();
  EXPECT_EQ(m_C.m_Entries.size(), 6u);
  for (const FileInfo* e : {lone1, lone2, empty}) EXPECT_TRUE(Alone(e));
  EXPECT_TRUE(Grouped(twin1, twin2));
  EXPECT_TRUE(Grouped(twin1, other));
}

TEST_F(MergeDuplicatesTest, EveryFileOfAVolumeNumberedFromZeroStaysInTheCopy) {
  // A volume whose file indexes are no identities: Prepare numbers its files
  // 0, 1, 2, ...; the worker then merges, groups and prepares again.
  File("f0", "unique zero", 5, kForeignVolumeSerial);
  // f1 and f2 have one content. f0 and f3 are both 11 bytes long with different content, so they
  // too have to be read to be told apart.
  File("f1", "pair", 5, kForeignVolumeSerial);
  File("f2", "pair", 5, kForeignVolumeSerial);
  File("f3", "another one", 5, kForeignVolumeSerial);
  FileInfo* dir = m_C.NewEntry(Utf8ToUtf16(m_Temp.Str()));
  dir->m_Attributes = kAttrDirectory;
  m_C.AddEntry(dir);
  ASSERT_EQ(Prepare(m_C, kOpSmartCopy, m_Stats), 0);
  ASSERT_EQ(m_C.m_DirStart - m_C.m_LinkStart, 4u);

  ASSERT_EQ(MergeDuplicates(m_C, m_C.m_LinkStart, m_C.m_DirStart, m_Failures, m_Stats), 0);
  const auto first = m_C.m_Entries.begin() + static_cast<std::ptrdiff_t>(m_C.m_LinkStart);
  const auto last = m_C.m_Entries.begin() + static_cast<std::ptrdiff_t>(m_C.m_DirStart);
  (void)GroupDigests(first, last);  // always 0
  // Cleared so that Prepare runs over the list again, now with the group numbers from the merge.
  m_C.m_Prepared = false;
  ASSERT_EQ(Prepare(m_C, kOpSmartCopy, m_Stats), 0);

  std::vector<std::string> files;
  std::vector<std::size_t> groupSizes;
  const auto fileFirst = m_C.m_Entries.begin() + static_cast<std::ptrdiff_t>(m_C.m_LinkStart);
  const auto fileLast = m_C.m_Entries.begin() + static_cast<std::ptrdiff_t>(m_C.m_DirStart);
  for (auto it = fileFirst; it != fileLast; ++it) files.push_back(fs::path(Utf16ToUtf8((*it)->m_Path.View())).filename().string());
  (void)ForEachGroup(fileFirst, fileLast, [&](EntryIterator a, EntryIterator b) {
    groupSizes.push_back(static_cast<std::size_t>(b - a));
    return kErrSuccess;
  });
  std::sort(files.begin(), files.end());
  std::sort(groupSizes.begin(), groupSizes.end());
  EXPECT_EQ(files, (std::vector<std::string>{"f0", "f1", "f2", "f3"}));
  EXPECT_EQ(groupSizes, (std::vector<std::size_t>{1, 1, 2}));
  EXPECT_EQ(m_C.m_Entries.size(), 5u);
}

// The same through a walk: every file of a walked tree, on a volume whose
// files the walk gives no identities (as a FAT volume's), is still a file
// of the operation after merging, with the equal ones grouped.
TEST_F(MergeDuplicatesTest, EveryWalkedFileOfAVolumeWithoutIdentitiesStays) {
  const fs::path tree = m_Temp / "tree";
  fs::create_directories(tree / "sub");
  std::map<std::string, std::string> contents;
  for (int i = 0; i < 24; ++i) {
    const std::string name = (i % 2 ? "sub/f" : "f") + std::to_string(i);
    // Every third file, 0 to 21, gives eight with the shared content, spread over both folders.
    // The others differ in their number only, so many have one size and must be told apart by
    // content.
    contents[(tree / name).string()] = i % 3 == 0 ? "shared content" : "content " + std::to_string(i);
    test::WriteBytes(tree / name, contents[(tree / name).string()]);
  }
  std::u16string root, copyRoot;
  ASSERT_EQ(platform::AbsolutePath(Utf8ToUtf16(tree.string()), root), kErrSuccess);
  ASSERT_EQ(platform::AbsolutePath(Utf8ToUtf16((m_Temp / "copy").string()), copyRoot), kErrSuccess);
  ASSERT_EQ(Enumerate(m_C, {AnchorPath{root, copyRoot, 0, 0, 0}}, m_Stats, m_Failures, nullptr), kErrSuccess);
  // Only files are changed: the serial marks their indexes as no identities, which makes the
  // walked tree look as if it lay on a volume without them.
  for (FileInfo* e : m_C.m_Entries)
    if ((e->m_Attributes & kAttrDirectory) == 0) e->m_VolumeSerial = kForeignVolumeSerial;
  ASSERT_EQ(Prepare(m_C, kOpSmartCopy, m_Stats), 0);
  ASSERT_EQ(m_C.m_ForeignStart, m_C.m_LinkStart);

  ASSERT_EQ(MergeDuplicates(m_C, m_C.m_LinkStart, m_C.m_DirStart, m_Failures, m_Stats), 0);
  (void)GroupDigests(m_C.m_Entries.begin() + static_cast<std::ptrdiff_t>(m_C.m_LinkStart),
                     m_C.m_Entries.begin() + static_cast<std::ptrdiff_t>(m_C.m_DirStart));  // always 0
  m_C.m_Prepared = false;
  ASSERT_EQ(Prepare(m_C, kOpSmartCopy, m_Stats), 0);

  std::map<std::string, std::set<std::string>> groups;  // first name of a group -> contents of its names
  std::set<std::string> files;
  (void)ForEachGroup(m_C.m_Entries.begin() + static_cast<std::ptrdiff_t>(m_C.m_LinkStart),
                     m_C.m_Entries.begin() + static_cast<std::ptrdiff_t>(m_C.m_DirStart),
                     [&](EntryIterator a, EntryIterator b) {
                       const std::string first = Utf16ToUtf8((*a)->m_Path.View());
                       for (auto it = a; it != b; ++it) {
                         const std::string path = Utf16ToUtf8((*it)->m_Path.View());
                         // Compared without the Windows long-path prefix the walk gives.
                         files.insert(path.rfind("\\\\?\\", 0) == 0 ? path.substr(4) : path);
                         // A set, so equal contents collapse to one element and a wrongly mixed
                         // group shows as two.
                         groups[first].insert(test::ReadBytes(path));
                       }
                       return kErrSuccess;
                     });
  std::set<std::string> expected;
  for (const auto& [path, content] : contents) expected.insert(std::filesystem::path(path).make_preferred().string());
  EXPECT_EQ(files, expected);
  std::size_t sharedGroups = 0;
  for (const auto& [first, texts] : groups) {
    EXPECT_EQ(texts.size(), 1u) << first;  // one group, one content
    // Without merging, the eight equal files would lie in several groups; exactly one may hold
    // their content.
    if (texts.count("shared content") != 0) ++sharedGroups;
  }
  EXPECT_EQ(sharedGroups, 1u);
  EXPECT_TRUE(m_Failures.empty());

  // And the copy has every file with its content, the equal ones as one file.
  auto& e = m_C.m_Entries;
  const auto dirs = e.begin() + static_cast<std::ptrdiff_t>(m_C.m_DirStart);
  const OperationContext op = ContextOf(m_C, m_Stats, m_Failures);
  // Order matters: the roots, then the directories below them, then the files, since a file can be
  // created only in a folder that exists.
  ASSERT_EQ(CopyDirectories(m_C, op, m_C.m_Roots.begin(), m_C.m_Roots.end(), kOpSmartCopy),
            kErrSuccess);
  ASSERT_EQ(CopyDirectories(m_C, op, dirs, e.end(), kOpSmartCopy), kErrSuccess);
  ASSERT_EQ(CopyGroups(m_C, op, e.begin() + static_cast<std::ptrdiff_t>(m_C.m_LinkStart), dirs, kOpSmartCopy),
            kErrSuccess);
  EXPECT_TRUE(m_Failures.empty());
  std::set<std::string> shared;
  for (const auto& [path, content] : contents) {
    const fs::path copied = m_Temp / "copy" / fs::path(path).lexically_relative(tree);
    EXPECT_EQ(test::ReadBytes(copied), content) << copied;
    if (content == "shared content") shared.insert(copied.string());
  }
  std::error_code ec;
  // equivalent compares the files behind two names, so equal content is not enough: the copies
  // must be hard links of one file. The error_code form returns false on failure where the other
  // would throw.
  for (const std::string& name : shared)
    EXPECT_TRUE(fs::equivalent(name, *shared.begin(), ec)) << name << " is not a link of " << *shared.begin();
}

// Two files of one size that differ only in their last byte stay equal up
// to the pass that reads the last piece and part there; a third file equal
// to the first stays with it.
struct LateDifference {
  const char* m_Name;
  std::uint64_t m_Granules;  // size = granules * G + bytes
  std::uint64_t m_Bytes;
  int m_LastPass;
};

class LastByteTest : public MergeDuplicatesTest, public ::testing::WithParamInterface<LateDifference> {};

TEST_P(LastByteTest, PartInThePassThatReadsTheLastPiece) {
  const LateDifference& p = GetParam();
  // Sizes are built from the container's map granularity, so the expected pass numbers hold
  // whatever the granule size is.
  const std::size_t size = static_cast<std::size_t>(p.m_Granules * m_C.m_MapGranularity + p.m_Bytes);
  std::string content(size, '\0');
  for (std::size_t i = 0; i < size; ++i) content[i] = static_cast<char>((i * 131) >> 3);
  std::string changed = content;
  changed.back() = static_cast<char>(changed.back() ^ 0x40);
  FileInfo* a = File("a", content, 1);
  FileInfo* b = File("b", changed, 2);
  FileInfo* c = File("c", content, 3);

  SharedFailureList shared(m_Failures);
  std::vector<FileInfo*> group{a, b, c};
  for (int pass = 0; pass <= p.m_LastPass; ++pass) {
    const int complete = HashPass(m_C, group.begin(), group.end(), pass, shared);
    EXPECT_EQ(complete, pass == p.m_LastPass ? 1 : 0) << "pass " << pass;
    EXPECT_EQ(SameDigest(a, b), pass < p.m_LastPass) << "pass " << pass;
    EXPECT_TRUE(SameDigest(a, c)) << "pass " << pass;
  }
  for (FileInfo* e : group) e->m_Mmf.reset();

  MergeAndGroup();
  EXPECT_TRUE(Alone(b));
  EXPECT_NE(b->m_DupeState & DUPE_UNIQUE, 0u);
  EXPECT_TRUE(Grouped(a, c));
  EXPECT_TRUE(m_Failures.empty());
}

// Pass 1 covers up to 16 bytes, pass 2 the first granule, pass 3 the second; from there the pieces
// double as long as the map limit allows, so pass n ends at 2^(n-2) granules. Five granules and 3
// bytes end in pass 5, which reaches to 8. With 256 granules and a byte, pass 10 ends exactly at
// 256 and pass 11 takes the last byte.
INSTANTIATE_TEST_SUITE_P(
    Sizes, LastByteTest,
    ::testing::Values(LateDifference{"TwoBytes", 0, 2, 1}, LateDifference{"SixteenBytes", 0, 16, 1},
                      LateDifference{"SeventeenBytes", 0, 17, 2}, LateDifference{"OneGranule", 1, 0, 2},
                      LateDifference{"OneGranuleAndAByte", 1, 1, 3}, LateDifference{"TwoGranules", 2, 0, 3},
                      LateDifference{"TwoGranulesAndAByte", 2, 1, 4}, LateDifference{"FiveGranulesAndSome", 5, 3, 5},
                      LateDifference{"TwoHundredFiftySixGranulesAndAByte", 256, 1, 11}),
    [](const ::testing::TestParamInfo<LateDifference>& param) { return std::string(param.param.m_Name); });

// Pieces after the first granule tile the file without gaps or overlaps,
// also past the doubling and when the map limit is no power of two.
TEST(PieceOfPassTest, PiecesFollowEachOtherWithoutGaps) {
  FileInfoContainer c;
  c.m_MapGranularity = 4096;
  // 12345 is no multiple of 4096, so the limit has to be cut to whole granules, or the offsets
  // after it would no longer fall on granule boundaries.
  c.m_MapLimit = (std::uint64_t{1} << 24) + 12345;
  c.m_MapShift = 3 + 12;  // doubling up to 4096 * 2^12 = 16 MiB
  // Where the next piece must begin. The first granule belongs to pass 2, so pass 3 starts at
  // 4096.
  std::uint64_t end = 4096;
  for (int pass = 3; pass < 30; ++pass) {
    const HashPiece piece = PieceOfPass(c, pass);
    EXPECT_EQ(piece.m_Offset, end) << "pass " << pass;
    EXPECT_EQ(piece.m_Offset % 4096, 0u) << "pass " << pass;
    EXPECT_GT(piece.m_Length, 0u);
    end = piece.m_Offset + piece.m_Length;
  }
  EXPECT_EQ(PieceOfPass(c, 3).m_Length, 4096u);
  EXPECT_EQ(PieceOfPass(c, 4).m_Length, 8192u);
  // Pass 15 has 4096 * 2^12, the end of the doubling; from pass 16 the limit applies, and 12345
  // comes down to 3 * 4096 = 12288.
  EXPECT_EQ(PieceOfPass(c, 16).m_Length, (std::uint64_t{1} << 24) + 12288);  // the limit in whole granules
}

struct ProcessorCase {
  const char* m_Name;
  std::uint32_t m_Processors;
  std::size_t m_Threads;
};

class HashingThreadLimitTest : public ::testing::TestWithParam<ProcessorCase> {};

// Twelve for each processor, cut off at 64: 5 give 60, 6 would give 72 and get 64. A report of 0
// processors counts as one.
TEST_P(HashingThreadLimitTest, TwelvePerProcessorAtMostSixtyFour) {
  EXPECT_EQ(HashingThreadLimit(GetParam().m_Processors), GetParam().m_Threads);
}

INSTANTIATE_TEST_SUITE_P(Machines, HashingThreadLimitTest,
                         ::testing::Values(ProcessorCase{"NoneReported", 0, 12}, ProcessorCase{"One", 1, 12},
                                           ProcessorCase{"Two", 2, 24}, ProcessorCase{"Five", 5, 60},
                                           ProcessorCase{"Six", 6, 64}, ProcessorCase{"SixtyFour", 64, 64}),
                         [](const ::testing::TestParamInfo<ProcessorCase>& param) {
                           return std::string(param.param.m_Name);
                         });

TEST(HashingPoolTest, RunsAtMostItsLimitAtOnceAndTheRestWhenThreadsBecomeFree) {
  constexpr std::size_t kLimit = 24;
  constexpr std::size_t kTasks = 60;
  std::atomic<std::size_t> running{0};
  std::atomic<std::size_t> mostRunning{0};
  std::atomic<std::size_t> done{0};
  std::atomic<bool> gate{false};
  HashingPool pool(kLimit);
  for (std::size_t i = 0; i < kTasks; ++i) {
    pool.Run([&] {
      const std::size_t now = ++running;
      std::size_t most = mostRunning.load();
      // Raises the maximum without a lock: a failed exchange loads the current value into most,
      // and the loop ends once that is no less than now.
      while (now > most && !mostRunning.compare_exchange_weak(most, now)) {
      }
      while (!gate.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      --running;
      ++done;
    });
  }
  // The first 24 tasks each hold a thread; the other 36 wait for one.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (running.load() < kLimit && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Gives a task beyond the limit time to start, if the pool let it.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(running.load(), kLimit);
  EXPECT_EQ(done.load(), 0u);
  // The gate must open before WaitAll, which would otherwise wait for tasks that cannot end.
  gate = true;
  pool.WaitAll();
  EXPECT_EQ(done.load(), kTasks);
  EXPECT_EQ(mostRunning.load(), kLimit);
  EXPECT_EQ(pool.PeakHeld(), kLimit);
}

TEST(HashingPoolTest, CanBeUsedAgainAfterWaitingForAll) {
  HashingPool pool(3);
  std::atomic<int> done{0};
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 10; ++i) pool.Run([&] { ++done; });
    pool.WaitAll();
    // Exact counts of 10 and 20 show that WaitAll returns after the last task and leaves the pool
    // ready for more.
    EXPECT_EQ(done.load(), 10 * (round + 1));
  }
  // An upper bound only: tasks this short may finish before a third thread is needed.
  EXPECT_LE(pool.PeakHeld(), 3u);
}

TEST_F(MergeDuplicatesTest, OnTwoProcessorsAtMostTwentyFourHashingThreadsAreHeld) {
  m_C.m_ProcessorCount = 2;
  std::vector<std::pair<FileInfo*, FileInfo*>> pairs;
  for (int i = 0; i < 80; ++i) {
    // Sizes 20 to 99 are all different, so each pair is a candidate group of its own and there is
    // far more work than threads.
    const std::string content(static_cast<std::size_t>(20 + i), static_cast<char>('a' + i % 26));
    pairs.emplace_back(File(test::Numbered("p", i), content, static_cast<std::uint64_t>(1000 + 2 * i)),
                       File(test::Numbered("q", i), content, static_cast<std::uint64_t>(1001 + 2 * i)));
  }
  MergeAndGroup();
  // Shows that pooled threads were used at all, without which the bound of 12 * 2 = 24 would prove
  // nothing.
  EXPECT_GT(m_Report.m_PeakThreads, 0u);
  EXPECT_LE(m_Report.m_PeakThreads, 24u);
  for (const auto& [p, q] : pairs) EXPECT_TRUE(Grouped(p, q)) << Utf16ToUtf8(p->m_Path.View());
}

}  // namespace
}  // namespace tnv
