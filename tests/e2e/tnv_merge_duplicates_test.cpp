// Duplicate merging of tnv copy, run as a user runs it: files of equal
// content become one file at the destination only when they may share one
// inode, that is when owner, group, permission bits, access lists and
// extended attributes are equal too. Checked with lstat and getxattr.
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/sample_tree.h"
#include "tests/e2e/tnv_fixture.h"

namespace tnv::test {
namespace {

namespace fs = std::filesystem;

#ifdef TNV_EXE_tnv

constexpr char kContent[] = "the same bytes in every file of the tree\n";

// An access list of the owner (rw), user 65534 (r), the group (r), its mask
// (r) and others (r): the kernel's binary form of system.posix_acl_access.
std::string ReadableByNobodyAcl() {
  std::string acl;
  auto put16 = [&acl](std::uint16_t v) { acl.append(reinterpret_cast<const char*>(&v), 2); };
  auto put32 = [&acl](std::uint32_t v) { acl.append(reinterpret_cast<const char*>(&v), 4); };
  auto entry = [&](std::uint16_t tag, std::uint16_t perm, std::uint32_t id) {
    put16(tag);
    put16(perm);
    put32(id);
  };
  put32(2);                            // version
  entry(0x01, 6, 0xFFFFFFFF);          // owner
  entry(0x02, 4, 65534);               // one named user
  entry(0x04, 4, 0xFFFFFFFF);          // owning group
  entry(0x10, 4, 0xFFFFFFFF);          // mask
  entry(0x20, 4, 0xFFFFFFFF);          // others
  return acl;
}

std::string Xattr(const fs::path& path, const char* name) {
  char value[256];
  const ssize_t n = ::getxattr(path.c_str(), name, value, sizeof value);
  return n < 0 ? std::string() : std::string(value, static_cast<std::size_t>(n));
}

struct OddOne {
  const char* m_Name;
  bool m_Merges;  // whether the odd file still becomes a name of the others
  bool m_NeedsRoot;
  // Gives the odd file its difference; false (with a reason) when this
  // system cannot.
  std::function<bool(const fs::path&, std::string&)> m_Make;
  // What the odd file's copy must have kept.
  std::function<void(const fs::path& source, const fs::path& copy)> m_Check;
};

void PrintTo(const OddOne& c, std::ostream* os) { *os << c.m_Name; }

bool SetXattr(const fs::path& p, const char* name, const std::string& value, std::string& why) {
  if (::setxattr(p.c_str(), name, value.data(), value.size(), 0) == 0) return true;
  why = std::string("the file system takes no ") + name + " attribute here";
  return false;
}

const OddOne kOddOnes[] = {
    {"NothingDiffers", true, false, [](const fs::path&, std::string&) { return true; },
     [](const fs::path&, const fs::path&) {}},
    {"PrivateMode", false, false,
     [](const fs::path& p, std::string&) { return ::chmod(p.c_str(), 0600) == 0; },
     [](const fs::path&, const fs::path& copy) {
       struct stat st {};
       ASSERT_EQ(::lstat(copy.c_str(), &st), 0);
       EXPECT_EQ(st.st_mode & 07777, 0600u);
     }},
    {"OtherOwner", false, true, [](const fs::path& p, std::string&) { return ::chown(p.c_str(), 65534, -1) == 0; },
     [](const fs::path&, const fs::path& copy) {
       struct stat st {};
       ASSERT_EQ(::lstat(copy.c_str(), &st), 0);
       EXPECT_EQ(st.st_uid, 65534u);
     }},
    {"OtherGroup", false, true, [](const fs::path& p, std::string&) { return ::chown(p.c_str(), -1, 65534) == 0; },
     [](const fs::path&, const fs::path& copy) {
       struct stat st {};
       ASSERT_EQ(::lstat(copy.c_str(), &st), 0);
       EXPECT_EQ(st.st_gid, 65534u);
     }},
    {"ExtendedAttribute", false, false,
     [](const fs::path& p, std::string& why) { return SetXattr(p, "user.label", "secret", why); },
     [](const fs::path&, const fs::path& copy) { EXPECT_EQ(Xattr(copy, "user.label"), "secret"); }},
    {"AccessList", false, false,
     [](const fs::path& p, std::string& why) {
       return SetXattr(p, "system.posix_acl_access", ReadableByNobodyAcl(), why);
     },
     [](const fs::path& source, const fs::path& copy) {
       EXPECT_EQ(Xattr(copy, "system.posix_acl_access"), Xattr(source, "system.posix_acl_access"));
     }},
};

class TnvMergeDuplicatesTest : public TnvFixture, public testing::WithParamInterface<OddOne> {};

TEST_P(TnvMergeDuplicatesTest, EqualContentMergesOnlyWhereOneInodeMayServeAll) {
  const OddOne& c = GetParam();
  if (c.m_NeedsRoot && ::geteuid() != 0) GTEST_SKIP() << "giving a file another owner or group needs root";
  for (const char* name : {"plain1", "plain2", "odd"}) MakeFile(P("src") / name, kContent, 0644, 10);
  std::string why;
  if (!c.m_Make(P("src/odd"), why)) GTEST_SKIP() << why;
  FixDirectoryTimes(P("src"));

  // A backup-mode copy carries owner, group and access lists, so that each
  // file's own can be seen at the destination.
  const RunResult r = Tnv({"copy", "--quiet", "--backup-mode", "--merge-duplicates", S("src"), S("dst")});
  ASSERT_EQ(r.m_ExitCode, 0) << r.m_Stdout << r.m_Stderr;

  struct stat plain1 {}, plain2 {}, odd {};
  ASSERT_EQ(::lstat(P("dst/plain1").c_str(), &plain1), 0);
  ASSERT_EQ(::lstat(P("dst/plain2").c_str(), &plain2), 0);
  ASSERT_EQ(::lstat(P("dst/odd").c_str(), &odd), 0);
  // Truly equal files are still merged.
  EXPECT_EQ(plain1.st_ino, plain2.st_ino);
  EXPECT_EQ(plain1.st_mode & 07777, 0644u);
  EXPECT_EQ(c.m_Merges, odd.st_ino == plain1.st_ino) << "odd file's inode " << odd.st_ino;
  EXPECT_EQ(test::ReadBytes(P("dst/odd")), kContent);
  c.m_Check(P("src/odd"), P("dst/odd"));
  // The sources are never changed.
  struct stat source {};
  ASSERT_EQ(::lstat(P("src/odd").c_str(), &source), 0);
  EXPECT_EQ(source.st_nlink, 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, TnvMergeDuplicatesTest, testing::ValuesIn(kOddOnes),
                         [](const testing::TestParamInfo<OddOne>& p) { return std::string(p.param.m_Name); });

// tnv dupes lists what the merge would make one file: a private file is no
// duplicate of a readable one, however equal their bytes.
class TnvDupesPrivacyTest : public TnvFixture {};

TEST_F(TnvDupesPrivacyTest, ListsNoPrivateFileWithAReadableOne) {
  for (const char* name : {"a", "b"}) MakeFile(P("t") / name, kContent, 0644, 10);
  MakeFile(P("t/private"), kContent, 0600, 10);
  const RunResult r = Tnv({"dupes", S("t")});
  ASSERT_EQ(r.m_ExitCode, 0) << r.m_Stderr;
  EXPECT_NE(r.m_Stdout.find("2 files of"), std::string::npos) << r.m_Stdout;
  EXPECT_EQ(r.m_Stdout.find("private"), std::string::npos) << r.m_Stdout;
}

#endif

}  // namespace
}  // namespace tnv::test
