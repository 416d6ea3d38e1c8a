// A change that keeps an item's size and write time must still reach a mirror
// and a backup: a file made private (mode 644 to 600), a symbolic link aimed
// elsewhere, a folder made private. Each case makes a tree, runs tnv once,
// changes one thing in the source with its time put back, runs tnv again and
// checks with lstat and readlink that the destination follows the source, as
// `rsync -a --delete` makes it follow on the same tree. A backup must not
// link the changed file to the earlier backup's: the earlier one keeps its
// own mode. The same holds for owner and group where the run keeps them
// (as root, with --backup-mode or without), a file's and a folder's alike,
// the `user.` extended attributes of both, the permission
// bits of a FIFO and a device's numbers; the POSIX ACLs of a file and of a
// folder (its default ACL too), which the run keeps unless told not to; and,
// as root, a file's capabilities (`security.capability`).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/tnv_fixture.h"

namespace tnv::test {
namespace {

namespace fs = std::filesystem;

#ifdef TNV_EXE_tnv

struct Facts {
  bool m_Exists = false;
  mode_t m_Mode = 0;  // type and permission bits
  ino_t m_Inode = 0;
  std::string m_Target;  // a link's text
  uid_t m_Owner = 0;
  gid_t m_Group = 0;
  dev_t m_Device = 0;  // a device's numbers
  std::map<std::string, std::string> m_Attributes;  // the `user.` ones
  std::map<std::string, std::string> m_AccessLists;  // `system.posix_acl_access` and `_default`
  std::string m_Capability;  // `security.capability`, as the kernel keeps it
  bool operator==(const Facts&) const = default;
};

// The item's extended attributes whose names `wanted` accepts.
std::map<std::string, std::string> AttributesOf(const fs::path& path, bool (*wanted)(const std::string&)) {
  std::map<std::string, std::string> found;
  char names[4096];
  const ssize_t length = ::llistxattr(path.c_str(), names, sizeof names);
  for (ssize_t at = 0; at < length;) {
    const std::string name(names + at);
    at += static_cast<ssize_t>(name.size()) + 1;
    if (!wanted(name)) continue;
    char value[4096];
    const ssize_t size = ::lgetxattr(path.c_str(), name.c_str(), value, sizeof value);
    if (size >= 0) found[name].assign(value, static_cast<std::size_t>(size));
  }
  return found;
}

std::map<std::string, std::string> UserAttributesOf(const fs::path& path) {
  return AttributesOf(path, [](const std::string& name) { return name.starts_with("user.") && name != "user.DOSATTRIB"; });
}

Facts FactsOf(const fs::path& path) {
  Facts facts;
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return facts;
  facts.m_Exists = true;
  facts.m_Mode = status.st_mode;
  facts.m_Inode = status.st_ino;
  facts.m_Owner = status.st_uid;
  facts.m_Group = status.st_gid;
  facts.m_Device = status.st_rdev;
  facts.m_Attributes = UserAttributesOf(path);
  facts.m_AccessLists = AttributesOf(path, [](const std::string& name) { return name.starts_with("system.posix_acl_"); });
  const auto capability = AttributesOf(path, [](const std::string& name) { return name == "security.capability"; });
  if (!capability.empty()) facts.m_Capability = capability.begin()->second;
  if (S_ISLNK(status.st_mode)) {
    char text[4096];
    const ssize_t length = ::readlink(path.c_str(), text, sizeof text);
    if (length > 0) facts.m_Target.assign(text, static_cast<std::size_t>(length));
  }
  return facts;
}

// Runs `change` on `path` and gives the item its access and write times back.
void KeepingTimes(const fs::path& path, const std::function<void()>& change) {
  struct stat before {};
  ASSERT_EQ(::lstat(path.c_str(), &before), 0) << path;
  change();
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

void WriteFile(const fs::path& path, const std::string& text, mode_t mode) {
  std::ofstream(path, std::ios::binary) << text;
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

void MakeTree(const fs::path& root) {
  fs::create_directories(root / "folder");
  ASSERT_EQ(::chmod((root / "folder").c_str(), 0755), 0);
  WriteFile(root / "secret.txt", "private words\n", 0644);
  WriteFile(root / "folder" / "a.txt", "aaa\n", 0644);
  WriteFile(root / "folder" / "b.txt", "bbb\n", 0644);
  fs::create_symlink("folder/a.txt", root / "link");
}

void SetAttribute(const fs::path& path, const char* name, const std::string& value) {
  ASSERT_EQ(::lsetxattr(path.c_str(), name, value.data(), value.size(), 0), 0) << path << " " << name;
}

void MakeNode(const fs::path& path, mode_t kind, unsigned minorNumber) {
  ASSERT_EQ(::mknod(path.c_str(), kind | 0644, kind == S_IFCHR ? makedev(1, minorNumber) : 0), 0) << path;
}

// setfacl with `args` on `path`.
void SetAccessList(const fs::path& path, std::vector<std::string> args) {
  args.insert(args.begin(), "/usr/bin/setfacl");
  args.push_back(path.string());
  const RunResult result = RunProgram(args);
  ASSERT_EQ(result.m_ExitCode, 0) << result.m_Stderr;
}

// Gives `path` the one capability `bit` (effective and permitted), as
// `setcap` writes it, or takes its capabilities away (bit < 0). Without
// setcap the attribute is written as the kernel keeps it (revision 2).
void SetCapability(const fs::path& path, int bit, const char* text) {
  if (::access("/usr/sbin/setcap", X_OK) == 0) {
    const RunResult result = bit < 0 ? RunProgram({"/usr/sbin/setcap", "-r", path.string()})
                                     : RunProgram({"/usr/sbin/setcap", text, path.string()});
    ASSERT_EQ(result.m_ExitCode, 0) << result.m_Stderr;
    return;
  }
  if (bit < 0) {
    ASSERT_EQ(::lremovexattr(path.c_str(), "security.capability"), 0) << path;
    return;
  }
  const std::uint32_t words[5] = {0x02000001u, bit < 32 ? 1u << bit : 0u, 0u, bit >= 32 ? 1u << (bit - 32) : 0u, 0u};
  ASSERT_EQ(::lsetxattr(path.c_str(), "security.capability", words, sizeof words, 0), 0) << path;
}

constexpr int kCapNetBindService = 10;
constexpr int kCapNetRaw = 13;

// What a case needs beyond an ordinary tree.
enum class Needs { Nothing, UserAttributes, Root, AccessLists, Capabilities };

struct ChangeCase {
  const char* m_Name;
  const char* m_Item;  // the changed item, relative to the source
  std::function<void(const fs::path& source)> m_Change;
  // Made in the source after the common tree, before the first run.
  std::function<void(const fs::path& source)> m_Setup = [](const fs::path&) {};
  Needs m_Needs = Needs::Nothing;
  // The run keeps owner and group: the copy of security (as root).
  bool m_KeepsOwner = false;
  // Owner and group are kept by root's ordinary copy, as cp -a keeps them,
  // rather than by the copy of security (--backup-mode).
  bool m_OrdinaryCopy = false;
};

constexpr uid_t kKeepOwner = static_cast<uid_t>(-1);
constexpr gid_t kKeepGroup = static_cast<gid_t>(-1);

// Changes the folder's owner or group (or both) with its times kept.
void ChownFolder(const fs::path& source, uid_t owner, gid_t group) {
  KeepingTimes(source / "folder", [&] { ASSERT_EQ(::lchown((source / "folder").c_str(), owner, group), 0); });
}

const ChangeCase kChanges[] = {
    {"FileMadePrivate", "secret.txt",
     [](const fs::path& source) {
       KeepingTimes(source / "secret.txt", [&] { ASSERT_EQ(::chmod((source / "secret.txt").c_str(), 0600), 0); });
     }},
    {"LinkAimedElsewhere", "link",
     [](const fs::path& source) {
       KeepingTimes(source / "link", [&] {
         fs::remove(source / "link");
         fs::create_symlink("folder/b.txt", source / "link");
       });
     }},
    {"FolderMadePrivate", "folder",
     [](const fs::path& source) {
       KeepingTimes(source / "folder", [&] { ASSERT_EQ(::chmod((source / "folder").c_str(), 0700), 0); });
     }},
    {"AttributeValueChanged", "secret.txt",
     [](const fs::path& source) {
       KeepingTimes(source / "secret.txt", [&] { SetAttribute(source / "secret.txt", "user.note", "other"); });
     },
     [](const fs::path& source) { SetAttribute(source / "secret.txt", "user.note", "first"); }, Needs::UserAttributes},
    {"AttributeAdded", "secret.txt",
     [](const fs::path& source) {
       KeepingTimes(source / "secret.txt", [&] { SetAttribute(source / "secret.txt", "user.added", "new"); });
     },
     [](const fs::path&) {}, Needs::UserAttributes},
    {"AttributeRemoved", "secret.txt",
     [](const fs::path& source) {
       KeepingTimes(source / "secret.txt",
                    [&] { ASSERT_EQ(::lremovexattr((source / "secret.txt").c_str(), "user.note"), 0); });
     },
     [](const fs::path& source) { SetAttribute(source / "secret.txt", "user.note", "first"); }, Needs::UserAttributes},
    {"FifoMadePrivate", "pipe",
     [](const fs::path& source) {
       KeepingTimes(source / "pipe", [&] { ASSERT_EQ(::chmod((source / "pipe").c_str(), 0600), 0); });
     },
     [](const fs::path& source) { MakeNode(source / "pipe", S_IFIFO, 0); }},
    {"OwnerChanged", "secret.txt",
     [](const fs::path& source) {
       KeepingTimes(source / "secret.txt", [&] { ASSERT_EQ(::lchown((source / "secret.txt").c_str(), 1234, 4321), 0); });
     },
     [](const fs::path&) {}, Needs::Root, true},
    {"DeviceRenumbered", "device",
     [](const fs::path& source) {
       KeepingTimes(source / "device", [&] {
         fs::remove(source / "device");
         MakeNode(source / "device", S_IFCHR, 5);
       });
     },
     [](const fs::path& source) { MakeNode(source / "device", S_IFCHR, 3); }, Needs::Root},
    {"AccessListChanged", "secret.txt",
     [](const fs::path& source) {
       KeepingTimes(source / "secret.txt", [&] { SetAccessList(source / "secret.txt", {"-m", "u:daemon:r"}); });
     },
     [](const fs::path&) {}, Needs::AccessLists},
    {"AccessListRemoved", "secret.txt",
     [](const fs::path& source) {
       KeepingTimes(source / "secret.txt", [&] { SetAccessList(source / "secret.txt", {"-b"}); });
     },
     [](const fs::path& source) { SetAccessList(source / "secret.txt", {"-m", "u:daemon:rw"}); }, Needs::AccessLists},
    {"FolderAccessListChanged", "folder",
     [](const fs::path& source) {
       KeepingTimes(source / "folder", [&] { SetAccessList(source / "folder", {"-m", "u:daemon:rx"}); });
     },
     [](const fs::path&) {}, Needs::AccessLists},
    {"FolderDefaultAccessListChanged", "folder",
     [](const fs::path& source) {
       KeepingTimes(source / "folder", [&] { SetAccessList(source / "folder", {"-d", "-m", "u:daemon:r"}); });
     },
     [](const fs::path&) {}, Needs::AccessLists},
    {"CapabilityAdded", "secret.txt",
     [](const fs::path& source) {
       KeepingTimes(source / "secret.txt", [&] { SetCapability(source / "secret.txt", kCapNetRaw, "cap_net_raw+ep"); });
     },
     [](const fs::path&) {}, Needs::Capabilities},
    {"CapabilityChanged", "secret.txt",
     [](const fs::path& source) {
       KeepingTimes(source / "secret.txt", [&] {
         SetCapability(source / "secret.txt", kCapNetBindService, "cap_net_bind_service+ep");
       });
     },
     [](const fs::path& source) { SetCapability(source / "secret.txt", kCapNetRaw, "cap_net_raw+ep"); },
     Needs::Capabilities},
    {"CapabilityRemoved", "secret.txt",
     [](const fs::path& source) {
       KeepingTimes(source / "secret.txt", [&] { SetCapability(source / "secret.txt", -1, ""); });
     },
     [](const fs::path& source) { SetCapability(source / "secret.txt", kCapNetRaw, "cap_net_raw+ep"); },
     Needs::Capabilities},
    {"FolderOwnerChanged", "folder", [](const fs::path& source) { ChownFolder(source, 1234, kKeepGroup); },
     [](const fs::path&) {}, Needs::Root, true, true},
    // A shared folder: its set-gid bit stays with the new group.
    {"FolderGroupChanged", "folder", [](const fs::path& source) { ChownFolder(source, kKeepOwner, 4321); },
     [](const fs::path& source) { ASSERT_EQ(::chmod((source / "folder").c_str(), 02775), 0); }, Needs::Root, true,
     true},
    {"FolderOwnerChangedInBackupMode", "folder", [](const fs::path& source) { ChownFolder(source, 1234, 4321); },
     [](const fs::path&) {}, Needs::Root, true},
    {"FolderAttributeValueChanged", "folder",
     [](const fs::path& source) {
       KeepingTimes(source / "folder", [&] { SetAttribute(source / "folder", "user.note", "other"); });
     },
     [](const fs::path& source) { SetAttribute(source / "folder", "user.note", "first"); }, Needs::UserAttributes},
    {"FolderAttributeAdded", "folder",
     [](const fs::path& source) {
       KeepingTimes(source / "folder", [&] { SetAttribute(source / "folder", "user.added", "new"); });
     },
     [](const fs::path&) {}, Needs::UserAttributes},
    {"FolderAttributeRemoved", "folder",
     [](const fs::path& source) {
       KeepingTimes(source / "folder", [&] { ASSERT_EQ(::lremovexattr((source / "folder").c_str(), "user.note"), 0); });
     },
     [](const fs::path& source) { SetAttribute(source / "folder", "user.note", "first"); }, Needs::UserAttributes},
};

// Why the case cannot run here, or "" when it can.
std::string MissingFor(const ChangeCase& change, const fs::path& folder) {
  if (change.m_Needs == Needs::Root && ::geteuid() != 0)
    return "needs root (owners are given, devices made, only by root)";
  if (change.m_Needs == Needs::UserAttributes) {
    const fs::path probe = folder / "xattr-probe";
    std::ofstream(probe) << "x";
    const bool kept = ::setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0;
    fs::remove(probe);
    if (!kept) return "the temporary folder's file system keeps no user extended attributes";
  }
  if (change.m_Needs == Needs::AccessLists) {
    if (::access("/usr/bin/setfacl", X_OK) != 0) return "setfacl is not installed (package acl)";
    const fs::path probe = folder / "acl-probe";
    std::ofstream(probe) << "x";
    const bool kept = RunProgram({"/usr/bin/setfacl", "-m", "u:daemon:r", probe.string()}).m_ExitCode == 0;
    fs::remove(probe);
    if (!kept) return "the temporary folder's file system keeps no POSIX ACLs";
  }
  if (change.m_Needs == Needs::Capabilities) {
    if (::geteuid() != 0) return "needs root (only root gives a file capabilities)";
    const fs::path probe = folder / "capability-probe";
    std::ofstream(probe) << "x";
    const std::uint32_t words[5] = {0x02000001u, 1u << kCapNetRaw, 0u, 0u, 0u};
    const bool kept = ::lsetxattr(probe.c_str(), "security.capability", words, sizeof words, 0) == 0;
    fs::remove(probe);
    if (!kept) return "the temporary folder's file system keeps no file capabilities";
  }
  return "";
}

void PrintTo(const ChangeCase& change, std::ostream* out) { *out << change.m_Name; }

class TnvSameMetadataTest : public TnvFixture, public testing::WithParamInterface<ChangeCase> {
 protected:
  void Run(const std::vector<std::string>& args) {
    const RunResult result = Tnv(args);
    ASSERT_EQ(result.m_ExitCode, 0) << result.m_Stdout << result.m_Stderr;
  }
  // The backups in the vault, oldest first.
  std::vector<fs::path> Backups() const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(P("vault")))
      if (entry.is_directory()) found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    return found;
  }
  // What `rsync -a --delete` leaves of the item after the same two runs, or
  // nothing when rsync is not installed.
  bool RsyncFacts(const ChangeCase& change, Facts& out) {
    if (::access("/usr/bin/rsync", X_OK) != 0) return false;
    MakeTree(P("rsrc"));
    change.m_Setup(P("rsrc"));
    const std::string from = S("rsrc") + "/";
    EXPECT_EQ(RunProgram({"/usr/bin/rsync", "-aHAX", "--delete", from, S("rdest")}).m_ExitCode, 0);
    change.m_Change(P("rsrc"));
    EXPECT_EQ(RunProgram({"/usr/bin/rsync", "-aHAX", "--delete", from, S("rdest")}).m_ExitCode, 0);
    out = FactsOf(P("rdest") / change.m_Item);
    return true;
  }
  void CompareWithRsync(const ChangeCase& change, const Facts& ours) {
    Facts rsync;
    if (!RsyncFacts(change, rsync)) {
      std::printf("rsync is not installed at /usr/bin/rsync: no comparison with it\n");
      return;
    }
    EXPECT_EQ(ours.m_Mode, rsync.m_Mode) << "rsync -a --delete leaves another mode";
    EXPECT_EQ(ours.m_Target, rsync.m_Target) << "rsync -a --delete leaves another link text";
    EXPECT_EQ(ours.m_Attributes, rsync.m_Attributes) << "rsync -aX --delete leaves other extended attributes";
    EXPECT_EQ(ours.m_Device, rsync.m_Device) << "rsync -a --delete leaves another device number";
    EXPECT_EQ(ours.m_AccessLists, rsync.m_AccessLists) << "rsync -aHAX --delete leaves other ACLs";
    EXPECT_EQ(ours.m_Capability, rsync.m_Capability) << "rsync -aHAX --delete leaves other capabilities";
    if (change.m_KeepsOwner) {
      EXPECT_EQ(ours.m_Owner, rsync.m_Owner) << "rsync -a --delete leaves another owner";
    }
  }
  // The tree of the case in `root`.
  void MakeCaseTree(const ChangeCase& change, const fs::path& root) {
    MakeTree(root);
    change.m_Setup(root);
  }
  std::vector<std::string> Command(const ChangeCase& change, const char* verb, const char* to) {
    std::vector<std::string> args{verb, "--quiet"};
    if (change.m_KeepsOwner && !change.m_OrdinaryCopy) args.push_back("--backup-mode");
    args.push_back(S("src"));
    args.push_back(S(to));
    return args;
  }
  // Source and copy agree in everything the case changes.
  static void ExpectFollows(const ChangeCase& change, const Facts& copy, const Facts& source) {
    EXPECT_EQ(copy.m_Mode, source.m_Mode) << std::oct << copy.m_Mode << " is not " << source.m_Mode;
    EXPECT_EQ(copy.m_Target, source.m_Target);
    EXPECT_EQ(copy.m_Attributes, source.m_Attributes) << "extended attributes differ";
    EXPECT_EQ(copy.m_Device, source.m_Device) << "device numbers differ";
    EXPECT_EQ(copy.m_AccessLists, source.m_AccessLists) << "ACLs differ";
    EXPECT_EQ(copy.m_Capability, source.m_Capability) << "capabilities differ";
    if (change.m_KeepsOwner) {
      EXPECT_EQ(copy.m_Owner, source.m_Owner);
      EXPECT_EQ(copy.m_Group, source.m_Group);
    }
  }
};

TEST_P(TnvSameMetadataTest, MirrorFollowsTheSource) {
  const ChangeCase& change = GetParam();
  if (const std::string missing = MissingFor(change, P("")); !missing.empty()) GTEST_SKIP() << missing;
  MakeCaseTree(change, P("src"));
  Run(Command(change, "mirror", "dest"));
  const Facts first = FactsOf(P("dest") / change.m_Item);
  change.m_Change(P("src"));
  Run(Command(change, "mirror", "dest"));
  const Facts source = FactsOf(P("src") / change.m_Item);
  const Facts mirrored = FactsOf(P("dest") / change.m_Item);
  ASSERT_TRUE(mirrored.m_Exists);
  ExpectFollows(change, mirrored, source);
  // Only a device of another number is made anew; the rest is set in place.
  if (S_ISREG(source.m_Mode) || S_ISFIFO(source.m_Mode)) {
    EXPECT_EQ(mirrored.m_Inode, first.m_Inode) << "copied again rather than given its metadata in place";
  }
  // The item now has the source's times too: one more run leaves it alone.
  struct stat settled {};
  ASSERT_EQ(::lstat((P("dest") / change.m_Item).c_str(), &settled), 0);
  Run(Command(change, "mirror", "dest"));
  struct stat again {};
  ASSERT_EQ(::lstat((P("dest") / change.m_Item).c_str(), &again), 0);
  EXPECT_EQ(again.st_ctim.tv_sec, settled.st_ctim.tv_sec) << "changed again by a run with nothing to do";
  EXPECT_EQ(again.st_ctim.tv_nsec, settled.st_ctim.tv_nsec) << "changed again by a run with nothing to do";
  CompareWithRsync(change, mirrored);
}

TEST_P(TnvSameMetadataTest, BackupFollowsTheSourceAndLeavesTheEarlierOne) {
  const ChangeCase& change = GetParam();
  if (const std::string missing = MissingFor(change, P("")); !missing.empty()) GTEST_SKIP() << missing;
  MakeCaseTree(change, P("src"));
  Run(Command(change, "backup", "vault"));
  const Facts before = FactsOf(P("src") / change.m_Item);
  change.m_Change(P("src"));
  Run(Command(change, "backup", "vault"));
  const std::vector<fs::path> backups = Backups();
  ASSERT_EQ(backups.size(), 2u);
  const Facts source = FactsOf(P("src") / change.m_Item);
  const Facts earlier = FactsOf(backups[0] / change.m_Item);
  const Facts newer = FactsOf(backups[1] / change.m_Item);
  ASSERT_TRUE(newer.m_Exists);
  ExpectFollows(change, newer, source);
  EXPECT_EQ(earlier.m_Mode, before.m_Mode) << "the earlier backup changed with the new one";
  EXPECT_EQ(earlier.m_Target, before.m_Target) << "the earlier backup changed with the new one";
  EXPECT_EQ(earlier.m_Attributes, before.m_Attributes) << "the earlier backup changed with the new one";
  EXPECT_EQ(earlier.m_Device, before.m_Device) << "the earlier backup changed with the new one";
  EXPECT_EQ(earlier.m_AccessLists, before.m_AccessLists) << "the earlier backup changed with the new one";
  EXPECT_EQ(earlier.m_Capability, before.m_Capability) << "the earlier backup changed with the new one";
  if (change.m_KeepsOwner) {
    EXPECT_EQ(earlier.m_Owner, before.m_Owner) << "the earlier backup changed with the new one";
  }
  if (!S_ISDIR(source.m_Mode) && !S_ISLNK(source.m_Mode)) {
    EXPECT_NE(newer.m_Inode, earlier.m_Inode) << "a file whose metadata changed shares its inode with the earlier backup";
  }
  CompareWithRsync(change, newer);
}

INSTANTIATE_TEST_SUITE_P(Changes, TnvSameMetadataTest, testing::ValuesIn(kChanges),
                         [](const testing::TestParamInfo<ChangeCase>& param) { return param.param.m_Name; });

// What lstat tells of every item below a root, by relative path; the change
// time included, so that an item rewritten with what it had shows.
struct Snapshot {
  mode_t m_Mode;
  ino_t m_Inode;
  nlink_t m_Links;
  off_t m_Size;
  long m_WriteSeconds, m_WriteNanoseconds, m_ChangeSeconds, m_ChangeNanoseconds;
  bool operator==(const Snapshot&) const = default;
};

std::map<std::string, Snapshot> SnapshotOf(const fs::path& root) {
  std::map<std::string, Snapshot> items;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    struct stat s {};
    EXPECT_EQ(::lstat(it->path().c_str(), &s), 0) << it->path();
    items[fs::relative(it->path(), root).string()] = Snapshot{s.st_mode,        s.st_ino,          s.st_nlink,
                                                              s.st_size,        s.st_mtim.tv_sec,  s.st_mtim.tv_nsec,
                                                              s.st_ctim.tv_sec, s.st_ctim.tv_nsec};
  }
  return items;
}

class TnvMirrorRepeatTest : public TnvFixture {};

// A mirror run over a source that did not change changes nothing: no file is
// given its mode, no link re-made, no folder touched.
TEST_F(TnvMirrorRepeatTest, SecondRunChangesNothing) {
  MakeTree(P("src"));
  WriteFile(P("src") / "private.txt", "mine\n", 0600);
  fs::create_directories(P("src") / "closed");
  WriteFile(P("src") / "closed" / "c.txt", "ccc\n", 0640);
  ASSERT_EQ(::chmod((P("src") / "closed").c_str(), 0700), 0);
  fs::create_hard_link(P("src") / "folder" / "a.txt", P("src") / "closed" / "a-again.txt");
  fs::create_symlink("/nowhere/at/all", P("src") / "dangling");
  ASSERT_EQ(Tnv({"mirror", "--quiet", S("src"), S("dest")}).m_ExitCode, 0);
  const std::map<std::string, Snapshot> first = SnapshotOf(P("dest"));
  ASSERT_EQ(Tnv({"mirror", "--quiet", S("src"), S("dest")}).m_ExitCode, 0);
  const std::map<std::string, Snapshot> second = SnapshotOf(P("dest"));
  ASSERT_EQ(first.size(), second.size());
  for (const auto& [name, facts] : first) {
    const auto found = second.find(name);
    ASSERT_NE(found, second.end()) << name;
    EXPECT_TRUE(found->second == facts) << name << " changed in a run that had nothing to do";
  }
}

// With --no-acls a mirror carries no ACLs, so a change of one alone is no
// change: the copy is left as it is, untouched.
TEST_F(TnvMirrorRepeatTest, WithoutAclsAChangedAclIsNoChange) {
  const ChangeCase aclCase{"AccessListChanged", "secret.txt", [](const fs::path&) {}, [](const fs::path&) {},
                           Needs::AccessLists};
  if (const std::string missing = MissingFor(aclCase, P("")); !missing.empty()) GTEST_SKIP() << missing;
  MakeTree(P("src"));
  ASSERT_EQ(Tnv({"mirror", "--quiet", "--no-acls", S("src"), S("dest")}).m_ExitCode, 0);
  struct stat before {};
  ASSERT_EQ(::lstat((P("dest") / "secret.txt").c_str(), &before), 0);
  KeepingTimes(P("src") / "secret.txt", [&] { SetAccessList(P("src") / "secret.txt", {"-m", "u:daemon:r"}); });
  ASSERT_EQ(Tnv({"mirror", "--quiet", "--no-acls", S("src"), S("dest")}).m_ExitCode, 0);
  struct stat after {};
  ASSERT_EQ(::lstat((P("dest") / "secret.txt").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_ctim.tv_sec, before.st_ctim.tv_sec) << "touched although its ACLs are not carried";
  EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec) << "touched although its ACLs are not carried";
  EXPECT_TRUE(FactsOf(P("dest") / "secret.txt").m_AccessLists.empty());
}

#endif

}  // namespace
}  // namespace tnv::test
