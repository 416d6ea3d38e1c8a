// A copy made over an earlier copy of the same tree must leave the
// destination equal to the source, also where the source changed only what
// size and write time cannot show: a file's mode, owner, user extended
// attributes or ACL, a FIFO's mode, a symbolic link aimed elsewhere with its
// time kept. Each case copies SRC to DST, changes SRC, copies again and
// checks with lstat, readlink and lgetxattr that DST equals SRC and what
// `rsync -aHAX` leaves on a copy of the same trees; a third copy changes
// nothing (no item's ctime moves). The helper's mirror record, which runs
// the same engine, must do the same.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/helper_runner.h"
#include "tests/e2e/tnv_fixture.h"

namespace tnv::test {
namespace {
// Its own namespace: the test programs are built as unity builds, and the
// other tests' helpers have the same plain names.
namespace copy_over_copy {

namespace fs = std::filesystem;

#if defined(TNV_EXE_tnv) && defined(TNV_EXE_TnvUacHelper)

struct Facts {
  mode_t m_Mode = 0;  // type and permission bits
  uid_t m_Owner = 0;
  gid_t m_Group = 0;
  off_t m_Size = 0;
  long long m_WriteSeconds = 0;
  long m_WriteNanoseconds = 0;
  std::string m_Target;                               // a link's text
  std::map<std::string, std::string> m_Attributes;    // `user.` ones and the ACLs
  bool operator==(const Facts&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Facts& facts) {
  out << std::oct << facts.m_Mode << std::dec << " " << facts.m_Owner << ":" << facts.m_Group << " size "
      << facts.m_Size << " time " << facts.m_WriteSeconds << "." << facts.m_WriteNanoseconds << " -> '"
      << facts.m_Target << "'";
  for (const auto& [name, value] : facts.m_Attributes) out << " " << name << "=" << value.size() << "B";
  return out;
}

bool Compared(const std::string& name) {
  return (name.starts_with("user.") && name != "user.DOSATTRIB") || name.starts_with("system.posix_acl_");
}

Facts FactsOf(const fs::path& path) {
  Facts facts;
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return facts;
  facts.m_Mode = status.st_mode;
  facts.m_Owner = status.st_uid;
  facts.m_Group = status.st_gid;
  facts.m_Size = S_ISDIR(status.st_mode) ? 0 : status.st_size;
  facts.m_WriteSeconds = status.st_mtim.tv_sec;
  facts.m_WriteNanoseconds = status.st_mtim.tv_nsec;
  if (S_ISLNK(status.st_mode)) {
    char text[4096];
    const ssize_t length = ::readlink(path.c_str(), text, sizeof text);
    if (length > 0) facts.m_Target.assign(text, static_cast<std::size_t>(length));
    return facts;
  }
  char names[4096];
  const ssize_t length = ::llistxattr(path.c_str(), names, sizeof names);
  for (ssize_t at = 0; at < length;) {
    const std::string name(names + at);
    at += static_cast<ssize_t>(name.size()) + 1;
    if (!Compared(name)) continue;
    char value[4096];
    const ssize_t size = ::lgetxattr(path.c_str(), name.c_str(), value, sizeof value);
    if (size >= 0) facts.m_Attributes[name].assign(value, static_cast<std::size_t>(size));
  }
  return facts;
}

// Every item below `root` by its relative path (folders' times left out:
// the run restores them at its end, which is not what these cases test).
std::map<std::string, Facts> TreeFacts(const fs::path& root) {
  std::map<std::string, Facts> tree;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    Facts facts = FactsOf(item.path());
    if (S_ISDIR(facts.m_Mode)) facts.m_WriteSeconds = facts.m_WriteNanoseconds = 0;
    tree[item.path().lexically_relative(root).string()] = facts;
  }
  return tree;
}

std::map<std::string, std::pair<long long, long>> ChangeTimes(const fs::path& root) {
  std::map<std::string, std::pair<long long, long>> times;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    struct stat status {};
    if (::lstat(item.path().c_str(), &status) == 0)
      times[item.path().lexically_relative(root).string()] = {status.st_ctim.tv_sec, status.st_ctim.tv_nsec};
  }
  return times;
}

// Runs `change` on `path` and gives the item its access and write times back.
void KeepingTimes(const fs::path& path, const std::function<void()>& change) {
  struct stat before {};
  ASSERT_EQ(::lstat(path.c_str(), &before), 0) << path;
  change();
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

void MakeTree(const fs::path& root) {
  fs::create_directories(root / "folder");
  std::ofstream(root / "file.txt", std::ios::binary) << "some words\n";
  std::ofstream(root / "folder" / "a.txt", std::ios::binary) << "aaa\n";
  std::ofstream(root / "other.txt", std::ios::binary) << "other\n";
  ASSERT_EQ(::chmod((root / "file.txt").c_str(), 0644), 0);
  fs::create_symlink("folder/a.txt", root / "link");
  ASSERT_EQ(::mkfifo((root / "fifo").c_str(), 0644), 0);
}

enum class Needs { Nothing, Root, UserAttributes, AccessLists };

struct ChangeCase {
  const char* m_Name;
  std::function<void(const fs::path& source)> m_Change;
  Needs m_Needs = Needs::Nothing;
};

const ChangeCase kChanges[] = {
    {"ModeOnly",
     [](const fs::path& s) { KeepingTimes(s / "file.txt", [&] { ASSERT_EQ(::chmod((s / "file.txt").c_str(), 0600), 0); }); }},
    {"OwnerOnly",
     [](const fs::path& s) {
       KeepingTimes(s / "file.txt", [&] { ASSERT_EQ(::lchown((s / "file.txt").c_str(), 4321, 4321), 0); });
     },
     Needs::Root},
    {"UserAttributeOnly",
     [](const fs::path& s) {
       KeepingTimes(s / "file.txt", [&] {
         ASSERT_EQ(::lsetxattr((s / "file.txt").c_str(), "user.note", "new", 3, 0), 0);
       });
     },
     Needs::UserAttributes},
    {"AccessListOnly",
     [](const fs::path& s) {
       KeepingTimes(s / "file.txt", [&] {
         const RunResult result = RunProgram({"/usr/bin/setfacl", "-m", "u:4321:r", (s / "file.txt").string()});
         ASSERT_EQ(result.m_ExitCode, 0) << result.m_Stderr;
       });
     },
     Needs::AccessLists},
    {"LinkReaimedTimeKept",
     [](const fs::path& s) {
       KeepingTimes(s / "link", [&] {
         fs::remove(s / "link");
         fs::create_symlink("other.txt", s / "link");
       });
     }},
    {"FifoMode",
     [](const fs::path& s) { KeepingTimes(s / "fifo", [&] { ASSERT_EQ(::chmod((s / "fifo").c_str(), 0600), 0); }); }},
};

void PrintTo(const ChangeCase& change, std::ostream* out) { *out << change.m_Name; }

// Why `needs` cannot be met here, or empty.
std::string Missing(Needs needs, const fs::path& probe) {
  switch (needs) {
    case Needs::Nothing:
      return {};
    case Needs::Root:
      return ::geteuid() == 0 ? std::string() : "changing an owner needs root";
    case Needs::UserAttributes:
      if (::lsetxattr(probe.c_str(), "user.probe", "1", 1, 0) != 0) return "no user extended attributes here";
      (void)::lremovexattr(probe.c_str(), "user.probe");  // only a probe
      return {};
    case Needs::AccessLists:
      if (::access("/usr/bin/setfacl", X_OK) != 0) return "setfacl is not installed";
      if (RunProgram({"/usr/bin/setfacl", "-m", "u:4321:r", probe.string()}).m_ExitCode != 0)
        return "no POSIX ACLs here";
      return {};
  }
  return {};
}

class CopyOverCopy : public TnvFixture, public testing::WithParamInterface<ChangeCase> {
 protected:
  void SetUp() override {
    TnvFixture::SetUp();
    const fs::path probe = P("probe");
    std::ofstream(probe) << "x";
    const std::string missing = Missing(GetParam().m_Needs, probe);
    if (!missing.empty()) GTEST_SKIP() << missing;
    if (::access("/usr/bin/rsync", X_OK) != 0) GTEST_SKIP() << "rsync is not installed";
    MakeTree(P("src"));
  }

  void Rsync(const std::string& to) {
    const RunResult result = RunProgram({"/usr/bin/rsync", "-aHAX", S("src") + "/", S(to) + "/"});
    ASSERT_EQ(result.m_ExitCode, 0) << result.m_Stderr;
  }

  // Runs `copy` (which brings src to dst) three times around the change, with
  // rsync on its own copy beside it, and checks what each leaves.
  void Check(const std::string& dst, const std::function<void()>& copy, bool linkTimesIn100ns = false) {
    copy();
    Rsync("peer");
    GetParam().m_Change(P("src"));
    copy();
    Rsync("peer");
    auto source = TreeFacts(P("src"));
    auto copied = TreeFacts(P(dst));
    if (linkTimesIn100ns)
      for (auto* tree : {&source, &copied})
        for (auto& [name, facts] : *tree)
          if (S_ISLNK(facts.m_Mode)) facts.m_WriteNanoseconds -= facts.m_WriteNanoseconds % 100;
    EXPECT_EQ(copied, source);
    // This rsync keeps no time of a FIFO or a symbolic link: the peer is
    // asked for the rest.
    auto peer = TreeFacts(P("peer"));
    auto sourceButUnkeptTimes = source;
    for (auto* tree : {&peer, &sourceButUnkeptTimes})
      for (auto& [name, facts] : *tree)
        if (S_ISFIFO(facts.m_Mode) || S_ISLNK(facts.m_Mode)) facts.m_WriteSeconds = facts.m_WriteNanoseconds = 0;
    EXPECT_EQ(peer, sourceButUnkeptTimes);
    const auto before = ChangeTimes(P(dst));
    copy();
    EXPECT_EQ(ChangeTimes(P(dst)), before) << "a copy of an unchanged tree changed its copy";
  }
};

TEST_P(CopyOverCopy, TnvCopyLeavesDestinationEqual) {
  Check("dst", [&] {
    const RunResult result = Tnv({"copy", "-T", S("src"), S("dst")});
    ASSERT_EQ(result.m_ExitCode, 0) << result.m_Stdout << result.m_Stderr;
  });
}

TEST_P(CopyOverCopy, TnvCopyLogsTheChange) {
  ASSERT_EQ(Tnv({"copy", "-T", S("src"), S("dst")}).m_ExitCode, 0);
  GetParam().m_Change(P("src"));
  const RunResult result = Tnv({"copy", "-v", "-T", S("src"), S("dst")});
  ASSERT_EQ(result.m_ExitCode, 0) << result.m_Stderr;
  // -v prints the rows that carry a change: the changed item, made or set
  // anew, and nothing of what stayed.
  const std::string item = GetParam().m_Name == std::string("LinkReaimedTimeKept") ? "+s link"
                           : GetParam().m_Name == std::string("FifoMode")          ? "+f fifo"
                                                                                    : "+f file.txt";
  EXPECT_NE(result.m_Stdout.find(item + "\n"), std::string::npos) << result.m_Stdout;
  EXPECT_EQ(result.m_Stdout.find("a.txt"), std::string::npos) << result.m_Stdout;
}

// The helper's record carries times in 100 ns units, and a symbolic link
// made anew takes its time from the record; owner, group and ACLs it carries
// only with the copy of security (backup mode), as on Windows.
TEST_P(CopyOverCopy, HelperMirrorLeavesDestinationEqual) {
  if (GetParam().m_Needs == Needs::Root || GetParam().m_Needs == Needs::AccessLists)
    GTEST_SKIP() << "the helper's mirror carries owners and ACLs in backup mode only";
  Check("mirror", [&] {
    const fs::path args = P("mirror.args");
    const RunResult written = Tnv({"mirror", "--argument-file", args.string(), S("src"), S("mirror")});
    ASSERT_EQ(written.m_ExitCode, 0) << written.m_Stderr;
    // Its exit status is the last single-item record's, and there is none:
    // what it leaves is the test.
    (void)RunProgram({TNV_EXE_TnvUacHelper, args.string()}, HelperEnvironment(m_Temp.Path()));
  }, true);
}

INSTANTIATE_TEST_SUITE_P(Changes, CopyOverCopy, testing::ValuesIn(kChanges),
                         [](const testing::TestParamInfo<ChangeCase>& tested) { return std::string(tested.param.m_Name); });

#endif

}  // namespace copy_over_copy
}  // namespace
}  // namespace tnv::test
