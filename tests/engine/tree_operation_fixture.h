// What the tests of the tree operations on disk share: a source and a
// destination folder in a test's own temporary folder, a container filled by
// the walk and prepared as the workers find it, the operation log written to
// a file and read back as whole lines, and facts about the result read with
// plain system calls (tests/support/file_facts.h), never with the code under
// test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/model/file_info_container.h"
#include "engine/plan/prepare.h"
#include "engine/walk/enumerate.h"
#include "platform/text.h"
#include "platform/utf16_writer.h"
#include "platform/worker_thread.h"
#include "report/copy_statistics.h"
#include "report/path_name_status.h"
#include "tests/engine/tree_run_support.h"
#include "tests/support/file_facts.h"
#include "tests/support/log_file.h"
#include "tests/support/test_support.h"
#include "tests/support/wine.h"

namespace tnv::test {

namespace fs = std::filesystem;

class TreeOperationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Src = m_Temp / "src";
    m_Dst = m_Temp / "dst";
    fs::create_directories(m_Src);
    m_LogPath = m_Temp / "Tarnvell.log";
    ASSERT_EQ(Utf16Writer::Open(U16(m_LogPath.string()), Utf16Writer::Form::Text, true, m_LogFile), 0u);
    m_C.m_Log = &m_LogFile;
  }

  // Walks the given anchors (source and destination) into m_C and prepares it
  // for operation `kind`.
  void WalkAndPrepare(const std::vector<std::pair<fs::path, fs::path>>& anchors, OperationKind kind,
                      FileInfoContainer* container = nullptr) {
    FileInfoContainer& c = container != nullptr ? *container : m_C;
    std::vector<AnchorPath> list;
    for (const auto& [source, destination] : anchors) {
      list.push_back(TestAnchor(source, destination));
    }
    ErrorCode result = kErrGenFailure;
    CopyStatistics walkStats;
    FailureList walkFailures;
    platform::WorkerThread thread;
    ASSERT_EQ(thread.Start([&] { result = Enumerate(c, list, walkStats, walkFailures, nullptr); }), 0u);
    thread.Join();
    ASSERT_EQ(result, 0u);
    ASSERT_TRUE(walkFailures.empty()) << U8(walkFailures.front().m_Path) << " " << walkFailures.front().m_Error;
    ASSERT_GE(Prepare(c, kind, walkStats), 0);
  }
  void WalkAndPrepare(OperationKind kind) { WalkAndPrepare({{m_Src, m_Dst}}, kind); }

  EntryIterator Begin() { return m_C.m_Entries.begin(); }
  EntryIterator LinkStart() { return m_C.m_Entries.begin() + static_cast<std::ptrdiff_t>(m_C.m_LinkStart); }
  EntryIterator DirStart() { return m_C.m_Entries.begin() + static_cast<std::ptrdiff_t>(m_C.m_DirStart); }
  EntryIterator End() { return m_C.m_Entries.end(); }

  // The log's item lines so far, each without its line end.
  std::vector<std::string> LogLines() {
    EXPECT_EQ(m_LogFile.Close(), 0u);
    std::vector<std::string> lines = test::LogLines(m_LogPath);
    EXPECT_EQ(Utf16Writer::Open(U16(m_LogPath.string()), Utf16Writer::Form::Text, true, m_LogFile), 0u);
    return lines;
  }
  // Empties the log between two runs.
  void ClearLog() {
    EXPECT_EQ(m_LogFile.Close(), 0u);
    fs::remove(m_LogPath);
    EXPECT_EQ(Utf16Writer::Open(U16(m_LogPath.string()), Utf16Writer::Form::Text, true, m_LogFile), 0u);
  }

  std::string FailureText() const {
    std::string text;
    for (const PathNameStatus& f : m_Failures)
      text += std::to_string(f.m_Kind) + " " + std::to_string(f.m_Error) + " " + U8(f.m_Path) + "\n";
    return text;
  }

  TempDir m_Temp;
  fs::path m_Src;
  fs::path m_Dst;
  fs::path m_LogPath;
  Utf16Writer m_LogFile;
  FileInfoContainer m_C;
  CopyStatistics m_Stats;
  FailureList m_Failures;
};

// Facts read with the system calls themselves (Exists, IsSymlink and
// LeadsToDirectory come with file_facts.h).
inline FileId Inode(const fs::path& path) { return FileIdOf(path); }
inline std::uint64_t Links(const fs::path& path) { return LinkCountOf(path); }
inline std::string Readlink(const fs::path& path) { return LinkTextOf(path); }
// Last-write time in nanoseconds, of the item itself (not followed).
inline long long MTimeNs(const fs::path& path) {
  const ItemFacts facts = QueryItem(path, Follow::No);
  return facts.m_Exists ? facts.m_MTimeNs : -1;
}
// Sets the last-write and last-access times of the item itself.
inline void SetMTimeNs(const fs::path& path, long long ns) { ASSERT_FALSE(SetTimesNs(path, ns)) << path; }
// Whether this platform makes real symbolic links (Wine fakes them).
inline bool SymlinksWork() { return !RunningUnderWine(); }
// A symbolic link holding `text`, made as a test's tree needs it.
inline void Symlink(const std::string& text, const fs::path& link, bool directory = false) {
  ASSERT_FALSE(MakeSymlink(text, link, directory)) << link;
}
// A path below `root` from a relative name written with '/', in the
// platform's own separators (as the operations write it to the log).
inline fs::path Below(const fs::path& root, const std::string& relative) {
  return root / fs::path(relative).make_preferred();
}

}  // namespace tnv::test
