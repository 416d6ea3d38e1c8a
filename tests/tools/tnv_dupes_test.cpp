// tnv dupes run as a user runs it, on generated trees, checked against an
// independent oracle (Python's hashlib over every file) and with lstat.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/test_support.h"
#include "tools/tnv/dupes_options.h"

namespace tnv {
namespace {

namespace fs = std::filesystem;

#ifdef TNV_EXE_tnv

const std::string kOracle = std::string(TNV_SOURCE_DIR) + "/tests/tools/dupes_oracle.py";

// The system's Python, started directly: a python3 found through PATH can be a
// version manager's shim, whose start costs seconds of shell scripts per run.
std::vector<std::string> PythonCommand() {
  // Without a Python at the fixed path, env searches PATH for one.
  if (::access("/usr/bin/python3", X_OK) == 0) return {"/usr/bin/python3"};
  return {"/usr/bin/env", "python3"};
}

// What a read-only command must leave as it was: every name's identity,
// link count, size, mode and last-write time.
using Snapshot = std::map<std::string, std::tuple<ino_t, nlink_t, off_t, mode_t, long, long>>;

// Keyed by path, so an added, removed or renamed item shows up as a difference just as a changed
// one does. Access times are left out, since merely reading a file may move them. The root's own
// entry is not recorded.
Snapshot Take(const fs::path& root) {
  Snapshot s;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    struct stat st {};
    // lstat describes a symbolic link itself, not its target. An item that cannot be queried is
    // left out of the map.
    if (::lstat(item.path().c_str(), &st) != 0) continue;
    s[item.path().string()] = {st.st_ino, st.st_nlink, st.st_size, st.st_mode, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
  }
  return s;
}

// Trees with many sets of equal files, many files of equal size that differ
// late (in the last byte, the last quarter, the first byte), further names of
// one file, empty files, a symbolic link, a FIFO and awkward names.
class GeneratedTrees {
 public:
  // The fixed seed repeats the same sequence of random numbers on each run, so a failure can be
  // reproduced.
  explicit GeneratedTrees(const fs::path& root) : m_Root(root), m_Rng(20261217) {
    // Makes the six folders that Place picks from; they must exist before the first Write.
    for (const char* tree : {"one", "two"}) fs::create_directories(root / tree / "sub" / "deeper");
    // Includes sizes just below, at and just above 4096, and 65536 with its successor, where
    // reading in blocks is likeliest to go wrong.
    const std::size_t sizes[] = {1, 2, 5, 16, 17, 100, 4095, 4096, 4097, 8195, 65536, 65537, 200000, (1u << 20) + 5};
    for (std::size_t size : sizes) {
      const int bases = 1 + static_cast<int>(m_Rng() % 3);
      for (int b = 0; b < bases; ++b) {
        const std::string base = Random(size);
        const int copies = 1 + static_cast<int>(m_Rng() % 3);
        // One copy leaves the content without a partner; two or three make a set the command has
        // to find.
        for (int c = 0; c < copies; ++c) Write(base);
        // For size 1 the last byte is also the first, so this file and the one from Changed(base,
        // 0) are equal and form a set of their own.
        Write(Changed(base, size - 1));
        // Picks a byte in the last quarter: for size 100 the position is 99 less 0 to 24, so 75 to
        // 99. The guard keeps size / 4 from being zero for sizes 1 and 2, which would divide by
        // zero. For size 5 the position is always 4, which repeats the previous file's content.
        if (size > 4) Write(Changed(base, size - 1 - m_Rng() % (size / 4)));
        Write(Changed(base, 0));
      }
    }
    // Three empty files have equal content too, so both programs must treat size 0 alike.
    for (int i = 0; i < 3; ++i) Write("");
    // Further names of files already written: one file, not duplicates.
    for (int i = 0; i < 12; ++i) fs::create_hard_link(m_Files[m_Rng() % m_Files.size()], Place("link"));
    const fs::path target = m_Files[m_Rng() % m_Files.size()];
    // The link is not added to m_Files, which holds only regular files made by Write.
    fs::create_symlink(target, root / "one" / "symlink-to-a-file");
    ::mkfifo((root / "two" / "fifo").c_str(), 0600);
    // The hyphen ends the hex escape; a hex digit right after \xff would be read as part of it.
    // The byte is not valid UTF-8, so the name tests how the JSON output carries raw bytes. The
    // file below has the same content, so both names must appear in one set.
    test::WriteBytes(root / "one" / "raw-\xff-byte", "awkward names, same content");
    test::WriteBytes(root / "two" / "sub" / "new\nline and space", "awkward names, same content");
  }
  std::vector<std::string> Trees() const { return {(m_Root / "one").string(), (m_Root / "two").string()}; }

 private:
  std::string Random(std::size_t size) {
    std::string s(size, '\0');
    for (char& c : s) c = static_cast<char>(m_Rng());
    return s;
  }
  // Works on its own copy. XOR with a nonzero value always alters the byte, so the result has the
  // same size and differs in exactly one place.
  static std::string Changed(std::string s, std::size_t at) {
    s[at] = static_cast<char>(s[at] ^ 0x5A);
    return s;
  }
  // The rising counter makes each name unique, so no file overwrites an earlier one, whichever
  // folder is drawn. The 6 must match the length of kDirs.
  fs::path Place(const std::string& stem) {
    static const char* const kDirs[] = {"one", "one/sub", "one/sub/deeper", "two", "two/sub", "two/sub/deeper"};
    return m_Root / kDirs[m_Rng() % 6] / (stem + std::to_string(m_Count++));
  }
  void Write(const std::string& content) {
    const fs::path p = Place("f");
    test::WriteBytes(p, content);
    m_Files.push_back(p);
  }

  fs::path m_Root;
  std::mt19937 m_Rng;
  int m_Count = 0;
  // Candidates for the further names and the symbolic link; it must not be empty when an index is
  // drawn, as the modulus is its size.
  std::vector<fs::path> m_Files;
};

// Runs tnv dupes --json and the oracle on its output.
::testing::AssertionResult SameSetsAsTheOracle(const test::TempDir& temp, const std::vector<std::string>& options,
                                               const std::vector<std::string>& trees) {
  std::vector<std::string> argv{TNV_EXE_tnv, "dupes", "--json"};
  // Both programs get the same options and trees, so a size limit applies equally to the two
  // results.
  argv.insert(argv.end(), options.begin(), options.end());
  argv.insert(argv.end(), trees.begin(), trees.end());
  const test::RunResult r = test::RunProgram(argv);
  if (r.m_ExitCode != 0) return ::testing::AssertionFailure() << "tnv exit " << r.m_ExitCode << ": " << r.m_Stderr;
  // Lies beside the data folder, not in it, so that it neither joins the compared files nor
  // disturbs the snapshot.
  const fs::path output = temp / "tnv.json";
  test::WriteBytes(output, r.m_Stdout);
  std::vector<std::string> oracle = PythonCommand();
  // The oracle takes the JSON file first, then the options and trees as tnv had them. It does the
  // comparison itself and reports a mismatch through its exit code.
  oracle.insert(oracle.end(), {kOracle, output.string()});
  oracle.insert(oracle.end(), options.begin(), options.end());
  oracle.insert(oracle.end(), trees.begin(), trees.end());
  const test::RunResult o = test::RunProgram(oracle);
  if (o.m_ExitCode != 0)
    return ::testing::AssertionFailure() << "oracle exit " << o.m_ExitCode << ":\n" << o.m_Stdout << o.m_Stderr;
  return ::testing::AssertionSuccess() << o.m_Stdout;
}

TEST(TnvDupesTest, FindsExactlyTheSetsTheOracleFindsAndChangesNothing) {
  test::TempDir temp;
  const fs::path data = temp / "data";
  GeneratedTrees trees(data);
  const Snapshot before = Take(data);
  EXPECT_TRUE(SameSetsAsTheOracle(temp, {}, trees.Trees()));
  // A limit at one of the generated sizes, with files of 4096 bytes just under it.
  EXPECT_TRUE(SameSetsAsTheOracle(temp, {"--min-size", "4097"}, trees.Trees()));
  // With the second tree alone, files may have further names in the first tree that the walk never
  // meets.
  EXPECT_TRUE(SameSetsAsTheOracle(temp, {}, {trees.Trees()[1]}));
  EXPECT_EQ(Take(data), before);
}

TEST(TnvDupesTest, TextFormShowsOneBlockPerSetAndFurtherNamesUnderTheirFile) {
  test::TempDir temp;
  const fs::path t = temp / "t";
  fs::create_directories(t / "d");
  test::WriteBytes(t / "a", std::string(3000, 'a'));
  test::WriteBytes(t / "d" / "b", std::string(3000, 'a'));
  // One file under two names: it must show as a single entry with a second name, not as a third
  // equal file.
  fs::create_hard_link(t / "a", t / "d" / "a2");
  test::WriteBytes(t / "small1", "xy");
  test::WriteBytes(t / "small2", "xy");
  test::WriteBytes(t / "other", std::string(3000, 'b'));
  const test::RunResult r = test::RunProgram({TNV_EXE_tnv, "dupes", "--bytes", t.string()});
  ASSERT_EQ(r.m_ExitCode, 0) << r.m_Stderr;
  const std::string p = t.string();
  // Sizes for people by default, in the progress display's units.
  const test::RunResult people = test::RunProgram({TNV_EXE_tnv, "dupes", t.string()});
  ASSERT_EQ(people.m_ExitCode, 0) << people.m_Stderr;
  // Of equal files one stays and the others could be links, so two files of 3000 bytes save 3000,
  // or 2.93 KiB. The total of 3002 bytes rounds to the same 2.93 KiB, which is why the exact sum
  // is checked in the --bytes output.
  EXPECT_EQ(people.m_Stdout, "2 files of 2.93 KiB each; hard links would save 2.93 KiB\n"
                             "  " + p + "/a\n"
                             "    = " + p + "/d/a2\n"
                             "  " + p + "/d/b\n"
                             "\n"
                             "2 files of 2 B each; hard links would save 2 B\n"
                             "  " + p + "/small1\n"
                             "  " + p + "/small2\n"
                             "\n"
                             "2 sets, 4 files; hard links would save 2.93 KiB\n");
  // The totals add up over the sets: 2 + 2 files, and 3000 + 2 bytes. The file other has the same
  // size as a but different content, so it must not appear.
  EXPECT_EQ(r.m_Stdout, "2 files of 3000 bytes each; hard links would save 3000 bytes\n"
                        "  " + p + "/a\n"
                        "    = " + p + "/d/a2\n"
                        "  " + p + "/d/b\n"
                        "\n"
                        "2 files of 2 bytes each; hard links would save 2 bytes\n"
                        "  " + p + "/small1\n"
                        "  " + p + "/small2\n"
                        "\n"
                        "2 sets, 4 files; hard links would save 3002 bytes\n");
}

TEST(TnvDupesTest, UnreadableFileIsListedAndTheRestIsStillCompared) {
  test::TempDir temp;
  const fs::path t = temp / "t";
  fs::create_directories(t);
  for (const char* name : {"a", "b", "locked"}) test::WriteBytes(t / name, "same content");
  // Mode 0 keeps an ordinary user from opening the file, yet its size and name stay visible to the
  // walk.
  ASSERT_EQ(::chmod((t / "locked").c_str(), 0), 0);
  std::vector<std::string> argv{TNV_EXE_tnv, "dupes", "--json", t.string()};
  if (::geteuid() == 0) {
    // Root reads every file: run as nobody, who may enter the folders.
    if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "setpriv is needed to run without root's rights";
    // The other user needs search rights on both folders to reach the files; locked keeps mode 0.
    fs::permissions(temp.Path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(t, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    for (const char* name : {"a", "b"}) fs::permissions(t / name, fs::perms::owner_read | fs::perms::others_read);
    // Put in front of the command, so setpriv drops the rights and then runs tnv with its
    // arguments unchanged.
    argv.insert(argv.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  }
  const test::RunResult r = test::RunProgram(argv);
  // An unreadable file makes the exit code 1 even though the sets found are still printed.
  EXPECT_EQ(r.m_ExitCode, 1) << r.m_Stderr;
  EXPECT_EQ(r.m_Stderr, "tnv dupes: cannot read " + (t / "locked").string() + ": permission denied (EACCES)\n");
  // Each inner list holds the names of one file, so two separate files give two lists of one name
  // each.
  EXPECT_NE(r.m_Stdout.find("\"files\":[[\"" + (t / "a").string() + "\"],[\"" + (t / "b").string() + "\"]]"),
            std::string::npos)
      << r.m_Stdout;
  EXPECT_NE(r.m_Stdout.find("\"unreadable\":1"), std::string::npos) << r.m_Stdout;
}

// A relative tree in a working folder that no longer exists has no full
// path: the command names it and compares nothing, instead of reporting no
// duplicates in a tree it never saw.
TEST(TnvDupesTest, RefusesATreeWhoseFullPathCannotBeFormed) {
  test::TempDir temp;
  // The shell removes the folder it stands in, then exec replaces it with tnv, so the exit code
  // and output checked below are those of tnv.
  const std::string script = "mkdir gone && cd gone && rmdir ../gone && exec \"$0\" dupes --json src";
  // After the script, sh -c takes its arguments as $0 and $1: the program to run and the temporary
  // folder to start from.
  const test::RunResult r = test::RunProgram({"/bin/sh", "-c", "cd \"$1\" && " + script, TNV_EXE_tnv, temp.Str()});
  EXPECT_EQ(r.m_ExitCode, 1);
  EXPECT_EQ(r.m_Stderr, "tnv dupes: src: cannot form the full path: no such file or directory (ENOENT)\n");
  EXPECT_EQ(r.m_Stdout, "");
}

TEST(TnvDupesTest, UsageErrorsExitWithTwo) {
  test::TempDir temp;
  EXPECT_EQ(test::RunProgram({TNV_EXE_tnv, "dupes"}).m_ExitCode, 2);
  EXPECT_EQ(test::RunProgram({TNV_EXE_tnv, "dupes", "--bogus", temp.Str()}).m_ExitCode, 2);
  EXPECT_EQ(test::RunProgram({TNV_EXE_tnv, "dupes", "--min-size", "x", temp.Str()}).m_ExitCode, 2);
  // The option stands last, so it has no value to take.
  EXPECT_EQ(test::RunProgram({TNV_EXE_tnv, "dupes", temp.Str(), "--min-size"}).m_ExitCode, 2);
  // An empty operand would walk the working folder.
  EXPECT_EQ(test::RunProgram({TNV_EXE_tnv, "dupes", ""}).m_ExitCode, 2);
  const test::RunResult help = test::RunProgram({TNV_EXE_tnv, "dupes", "--help"});
  EXPECT_EQ(help.m_ExitCode, 0);
  EXPECT_NE(help.m_Stdout.find("--min-size N"), std::string::npos);
  // A missing tree is well-formed usage that fails at run time, hence 1 and not 2.
  EXPECT_EQ(test::RunProgram({TNV_EXE_tnv, "dupes", (temp / "missing").string()}).m_ExitCode, 1);
}

#endif

// Calls the parser directly and stands outside the #ifdef, so it runs even where no tnv program is
// built.
TEST(DupesOptionsTest, ParsesFlagsSizesAndTrees) {
  tool::DupesOptions o;
  std::string error;
  // Options may follow a tree, and after -- even a word with leading dashes, such as --b, is a
  // tree.
  ASSERT_TRUE(tool::ParseDupesOptions({"--json", "a", "--min-size", "12", "--", "--b"}, o, error));
  EXPECT_TRUE(o.m_Json);
  EXPECT_EQ(o.m_MinSize, 12u);
  EXPECT_EQ(o.m_Trees, (std::vector<std::string>{"a", "--b"}));
  ASSERT_TRUE(tool::ParseDupesOptions({"--min-size=7", "a"}, o, error));
  EXPECT_EQ(o.m_MinSize, 7u);
  EXPECT_FALSE(tool::ParseDupesOptions({"--min-size=-1", "a"}, o, error));
  // Twenty nines exceed the largest 64-bit value, 18446744073709551615; the parser must refuse
  // them, not wrap around.
  EXPECT_FALSE(tool::ParseDupesOptions({"--min-size=99999999999999999999", "a"}, o, error));
  EXPECT_FALSE(tool::ParseDupesOptions({"--json"}, o, error));
  // Help is accepted without a tree, while --json alone, just above, is refused.
  ASSERT_TRUE(tool::ParseDupesOptions({"--help"}, o, error));
  EXPECT_TRUE(o.m_Help);
}

}  // namespace
}  // namespace tnv
