// Read-only folders (0500, 0555) copied and mirrored by a user without
// root's rights, who cannot write into a folder whose mode denies it: the
// copy must come out as `cp -a` leaves it, every file inside and every
// folder with its source's mode, and a mirror must add and remove in such
// folders. Root writes anywhere, so when the tests run as root the programs
// run as nobody, who then owns the whole temporary folder.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/sample_tree.h"
#include "tests/e2e/tnv_fixture.h"

namespace tnv::test {
namespace {

namespace fs = std::filesystem;

#ifdef TNV_EXE_tnv

constexpr char kSetpriv[] = "/usr/bin/setpriv";
constexpr uid_t kNobody = 65534;

class TnvReadOnlyFolderTest : public TnvFixture {
 protected:
  void SetUp() override {
    TnvFixture::SetUp();
    if (::geteuid() == 0 && ::access(kSetpriv, X_OK) != 0)
      GTEST_SKIP() << "setpriv is needed to run without root's rights";
  }
  // The folders open again, so that the temporary folder can go without
  // root's rights too.
  void TearDown() override { OpenFolders(m_Temp.Path()); }

  static void OpenFolders(const fs::path& root) {
    std::error_code ignored;
    (void)::chmod(root.c_str(), 0700);
    for (auto it = fs::recursive_directory_iterator(root, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored))
      if (it->is_directory(ignored) && !it->is_symlink(ignored)) (void)::chmod(it->path().c_str(), 0700);
  }

  // Read-only folders at several depths, an empty one, one inside an open
  // folder, and files of several modes in them; a hard-link pair across two
  // of them.
  static void MakeTree(const fs::path& root) {
    MakeFile(root / "ro500" / "a.txt", "in a 0500 folder\n", 0644, 1);
    MakeFile(root / "ro500" / "ro555" / "b.txt", "in a 0555 folder below it\n", 0444, 2);
    MakeFile(root / "ro500" / "ro555" / "deeper" / "c.txt", "open folder below both\n", 0600, 3);
    MakeFile(root / "open" / "ro555" / "d.txt", std::string(70000, 'd'), 0644, 4);
    AddHardLink(root / "ro500" / "a.txt", root / "open" / "ro555" / "a-link.txt");
    fs::create_directories(root / "ro500" / "empty");
    for (const char* folder : {"ro500/ro555/deeper", "ro500/ro555", "ro500/empty", "open/ro555"})
      ASSERT_EQ(::chmod((root / folder).c_str(), std::string(folder).ends_with("deeper") ? 0755 : 0555), 0);
    ASSERT_EQ(::chmod((root / "ro500" / "empty").c_str(), 0500), 0);
    ASSERT_EQ(::chmod((root / "ro500").c_str(), 0500), 0);
    FixDirectoryTimes(root);
  }

  // Under root: everything in the temporary folder becomes nobody's, who
  // runs the programs.
  void GiveToUser() {
    if (::geteuid() != 0) return;
    ASSERT_EQ(::lchown(m_Temp.Path().c_str(), kNobody, kNobody), 0);
    for (const auto& entry : fs::recursive_directory_iterator(m_Temp.Path()))
      ASSERT_EQ(::lchown(entry.path().c_str(), kNobody, kNobody), 0) << entry.path();
  }

  RunResult AsUser(std::vector<std::string> argv) const {
    if (::geteuid() == 0)
      argv.insert(argv.begin(), {kSetpriv, "--reuid=65534", "--regid=65534", "--clear-groups"});
    return RunProgram(argv, {{"TARNVELL_REGISTRY_DIR", (m_Temp / "registry").string()},
                             {"TMPDIR", (m_Temp / "tmp").string()}});
  }
  RunResult TnvAsUser(std::vector<std::string> args) const {
    args.insert(args.begin(), TNV_EXE_tnv);
    return AsUser(std::move(args));
  }
};

std::uint32_t ModeOf(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// Every folder of the source has, in both copies, the source's mode, checked
// with lstat on each side.
void ExpectFolderModes(const fs::path& source, const fs::path& ours, const fs::path& reference) {
  for (const auto& [name, item] : Scan(source)) {
    if (item.m_Type != 'd') continue;
    EXPECT_EQ(ModeOf(ours / name), ModeOf(source / name)) << name;
    EXPECT_EQ(ModeOf(reference / name), ModeOf(source / name)) << name << " (cp -a)";
  }
}

TEST_F(TnvReadOnlyFolderTest, CopyAndMirrorFillReadOnlyFoldersAsCpDoes) {
  MakeTree(P("src"));
  GiveToUser();
  const RunResult cp = AsUser({"/bin/cp", "-a", S("src"), S("by-cp")});
  ASSERT_EQ(cp.m_ExitCode, 0) << cp.m_Stderr;

  for (const char* command : {"copy", "mirror"}) {
    SCOPED_TRACE(command);
    const fs::path destination = P(std::string("by-") + command);
    const RunResult r = TnvAsUser({command, "--quiet", S("src"), destination.string()});
    EXPECT_EQ(r.m_ExitCode, 0) << r.m_Stdout << r.m_Stderr;
    const OracleTree source = Scan(P("src"));
    ExpectSameItems(source, Scan(P("by-cp")), "cp -a");
    ExpectSameItems(source, Scan(destination), command);
    EXPECT_EQ(LinkPartition(Scan(destination)), LinkPartition(source));
    ExpectFolderModes(P("src"), destination, P("by-cp"));
  }
}

TEST_F(TnvReadOnlyFolderTest, MirrorAddsAndRemovesInReadOnlyFoldersAndKeepsTheirModes) {
  MakeTree(P("src"));
  GiveToUser();
  ASSERT_EQ(TnvAsUser({"mirror", "--quiet", S("src"), S("dst")}).m_ExitCode, 0);
  ASSERT_EQ(ModeOf(P("dst/ro500")), 0500u);

  // The source changes inside its read-only folders; the destination holds
  // a name of its own in one. Each folder gets its mode back afterwards.
  const auto changeIn = [](const fs::path& folder, auto change) {
    const std::uint32_t mode = ModeOf(folder);
    ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
    change();
    ASSERT_EQ(::chmod(folder.c_str(), mode), 0);
  };
  changeIn(P("src/ro500"), [&] { MakeFile(P("src/ro500/new.txt"), "added later\n", 0644, 5); });
  changeIn(P("src/ro500/ro555"), [&] { fs::remove(P("src/ro500/ro555/b.txt")); });
  changeIn(P("dst/open/ro555"), [&] { MakeFile(P("dst/open/ro555/extra.txt"), "only here\n"); });
  GiveToUser();

  const RunResult r = TnvAsUser({"mirror", "--json", S("src"), S("dst")});
  EXPECT_EQ(r.m_ExitCode, 0) << r.m_Stdout << r.m_Stderr;
  EXPECT_NE(r.m_Stdout.find("\"removed\":2,\"removeFailed\":0"), std::string::npos) << r.m_Stdout;
  const OracleTree source = Scan(P("src")), mirror = Scan(P("dst"));
  ExpectSameItems(source, mirror, "mirror", /*directoryTimes=*/false);
  EXPECT_EQ(mirror.count("open/ro555/extra.txt"), 0u);
  EXPECT_EQ(mirror.count("ro500/ro555/b.txt"), 0u);
  for (const char* folder : {"ro500", "ro500/ro555", "open/ro555"})
    EXPECT_EQ(ModeOf(P("dst") / folder), ModeOf(P("src") / folder)) << folder;
}

#endif

}  // namespace
}  // namespace tnv::test
