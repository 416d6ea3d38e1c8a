/*
 * Exercises the planning step that turns an unordered list of entries into the sequence a copy,
 * move or mirror works through. Tests fill a container by hand, mostly run Prepare once, then read
 * back the order, the range bounds, the statistics and the progress estimate. In these cases a
 * first Prepare returns 0, or 1 when it is also handed counters for an estimate, and a repeated
 * call returns -1. Group iteration, digest grouping, path lookup, rebasing and the tree sorts are
 * called directly on entries that need no Prepare beforehand.
 */
#include "engine/plan/prepare.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/case_name.h"

namespace tnv {
namespace {

// Googletest builds a new fixture for each test, so the container and the statistics start fresh
// every time. The helpers return raw pointers that tests keep using after Prepare has reordered
// the list, so an entry must stay at its address while its position changes.
class PrepareTest : public ::testing::Test {
 protected:
  FileInfo* File(std::u16string_view path, std::uint64_t index, std::uint32_t serial, std::int32_t anchor = 0,
                 std::uint64_t size = 0, std::uint32_t attributes = kAttrNormal) {
    FileInfo* e = Add(path, attributes);
    e->m_FileIndex = index;
    e->m_VolumeSerial = serial;
    e->m_AnchorIndex = anchor;
    e->m_FileSize = size;
    return e;
  }
  FileInfo* Add(std::u16string_view path, std::uint32_t attributes) {
    // NewEntry alone does not put the entry in the list; AddEntry does. The estimate tests rely on
    // this when they push a new entry into m_Roots only, so that it counts as a root and not as a
    // file.
    FileInfo* e = m_C.NewEntry();
    e->m_Path.Assign(path);
    e->m_Attributes = attributes;
    m_C.AddEntry(e);
    return e;
  }
  // Copies the pointers of the half-open range [first, last), so Range(0, 2) yields entries 0 and
  // 1. Both bounds must lie within m_Entries, with first not above last.
  std::vector<FileInfo*> Range(std::size_t first, std::size_t last) {
    return {m_C.m_Entries.begin() + static_cast<std::ptrdiff_t>(first),
            m_C.m_Entries.begin() + static_cast<std::ptrdiff_t>(last)};
  }

  FileInfoContainer m_C;
  CopyStatistics m_Stats;
};

TEST_F(PrepareTest, PartitionsIntoLinksFilesForeignFilesAndDirectories) {
  Add(u"/r/dir", kAttrDirectory);
  File(u"/r/a", 5, 7);
  Add(u"/r/link", kAttrReparsePoint);
  File(u"/r/fat", 5, kForeignVolumeSerial);
  // Carries both bits, and the expected bounds show that the reparse bit decides: it lands among
  // the two links in front, not with the directory at position 5.
  Add(u"/r/dirlink", kAttrReparsePoint | kAttrDirectory);
  File(u"/r/b", 3, 7);

  EXPECT_EQ(Prepare(m_C, kOpSmartCopy, m_Stats), 0);
  EXPECT_EQ(m_C.m_LinkStart, 2u);
  EXPECT_EQ(m_C.m_ForeignStart, 4u);
  EXPECT_EQ(m_C.m_DirStart, 5u);
  for (FileInfo* e : Range(0, 2)) EXPECT_NE(e->m_Attributes & kAttrReparsePoint, 0u);
  // Index 3 sorts before index 5 on the same serial, so /r/b comes ahead of /r/a although it was
  // added later. The foreign file also has index 5 but stays behind both, in its own range.
  EXPECT_EQ(m_C.m_Entries[2]->m_Path.View(), u"/r/b");
  EXPECT_EQ(m_C.m_Entries[3]->m_Path.View(), u"/r/a");
  EXPECT_EQ(m_C.m_Entries[4]->m_Path.View(), u"/r/fat");
  EXPECT_EQ(m_C.m_Entries[5]->m_Path.View(), u"/r/dir");
  EXPECT_EQ(m_C.m_FillOrder.size(), 6u);
}

TEST_F(PrepareTest, ThreeNamesUnderAnchorsOneZeroZeroAreAdjacentAnchorZeroFirst) {
  File(u"/one/x", 42, 9, 1);
  File(u"/zero/other", 41, 9, 0);
  File(u"/zero/x", 42, 9, 0);
  File(u"/zero/y", 42, 9, 0);
  ASSERT_EQ(Prepare(m_C, kOpSmartCopy, m_Stats), 0);
  const auto files = Range(m_C.m_LinkStart, m_C.m_DirStart);
  ASSERT_EQ(files.size(), 4u);
  EXPECT_EQ(files[0]->m_FileIndex, 41u);
  // Index 42 has three names under anchors 1, 0 and 0. Only the anchors are checked, because the
  // order of the two anchor 0 names is left open.
  EXPECT_EQ(files[1]->m_AnchorIndex, 0);
  EXPECT_EQ(files[2]->m_AnchorIndex, 0);
  EXPECT_EQ(files[3]->m_AnchorIndex, 1);
  int groups = 0;
  std::vector<std::size_t> sizes;
  EXPECT_EQ(ForEachGroup(m_C.m_Entries.begin() + 0, m_C.m_Entries.end(), [&](EntryIterator a, EntryIterator b) {
    ++groups;
    sizes.push_back(static_cast<std::size_t>(b - a));
    return kErrSuccess;
  }), 0u);
  // Index 41 forms a group of one and index 42 a group of three. The anchor orders names inside a
  // group but does not split it.
  EXPECT_EQ(sizes, (std::vector<std::size_t>{1, 3}));
}

TEST_F(PrepareTest, EqualIndexesOnTwoSerialsAreTwoGroupsSmallerSerialFirst) {
  File(u"/b", 10, 200);
  File(u"/a", 10, 100);
  ASSERT_EQ(Prepare(m_C, kOpSmartCopy, m_Stats), 0);
  // The serial is compared before the index; with equal indexes, 100 precedes 200 although it was
  // added second.
  EXPECT_EQ(m_C.m_Entries[0]->m_VolumeSerial, 100u);
  int groups = 0;
  EXPECT_EQ(ForEachGroup(m_C.m_Entries.begin(), m_C.m_Entries.end(), [&](EntryIterator, EntryIterator) {
    ++groups;
    return kErrSuccess;
  }), 0u);
  EXPECT_EQ(groups, 2);
}

// Many files with few distinct indexes and anchors, on one volume or on
// several (the sort copies different keys for the two): the file range ends
// up in hard-link key order either way.
class HardLinkOrderTest : public PrepareTest, public ::testing::WithParamInterface<std::uint32_t> {};

INSTANTIATE_TEST_SUITE_P(Volumes, HardLinkOrderTest, ::testing::Values(1u, 3u),
    [](const auto& row) { return ::tnv::test::CaseName(row.index, row.param, "volumes"); });

TEST_P(HardLinkOrderTest, FilesEndInSerialIndexAnchorOrder) {
  // A fixed seed keeps the generated sequence repeatable. The order in which the arguments of the
  // File call below are evaluated is unspecified in C++, so which draw becomes index, serial or
  // anchor may differ between compilers; the test therefore checks ordering only, not particular
  // values.
  std::uint64_t state = 12345;
  auto next = [&state](std::uint64_t bound) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return (state >> 33) % bound;
  };
  for (int i = 0; i < 3000; ++i) {
    // With a parameter of 1 the serial is constantly 100; with 3 it ranges over 100 to 102. Path
    // lengths vary as well, although the path is not part of the key.
    File(u"/f" + std::u16string(1 + i % 50, u'x'), next(400), 100 + static_cast<std::uint32_t>(next(GetParam())),
         static_cast<std::int32_t>(next(3)));
  }
  ASSERT_EQ(Prepare(m_C, kOpSmartCopy, m_Stats), 0);
  ASSERT_EQ(m_C.m_DirStart - m_C.m_LinkStart, 3000u);
  for (std::size_t i = m_C.m_LinkStart + 1; i < m_C.m_DirStart; ++i) {
    const FileInfo* a = m_C.m_Entries[i - 1];
    const FileInfo* b = m_C.m_Entries[i];
    const auto keyA = std::make_tuple(a->m_VolumeSerial, a->m_FileIndex, a->m_AnchorIndex);
    const auto keyB = std::make_tuple(b->m_VolumeSerial, b->m_FileIndex, b->m_AnchorIndex);
    // Equal neighbours must be allowed: on one volume there are at most 400 * 3 = 1200 distinct
    // keys for 3000 files.
    ASSERT_LE(keyA, keyB) << i;
  }
}

// All four files start with index 7. The native one keeps the front position, while the foreign
// ones get fresh indexes 0, 1 and 2, so their shared index cannot make them look like names of one
// file.
TEST_F(PrepareTest, FilesOfForeignVolumesAreNumberedEachAlone) {
  File(u"/a", 7, kForeignVolumeSerial);
  File(u"/b", 7, kForeignVolumeSerial);
  File(u"/c", 7, kForeignVolumeSerial);
  File(u"/n", 7, 1);
  ASSERT_EQ(Prepare(m_C, kOpSmartCopy, m_Stats), 0);
  ASSERT_EQ(m_C.m_ForeignStart, 1u);
  std::vector<std::uint64_t> numbers;
  for (FileInfo* e : Range(m_C.m_ForeignStart, m_C.m_DirStart)) numbers.push_back(e->m_FileIndex);
  EXPECT_EQ(numbers, (std::vector<std::uint64_t>{0, 1, 2}));
}

TEST_F(PrepareTest, UnrolledLinksBecomeLinksToTheirTwinOrPlainFiles) {
  File(u"/root/sub/real", 77, 5);
  // Five is the length of "/root". The twin's link target is the real file's path past that
  // prefix, "/sub/real", so the length has to be set before Prepare.
  m_C.m_Entries.back()->m_RootLength = 5;
  FileInfo* twin = File(u"/root/unrolled-in", 77, 5, 0, 10, ATTR_UNROLLED);
  FileInfo* alone = File(u"/root/unrolled-out", 78, 5, 0, 1234, ATTR_UNROLLED);
  ASSERT_EQ(Prepare(m_C, kOpSmartCopy, m_Stats), 0);

  // The whole attribute word is replaced, so the unrolled mark is gone too. The twin then belongs
  // to the link range, which is why m_LinkStart becomes 1.
  EXPECT_EQ(twin->m_Attributes, kAttrReparsePoint);
  EXPECT_EQ(twin->Target(), u"/sub/real");
  EXPECT_EQ(alone->m_Attributes, kAttrNormal);
  EXPECT_EQ(m_C.m_LinkStart, 1u);
  EXPECT_EQ(m_C.m_Entries[0], twin);
  EXPECT_EQ(m_Stats.Get(Counter::SymlinksTotal), 1u);
  EXPECT_EQ(m_Stats.Get(Counter::FilesTotal), 1u);
  // Just the 1234 bytes of the lone file are added; the twin's 10 bytes are not, since it has
  // become a link.
  EXPECT_EQ(m_Stats.Get(Counter::BytesTotal), 1234u);
  // The plain file is sorted in with the others.
  const auto files = Range(m_C.m_LinkStart, m_C.m_DirStart);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0]->m_FileIndex, 77u);
  EXPECT_EQ(files[1], alone);
}

TEST_F(PrepareTest, SecondPrepareReturnsMinusOneAndChangesNothing) {
  File(u"/b", 2, 1);
  File(u"/a", 1, 1);
  Add(u"/d", kAttrDirectory);
  ProgressCounters estimate;
  EXPECT_EQ(Prepare(m_C, kOpSmartCopy, m_Stats, &estimate), 1);
  const auto order = m_C.m_Entries;
  const auto bounds = std::make_tuple(m_C.m_LinkStart, m_C.m_ForeignStart, m_C.m_DirStart);
  std::swap(m_C.m_Entries[0], m_C.m_Entries[1]);
  std::swap(m_C.m_Entries[0], m_C.m_Entries[1]);
  EXPECT_EQ(Prepare(m_C, kOpSmartMove, m_Stats, &estimate), -1);
  EXPECT_EQ(m_C.m_Entries, order);
  EXPECT_EQ(std::make_tuple(m_C.m_LinkStart, m_C.m_ForeignStart, m_C.m_DirStart), bounds);
}

TEST_F(PrepareTest, EmptyContainerEstimatesFromTheRootsAlone) {
  FileInfo* root = m_C.NewEntry();
  m_C.m_Roots.push_back(root);
  ProgressCounters estimate;
  EXPECT_EQ(Prepare(m_C, kOpSmartCopy, m_Stats, &estimate), 1);
  // With no entries, 105 points for the root and one fixed share of 50 remain.
  EXPECT_EQ(estimate.m_Points.load(), 105u + 50u);
  EXPECT_EQ(estimate.m_Bytes.load(), 2u);
  EXPECT_EQ(estimate.m_Items.load(), 1u);
}

// The kind-128 estimate: a group of three names of a 1000-byte file, one file
// of 10 bytes, one directory, one link, one root.
struct EstimateCase {
  std::uint32_t m_Flags2;
  std::uint64_t m_Points, m_Bytes, m_Items;
};
class SmartCopyEstimateTest : public PrepareTest, public ::testing::WithParamInterface<EstimateCase> {};

TEST_P(SmartCopyEstimateTest, CountsGroupsOrEveryName) {
  File(u"/a1", 1, 1, 0, 1000);
  File(u"/a2", 1, 1, 0, 1000);
  File(u"/a3", 1, 1, 0, 1000);
  File(u"/b", 2, 1, 0, 10);
  Add(u"/d", kAttrDirectory);
  Add(u"/l", kAttrReparsePoint);
  m_C.m_Roots.push_back(m_C.NewEntry());
  // The flags must be in place before Prepare, because the estimate is made inside that call. The
  // first flag word is passed through unchanged.
  m_C.m_Options = JobOptions::Decode(m_C.m_Options.Flags(), GetParam().m_Flags2);
  ProgressCounters estimate;
  estimate.Store(99, 99, 99);  // the first addition sets
  ASSERT_EQ(Prepare(m_C, kOpSmartCopy, m_Stats, &estimate), 1);
  EXPECT_EQ(estimate.m_Points.load(), GetParam().m_Points);
  EXPECT_EQ(estimate.m_Bytes.load(), GetParam().m_Bytes);
  EXPECT_EQ(estimate.m_Items.load(), GetParam().m_Items);
}

// D=1, R=1, T=1. Groups: points 105 + files + 1 + 105 + 50 + 50 + 50;
// with 0x1 every name is 105 points.
INSTANTIATE_TEST_SUITE_P(
    Flags2, SmartCopyEstimateTest,
    ::testing::Values(EstimateCase{0, 105 + (1000 + 210) + 10 + 1 + 105 + 50 + 50 + 50,
                                   1 + (1000 + 2) + 10 + 1 + 1 + 1 + 1 + 1, 1 + 4 + 1 + 1},
                      EstimateCase{1, 105 + 4 * 105 + 1 + 105 + 50 + 50 + 50, 1 + 4 + 1 + 1 + 1 + 1 + 1,
                                   1 + 4 + 1 + 1}),
    [](const auto& row) { return ::tnv::test::CaseName(row.index, "flags2", row.param.m_Flags2); });

TEST_F(PrepareTest, EstimatesOfTheOtherKinds) {
  File(u"/a", 1, 1, 0, 1000);
  File(u"/b", 1, 1, 0, 1000);
  Add(u"/d", kAttrDirectory);
  Add(u"/l", kAttrReparsePoint);
  m_C.m_Roots.push_back(m_C.NewEntry());
  ASSERT_EQ(Prepare(m_C, kOpSmartCopy, m_Stats), 0);
  ProgressCounters e;
  // R=1, F=2, D=1, T=1.
  EstimateWork(m_C, kOpSmartMove, e);
  EXPECT_EQ(e.m_Points.load(), 1u + 50 + 50);
  EXPECT_EQ(e.m_Bytes.load(), 1u + 1 + 1);
  EXPECT_EQ(e.m_Items.load(), 1u);
  EstimateWork(m_C, kOpSmartClone, e);
  EXPECT_EQ(e.m_Points.load(), 105u + 210 + 1 + 50 + 50 + 50);
  EXPECT_EQ(e.m_Bytes.load(), 1u + 2 + 1 + 1 + 1 + 1);
  EXPECT_EQ(e.m_Items.load(), 1u + 2 + 1);
  EstimateWork(m_C, kOpMirrorDelete, e);
  EXPECT_EQ(e.m_Points.load(), 210u + 1 + 105);
  EXPECT_EQ(e.m_Bytes.load(), 7u + 2000 + 2);  // adds to what the clone estimate left
  EXPECT_EQ(e.m_Items.load(), 2u + 1 + 1);
}

TEST_F(PrepareTest, FindByPathIsCaseSensitive) {
  File(u"/r/Name", 1, 1);
  FileInfo* lower = File(u"/r/name", 2, 1);
  File(u"/r/name2", 3, 1);
  BuildPathIndex(m_C);
  EXPECT_EQ(FindByPath(m_C, u"/r/name"), lower);
  EXPECT_EQ(FindByPath(m_C, u"/r/NAME"), nullptr);
  // A prefix of stored paths is not a match, nor does /r/name2 get in the way of finding /r/name.
  EXPECT_EQ(FindByPath(m_C, u"/r/nam"), nullptr);
}

TEST_F(PrepareTest, RebaseOntoLongerAndShorterRoots) {
  FileInfo* a = File(u"/old/root/x/a", 1, 1);
  // Nine is the length of "/old/root", the part that Rebase cuts off and replaces.
  a->m_RootLength = 9;
  FileInfo* b = File(u"/old/root/b", 2, 1);
  b->m_RootLength = 9;
  AnchorPath anchor{u"/new", u"/dst", 0, 0, 0};

  Rebase(m_C, u"/a/much/longer/root", {anchor});
  EXPECT_EQ(a->m_Path.View(), u"/a/much/longer/root/x/a");
  EXPECT_EQ(a->m_RootLength, 19u);
  EXPECT_EQ(FindByPath(m_C, u"/a/much/longer/root/b"), b);

  // This call depends on the root length of 19 stored by the first one; a stale 9 would cut the
  // path in the wrong place. Lookups work afterwards without another BuildPathIndex.
  Rebase(m_C, u"/s", {anchor, anchor});
  EXPECT_EQ(a->m_Path.View(), u"/s/x/a");
  EXPECT_EQ(b->m_Path.View(), u"/s/b");
  EXPECT_EQ(FindByPath(m_C, u"/s/x/a"), a);
  // Two, not three: the given anchors replace the earlier ones instead of being appended.
  EXPECT_EQ(m_C.m_Anchors.Size(), 2u);
}

// Every file starts with index 1000. Equal digests already stand next to each other: a and b
// become 16, d to f become 17, and c, a run of one, keeps 1000 and uses up no number.
TEST_F(PrepareTest, GroupDigestsNumbersRunsOfTwoOrMoreFromSixteen) {
  auto withDigest = [&](std::u16string_view path, unsigned char d) {
    FileInfo* e = File(path, 1000, 1);
    FileInfo::DigestBytes digest;
    digest.fill(d);
    e->SetDigest(digest);
    return e;
  };
  FileInfo* a = withDigest(u"/a", 1);
  FileInfo* b = withDigest(u"/b", 1);
  FileInfo* c = withDigest(u"/c", 2);
  FileInfo* d = withDigest(u"/d", 3);
  FileInfo* e = withDigest(u"/e", 3);
  FileInfo* f = withDigest(u"/f", 3);
  EXPECT_EQ(GroupDigests(m_C.m_Entries.begin(), m_C.m_Entries.end()), 0);
  EXPECT_EQ(a->m_FileIndex, 16u);
  EXPECT_EQ(b->LinkCount(), 2u);
  EXPECT_EQ(c->m_FileIndex, 1000u);
  EXPECT_EQ(d->m_FileIndex, 17u);
  EXPECT_EQ(f->m_FileIndex, 17u);
  EXPECT_EQ(e->LinkCount(), 3u);
}

TEST_F(PrepareTest, GroupIterationStopsOnCancel) {
  File(u"/a", 1, 1);
  File(u"/b", 2, 1);
  File(u"/c", 3, 1);
  int calls = 0;
  EXPECT_EQ(ForEachGroup(m_C.m_Entries.begin(), m_C.m_Entries.end(),
                         [&](EntryIterator, EntryIterator) {
                           ++calls;
                           // The access error from the first group neither stops the iteration nor
                           // becomes the result; the abort from the second does both, so the third
                           // group is not visited.
                           return calls == 2 ? kErrRequestAborted : kErrAccessDenied;
                         }),
            kErrRequestAborted);
  EXPECT_EQ(calls, 2);
  // An empty range succeeds without invoking the callback, hence the count stays at 2.
  EXPECT_EQ(ForEachGroup(m_C.m_Entries.begin(), m_C.m_Entries.begin(), [&](EntryIterator, EntryIterator) {
              ++calls;
              return kErrSuccess;
            }),
            kErrSuccess);
  EXPECT_EQ(calls, 2);
}

TEST_F(PrepareTest, TreeOrdersPutParentsBeforeOrAfterTheirChildren) {
  std::vector<FileInfo*> list;
  for (auto [path, anchor] : std::vector<std::pair<std::u16string_view, int>>{
           {u"/r/a/b", 0}, {u"/r/a", 0}, {u"/q", 1}, {u"/r", 0}, {u"/r/a b", 0}}) {
    FileInfo* e = Add(path, kAttrDirectory);
    e->m_AnchorIndex = anchor;
    list.push_back(e);
  }
  auto paths = [&] {
    std::vector<std::u16string> out;
    for (FileInfo* e : list) out.emplace_back(e->m_Path.View());
    return out;
  };
  SortParentsFirst(list.begin(), list.end());
  // A space sorts before a slash, so "/r/a b" falls between "/r/a" and its child "/r/a/b". Parents
  // precede children, but a subtree need not be contiguous.
  EXPECT_EQ(paths(), (std::vector<std::u16string>{u"/r", u"/r/a", u"/r/a b", u"/r/a/b", u"/q"}));
  SortChildrenFirst(list.begin(), list.end());
  // The order is reversed within each anchor only; anchor 0 still comes before anchor 1.
  EXPECT_EQ(paths(), (std::vector<std::u16string>{u"/r/a/b", u"/r/a b", u"/r/a", u"/r", u"/q"}));
}

}  // namespace
}  // namespace tnv
