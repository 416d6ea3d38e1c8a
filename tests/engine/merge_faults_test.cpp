// Duplicate merging when files cannot be read: a file without read
// permission, and a file truncated by another thread while its view is being
// hashed (a read fault on the mapped view, which must not end the process).
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/dupes/merge_duplicates.h"
#include "platform/text.h"
#include "tests/support/test_support.h"

namespace tnv {
namespace {

// Takes the capabilities that let root read any file out of the calling
// thread's effective set (threads started meanwhile inherit that), and gives
// them back when it goes.
class WithoutReadOverride {
 public:
  WithoutReadOverride() {
    m_Header = {_LINUX_CAPABILITY_VERSION_3, 0};
    if (::syscall(SYS_capget, &m_Header, m_Saved) != 0) return;
    __user_cap_data_struct lowered[_LINUX_CAPABILITY_U32S_3];
    std::copy(std::begin(m_Saved), std::end(m_Saved), std::begin(lowered));
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) lowered[cap / 32].effective &= ~(1u << (cap % 32));
    m_Active = ::syscall(SYS_capset, &m_Header, lowered) == 0;
  }
  ~WithoutReadOverride() {
    if (m_Active) (void)::syscall(SYS_capset, &m_Header, m_Saved);  // back to what the thread had
  }
  WithoutReadOverride(const WithoutReadOverride&) = delete;
  WithoutReadOverride& operator=(const WithoutReadOverride&) = delete;
  bool Active() const { return m_Active; }

 private:
  __user_cap_header_struct m_Header{};
  __user_cap_data_struct m_Saved[_LINUX_CAPABILITY_U32S_3] = {};
  bool m_Active = false;
};

class MergeFaultsTest : public ::testing::Test {
 protected:
  FileInfo* File(const std::string& name, const std::string& content, std::uint64_t index) {
    const std::string path = (m_Temp / name).string();
    test::WriteBytes(path, content);
    FileInfo* e = m_C.NewEntry(Utf8ToUtf16(path));
    e->m_FileSize = content.size();
    e->m_FileIndex = index;
    e->m_VolumeSerial = 7;
    e->m_Attributes = kAttrNormal;
    m_C.AddEntry(e);
    return e;
  }
  std::string PathOf(const FileInfo* e) const { return Utf16ToUtf8(e->m_Path.View()); }
  int Merge() {
    m_LinkStart = 0;
    m_DirStart = m_C.m_Entries.size();
    return MergeDuplicates(m_C, m_LinkStart, m_DirStart, m_Failures, m_Stats);
  }
  // Content of `pages` granules that differs from page to page.
  std::string Pages(std::size_t pages) const {
    std::string s(pages * m_C.m_MapGranularity, '\0');
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>(i / 7 + i / 4096);
    return s;
  }

  test::TempDir m_Temp;
  FileInfoContainer m_C;
  std::size_t m_LinkStart = 0;
  std::size_t m_DirStart = 0;
  FailureList m_Failures;
  CopyStatistics m_Stats;
};

TEST_F(MergeFaultsTest, UnreadableCandidateIsRecordedAndTheRestOfItsSizeIsStillCompared) {
  FileInfo* locked = File("locked", "same bytes", 1);
  FileInfo* a = File("a", "same bytes", 2);
  FileInfo* b = File("b", "same bytes", 3);
  ASSERT_EQ(::chmod(PathOf(locked).c_str(), 0), 0);
  WithoutReadOverride unprivileged;
  if (::geteuid() == 0 && !unprivileged.Active()) GTEST_SKIP() << "root cannot give up reading every file here";
  ASSERT_EQ(Merge(), 0);
  ASSERT_EQ(m_Failures.size(), 1u);
  EXPECT_EQ(m_Failures[0].m_Kind, kFailMergeOpen);
  EXPECT_EQ(m_Failures[0].m_Error, kErrAccessDenied);
  EXPECT_EQ(m_Failures[0].m_Path, locked->m_Path.View());
  EXPECT_NE(locked->m_DupeState & DUPE_ERROR, 0u);
  EXPECT_FALSE(DigestEqual(locked, a));
  EXPECT_TRUE(DigestEqual(a, b));
}

// The view of the first granule is mapped in pass 0 and read in passes 1
// (the first bytes) and 2 (MD5 of the granule). The file is cut to nothing
// by another thread in between.
struct Cut {
  const char* m_Name;
  int m_BeforePass;
  bool m_Batched;  // the views in a batch, as the merge's threads hold them
};

class TruncatedWhileHashedTest : public MergeFaultsTest, public ::testing::WithParamInterface<Cut> {};

TEST_P(TruncatedWhileHashedTest, FileIsMarkedAsUnreadableAndTheOthersAreStillCompared) {
  const std::string content = Pages(3);
  FileInfo* a = File("a", content, 1);
  FileInfo* cut = File("cut", content, 2);
  FileInfo* c = File("c", content, 3);
  std::vector<FileInfo*> group{a, cut, c};
  SharedFailureList shared(m_Failures);
  platform::ViewBatch batch;
  platform::ViewBatch* views = GetParam().m_Batched ? &batch : nullptr;

  int pass = 0;
  bool complete = false;
  for (; !complete && pass < 64; ++pass) {
    if (pass == GetParam().m_BeforePass) {
      std::thread cutter([&] { ASSERT_EQ(::truncate(PathOf(cut).c_str(), 0), 0); });
      cutter.join();
    }
    complete = HashPass(m_C, group.begin(), group.end(), pass, shared, views) != 0;
  }
  EXPECT_TRUE(complete);
  EXPECT_EQ(pass, 5);  // three granules: passes 0 to 4
  EXPECT_NE(cut->m_DupeState & DUPE_ERROR, 0u);
  EXPECT_EQ(cut->m_Mmf, nullptr);
  EXPECT_TRUE(m_Failures.empty());  // a read failure is only marked
  EXPECT_EQ(a->m_DupeState & DUPE_ERROR, 0u);
  EXPECT_EQ(c->m_DupeState & DUPE_ERROR, 0u);
  EXPECT_TRUE(DigestEqual(a, c));
  for (FileInfo* e : group) e->m_Mmf.reset();
  EXPECT_EQ(batch.ReleaseAll(), kErrSuccess);
}

// The files of a group are digested side by side: a cut file among them
// must not spoil the digests of the others.
INSTANTIATE_TEST_SUITE_P(Passes, TruncatedWhileHashedTest,
                         ::testing::Values(Cut{"WhileTheFirstBytesAreCopied", 1, false},
                                           Cut{"WhileTheGranuleIsDigested", 2, false},
                                           Cut{"WhileAPieceIsChained", 3, false},
                                           Cut{"WhileTheGranuleIsDigestedInABatch", 2, true},
                                           Cut{"WhileAPieceIsChainedInABatch", 3, true},
                                           Cut{"WhileTheLastPieceIsChainedInABatch", 4, true}),
                         [](const ::testing::TestParamInfo<Cut>& param) { return std::string(param.param.m_Name); });

// The same without stopping the merge: another thread cuts one of four equal
// files while the merge runs. Whenever the cut lands, the process lives, the
// three untouched files end with one digest, and the cut one either failed
// or had been compared whole before.
TEST_F(MergeFaultsTest, FileCutWhileTheMergeRunsNeverEndsTheProcess) {
  const std::string content = Pages(2048);  // 8 MiB with 4 KiB pages
  std::vector<FileInfo*> kept;
  for (int i = 0; i < 3; ++i) kept.push_back(File(test::Numbered("k", i), content, static_cast<std::uint64_t>(10 + i)));
  FileInfo* cut = File("cut", content, 20);
  std::atomic<bool> started{false};
  std::thread cutter([&] {
    while (!started.load()) std::this_thread::yield();
    for (std::size_t size = content.size(); size > 0; size /= 2) {
      ASSERT_EQ(::truncate(PathOf(cut).c_str(), static_cast<off_t>(size / 2)), 0);
      std::this_thread::yield();
    }
  });
  started = true;
  ASSERT_EQ(Merge(), 0);
  cutter.join();
  EXPECT_TRUE(DigestEqual(kept[0], kept[1]));
  EXPECT_TRUE(DigestEqual(kept[0], kept[2]));
  if (!DigestEqual(kept[0], cut)) {
    EXPECT_NE(cut->m_DupeState & DUPE_ERROR, 0u);
  }
  for (const FileInfo* e : m_C.m_Entries) EXPECT_EQ(e->m_Mmf, nullptr);
}

}  // namespace
}  // namespace tnv
