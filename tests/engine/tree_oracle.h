// Independent checks for the tree operations' end-to-end tests: walks a tree
// with lstat alone, compares two trees (names, kinds, content, the partition
// of names into inodes, permission bits, file times), reads the operation log
// back line by line, and runs the steps of a tree copy on a container the way
// a worker runs them.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/enumerate.h"
#include "engine/file_info_container.h"
#include "engine/prepare.h"
#include "platform/text.h"
#include "platform/utf16_writer.h"
#include "report/copy_statistics.h"
#include "tests/report/log_file_support.h"
#include "tests/support/test_support.h"

namespace tnv::test {

// One name of a tree as lstat sees it.
struct OracleItem {
  char m_Kind = '?';  // 'd' directory, 'f' file, 'l' symbolic link
  std::string m_Content;  // file content or link text
  ino_t m_Inode = 0;
  nlink_t m_Links = 0;
  mode_t m_Mode = 0;  // permission bits
  std::int64_t m_MtimeSec = 0;
  long m_MtimeNsec = 0;
};

// Every name below `root` (relative, with '/'), the root itself left out.
inline std::map<std::string, OracleItem> OracleWalk(const std::filesystem::path& root) {
  std::map<std::string, OracleItem> items;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0) continue;
    OracleItem item;
    item.m_Inode = st.st_ino;
    item.m_Links = st.st_nlink;
    item.m_Mode = st.st_mode & 07777;
    item.m_MtimeSec = st.st_mtim.tv_sec;
    item.m_MtimeNsec = st.st_mtim.tv_nsec;
    if (S_ISDIR(st.st_mode)) {
      item.m_Kind = 'd';
    } else if (S_ISLNK(st.st_mode)) {
      item.m_Kind = 'l';
      item.m_Content = std::filesystem::read_symlink(it->path()).string();
    } else if (S_ISREG(st.st_mode)) {
      item.m_Kind = 'f';
      item.m_Content = ReadBytes(it->path());
    }
    items[std::filesystem::relative(it->path(), root).generic_string()] = item;
  }
  return items;
}

// Names grouped by inode, each group a sorted set; the set of groups.
inline std::set<std::set<std::string>> InodePartition(const std::map<std::string, OracleItem>& items) {
  std::map<ino_t, std::set<std::string>> byInode;
  for (const auto& [name, item] : items)
    if (item.m_Kind == 'f') byInode[item.m_Inode].insert(name);
  std::set<std::set<std::string>> groups;
  for (auto& [inode, names] : byInode) groups.insert(names);
  return groups;
}

// The destination holds what the source holds: the same names and kinds,
// the same content, the same partition of file names into inodes, the same
// permission bits and the same file modification times (directory times
// are restored by a later step).
inline void ExpectSameTree(const std::filesystem::path& source, const std::filesystem::path& destination) {
  const auto src = OracleWalk(source);
  const auto dst = OracleWalk(destination);
  std::set<std::string> srcNames, dstNames;
  for (const auto& [name, item] : src) srcNames.insert(name);
  for (const auto& [name, item] : dst) dstNames.insert(name);
  EXPECT_EQ(srcNames, dstNames);
  for (const auto& [name, s] : src) {
    const auto found = dst.find(name);
    if (found == dst.end()) continue;
    const OracleItem& d = found->second;
    EXPECT_EQ(s.m_Kind, d.m_Kind) << name;
    EXPECT_EQ(s.m_Content, d.m_Content) << name;
    EXPECT_EQ(s.m_Mode, d.m_Mode) << name;
    if (s.m_Kind == 'f') {
      EXPECT_EQ(s.m_MtimeSec, d.m_MtimeSec) << name;
      // FILETIME keeps 100 ns.
      EXPECT_EQ(s.m_MtimeNsec / 100, d.m_MtimeNsec / 100) << name;
    }
  }
  EXPECT_EQ(InodePartition(src), InodePartition(dst));
}

// The log's item lines as UTF-8, byte-order mark and CR LF taken off.
inline std::vector<std::string> LogLines(const std::filesystem::path& log) {
  std::u16string units = ReadUtf16Units(log);
  if (!units.empty() && units[0] == kBom) units.erase(0, 1);
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (units[i] != u'\n') continue;
    std::size_t end = i;
    if (end > start && units[end - 1] == u'\r') --end;
    lines.push_back(U8(std::u16string_view(units).substr(start, end - start)));
    start = i + 1;
  }
  return lines;
}

inline std::vector<std::string> Sorted(std::vector<std::string> lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Every counter of `statistics` is as `expected` says, the others 0.
inline void ExpectCounters(const CopyStatistics& statistics, const std::map<Counter, std::uint64_t>& expected) {
  for (std::size_t i = 0; i < kCounterCount; ++i) {
    const Counter counter = static_cast<Counter>(i);
    const auto found = expected.find(counter);
    EXPECT_EQ(statistics.Get(counter), found == expected.end() ? 0u : found->second) << "counter " << i;
  }
}

inline AnchorPath TestAnchor(const std::filesystem::path& source, const std::filesystem::path& destination) {
  return AnchorPath{U16(source.string()), U16(destination.string()), 0, 0, 0};
}

}  // namespace tnv::test
