// What the tests of the tree operations on disk share: a source and a
// destination folder in a test's own temporary folder, a container filled by
// the walk and prepared as the workers find it, the operation log written to
// a file and read back as whole lines, and facts about the result read with
// plain system calls, never with the code under test.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/enumerate.h"
#include "engine/file_info_container.h"
#include "engine/prepare.h"
#include "platform/text.h"
#include "platform/utf16_writer.h"
#include "platform/worker_thread.h"
#include "report/copy_statistics.h"
#include "report/path_name_status.h"
#include "tests/report/log_file_support.h"
#include "tests/support/test_support.h"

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
  void WalkAndPrepare(const std::vector<std::pair<fs::path, fs::path>>& anchors, std::uint32_t kind,
                      FileInfoContainer* container = nullptr) {
    FileInfoContainer& c = container != nullptr ? *container : m_C;
    std::vector<AnchorPath> list;
    for (const auto& [source, destination] : anchors) {
      list.push_back({U16(source.string()), U16(destination.string()), 0, 0, 0});
    }
    ErrorCode result = kErrGenFailure;
    CopyStatistics walkStats;
    FailureList walkFailures;
    platform::WorkerThread thread;
    ASSERT_EQ(thread.Start([&] { result = Enumerate(c, list, 0, walkStats, walkFailures, nullptr); }), 0u);
    thread.Join();
    ASSERT_EQ(result, 0u);
    ASSERT_TRUE(walkFailures.empty()) << U8(walkFailures.front().m_Path) << " " << walkFailures.front().m_Error;
    ASSERT_GE(Prepare(c, kind, walkStats), 0);
  }
  void WalkAndPrepare(std::uint32_t kind) { WalkAndPrepare({{m_Src, m_Dst}}, kind); }

  EntryIterator Begin() { return m_C.m_Entries.begin(); }
  EntryIterator LinkStart() { return m_C.m_Entries.begin() + static_cast<std::ptrdiff_t>(m_C.m_LinkStart); }
  EntryIterator DirStart() { return m_C.m_Entries.begin() + static_cast<std::ptrdiff_t>(m_C.m_DirStart); }
  EntryIterator End() { return m_C.m_Entries.end(); }

  // The log's item lines so far, each without its line end.
  std::vector<std::string> LogLines() {
    m_LogFile.Close();
    std::u16string units = ReadUtf16Units(m_LogPath);
    std::vector<std::string> lines;
    std::size_t start = units.empty() || units[0] != kBom ? 0 : 1;
    for (std::size_t i = start; i + 1 < units.size(); ++i) {
      if (units[i] == u'\r' && units[i + 1] == u'\n') {
        lines.push_back(U8(std::u16string_view(units).substr(start, i - start)));
        start = i + 2;
        ++i;
      }
    }
    EXPECT_EQ(Utf16Writer::Open(U16(m_LogPath.string()), Utf16Writer::Form::Text, true, m_LogFile), 0u);
    return lines;
  }
  // Empties the log between two runs.
  void ClearLog() {
    m_LogFile.Close();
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

// Facts read with the system calls themselves.
inline ino_t Inode(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}
inline nlink_t Links(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_nlink : 0;
}
inline bool IsSymlink(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}
inline bool Exists(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}
// Whether the path leads to a directory (links followed, as stat -L does).
inline bool LeadsToDirectory(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
inline std::string Readlink(const fs::path& path) {
  char buffer[4096];
  const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
  return n < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(n));
}
// Last-write time in nanoseconds, of the item itself (not followed).
inline long long MTimeNs(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return -1;
  return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}
// Sets the last-write and last-access times of the item itself.
inline void SetMTimeNs(const fs::path& path, long long ns) {
  const struct timespec times[2] = {{ns / 1000000000LL, ns % 1000000000LL}, {ns / 1000000000LL, ns % 1000000000LL}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

}  // namespace tnv::test
