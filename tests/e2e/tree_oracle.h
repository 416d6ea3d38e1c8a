// An independent view of a directory tree for the end-to-end tests of the
// tree operations: every name below a root with what lstat and readlink say
// about it and the file's bytes, read with plain POSIX calls and nothing of
// the code under test; and small builders for the trees the tests start
// from.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace tnv::test {

struct OracleItem {
  char m_Type = '?';  // 'f' file, 'd' directory, 'l' symbolic link, 'o' other
  unsigned m_Mode = 0;  // permission bits (07777)
  std::string m_Content;  // a file's bytes
  std::string m_Link;     // a link's text
  ino_t m_Inode = 0;
  nlink_t m_Links = 0;
  long long m_MtimeTicks = 0;  // last-write time in 100 ns units, as the engine keeps it
};

// Relative path ("a/b.txt") to item; the root itself is not listed.
using OracleTree = std::map<std::string, OracleItem>;

inline void ScanInto(const std::string& root, const std::string& relative, OracleTree& out) {
  const std::string dirPath = relative.empty() ? root : root + "/" + relative;
  DIR* dir = ::opendir(dirPath.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> names;
  while (dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  for (const std::string& name : names) {
    const std::string rel = relative.empty() ? name : relative + "/" + name;
    const std::string full = root + "/" + rel;
    struct stat st {};
    if (::lstat(full.c_str(), &st) != 0) continue;
    OracleItem item;
    item.m_Mode = st.st_mode & 07777;
    item.m_Inode = st.st_ino;
    item.m_Links = st.st_nlink;
    item.m_MtimeTicks = static_cast<long long>(st.st_mtim.tv_sec) * 10000000LL + st.st_mtim.tv_nsec / 100;
    if (S_ISREG(st.st_mode)) {
      item.m_Type = 'f';
      item.m_Content = ReadBytes(full);
    } else if (S_ISDIR(st.st_mode)) {
      item.m_Type = 'd';
    } else if (S_ISLNK(st.st_mode)) {
      item.m_Type = 'l';
      char buffer[4096];
      const ssize_t n = ::readlink(full.c_str(), buffer, sizeof buffer);
      if (n > 0) item.m_Link.assign(buffer, static_cast<std::size_t>(n));
    } else {
      item.m_Type = 'o';
    }
    out[rel] = item;
    if (item.m_Type == 'd') ScanInto(root, rel, out);
  }
}

inline OracleTree Scan(const std::filesystem::path& root) {
  OracleTree tree;
  ScanInto(root.string(), "", tree);
  return tree;
}

// Everything lstat says about each item below `root`, in one comparable
// text per name.
inline std::map<std::string, std::string> Snapshot(const std::filesystem::path& root) {
  std::map<std::string, std::string> out;
  for (const auto& [name, item] : Scan(root)) {
    out[name] = std::string(1, item.m_Type) + " mode " + std::to_string(item.m_Mode) + " ino " +
                std::to_string(item.m_Inode) + " links " + std::to_string(item.m_Links) + " mtime " +
                std::to_string(item.m_MtimeTicks) + " link [" + item.m_Link + "] bytes [" + item.m_Content + "]";
  }
  return out;
}

inline std::set<std::string> Names(const OracleTree& tree) {
  std::set<std::string> names;
  for (const auto& [name, item] : tree) names.insert(name);
  return names;
}

// The hard-link partition of a tree's files: sets of names that share an
// inode, each set as its sorted names.
inline std::set<std::set<std::string>> LinkPartition(const OracleTree& tree) {
  std::map<ino_t, std::set<std::string>> byInode;
  for (const auto& [name, item] : tree)
    if (item.m_Type == 'f') byInode[item.m_Inode].insert(name);
  std::set<std::set<std::string>> partition;
  for (auto& [inode, names] : byInode) partition.insert(names);
  return partition;
}

struct TreeCounts {
  std::size_t m_Dirs = 0, m_Files = 0, m_Symlinks = 0, m_Groups = 0;
  std::uint64_t m_Bytes = 0;  // every file name counted with its size
};

inline TreeCounts Count(const OracleTree& tree) {
  TreeCounts counts;
  std::set<ino_t> inodes;
  for (const auto& [name, item] : tree) {
    if (item.m_Type == 'd') ++counts.m_Dirs;
    if (item.m_Type == 'l') ++counts.m_Symlinks;
    if (item.m_Type == 'f') {
      ++counts.m_Files;
      counts.m_Bytes += item.m_Content.size();
      inodes.insert(item.m_Inode);
    }
  }
  counts.m_Groups = inodes.size();
  return counts;
}

// What a copy must keep of every item: kind, permission bits, bytes, link
// text and last-write time (directories' times too, unless told otherwise:
// a mirror that removes an item from a directory whose entry it found
// unchanged leaves that directory with the time of the removal).
inline void ExpectSameItems(const OracleTree& source, const OracleTree& copy, const std::string& what,
                            bool directoryTimes = true) {
  ASSERT_EQ(Names(source), Names(copy)) << what;
  for (const auto& [name, s] : source) {
    const OracleItem& c = copy.at(name);
    EXPECT_EQ(s.m_Type, c.m_Type) << what << ": " << name;
    if (s.m_Type != 'l') { EXPECT_EQ(s.m_Mode, c.m_Mode) << what << ": " << name; }
    EXPECT_EQ(s.m_Content, c.m_Content) << what << ": " << name;
    EXPECT_EQ(s.m_Link, c.m_Link) << what << ": " << name;
    if (s.m_Type == 'f' || (s.m_Type == 'd' && directoryTimes)) {
      EXPECT_EQ(s.m_MtimeTicks, c.m_MtimeTicks) << what << ": " << name;
    }
  }
}

// No file of `copy` shares an inode with a file of `source`.
inline void ExpectNoSharedInodes(const OracleTree& source, const OracleTree& copy) {
  std::set<ino_t> inodes;
  for (const auto& [name, item] : source)
    if (item.m_Type == 'f') inodes.insert(item.m_Inode);
  for (const auto& [name, item] : copy)
    if (item.m_Type == 'f') { EXPECT_EQ(inodes.count(item.m_Inode), 0u) << name << " shares its source's inode"; }
}

// --- Building trees --------------------------------------------------------

// 2020-01-02 03:04:05 UTC plus `offset` seconds.
inline timespec TestTime(long offset) {
  timespec t{};
  t.tv_sec = 1577934245 + offset;
  t.tv_nsec = 123456700;
  return t;
}

inline void SetTime(const std::filesystem::path& path, timespec when) {
  const timespec times[2] = {when, when};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

inline void MakeFile(const std::filesystem::path& path, const std::string& content, unsigned mode = 0644,
                     long timeOffset = 0) {
  std::filesystem::create_directories(path.parent_path());
  WriteBytes(path, content);
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);
  SetTime(path, TestTime(timeOffset));
}

inline void MakeHardLink(const std::filesystem::path& existing, const std::filesystem::path& link) {
  std::filesystem::create_directories(link.parent_path());
  ASSERT_EQ(::link(existing.c_str(), link.c_str()), 0) << link;
}

inline void MakeSymlink(const std::string& target, const std::filesystem::path& link) {
  std::filesystem::create_directories(link.parent_path());
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0) << link;
}

// Gives every directory below and at `root` a fixed time, deepest first, so
// that a copy's directory times can be compared.
inline void FixDirectoryTimes(const std::filesystem::path& root) {
  std::vector<std::filesystem::path> dirs{root};
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    if (entry.is_directory() && !entry.is_symlink()) dirs.push_back(entry.path());
  for (auto it = dirs.rbegin(); it != dirs.rend(); ++it) SetTime(*it, TestTime(-3600));
}

// The source tree most tests start from: nested folders, a script that must
// stay executable, a read-only file, a group of three hard links across
// folders, a second group of two, an empty folder, a relative symbolic link
// inside the tree and one to a folder, and names with spaces and non-ASCII
// letters.
inline void MakeSampleTree(const std::filesystem::path& root) {
  MakeFile(root / "a.txt", "alpha\n");
  MakeFile(root / "bin" / "run.sh", "#!/bin/sh\necho run\n", 0755, 10);
  MakeFile(root / "docs" / "read only.md", "cannot write me\n", 0444, 20);
  MakeFile(root / "docs" / "sub" / "deep.txt", std::string(70000, 'd'), 0640, 30);
  MakeFile(root / "h1.bin", std::string(5000, 'h'), 0600, 40);
  MakeHardLink(root / "h1.bin", root / "docs" / "h2.bin");
  MakeHardLink(root / "h1.bin", root / "docs" / "sub" / "h3.bin");
  MakeFile(root / "pair" / "x.dat", "pair member\n", 0644, 50);
  MakeHardLink(root / "pair" / "x.dat", root / "pair" / "y.dat");
  MakeFile(root / "Zürich café.txt", "non-ascii name\n", 0644, 60);
  std::filesystem::create_directories(root / "empty");
  MakeSymlink("../a.txt", root / "docs" / "to-a");
  MakeSymlink("sub", root / "docs" / "sub-link");
  FixDirectoryTimes(root);
}

}  // namespace tnv::test
