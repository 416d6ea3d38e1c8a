// The tree oracle over the twin helpers of file_facts.h, so that it reads a
// tree the same way on both platforms.
#include "tests/support/tree_oracle.h"

#include <gtest/gtest.h>

#include <system_error>

#include "tests/support/file_facts.h"
#include "tests/support/test_support.h"

namespace tnv::test {
namespace {

// Walks depth first; `relative` is the folder's key and the prefix of the names below it, so
// "b.txt" in "a" is stored as "a/b.txt". Links are queried without following and only real
// directories are entered, so a link back to a parent cannot cause an endless walk.
void ScanInto(const std::filesystem::path& folder, const std::string& relative, OracleTree& out) {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return;  // unreadable: nothing below it is listed
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const std::filesystem::path path = it->path();
    const std::string name = relative.empty() ? path.filename().string() : relative + "/" + path.filename().string();
    const ItemFacts facts = QueryItem(path, Follow::No);
    // The item may have gone between the listing and the query.
    if (!facts.m_Exists) continue;
    OracleItem item;
#ifdef _WIN32
    // Keeps read-only, hidden and system only: 0x21 (archive and read-only) becomes 0x1.
    item.m_Mode = facts.m_Mode & 0x7;
#else
    item.m_Mode = facts.m_Mode;
#endif
    item.m_Inode = facts.m_Id;
    item.m_Links = facts.m_Links;
    item.m_MtimeNs = facts.m_MTimeNs;
    switch (facts.m_Kind) {
      case 'f':
        item.m_Type = 'f';
        item.m_Content = ReadBytes(path);
        break;
      case 'd': item.m_Type = 'd'; break;
      case 'l':
        item.m_Type = 'l';
        item.m_Link = LinkTextOf(path);
        break;
      // Such items are recorded but not opened, as reading a FIFO could block waiting for a
      // writer.
      default: item.m_Type = 'o'; break;
    }
    out[name] = item;
    if (item.m_Type == 'd') ScanInto(path, name, out);
  }
}

}  // namespace

OracleTree Scan(const std::filesystem::path& root) {
  OracleTree tree;
  ScanInto(root, "", tree);
  return tree;
}

std::string ItemText(const OracleItem& item) {
  // Uses full nanoseconds rather than ticks, so smaller changes show too. The inode gives away a
  // file that was replaced by another with the same bytes.
  return std::string(1, item.m_Type) + " mode " + std::to_string(item.m_Mode) + " ino " +
         std::to_string(item.m_Inode) + " links " + std::to_string(item.m_Links) + " mtime " +
         std::to_string(item.m_MtimeNs) + " link [" + item.m_Link + "] bytes [" + item.m_Content + "]";
}

std::map<std::string, std::string> Snapshot(const std::filesystem::path& root) {
  std::map<std::string, std::string> out;
  for (const auto& [name, item] : Scan(root)) out[name] = ItemText(item);
  return out;
}

std::set<std::string> Names(const OracleTree& tree) {
  std::set<std::string> names;
  for (const auto& [name, item] : tree) names.insert(name);
  return names;
}

// Drops the inode numbers once the names are grouped, so partitions of two different trees can be
// compared. If a and b are one file and c stands alone, the result is {{a, b}, {c}}. Inode numbers
// are unique only within a volume, so the tree should lie on one.
std::set<std::set<std::string>> LinkPartition(const OracleTree& tree) {
  std::map<std::uint64_t, std::set<std::string>> byInode;
  for (const auto& [name, item] : tree)
    if (item.m_Type == 'f') byInode[item.m_Inode].insert(name);
  std::set<std::set<std::string>> partition;
  for (auto& [inode, names] : byInode) partition.insert(names);
  return partition;
}

// m_Groups counts distinct inodes, files with a single name included. Two names of a 10-byte file
// and one separate 5-byte file give 3 files, 2 groups and 25 bytes. Items of type 'o' are not
// counted.
TreeCounts Count(const OracleTree& tree) {
  TreeCounts counts;
  std::set<std::uint64_t> inodes;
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

void ExpectSameItems(const OracleTree& source, const OracleTree& copy, const std::string& what, bool directoryTimes) {
  // ASSERT_EQ leaves the function when the names differ, which is what keeps copy.at below from
  // throwing.
  ASSERT_EQ(Names(source), Names(copy)) << what;
  for (const auto& [name, s] : source) {
    const OracleItem& c = copy.at(name);
    EXPECT_EQ(s.m_Type, c.m_Type) << what << ": " << name;
    if (s.m_Type != 'l') { EXPECT_EQ(s.m_Mode, c.m_Mode) << what << ": " << name; }
    EXPECT_EQ(s.m_Content, c.m_Content) << what << ": " << name;
    EXPECT_EQ(s.m_Link, c.m_Link) << what << ": " << name;
    // A link's own time is not compared. Ticks drop what is below 100 ns: 1234 and 1299 ns both
    // give 12.
    if (s.m_Type == 'f' || (s.m_Type == 'd' && directoryTimes)) {
      EXPECT_EQ(s.MtimeTicks(), c.MtimeTicks()) << what << ": " << name;
    }
  }
}

// Compares inode numbers without the volume, so both trees must be on the same one; across volumes
// equal numbers would prove nothing.
void ExpectNoSharedInodes(const OracleTree& source, const OracleTree& copy) {
  std::set<std::uint64_t> inodes;
  for (const auto& [name, item] : source)
    if (item.m_Type == 'f') inodes.insert(item.m_Inode);
  for (const auto& [name, item] : copy)
    if (item.m_Type == 'f') { EXPECT_EQ(inodes.count(item.m_Inode), 0u) << name << " shares its source's inode"; }
}

void ExpectSameTree(const std::filesystem::path& source, const std::filesystem::path& destination) {
  const OracleTree src = Scan(source);
  const OracleTree dst = Scan(destination);
  // EXPECT_EQ goes on after a difference, so the items both trees have are still compared.
  EXPECT_EQ(Names(src), Names(dst));
  for (const auto& [name, s] : src) {
    const auto found = dst.find(name);
    // The name check above has already reported a missing name.
    if (found == dst.end()) continue;
    const OracleItem& d = found->second;
    EXPECT_EQ(s.m_Type, d.m_Type) << name;
    EXPECT_EQ(s.m_Content, d.m_Content) << name;
    EXPECT_EQ(s.m_Link, d.m_Link) << name;
    // Links are included here, unlike in ExpectSameItems.
    EXPECT_EQ(s.m_Mode, d.m_Mode) << name;
    if (s.m_Type == 'f') { EXPECT_EQ(s.MtimeTicks(), d.MtimeTicks()) << name; }
  }
  // Catches a hard link that became two separate files, which equal names and bytes would not
  // reveal.
  EXPECT_EQ(LinkPartition(src), LinkPartition(dst));
}

}  // namespace tnv::test
