// An independent view of a directory tree for the tests of the tree
// operations: every name below a root with what the system says about it
// (kind, permission bits, identity, link count, last-write time: lstat and
// readlink on Linux, tests/support/file_facts.h) and a file's bytes, read
// without the code under test; and the comparisons of two such views.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace tnv::test {

struct OracleItem {
  char m_Type = '?';  // 'f' file, 'd' directory, 'l' symbolic link (any reparse point on Windows), 'o' other
  // The permission bits (07777) on Linux; on Windows the attributes a copy
  // carries (read-only, hidden, system).
  std::uint32_t m_Mode = 0;
  std::string m_Content;  // a file's bytes
  std::string m_Link;     // a link's text
  std::uint64_t m_Inode = 0;
  std::uint64_t m_Links = 0;
  std::int64_t m_MtimeNs = 0;  // last-write time in nanoseconds since 1970
  // The last-write time in 100 ns units, as the engine keeps it.
  std::int64_t MtimeTicks() const { return m_MtimeNs / 100; }
};

// Relative path ("a/b.txt", always with '/') to item; the root itself is not
// listed. A folder that cannot be listed shows no names below it.
using OracleTree = std::map<std::string, OracleItem>;

OracleTree Scan(const std::filesystem::path& root);

// Everything the oracle knows of an item (kind, permission bits, identity,
// link count, last-write time to the nanosecond, link text, bytes) in one
// comparable text.
std::string ItemText(const OracleItem& item);

// That text for every name below `root`: two snapshots are equal when
// nothing below the root changed.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& root);

std::set<std::string> Names(const OracleTree& tree);

// The hard-link partition of a tree's files: sets of names that share an
// inode, each set as its sorted names.
std::set<std::set<std::string>> LinkPartition(const OracleTree& tree);

struct TreeCounts {
  std::size_t m_Dirs = 0, m_Files = 0, m_Symlinks = 0, m_Groups = 0;
  std::uint64_t m_Bytes = 0;  // every file name counted with its size
};
TreeCounts Count(const OracleTree& tree);

// What a copy must keep of every item: kind, permission bits (not of links),
// bytes, link text and last-write time to 100 ns (directories' times too,
// unless told otherwise; a mirror that removes or replaces an item in a
// directory whose entry it found unchanged gives that directory its source's
// time again, as `rsync -a --delete` does).
void ExpectSameItems(const OracleTree& source, const OracleTree& copy, const std::string& what,
                     bool directoryTimes = true);

// No file of `copy` shares an inode with a file of `source`.
void ExpectNoSharedInodes(const OracleTree& source, const OracleTree& copy);

// The destination holds what the source holds: the same names and kinds,
// the same content and link texts, the same partition of file names into
// inodes, the same permission bits and the same file modification times to
// 100 ns (directory times are restored by a later step).
void ExpectSameTree(const std::filesystem::path& source, const std::filesystem::path& destination);

}  // namespace tnv::test
