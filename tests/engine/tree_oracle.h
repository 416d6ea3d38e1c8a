// Independent checks for the tree operations' end-to-end tests: walks a tree
// with lstat alone (tests/support/file_facts.h), compares two trees (names,
// kinds, content, the partition of names into inodes, permission bits, file
// times), reads the operation log back line by line, and runs the steps of a tree copy on a container the way
// a worker runs them.
#pragma once

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/model/file_info_container.h"
#include "engine/plan/prepare.h"
#include "engine/walk/enumerate.h"
#include "platform/text.h"
#include "platform/utf16_writer.h"
#include "report/copy_statistics.h"
#include "report/path_name_status.h"
#include "tests/report/log_file_support.h"
#include "tests/support/file_facts.h"
#include "tests/support/test_support.h"

namespace tnv::test {

// One name of a tree as lstat sees it.
struct OracleItem {
  char m_Kind = '?';  // 'd' directory, 'f' file, 'l' symbolic link
  std::string m_Content;  // file content or link text
  FileId m_Inode = 0;
  std::uint64_t m_Links = 0;
  // Permission bits on Linux; on Windows the attributes a copy carries
  // (read-only, hidden, system).
  std::uint32_t m_Mode = 0;
  std::int64_t m_MtimeSec = 0;
  long m_MtimeNsec = 0;
};

// Every name below `root` (relative, with '/'), the root itself left out.
inline std::map<std::string, OracleItem> OracleWalk(const std::filesystem::path& root) {
  std::map<std::string, OracleItem> items;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    const ItemFacts facts = QueryItem(it->path(), Follow::No);
    if (!facts.m_Exists) continue;
    OracleItem item;
    item.m_Inode = facts.m_Id;
    item.m_Links = facts.m_Links;
#ifdef _WIN32
    item.m_Mode = facts.m_Mode & 0x7;
#else
    item.m_Mode = facts.m_Mode;
#endif
    item.m_MtimeSec = facts.m_MTimeNs / 1000000000;
    item.m_MtimeNsec = static_cast<long>(facts.m_MTimeNs % 1000000000);
    if (facts.m_Kind == 'd') {
      item.m_Kind = 'd';
    } else if (facts.m_Kind == 'l') {
      item.m_Kind = 'l';
      item.m_Content = LinkTextOf(it->path());
    } else if (facts.m_Kind == 'f') {
      item.m_Kind = 'f';
      item.m_Content = ReadBytes(it->path());
    }
    items[std::filesystem::relative(it->path(), root).generic_string()] = item;
  }
  return items;
}

// Names grouped by inode, each group a sorted set; the set of groups.
inline std::set<std::set<std::string>> InodePartition(const std::map<std::string, OracleItem>& items) {
  std::map<FileId, std::set<std::string>> byInode;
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

// The failure records, one a line, for a test's message.
inline std::string DescribeFailures(const FailureList& failures) {
  std::string text;
  for (const PathNameStatus& f : failures)
    text += std::to_string(f.m_Kind) + " " + std::to_string(f.m_Error) + " " + U8(f.m_Path) + "\n";
  return text;
}

inline AnchorPath TestAnchor(const std::filesystem::path& source, const std::filesystem::path& destination) {
  return AnchorPath{LongForm(source), LongForm(destination), 0, 0, 0};
}

}  // namespace tnv::test
