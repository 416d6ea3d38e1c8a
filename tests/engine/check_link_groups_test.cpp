/*
 * Checks the counting of hard link groups, which are neighbouring entries with the same
 * m_FileIndex. The fixture appends entries in the order of the File() calls, and Check() runs over
 * the whole container, giving 0 or kLinkGroupMismatch when names of one file disagree about its
 * size. Two further tests cover renumbering entries as single files and the failure record for
 * unusable indexes.
 */
#include "engine/plan/check_link_groups.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/model/file_info_container.h"

namespace tnv {
namespace {

class CheckLinkGroupsTest : public ::testing::Test {
 protected:
  FileInfo* File(std::uint64_t index, std::uint64_t size, std::uint32_t groupSize = 0) {
    FileInfo* e = m_C.NewEntry(u"/r/f");
    e->m_FileIndex = index;
    e->m_FileSize = size;
    e->m_GroupSize = groupSize;
    m_C.AddEntry(e);
    return e;
  }
  int Check() { return CheckLinkGroups(m_C.m_Entries.begin(), m_C.m_Entries.end()); }

  FileInfoContainer m_C;
};

TEST_F(CheckLinkGroupsTest, EmptyRangeIsTrusted) { EXPECT_EQ(Check(), 0); }

// The preset sizes 77, 9 and 55 show what is left alone: only the first entry of a group with
// several names is written.
TEST_F(CheckLinkGroupsTest, GroupOfThreeGetsItsSizeOnTheFirstEntryAndSingleFilesKeepTheirs) {
  FileInfo* single = File(1, 10, 77);
  FileInfo* first = File(2, 5);
  FileInfo* second = File(2, 5, 9);
  File(2, 5);
  FileInfo* after = File(3, 8, 55);
  EXPECT_EQ(Check(), 0);
  EXPECT_EQ(single->m_GroupSize, 77u);
  EXPECT_EQ(first->m_GroupSize, 3u);
  EXPECT_EQ(second->m_GroupSize, 9u);
  EXPECT_EQ(after->m_GroupSize, 55u);
}

TEST_F(CheckLinkGroupsTest, FinalRunIsCountedAndChecked) {
  File(1, 10);
  FileInfo* first = File(4, 6);
  File(4, 6);
  EXPECT_EQ(Check(), 0);
  EXPECT_EQ(first->m_GroupSize, 2u);
  // This extends the last group to sizes 6, 6 and 7. No entry with another index follows, so the
  // mismatch must be found without one.
  File(4, 7);
  EXPECT_EQ(Check(), kLinkGroupMismatch);
}

TEST_F(CheckLinkGroupsTest, MismatchStopsTheWalkAndLaterGroupsKeepTheirSize) {
  FileInfo* bad = File(2, 5);
  File(2, 6);
  FileInfo* later = File(3, 1, 42);
  File(3, 1);
  EXPECT_EQ(Check(), kLinkGroupMismatch);
  // The two names are counted although their sizes differ; 42 below would have become 2 had the
  // walk gone on.
  EXPECT_EQ(bad->m_GroupSize, 2u);
  EXPECT_EQ(later->m_GroupSize, 42u);
}

TEST_F(CheckLinkGroupsTest, EqualSizesOfDifferentFilesAreNoMismatch) {
  File(1, 5);
  File(2, 6);
  File(3, 5);
  EXPECT_EQ(Check(), 0);
}

TEST(NumberFilesAloneTest, NumbersFromOneWithLinkCountOne) {
  FileInfoContainer c;
  for (int i = 0; i < 3; ++i) {
    FileInfo* e = c.NewEntry(u"/r/f");
    // All three entries start as one group with index 9, so the distinct numbers 1, 2 and 3 can
    // only come from the renumbering.
    e->m_FileIndex = 9;
    e->SetLinkCount(4);
    c.AddEntry(e);
  }
  NumberFilesAlone(c.m_Entries.begin(), c.m_Entries.end());
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(c.m_Entries[i]->m_FileIndex, i + 1);
    EXPECT_EQ(c.m_Entries[i]->LinkCount(), 1u);
  }
}

TEST(UntrustedIndexFailureTest, RecordsTheVolumeRootWithError1413) {
  // The record names the root of the volume rather than the path passed in, and without the
  // long-path prefix: \\?\C:\data\x gives C:\.
  const PathNameStatus record = UntrustedIndexFailure(kNativePathStyle == PathStyle::Windows ? u"\\\\?\\C:\\data\\x"
                                                                                             : u"/data/x");
  EXPECT_EQ(record.m_Kind, kFailHardlink);
  EXPECT_EQ(record.m_Error, 1413u);
  EXPECT_EQ(record.m_Path, kNativePathStyle == PathStyle::Windows ? u"C:\\" : u"/");
}

}  // namespace
}  // namespace tnv
