// Owner, group, set-id bits, POSIX ACLs and extended attributes arrive with
// every tree command by default, as `cp -a` and `rsync -aAX` keep them, and
// `--no-owner`, `--no-acls`, `--no-xattrs` leave each out. Each case builds a
// tree in a temporary folder, runs tnv and checks the copy with lstat,
// getfacl and listxattr/getxattr against the source (and against what
// `cp -a` leaves on the same tree). A copy into a folder with a default ACL
// must not keep the entries that folder hands down, and a dangling symbolic
// link keeps its owner. As root, a program's capabilities (`setcap`) arrive
// with the extended attributes, after its foreign owner, whose giving would
// clear them.
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/tnv_fixture.h"

namespace tnv::test::ownership {
namespace {

namespace fs = std::filesystem;
using test::RunProgram;
using test::RunResult;
using test::TnvFixture;

#ifdef TNV_EXE_tnv

constexpr uid_t kUser = 1001;
constexpr gid_t kGroup = 1002;
constexpr uid_t kAclUser = 1003;

struct Facts {
  bool m_Exists = false;
  uid_t m_Uid = 0;
  gid_t m_Gid = 0;
  mode_t m_Mode = 0;
  std::string m_Acl;    // getfacl's numeric listing (access and default entries)
  std::string m_Xattr;  // the user.note attribute, or "-" when missing
  std::string m_Capability;  // getcap's words for the file (or the raw attribute without getcap)
  bool operator==(const Facts&) const = default;
};

void PrintTo(const Facts& f, std::ostream* out) {
  if (!f.m_Exists) {
    *out << "(missing)";
    return;
  }
  *out << f.m_Uid << ":" << f.m_Gid << " mode " << std::oct << f.m_Mode << std::dec << " xattr " << f.m_Xattr
       << " acl [" << f.m_Acl << "] capability [" << f.m_Capability << "]";
}

std::string AclOf(const fs::path& path) {
  const RunResult r = RunProgram({"/usr/bin/getfacl", "--omit-header", "--numeric", "--absolute-names", path});
  return r.m_ExitCode == 0 ? r.m_Stdout : "getfacl failed: " + r.m_Stderr;
}

// What getcap says of the file without its name, or the raw attribute's
// bytes where getcap is not installed; "" for a file without capabilities.
std::string CapabilityOf(const fs::path& path) {
  if (::access("/usr/sbin/getcap", X_OK) == 0) {
    const RunResult r = RunProgram({"/usr/sbin/getcap", path.string()});
    if (r.m_ExitCode != 0) return "getcap failed: " + r.m_Stderr;
    const std::size_t words = r.m_Stdout.find(' ');
    return words == std::string::npos ? "" : r.m_Stdout.substr(words + 1);
  }
  char value[64];
  const ssize_t n = ::lgetxattr(path.c_str(), "security.capability", value, sizeof value);
  return n > 0 ? std::string(value, static_cast<std::size_t>(n)) : "";
}

Facts FactsOf(const fs::path& path) {
  Facts facts;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return facts;
  facts.m_Exists = true;
  facts.m_Uid = st.st_uid;
  facts.m_Gid = st.st_gid;
  facts.m_Mode = st.st_mode;
  if (S_ISLNK(st.st_mode)) return facts;  // a link has neither ACL nor user attributes
  facts.m_Acl = AclOf(path);
  char value[256];
  const ssize_t n = ::lgetxattr(path.c_str(), "user.note", value, sizeof value);
  facts.m_Xattr = n >= 0 ? std::string(value, static_cast<std::size_t>(n)) : "-";
  if (S_ISREG(st.st_mode)) facts.m_Capability = CapabilityOf(path);
  return facts;
}

bool HaveAclTools() { return ::access("/usr/bin/getfacl", X_OK) == 0 && ::access("/usr/bin/setfacl", X_OK) == 0; }

void WriteFile(const fs::path& path, const std::string& text, mode_t mode) {
  std::ofstream(path, std::ios::binary) << text;
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

void SetAcl(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"/usr/bin/setfacl"};
  argv.insert(argv.end(), args.begin(), args.end());
  const RunResult r = RunProgram(argv);
  ASSERT_EQ(r.m_ExitCode, 0) << r.m_Stderr;
}

// The items every case looks at, relative to the tree's root.
const char* const kItems[] = {"",          "shadow",      "pg",        "pg/data",  "suid",
                              "acl_file",  "acl_folder",  "acl_folder/inner",       "noted",
                              "dangling",  "capped"};

// A tree as /etc and a database's folder have it: foreign owners and groups,
// a set-id program, access and default ACLs, a user attribute, a dangling
// link with an owner of its own. Owners need root; the rest does not.
void MakeTree(const fs::path& root, bool asRoot) {
  fs::create_directories(root / "pg");
  fs::create_directories(root / "acl_folder");
  WriteFile(root / "shadow", "group:!::\n", 0640);
  WriteFile(root / "pg" / "data", "rows\n", 0600);
  ASSERT_EQ(::chmod((root / "pg").c_str(), 0700), 0);
  WriteFile(root / "suid", "#!/bin/true\n", 0755);
  WriteFile(root / "acl_file", "acl\n", 0640);
  WriteFile(root / "noted", "note\n", 0644);
  ASSERT_EQ(::lsetxattr((root / "noted").c_str(), "user.note", "hello", 5, 0), 0);
  fs::create_symlink("nowhere/at/all", root / "dangling");
  SetAcl({"-m", "u:" + std::to_string(kAclUser) + ":r--", (root / "acl_file").string()});
  SetAcl({"-m", "d:u:" + std::to_string(kAclUser) + ":rwx,u:" + std::to_string(kAclUser) + ":r-x",
          (root / "acl_folder").string()});
  WriteFile(root / "acl_folder" / "inner", "inherits\n", 0644);  // takes the folder's default ACL
  if (asRoot) {
    ASSERT_EQ(::lchown((root / "shadow").c_str(), 0, kGroup), 0);
    ASSERT_EQ(::lchown((root / "pg").c_str(), kUser, kUser), 0);
    ASSERT_EQ(::lchown((root / "pg" / "data").c_str(), kUser, kUser), 0);
    ASSERT_EQ(::lchown((root / "suid").c_str(), kUser, kGroup), 0);
    ASSERT_EQ(::chmod((root / "suid").c_str(), 06755), 0);  // after chown, which clears the bits
    ASSERT_EQ(::lchown((root / "dangling").c_str(), kUser, kUser), 0);
  }
  WriteFile(root / "capped", "#!/bin/true\n", 0755);
  if (asRoot) {
    ASSERT_EQ(::lchown((root / "capped").c_str(), kUser, kGroup), 0);
    // cap_net_raw, effective and permitted, as `setcap cap_net_raw+ep` writes it.
    const std::uint32_t words[5] = {0x02000001u, 1u << 13, 0u, 0u, 0u};
    ASSERT_EQ(::lsetxattr((root / "capped").c_str(), "security.capability", words, sizeof words, 0), 0);
  }
}

struct CommandCase {
  const char* m_Name;
  std::vector<std::string> m_Args;  // "@" is the test's folder
  const char* m_Copy;               // where the copy of src lands ("" for a backup's single folder)
  bool m_NeedsRoot;
  bool m_KeepsOwner;
  bool m_KeepsAcls;
  bool m_KeepsXattrs;
};

void PrintTo(const CommandCase& c, std::ostream* out) { *out << c.m_Name; }

const CommandCase kCommandCases[] = {
    {"CopyAsRoot", {"copy", "@/src", "@/dest"}, "dest", true, true, true, true},
    {"CopyBackupModeAsRoot", {"copy", "--backup-mode", "@/src", "@/dest"}, "dest", true, true, true, true},
    {"MirrorAsRoot", {"mirror", "@/src", "@/dest"}, "dest", true, true, true, true},
    {"BackupAsRoot", {"backup", "@/src", "@/vault"}, "", true, true, true, true},
    {"CloneAsRoot", {"clone", "@/src", "@/dest"}, "dest", true, true, true, true},
    {"CopyNoOwner", {"copy", "--no-owner", "@/src", "@/dest"}, "dest", true, false, true, true},
    {"CopyNoAcls", {"copy", "--no-acls", "@/src", "@/dest"}, "dest", false, true, false, true},
    {"CopyNoXattrs", {"copy", "--no-xattrs", "@/src", "@/dest"}, "dest", false, true, true, false},
    {"CopyAclsAndXattrs", {"copy", "@/src", "@/dest"}, "dest", false, true, true, true},
};

class TnvOwnershipTest : public TnvFixture, public testing::WithParamInterface<CommandCase> {
 protected:
  fs::path CopyRoot(const CommandCase& c) const {
    if (c.m_Copy[0] != '\0') return P(c.m_Copy);
    for (const auto& entry : fs::directory_iterator(P("vault")))
      if (entry.is_directory()) return entry.path();
    return P("vault/none");
  }
};

TEST_P(TnvOwnershipTest, KeepsWhatTheOptionsKeep) {
  const CommandCase& c = GetParam();
  const bool root = ::geteuid() == 0;
  if (c.m_NeedsRoot && !root) GTEST_SKIP() << "needs root to give the source tree foreign owners";
  if (!HaveAclTools()) GTEST_SKIP() << "getfacl and setfacl are not installed";
  MakeTree(P("src"), root);
  if (HasFatalFailure()) return;
  const RunResult result = Tnv(ArgsIn(c.m_Args));
  ASSERT_EQ(result.m_ExitCode, 0) << result.m_Stdout << result.m_Stderr;
  // cp -a on the same tree, as the yardstick of what "kept" means.
  const bool withCp = c.m_KeepsOwner && c.m_KeepsAcls && c.m_KeepsXattrs;
  if (withCp) {
    ASSERT_EQ(RunProgram({"/bin/cp", "-a", S("src"), S("cpdest")}).m_ExitCode, 0);
  }
  const fs::path copy = CopyRoot(c);
  for (const char* item : kItems) {
    SCOPED_TRACE(item);
    const Facts source = FactsOf(P("src") / item);
    Facts wanted = source;
    const Facts ours = FactsOf(copy / item);
    if (!c.m_KeepsOwner && !fs::is_symlink(P("src") / item)) {
      wanted.m_Uid = ::geteuid();
      wanted.m_Gid = ::getegid();
      wanted.m_Mode &= ~static_cast<mode_t>(06000);
    }
    if (!c.m_KeepsOwner && fs::is_symlink(P("src") / item)) {
      wanted.m_Uid = ::geteuid();
      wanted.m_Gid = ::getegid();
    }
    if (!c.m_KeepsAcls) wanted.m_Acl = ours.m_Acl;  // checked below: no extended entries
    if (!c.m_KeepsXattrs && !fs::is_symlink(P("src") / item)) {
      wanted.m_Xattr = "-";
      wanted.m_Capability = "";
    }
    EXPECT_EQ(ours, wanted);
    if (!c.m_KeepsAcls) {
      EXPECT_EQ(ours.m_Acl.find("user:" + std::to_string(kAclUser)), std::string::npos) << ours.m_Acl;
    }
    if (withCp) {
      EXPECT_EQ(FactsOf(P("cpdest") / item), source) << "cp -a keeps another state";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Commands, TnvOwnershipTest, testing::ValuesIn(kCommandCases),
                         [](const testing::TestParamInfo<CommandCase>& param) { return param.param.m_Name; });

// A folder with a default ACL hands its entries down to whatever is made in
// it; the copy of a source without ACLs must still have none.
class TnvInheritedAclTest : public TnvFixture {};

TEST_F(TnvInheritedAclTest, CopyIntoFolderWithDefaultAclKeepsTheSourcesAcl) {
  if (!HaveAclTools()) GTEST_SKIP() << "getfacl and setfacl are not installed";
  fs::create_directories(P("src/folder"));
  WriteFile(P("src/file"), "plain\n", 0640);
  WriteFile(P("src/folder/inner"), "plain\n", 0600);
  ASSERT_EQ(::chmod(S("src/folder").c_str(), 0750), 0);
  fs::create_directories(P("inherit"));
  SetAcl({"-m", "d:u:daemon:rwx,d:g::rwx,d:m::rwx", S("inherit")});
  fs::create_directories(P("cpinherit"));
  SetAcl({"-m", "d:u:daemon:rwx,d:g::rwx,d:m::rwx", S("cpinherit")});
  const RunResult result = Tnv({"copy", "--quiet", S("src"), S("inherit")});
  ASSERT_EQ(result.m_ExitCode, 0) << result.m_Stdout << result.m_Stderr;
  ASSERT_EQ(RunProgram({"/bin/cp", "-a", S("src"), S("cpinherit")}).m_ExitCode, 0);
  for (const char* item : {"", "file", "folder", "folder/inner"}) {
    SCOPED_TRACE(item);
    const Facts source = FactsOf(P("src") / item);
    EXPECT_EQ(FactsOf(P("inherit/src") / item), source);
    EXPECT_EQ(FactsOf(P("cpinherit/src") / item), source) << "cp -a keeps another state";
  }
}

#endif

}  // namespace
}  // namespace tnv::test::ownership
