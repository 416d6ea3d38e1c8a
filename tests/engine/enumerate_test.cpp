// The walk on real trees: files, directories and links with their identity,
// junctions and outer links, anchors, cancel and progress. Facts are read
// with the system's own calls (tests/support/file_facts.h). The cases that
// need Linux itself (descriptor limits, deep chains made with openat,
// permission bits) are in enumerate_deep_test.cpp.
#include "engine/walk/enumerate.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "engine/model/volume_query.h"
#include "engine/plan/prepare.h"
#include "tests/engine/enumerate_fixture.h"
#include "tests/support/file_facts.h"
#include "tests/support/wine.h"
#include "tests/support/job_words.h"

namespace tnv {
namespace {

namespace fs = std::filesystem;
using test::EnumerateTest;

// The assertion expects MakeSymlink to return something false, an empty error, on success. ASSERT
// leaves only this helper when it fails: the calling test is marked failed but runs on, so a
// missing link also shows up in its later checks.
void Symlink(const fs::path& target, const fs::path& link, bool directory = false) {
  ASSERT_FALSE(test::MakeSymlink(target.string(), link, directory)) << link;
}

// Junctions are made as Linux spells them; Wine fakes symbolic links.
#ifdef _WIN32
#define SKIP_WITHOUT_LINUX_JUNCTIONS() GTEST_SKIP() << "the junction is made as Linux spells one"
#else
// An expression without effect, so that the macro followed by a semicolon is a plain statement on
// either platform.
#define SKIP_WITHOUT_LINUX_JUNCTIONS() (void)0
#endif
#define SKIP_WITHOUT_SYMLINKS() TNV_SKIP_UNDER_WINE("symbolic links")

// The target must be absolute, since the prefix is put straight before it: /tmp/x/real becomes
// /./tmp/x/real, which Linux resolves to the same folder while the text still differs from an
// ordinary link's.
std::string Junction(const fs::path& target) { return "/." + target.string(); }

// One file under two names, a subfolder and, where links are real, a relative link within the
// tree. The two names must come out with the same file index and volume serial, which is what
// shows them to be one file.
TEST_F(EnumerateTest, TakesFilesDirectoriesAndLinksWithTheirIdentity) {
  const fs::path src = m_Temp / "src";
  fs::create_directories(src / "sub");
  test::WriteBytes(src / "a", "hello");
  ASSERT_FALSE(test::MakeHardLink(src / "a", src / "sub" / "b"));
  const bool withLink = !test::RunningUnderWine();  // Wine fakes symbolic links
  if (withLink) Symlink("a", src / "inner-link");

  ASSERT_EQ(Walk({src}), kErrSuccess);
  EXPECT_TRUE(m_Failures.empty());
  ASSERT_EQ(m_C.m_Roots.size(), 1u);
  EXPECT_EQ(m_C.m_Roots[0]->m_Path.View(), test::LongForm(src));
  EXPECT_EQ(m_C.m_Roots[0]->m_Attributes, kAttrDirectory);
  // The entries are a, sub, sub/b and, outside Wine, inner-link. The source folder itself is held
  // in m_Roots and is not among them.
  ASSERT_EQ(m_C.m_Entries.size(), withLink ? 4u : 3u);

  const test::FileId id = test::FileIdOf(src / "a");
  const FileInfo* a = Entry(src / "a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->m_Attributes, kAttrNormal);
  EXPECT_EQ(a->m_FileIndex, id);
  EXPECT_EQ(a->m_FileSize, 5u);
  EXPECT_EQ(a->LinkCount(), 0u);  // not opened
  EXPECT_EQ(a->m_RootLength, test::LongForm(src).size());
  EXPECT_EQ(a->m_AnchorIndex, 0);
  EXPECT_EQ(Entry(src / "sub" / "b")->m_FileIndex, id);
  EXPECT_EQ(Entry(src / "sub" / "b")->m_VolumeSerial, a->m_VolumeSerial);
  EXPECT_EQ(Entry(src / "sub")->m_Attributes, kAttrDirectory);
  EXPECT_EQ(m_Stats.Get(Counter::FoldersTotal), 2u);  // the root and sub
  EXPECT_EQ(m_Stats.Get(Counter::FilesTotal), 2u);
  // Bytes are counted per name, not per file: the 5 bytes of "hello" count for a and again for
  // sub/b, which gives 10.
  EXPECT_EQ(m_Stats.Get(Counter::BytesTotal), 10u);
  if (!withLink) return;
  const FileInfo* link = Entry(src / "inner-link");
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->m_Attributes, kAttrReparsePoint);
  // The link stays inside the tree and this walk does not unroll, so the entry carries no re-aimed
  // target of its own.
  EXPECT_FALSE(link->HasTarget());
  EXPECT_EQ(m_Stats.Get(Counter::SymlinksTotal), 1u);
}

// The same hard-link pair as a plain walk would meet, but with this flag the entry holds the real
// count of 2, where the walk without it leaves 0.
TEST_F(EnumerateTest, FindFirstFileFormRecordsLinkCounts) {
  const fs::path src = m_Temp / "src";
  fs::create_directories(src);
  test::WriteBytes(src / "a", "x");
  ASSERT_FALSE(test::MakeHardLink(src / "a", src / "b"));
  ASSERT_EQ(Walk({src}, 0x8000 | kFlagFindFirstFileWalk), kErrSuccess);
  EXPECT_EQ(Entry(src / "a")->LinkCount(), 2u);
}

// Even with unrolling on, a junction whose target lies inside the walked tree stays a junction.
// Walking through it would list real/f a second time as j/f.
TEST_F(EnumerateTest, JunctionInsideTheTreeIsEnteredAndNotDescended) {
  SKIP_WITHOUT_LINUX_JUNCTIONS();
  const fs::path src = m_Temp / "src";
  fs::create_directories(src / "real");
  test::WriteBytes(src / "real" / "f", "x");
  Symlink(Junction(src / "real"), src / "j");
  ASSERT_EQ(Walk({src}, 0x8000 | kFlagUnroll), kErrSuccess);
  const FileInfo* j = Entry(src / "j");
  ASSERT_NE(j, nullptr);
  EXPECT_EQ(j->m_Attributes, kAttrReparsePoint | kAttrDirectory);
  EXPECT_EQ(Entry(src / "j" / "f"), nullptr);
  EXPECT_EQ(m_Stats.Get(Counter::JunctionsTotal), 1u);
}

// The junction leads back to the folder that holds it, so following it would never end. The walk
// still succeeds: the junction gets one failure record and one count, and no entry.
TEST_F(EnumerateTest, JunctionToItsOwnParentIsACycleWithoutEntry) {
  SKIP_WITHOUT_LINUX_JUNCTIONS();
  const fs::path src = m_Temp / "src";
  fs::create_directories(src / "d");
  Symlink(Junction(src / "d"), src / "d" / "loop");
  ASSERT_EQ(Walk({src}, 0x8000 | kFlagUnroll), kErrSuccess);
  EXPECT_EQ(Entry(src / "d" / "loop"), nullptr);
  ASSERT_EQ(m_Failures.size(), 1u);
  EXPECT_EQ(m_Failures[0].m_Kind, kFailWalkJunction);
  EXPECT_EQ(m_Failures[0].m_Error, kErrCircularDependency);
  EXPECT_EQ(m_Failures[0].m_Path, U16((src / "d" / "loop").string()));
  EXPECT_EQ(m_Stats.Get(Counter::JunctionsCreateFailed), 1u);
}

// The same link is walked twice. With unrolling its entry takes the identity and the 10-byte size
// of the file behind it; without, it is listed as a link.
TEST_F(EnumerateTest, OuterFileLinkIsUnrolledToItsTargetOrKeptAsALink) {
  SKIP_WITHOUT_SYMLINKS();
  const fs::path src = m_Temp / "src";
  const fs::path outside = m_Temp / "outside";
  fs::create_directories(src);
  fs::create_directories(outside);
  test::WriteBytes(outside / "target", "0123456789");
  Symlink(outside / "target", src / "link");
  const test::FileId target = test::FileIdOf(outside / "target");

  ASSERT_EQ(Walk({src}, 0x8000 | kFlagUnroll), kErrSuccess);
  const FileInfo* unrolled = Entry(src / "link");
  ASSERT_NE(unrolled, nullptr);
  EXPECT_EQ(unrolled->m_Attributes, ATTR_UNROLLED);
  EXPECT_EQ(unrolled->m_FileIndex, target);
  EXPECT_EQ(unrolled->m_FileSize, 10u);

  // The second walk needs its own container, statistics and failure list, because the fixture's
  // still hold the first walk's flags and results. It calls Enumerate directly, on the test's own
  // thread.
  FileInfoContainer plain;
  CopyStatistics stats;
  FailureList failures;
  test::AddJobFlags(plain, 0x8000);
  ASSERT_EQ(Enumerate(plain, {{test::LongForm(src), u"/dst", 0, 0, 0}}, stats, failures, nullptr), kErrSuccess);
  ASSERT_EQ(plain.m_Entries.size(), 1u);
  EXPECT_EQ(plain.m_Entries[0]->m_Attributes, kAttrReparsePoint);
  EXPECT_FALSE(plain.m_Entries[0]->HasTarget());
}

TEST_F(EnumerateTest, UnrolledOuterDirectoryLinkIsWalkedWithTheAnchorsRootLength) {
  SKIP_WITHOUT_LINUX_JUNCTIONS();
  const fs::path src = m_Temp / "src";
  const fs::path outside = m_Temp / "outside";
  fs::create_directories(src);
  fs::create_directories(outside / "deep");
  test::WriteBytes(outside / "deep" / "f", "x");
  // A relative target is resolved from the folder holding the link, so ../outside seen from src is
  // the sibling folder that the junction below names by its absolute path.
  Symlink("../outside", src / "out", true);
  Symlink(Junction(outside), src / "jout", true);

  ASSERT_EQ(Walk({src}, 0x8000 | kFlagUnroll), kErrSuccess);
  EXPECT_TRUE(m_Failures.empty());
  for (const char* link : {"out", "jout"}) {
    const FileInfo* dir = Entry(src / link);
    ASSERT_NE(dir, nullptr) << link;
    EXPECT_EQ(dir->m_Attributes, kAttrDirectory) << link;
    const FileInfo* f = Entry(src / link / "deep" / "f");
    ASSERT_NE(f, nullptr) << link;
    EXPECT_EQ(f->m_RootLength, src.string().size());
    // Paths run through the link's name, not through the real folder outside. Cutting m_RootLength
    // characters off src/out/deep/f therefore leaves /out/deep/f, the place of the file below the
    // source root.
    EXPECT_EQ(f->m_Path.View().substr(f->m_RootLength), U16(std::string("/") + link + "/deep/f"));
  }
}

TEST_F(EnumerateTest, LinkInsideAnUnrolledTargetPointingWithinItGetsAPathThroughTheLinkName) {
  SKIP_WITHOUT_SYMLINKS();
  const fs::path src = m_Temp / "src";
  const fs::path outside = m_Temp / "outside";
  fs::create_directories(src);
  fs::create_directories(outside / "d");
  test::WriteBytes(outside / "d" / "f", "x");
  Symlink(fs::path("d/f").make_preferred(), outside / "rel");
  Symlink(outside, src / "out", true);
  ASSERT_EQ(Walk({src}, 0x8000 | kFlagUnroll), kErrSuccess);
  const FileInfo* rel = Entry(src / "out" / "rel");
  ASSERT_NE(rel, nullptr);
  EXPECT_EQ(rel->m_Attributes, kAttrReparsePoint);
  // The link's own text is d/f, relative to outside. As outside is seen as out in the walked tree,
  // the stored target is /out/d/f, counted from the source root. make_preferred only changes the
  // separators on Windows.
  EXPECT_EQ(rel->Target(), U16(fs::path("/out/d/f").make_preferred().string()));
}

// Walk is called without the unroll flag here: a source that is itself a link is followed all the
// same, and its entries keep the link's name in their paths.
TEST_F(EnumerateTest, AnchorThatIsItselfAnOuterLinkIsWalkedInto) {
  SKIP_WITHOUT_SYMLINKS();
  const fs::path real = m_Temp / "real";
  fs::create_directories(real);
  test::WriteBytes(real / "f", "x");
  Symlink(real, m_Temp / "anchor", true);
  ASSERT_EQ(Walk({m_Temp / "anchor"}), kErrSuccess);
  EXPECT_NE(Entry(m_Temp / "anchor" / "f"), nullptr);
}

// The second source exists, yet no root is recorded: the missing first one ends the whole walk
// instead of being skipped.
TEST_F(EnumerateTest, MissingSourceStopsWithPathNotFound) {
  EXPECT_EQ(Walk({m_Temp / "none", m_Temp.Path()}), kErrPathNotFound);
  EXPECT_TRUE(m_C.m_Roots.empty());
}

// Walk fills the last fields of each anchor with zeros, so this test builds its own list. The
// first two anchors are passed over because of their nonzero values, and the file under b gets
// index 2, its anchor's position in the full list, not its rank among those walked.
TEST_F(EnumerateTest, SkipsAnchorsMarkedNotToWalkAndIndexesTheOthers) {
  fs::create_directories(m_Temp / "a");
  fs::create_directories(m_Temp / "b");
  test::WriteBytes(m_Temp / "b" / "f", "");
  std::vector<AnchorPath> anchors{{test::LongForm(m_Temp / "a"), u"/x", 0, 128, 0},
                                  {test::LongForm(m_Temp / "a"), u"/y", 0, 0, 2},
                                  {test::LongForm(m_Temp / "b"), u"/z", 0, 0, 0}};
  ASSERT_EQ(Enumerate(m_C, anchors, m_Stats, m_Failures, nullptr), kErrSuccess);
  ASSERT_EQ(m_C.m_Roots.size(), 1u);
  EXPECT_EQ(Entry(m_Temp / "b" / "f")->m_AnchorIndex, 2);
}

// Both anchors share one destination and their paths differ only in case, so a case-blind match of
// path to anchor would give both files the same index.
TEST_F(EnumerateTest, TreesWhoseNamesDifferOnlyInCaseGetTheirOwnAnchors) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows folders are case-blind: A and a are one folder";
#endif
  fs::create_directories(m_Temp / "A");
  fs::create_directories(m_Temp / "a");
  test::WriteBytes(m_Temp / "A" / "upper", "");
  test::WriteBytes(m_Temp / "a" / "lower", "");
  std::vector<AnchorPath> anchors{{test::LongForm(m_Temp / "A"), u"/x", 0, 0, 0},
                                  {test::LongForm(m_Temp / "a"), u"/x", 0, 0, 0}};
  ASSERT_EQ(Enumerate(m_C, anchors, m_Stats, m_Failures, nullptr), kErrSuccess);
  ASSERT_NE(Entry(m_Temp / "A" / "upper"), nullptr);
  ASSERT_NE(Entry(m_Temp / "a" / "lower"), nullptr);
  EXPECT_EQ(Entry(m_Temp / "A" / "upper")->m_AnchorIndex, 0);
  EXPECT_EQ(Entry(m_Temp / "a" / "lower")->m_AnchorIndex, 1);
}

TEST_F(EnumerateTest, LinkIntoASiblingWhoseNameExtendsTheRootIsOuter) {
  SKIP_WITHOUT_SYMLINKS();
  // /v/src2/x is not inside /v/src: unrolled, the link becomes the file
  // behind it, not a link re-aimed into the tree.
  fs::create_directories(m_Temp / "src");
  fs::create_directories(m_Temp / "src2");
  test::WriteBytes(m_Temp / "src2" / "x", "0123");
  Symlink(m_Temp / "src2" / "x", m_Temp / "src" / "link");
  ASSERT_EQ(Walk({m_Temp / "src"}, 0x8000 | kFlagUnroll), kErrSuccess);
  const FileInfo* link = Entry(m_Temp / "src" / "link");
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->m_Attributes, ATTR_UNROLLED);
  // The size of the file behind the link, the 4 bytes of "0123", not the length of the link's
  // text.
  EXPECT_EQ(link->m_FileSize, 4u);
}

// The channel is cancelled before the walk starts, so not even the first of the ten files may
// become an entry.
TEST_F(EnumerateTest, CancelEndsTheWalkWithRequestAborted) {
  const fs::path src = m_Temp / "src";
  fs::create_directories(src);
  for (int i = 0; i < 10; ++i) test::WriteBytes(src / std::to_string(i), "");
  ProgressChannel channel;
  channel.Cancel();
  EXPECT_EQ(Walk({src}, 0x8000, &channel), kErrRequestAborted);
  EXPECT_TRUE(m_C.m_Entries.empty());
}

TEST_F(EnumerateTest, ReportsItemsAndCountsWork) {
  const fs::path src = m_Temp / "src";
  fs::create_directories(src / "d");
  test::WriteBytes(src / "f", "");
  ProgressChannel channel;
  ASSERT_EQ(Walk({src}, 0x8000, &channel), kErrSuccess);
  EXPECT_EQ(channel.m_PointsDone.load(), 106u);
  // The two items are d and f; the source folder is not counted, though FoldersTotal does count
  // it.
  EXPECT_EQ(channel.m_ItemsDone.load(), 2u);
  PumpTexts pump;
  EXPECT_TRUE(pump.Fetch(channel));
}

}  // namespace
}  // namespace tnv

namespace tnv {
namespace {

// A volume that answers like a FAT file system: file ids are no identities.
class FatVolume : public VolumeQuery {
 public:
  // Every path gets the same root, so the whole tree lies on this one volume.
  [[nodiscard]] ErrorCode RootOf(std::u16string_view, std::u16string& root) override {
    root = u"/";
    return kErrSuccess;
  }
  [[nodiscard]] ErrorCode Query(std::u16string_view, platform::VolumeInfo& info) override {
    // This serial must not reach the entries: the test expects kForeignVolumeSerial in its place.
    info.m_Serial = 0x1234;
    info.m_FileSystemName = u"vfat";
    info.m_FileIdsAreIdentities = false;
    return kErrSuccess;
  }
};

// The two names are hard links and share one file id on the real disk. On a volume whose ids mean
// nothing they must not be taken for one file, so Prepare has to give each entry a number of its
// own.
TEST(EnumerateVolumeTest, FilesOnAVolumeWithoutIdentitiesGetTheForeignSerialAndAreNumbered) {
  test::TempDir temp;
  test::WriteBytes(temp / "a", "1");
  ASSERT_FALSE(test::MakeHardLink(temp / "a", temp / "b"));
  FatVolume fat;
  // The container is given a pointer to fat, which is declared first and so is destroyed after it.
  FileInfoContainer c(kNativePathStyle, &fat);
  CopyStatistics stats;
  FailureList failures;
  ASSERT_EQ(Enumerate(c, {{test::LongForm(temp.Path()), u"/dst", 0, 0, 0}}, stats, failures, nullptr), kErrSuccess);
  ASSERT_EQ(c.m_Entries.size(), 2u);
  for (const FileInfo* e : c.m_Entries) EXPECT_EQ(e->m_VolumeSerial, kForeignVolumeSerial);
  ASSERT_EQ(Prepare(c, kOpSmartCopy, stats), 0);
  // Both files are foreign, so their block starts at 0. The directory block starts at 2, right
  // after them, and is empty because the temporary folder is the root and has no subfolders.
  EXPECT_EQ(c.m_ForeignStart, 0u);
  EXPECT_EQ(c.m_DirStart, 2u);
  // The numbers replace the shared file id and here equal the positions in m_Entries, 0 and 1.
  EXPECT_EQ(c.m_Entries[0]->m_FileIndex, 0u);
  EXPECT_EQ(c.m_Entries[1]->m_FileIndex, 1u);
}

}  // namespace
}  // namespace tnv
