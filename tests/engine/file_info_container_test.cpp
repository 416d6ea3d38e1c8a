#include "engine/model/file_info_container.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace tnv {
namespace {

// A mapped view that counts its destruction, to see every entry freed once.
class CountingMmf : public MmfObject {
 public:
  explicit CountingMmf(int& destroyed) : m_Destroyed(destroyed) {}
  ~CountingMmf() override { ++m_Destroyed; }

 private:
  int& m_Destroyed;
};

TEST(FileInfoContainer, FreshContainerHasTheDefaults) {
  FileInfoContainer c;
  EXPECT_EQ(c.m_Options.Flags(), 0x80u);
  EXPECT_EQ(c.m_Options.Flags2(), 0u);
  EXPECT_EQ(c.m_LinkStart, 0u);
  EXPECT_EQ(c.m_ForeignStart, 0u);
  EXPECT_EQ(c.m_DirStart, 0u);
  EXPECT_TRUE(c.m_Entries.empty());
  EXPECT_TRUE(c.m_FillOrder.empty());
  EXPECT_TRUE(c.m_Roots.empty());
  EXPECT_TRUE(c.m_PathIndex.empty());
  EXPECT_TRUE(c.m_Anchors.Empty());
  EXPECT_TRUE(c.m_OuterPatterns.empty());
  EXPECT_EQ(c.m_MaxLinks, 1023u);
  EXPECT_EQ(c.m_TimeTolerance, 0);
  EXPECT_EQ(c.m_MaxSize, std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(c.m_MinSize, 0);
  EXPECT_FALSE(c.m_FirstJsonLine);
  EXPECT_FALSE(c.m_Prepared);
  EXPECT_EQ(c.m_Log, nullptr);
  EXPECT_EQ(c.m_Reference, nullptr);
  EXPECT_EQ(c.m_VolumeSerial, 0u);
  EXPECT_EQ(c.m_Scratch.size(), 40u);
  EXPECT_GT(c.m_MapGranularity, 0u);
}

// The doubling pieces of duplicate merging must reach the size of the fixed
// pieces that follow them: G * 2^(shift - 3) is about m_MapLimit.
TEST(FileInfoContainer, MapShiftMakesTheDoublingPiecesMeetTheLimit) {
  FileInfoContainer c;
  const long double doubled = static_cast<long double>(c.m_MapGranularity) * std::pow(2.0L, c.m_MapShift - 3);
  const long double limit = static_cast<long double>(c.m_MapLimit);
  EXPECT_GE(doubled, limit / 2);
  EXPECT_LE(doubled, limit * 2);
}

TEST(FileInfoContainer, AddEntryIndexesTheEntrysOwnPath) {
  FileInfoContainer c;
  FileInfo* entry = c.NewEntry();
  entry->m_Path.Assign(u"/src/a");
  c.AddEntry(entry);
  FileInfo* root = c.NewEntry();
  root->m_Path.Assign(u"/src");
  c.AddRoot(root);
  ASSERT_EQ(c.m_PathIndex.size(), 2u);
  EXPECT_EQ(c.m_PathIndex[0].m_Path, entry->m_Path.CStr());
  EXPECT_EQ(c.m_PathIndex[0].m_Entry, entry);
  EXPECT_EQ(c.m_PathIndex[1].m_Entry, root);
  EXPECT_EQ(c.m_Entries.size(), 1u);
  EXPECT_EQ(c.m_Roots.size(), 1u);
}

// A walk lists what it made at its end: entries made before it stay as they
// were, the new ones follow in the order made (across the pool's blocks),
// roots go to m_Roots, and the path index gets them all in that order.
TEST(FileInfoContainer, AddEntriesFromListsWhatWasMadeSince) {
  FileInfoContainer c;
  FileInfo* earlier = c.NewEntry(u"/job/entry");
  c.AddEntry(earlier);
  const std::size_t first = c.EntryCount();
  std::vector<FileInfo*> made;
  std::vector<FileInfo*> roots;
  for (int i = 0; i < 700; ++i) {
    made.push_back(c.NewEntry(u"/walk/" + std::u16string(1 + i % 40, u'n')));
    if (i == 0 || i == 300) roots.push_back(made.back());
  }
  c.AddEntriesFrom(first, roots);
  ASSERT_EQ(c.m_Entries.size(), 1u + 698u);
  EXPECT_EQ(c.m_Entries[0], earlier);
  EXPECT_EQ(c.m_Entries[1], made[1]);
  EXPECT_EQ(c.m_Entries[300], made[301]);
  EXPECT_EQ(c.m_Entries.back(), made.back());
  EXPECT_EQ(c.m_Roots, roots);
  ASSERT_EQ(c.m_PathIndex.size(), 701u);
  for (std::size_t i = 0; i < made.size(); ++i) {
    EXPECT_EQ(c.m_PathIndex[1 + i].m_Entry, made[i]);
    EXPECT_EQ(c.m_PathIndex[1 + i].m_Path, made[i]->m_Path.CStr());
  }
  c.AddEntriesFrom(c.EntryCount(), {});  // nothing made since
  EXPECT_EQ(c.m_PathIndex.size(), 701u);
}

// After a preparation copied and reordered the entry list, Clear still frees
// every entry exactly once (entries, fill order and roots alike).
TEST(FileInfoContainer, ClearAfterPrepareFreesEachEntryOnce) {
  int destroyed = 0;
  {
    FileInfoContainer c;
    for (int i = 0; i < 1000; ++i) {
      FileInfo* entry = c.NewEntry();
      entry->m_Path.Assign(u"/src/file" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)));
      entry->SetTarget(i % 2 == 0 ? u"/target" : u"");
      entry->m_Mmf = std::make_unique<CountingMmf>(destroyed);
      c.AddEntry(entry);
    }
    FileInfo* root = c.NewEntry();
    root->m_Mmf = std::make_unique<CountingMmf>(destroyed);
    c.AddRoot(root);
    c.m_FillOrder = c.m_Entries;  // what the preparation does before it reorders
    std::reverse(c.m_Entries.begin(), c.m_Entries.end());
    c.m_Prepared = true;
    EXPECT_EQ(c.Clear(), 0);
    EXPECT_EQ(destroyed, 1001);
    EXPECT_TRUE(c.m_Entries.empty());
    EXPECT_TRUE(c.m_FillOrder.empty());
    EXPECT_TRUE(c.m_Roots.empty());
    EXPECT_TRUE(c.m_PathIndex.empty());
    EXPECT_TRUE(c.m_Scratch.empty());
    EXPECT_EQ(c.EntryCount(), 0u);
  }
  EXPECT_EQ(destroyed, 1001);  // the destructor's Clear frees nothing twice
}

TEST(FileInfoContainer, ClearFreesPatternsAndTheirTexts) {
  FileInfoContainer c;
  c.m_OuterPatternText.push_back(u"abc");
  OuterPattern pattern;
  ASSERT_TRUE(OuterPattern::Compile(u"abc", pattern));
  c.m_OuterPatterns.push_back(std::move(pattern));
  c.Clear();
  EXPECT_TRUE(c.m_OuterPatterns.empty());
  EXPECT_TRUE(c.m_OuterPatternText.empty());
}

}  // namespace
}  // namespace tnv
