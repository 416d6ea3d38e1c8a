// tnv copy with file operands, run as a user runs it, beside `cp -a` on the
// same operands: each case copies into a folder of its own for each program,
// and what the two made is compared by lstat, readlink, the user extended
// attributes and the bytes.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/tnv_fixture.h"

namespace tnv::test {
namespace {

namespace fs = std::filesystem;

#ifdef TNV_EXE_tnv

// The user extended attributes of the item (links not followed), name=value
// one after another; empty where the file system has none.
std::string UserAttributes(const fs::path& path) {
  char names[4096];
  const ssize_t length = ::llistxattr(path.c_str(), names, sizeof names);
  std::string out;
  for (ssize_t at = 0; length > 0 && at < length; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
    const std::string name(names + at);
    if (name.rfind("user.", 0) != 0) continue;
    char value[1024];
    const ssize_t n = ::lgetxattr(path.c_str(), name.c_str(), value, sizeof value);
    out += name + "=" + (n < 0 ? std::string("?") : std::string(value, static_cast<std::size_t>(n))) + ";";
  }
  return out;
}

// What a copy is compared in: type, mode, owner, group, size, write time to
// the nanosecond, a link's text, a file's bytes and its user attributes.
std::string Facts(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return "missing";
  std::string facts = "mode=" + std::to_string(st.st_mode) + " uid=" + std::to_string(st.st_uid) +
                      " gid=" + std::to_string(st.st_gid) + " size=" + std::to_string(st.st_size) +
                      " mtime=" + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
  if (S_ISLNK(st.st_mode)) {
    char target[4096];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
    facts += " target=" + std::string(target, n < 0 ? 0 : static_cast<std::size_t>(n));
  } else if (S_ISREG(st.st_mode)) {
    facts += " bytes=" + ReadBytes(path) + " xattrs=" + UserAttributes(path);
  }
  return facts;
}

void SetWriteTime(const fs::path& path, time_t seconds, long nanoseconds) {
  const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

struct FileCopyCase {
  const char* m_Name;
  // The operands; "%" stands for the program's own destination folder.
  std::vector<std::string> m_Operands;
  // Made in each program's destination folder before the run.
  std::function<void(const fs::path&)> m_Prepare;
  // The names in the destination folders that are compared.
  std::vector<std::string> m_Compared;
  int m_TnvExit;  // cp's is 0 for a 0 here, not 0 otherwise
};

void PrintTo(const FileCopyCase& c, std::ostream* os) { *os << c.m_Name; }

void Nothing(const fs::path&) {}

const FileCopyCase kFileCopyCases[] = {
    {"ToNewName", {"@/src/a", "%/copy"}, Nothing, {"copy"}, 0},
    {"IntoExistingFolder", {"@/src/a", "%/into"}, [](const fs::path& d) { fs::create_directory(d / "into"); },
     {"into/a"}, 0},
    {"IntoFolderWithSlash", {"@/src/a", "%/"}, Nothing, {"a"}, 0},
    {"SeveralIntoFolder", {"@/src/a", "@/src/b", "%/into"},
     [](const fs::path& d) { fs::create_directory(d / "into"); }, {"into/a", "into/b"}, 0},
    {"OverExistingFile", {"@/src/a", "%/old"},
     [](const fs::path& d) {
       WriteBytes(d / "old", "stale content that is longer than the new one\n");
       ::chmod((d / "old").c_str(), 0666);
     },
     {"old"}, 0},
    {"SymbolicLinkOperand", {"@/src/l", "%/"}, Nothing, {"l"}, 0},
    {"DanglingLinkOperand", {"@/src/dangling", "%/here"}, Nothing, {"here"}, 0},
    {"LinkOverExistingFile", {"@/src/l", "%/old"}, [](const fs::path& d) { WriteBytes(d / "old", "x\n"); },
     {"old"}, 0},
    {"SeveralToNoFolder", {"@/src/a", "@/src/b", "%/missing"}, Nothing, {"missing"}, 2},
};

class TnvFileCopy : public TnvFixture, public testing::WithParamInterface<FileCopyCase> {
 protected:
  void SetUp() override {
    TnvFixture::SetUp();
    fs::create_directories(P("src"));
    WriteBytes(P("src/a"), "the content of a\n");
    ASSERT_EQ(::chmod(S("src/a").c_str(), 0640), 0);
    m_Attributes = ::setxattr(S("src/a").c_str(), "user.note", "kept", 4, 0) == 0;
    SetWriteTime(P("src/a"), 1612345678, 123456789);
    WriteBytes(P("src/b"), "b\n");
    ASSERT_EQ(::chmod(S("src/b").c_str(), 0600), 0);
    SetWriteTime(P("src/b"), 1500000000, 5);
    fs::create_symlink("a", P("src/l"));
    SetWriteTime(P("src/l"), 1400000000, 7);
    fs::create_symlink("/nowhere/at/all", P("src/dangling"));
    for (const char* side : {"t", "c"}) fs::create_directory(P(side));
  }

  std::vector<std::string> Operands(const char* side) const {
    std::vector<std::string> out;
    for (std::string operand : ArgsIn(GetParam().m_Operands)) {
      if (const std::size_t at = operand.find('%'); at != std::string::npos) operand.replace(at, 1, S(side));
      out.push_back(operand);
    }
    return out;
  }

  bool m_Attributes = false;
};

TEST_P(TnvFileCopy, MakesWhatCpMakes) {
  const FileCopyCase& c = GetParam();
  c.m_Prepare(P("t"));
  c.m_Prepare(P("c"));
  std::vector<std::string> tnvArgs = {"copy"};
  for (const std::string& operand : Operands("t")) tnvArgs.push_back(operand);
  std::vector<std::string> cpArgs = {"/usr/bin/cp", "-a"};
  for (const std::string& operand : Operands("c")) cpArgs.push_back(operand);

  const RunResult tnv = Tnv(tnvArgs);
  const RunResult cp = RunProgram(cpArgs);
  ASSERT_EQ(tnv.m_ExitCode, c.m_TnvExit) << tnv.m_Stderr;
  EXPECT_EQ(cp.m_ExitCode == 0, c.m_TnvExit == 0) << cp.m_Stderr;
  for (const std::string& name : c.m_Compared) EXPECT_EQ(Facts(P("t") / name), Facts(P("c") / name)) << name;
  if (c.m_TnvExit == 0) {
    EXPECT_TRUE(tnv.m_Stderr.empty()) << tnv.m_Stderr;
  } else {
    // A usage error: one line saying what, one saying where the help is.
    EXPECT_EQ(tnv.m_Stderr.find("tnv copy: "), 0u) << tnv.m_Stderr;
    EXPECT_NE(tnv.m_Stderr.find("\nTry 'tnv copy --help'.\n"), std::string::npos) << tnv.m_Stderr;
    EXPECT_EQ(std::count(tnv.m_Stderr.begin(), tnv.m_Stderr.end(), '\n'), 2) << tnv.m_Stderr;
  }
  if (!m_Attributes) GTEST_LOG_(INFO) << "the file system takes no user attributes here; they were not compared";
}

INSTANTIATE_TEST_SUITE_P(Cases, TnvFileCopy, testing::ValuesIn(kFileCopyCases),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.m_Name); });

// A symbolic link at DEST is replaced by the copy, never written through
// (where cp -a writes into the file it leads to): a copy changes no item
// outside the name it was given.
TEST_F(TnvFixture, FileCopyReplacesALinkAtDest) {
  WriteBytes(P("a"), "new content\n");
  WriteBytes(P("aim"), "must stay\n");
  fs::create_symlink("aim", P("old"));
  const RunResult run = Tnv({"copy", S("a"), S("old")});
  ASSERT_EQ(run.m_ExitCode, 0) << run.m_Stderr;
  EXPECT_FALSE(fs::is_symlink(P("old")));
  EXPECT_EQ(ReadBytes(P("old")), "new content\n");
  EXPECT_EQ(ReadBytes(P("aim")), "must stay\n");
}

// The source is left as it was: a copy reads it and changes nothing of it.
TEST_F(TnvFixture, FileCopyLeavesTheSourceAlone) {
  fs::create_directories(P("src"));
  WriteBytes(P("src/a"), "content\n");
  SetWriteTime(P("src/a"), 1612345678, 1);
  const std::string before = Facts(P("src/a"));
  ASSERT_EQ(Tnv({"copy", S("src/a"), S("copy")}).m_ExitCode, 0);
  EXPECT_EQ(Facts(P("src/a")), before);
  EXPECT_EQ(Facts(P("copy")).substr(Facts(P("copy")).find(" size=")), before.substr(before.find(" size=")));
}

struct FileRefusal {
  const char* m_Name;
  std::vector<std::string> m_Args;
  const char* m_Says;
};

void PrintTo(const FileRefusal& c, std::ostream* os) { *os << c.m_Name; }

const FileRefusal kFileRefusals[] = {
    {"SameFile", {"copy", "@/src/a", "@/src/a"}, "are the same file"},
    {"SameFileByHardLink", {"copy", "@/src/a", "@/src/alias"}, "are the same file"},
    {"IntoItsOwnFolder", {"copy", "@/src/a", "@/src"}, "are the same file"},
    {"FolderAndFileMixed", {"copy", "@/src", "@/src/a", "@/dest"}, "mix directories and files"},
    {"MissingFile", {"copy", "@/src/nothing", "@/dest"}, "does not exist"},
    {"DestFolderUnderT", {"copy", "-T", "@/src/a", "@/dest"}, "cannot overwrite directory"},
    {"DestFolderMissing", {"copy", "@/src/a", "@/nowhere/copy"}, "does not exist"},
    {"TwoOfOneName", {"copy", "@/src/a", "@/src/sub/a", "@/dest"}, "would both become"},
};

class TnvFileRefusal : public TnvFixture, public testing::WithParamInterface<FileRefusal> {};

// Refused before anything changes: exit 2, the reason on standard error, and
// every folder as it was.
TEST_P(TnvFileRefusal, ChangesNothing) {
  fs::create_directories(P("src/sub"));
  fs::create_directories(P("dest"));
  WriteBytes(P("src/a"), "content\n");
  WriteBytes(P("src/sub/a"), "other\n");
  fs::create_hard_link(P("src/a"), P("src/alias"));
  const std::string before = Facts(P("src/a"));
  const RunResult run = Tnv(ArgsIn(GetParam().m_Args));
  EXPECT_EQ(run.m_ExitCode, 2) << run.m_Stderr;
  EXPECT_NE(run.m_Stderr.find(GetParam().m_Says), std::string::npos) << run.m_Stderr;
  EXPECT_TRUE(fs::is_empty(P("dest")));
  EXPECT_EQ(Facts(P("src/a")), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(P("src")), fs::directory_iterator()), 3);
}

INSTANTIATE_TEST_SUITE_P(Cases, TnvFileRefusal, testing::ValuesIn(kFileRefusals),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.m_Name); });

// The report counts the one file as a tree copy counts its files.
TEST_F(TnvFixture, FileCopyReportsOneFile) {
  WriteBytes(P("a"), "twelve bytes");
  const RunResult run = Tnv({"copy", "--json", S("a"), S("b")});
  ASSERT_EQ(run.m_ExitCode, 0) << run.m_Stderr;
  EXPECT_NE(run.m_Stdout.find("\"files\":{\"total\":1,\"copied\":1,"), std::string::npos) << run.m_Stdout;
  EXPECT_NE(run.m_Stdout.find("\"bytes\":{\"total\":12,\"copied\":12,"), std::string::npos) << run.m_Stdout;
  EXPECT_EQ(ReadBytes(P("b")), "twelve bytes");
}

#endif

}  // namespace
}  // namespace tnv::test
