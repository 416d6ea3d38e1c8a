// The content copier on real files: what the destination holds afterwards is
// checked with stat, getxattr, getfacl and byte comparison, never with the
// copier itself.
#include "engine/copy/copy_file_full.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/text.h"
#include "tests/support/test_support.h"

namespace tnv {
namespace {

namespace fs = std::filesystem;

// The chunk the cases copy in: small files show the chunk boundaries that
// the default 16 MiB chunk shows on large ones (the portable cases copy with
// the default).
constexpr std::uint64_t kChunk = 64 * 1024;
constexpr std::uint32_t kTreeFileFlags = FCOPY_SKIP_UNCHANGED | FCOPY_WRITE_TIME;  // 0x0081
// Holds both bits of kTreeFileFlags (0x0081) plus 0x0150. The cases below expect owner, group, ACL
// and the set-id bit to travel with this word and not with the smaller one.
constexpr std::uint32_t kBackupFileFlags = 0x01D1;

// Looks at a link itself, not at its target, which the link cases rely on. A failed lstat marks
// the test as failed but still returns a zeroed struct, so the caller's further checks run on
// zeros.
struct stat LStat(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

// A byte depends on its index alone, so a shorter call gives a prefix of a longer one. The i /
// 4096 part makes chunks differ: byte 0 is 0, while byte 65536 is 16, so swapped or repeated 64
// KiB chunks are noticed.
std::string NumberedBytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 4096) & 0xFF);
  return bytes;
}

// Sets access and write time alike, on a link itself rather than its target. The ASSERT leaves
// this helper only; the calling test goes on after a failure.
void SetTimes(const fs::path& path, time_t seconds, long nanoseconds) {
  const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

std::string Xattr(const fs::path& path, const char* name) {
  char value[256];
  const ssize_t n = ::lgetxattr(path.c_str(), name, value, sizeof value);
  return n < 0 ? std::string("<none>") : std::string(value, static_cast<std::size_t>(n));
}

// Creates or replaces the attribute. Returns false instead of failing the test, so that callers
// can skip where the file system takes no user attributes.
bool SetXattr(const fs::path& path, const char* name, const std::string& value) {
  return ::lsetxattr(path.c_str(), name, value.data(), value.size(), 0) == 0;
}

// Counts the progress routine's calls and can answer cancel.
struct ProgressLog {
  int m_Calls = 0;
  std::uint64_t m_LastTransferred = 0;
  std::uint32_t m_Answer = kProgressContinue;
  // Runs inside the progress call, so a test can change the source or the cancel flag at a known
  // point of the copy. May stay empty.
  std::function<void()> m_OnCall;
};

// `data` must be a ProgressLog; the fixture's Copy passes routine and log together or neither. The
// counters are updated before the hook runs, so the hook sees the current call already counted.
std::uint32_t LogProgress(std::uint64_t /*total*/, std::uint64_t transferred, std::uint64_t, std::uint64_t,
                          std::uint32_t, std::uint32_t reason, std::intptr_t, std::intptr_t, void* data) {
  auto* log = static_cast<ProgressLog*>(data);
  EXPECT_EQ(reason, 0u);
  ++log->m_Calls;
  log->m_LastTransferred = transferred;
  if (log->m_OnCall) log->m_OnCall();
  return log->m_Answer;
}

class CopyFileFullTest : public ::testing::Test {
 protected:
  // Without a log the copier gets no progress routine at all. The last argument replaces the
  // default chunk by kChunk, on which the expected numbers of calls rest.
  [[nodiscard]] ErrorCode Copy(const fs::path& from, const fs::path& to, std::uint32_t flags, ProgressLog* log = nullptr,
                 const CancelFlag* cancel = nullptr) {
    return CopyFileFull(Utf8ToUtf16(from.string()), Utf8ToUtf16(to.string()), log ? &LogProgress : nullptr, log,
                        cancel, flags, m_Security, 0, m_Errors, kChunk);
  }

  test::TempDir m_Dir;
  SecurityBuffer m_Security = SecurityBuffer(kInitialSecurityBufferSize);
  FailureList m_Errors;
};

// Sizes around the chunk: the number of chunks shows in the number of
// progress calls.
struct SizeCase {
  // Becomes part of the googletest name, so it must be unique and made of letters, digits and
  // underscores.
  const char* m_Name;
  std::size_t m_Size;
  // The size divided by kChunk, rounded up: 65537 bytes give 2, and an empty file gives 0, which
  // means no progress call.
  int m_Chunks;
};

class CopySizeTest : public CopyFileFullTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(CopySizeTest, ContentModeAndWriteTimeArrive) {
  const SizeCase& c = GetParam();
  const fs::path from = m_Dir / "from";
  const fs::path to = m_Dir / "to";
  const std::string bytes = NumberedBytes(c.m_Size);
  test::WriteBytes(from, bytes);
  // An unusual mode set by chmod, which the umask does not touch, so a destination with mere
  // default permissions would not match.
  ASSERT_EQ(::chmod(from.c_str(), 0751), 0);
  SetTimes(from, 1700000000, 123456789);

  ProgressLog log;
  EXPECT_EQ(Copy(from, to, kTreeFileFlags, &log), 0u);
  EXPECT_TRUE(test::ReadBytes(to) == bytes);
  EXPECT_EQ(log.m_Calls, c.m_Chunks);
  // Holds for the empty file as well: without a call the field keeps its initial 0.
  EXPECT_EQ(log.m_LastTransferred, c.m_Size);
  const struct stat st = LStat(to);
  EXPECT_EQ(st.st_mode & 07777, 0751u);
  EXPECT_EQ(static_cast<std::uint64_t>(st.st_size), c.m_Size);
  // The write time arrives to the nanosecond, below the 100-ns unit too.
  EXPECT_EQ(st.st_mtim.tv_sec, 1700000000);
  EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
  EXPECT_TRUE(m_Errors.empty());
}

INSTANTIATE_TEST_SUITE_P(Sizes, CopySizeTest,
                         ::testing::Values(SizeCase{"Empty", 0, 0}, SizeCase{"OneByte", 1, 1},
                                           SizeCase{"ExactlyOneChunk", kChunk, 1},
                                           SizeCase{"OneByteMoreThanOneChunk", kChunk + 1, 2}),
                         [](const ::testing::TestParamInfo<SizeCase>& p) { return p.param.m_Name; });

TEST_F(CopyFileFullTest, UnchangedDestinationIsLeftAloneWith183) {
  const fs::path from = m_Dir / "from";
  const fs::path to = m_Dir / "to";
  test::WriteBytes(from, "abcd");
  test::WriteBytes(to, "wxyz");  // same size, same time: counts as unchanged
  SetTimes(from, 1600000000, 0);
  SetTimes(to, 1600000000, 0);
  EXPECT_EQ(Copy(from, to, kTreeFileFlags), 183u);
  EXPECT_EQ(test::ReadBytes(to), "wxyz");
  // Without the flag it is written over in place.
  const ino_t inode = LStat(to).st_ino;
  EXPECT_EQ(Copy(from, to, FCOPY_WRITE_TIME), 0u);
  EXPECT_EQ(test::ReadBytes(to), "abcd");
  // The same inode shows that the existing file was written into, not deleted and made again.
  EXPECT_EQ(LStat(to).st_ino, inode);
}

TEST_F(CopyFileFullTest, ChangedDestinationIsRecreatedOrWrittenInPlace) {
  const fs::path from = m_Dir / "from";
  const fs::path to = m_Dir / "to";
  test::WriteBytes(from, "new content");
  SetTimes(from, 1600000000, 0);

  test::WriteBytes(to, "a much longer old content");  // another size: re-created
  EXPECT_EQ(Copy(from, to, kTreeFileFlags), 0u);
  EXPECT_EQ(test::ReadBytes(to), "new content");
  EXPECT_EQ(LStat(to).st_mtim.tv_sec, 1600000000);

  // Both texts have 11 bytes, so the size cannot tell the files apart; the fresh write time
  // against 1600000000 is what makes the copier act.
  test::WriteBytes(to, "old content");  // same size, other time: in place
  const ino_t inode = LStat(to).st_ino;
  EXPECT_EQ(Copy(from, to, kTreeFileFlags), 0u);
  EXPECT_EQ(test::ReadBytes(to), "new content");
  EXPECT_EQ(LStat(to).st_ino, inode);
}

TEST_F(CopyFileFullTest, ReadOnlyDestinationIsCopiedAndEndsWithTheSourceAttributes) {
  const fs::path from = m_Dir / "from";
  const fs::path to = m_Dir / "to";
  test::WriteBytes(from, "fresh");
  test::WriteBytes(to, "stale content");
  // The attribute holds the DOS attribute bits as text with a closing NUL; 0x1 is the read-only
  // bit. The file mode stays writable, so this case is about the attribute alone.
  if (!SetXattr(to, "user.DOSATTRIB", std::string("0x1") + '\0')) GTEST_SKIP() << "no user xattrs here";
  EXPECT_EQ(Copy(from, to, kTreeFileFlags), 0u);
  EXPECT_EQ(test::ReadBytes(to), "fresh");
  // The source carries no such attribute, yet the destination must not keep its old read-only bit:
  // the value is rewritten to 0x0.
  EXPECT_EQ(Xattr(to, "user.DOSATTRIB"), std::string("0x0") + '\0');

  // Hidden and system are kept from the source.
  ASSERT_TRUE(SetXattr(from, "user.DOSATTRIB", std::string("0x6") + '\0'));
  // The source grows from 5 to 11 bytes, so the skip flag does not take the destination for
  // unchanged.
  test::WriteBytes(from, "fresh again");
  EXPECT_EQ(Copy(from, to, kTreeFileFlags), 0u);
  EXPECT_EQ(test::ReadBytes(to), "fresh again");
  EXPECT_EQ(Xattr(to, "user.DOSATTRIB"), std::string("0x6") + '\0');
}

TEST_F(CopyFileFullTest, DestinationThatItsOwnerMayNotWriteIsProtectedNotRefused) {
  // Root may write to a 0444 file anyway, so the case means something only for an ordinary user,
  // and only root can switch to one.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the copy as another user";
  const fs::path dir = m_Dir / "user";
  fs::create_directories(dir);
  const fs::path from = dir / "from";
  const fs::path to = dir / "to";
  test::WriteBytes(from, "new");
  test::WriteBytes(to, "older");
  ASSERT_EQ(::chmod(from.c_str(), 0640), 0);
  ASSERT_EQ(::chmod(to.c_str(), 0444), 0);
  for (const fs::path& p : {dir, from, to}) ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0);
  // Opens the test folder for passing through; otherwise the other user might not reach the files
  // below it.
  ASSERT_EQ(::chmod(m_Dir.Path().c_str(), 0755), 0);

  // Ids are dropped in a child so that the test process stays root for the remaining cases. The
  // child leaves through _exit, which skips destructors; a normal exit path could remove the
  // folder the parent still checks.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group ids go first: once the user id is given up, the process may no longer change its
    // groups. 250 is the marker the parent looks for when the switch failed.
    if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) ::_exit(250);
    SecurityBuffer security(kInitialSecurityBufferSize);
    FailureList errors;
    // An exit status carries eight bits, so the parent gets the low byte of the code: 5 arrives as
    // 5, 995 as 227.
    const ErrorCode result = CopyFileFull(Utf8ToUtf16(from.string()), Utf8ToUtf16(to.string()), nullptr, nullptr,
                                          nullptr, kTreeFileFlags, security, 0, errors);
    ::_exit(static_cast<int>(result & 0xFF));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_NE(WEXITSTATUS(status), 250) << "could not become another user";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(test::ReadBytes(to), "new");
  // The destination ends with the source's mode, not with its former 0444.
  EXPECT_EQ(LStat(to).st_mode & 07777, 0640u);
}

TEST_F(CopyFileFullTest, SparseFileWithATrailingHoleStaysSparse) {
  const fs::path from = m_Dir / "from";
  const fs::path to = m_Dir / "to";
  {
    const int fd = ::open(from.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    const std::string data = NumberedBytes(kChunk);
    // Data fills the third of eight chunks alone: bytes 131072 to 196607 of 524288. Holes lie on
    // both sides.
    ASSERT_EQ(::pwrite(fd, data.data(), data.size(), 2 * kChunk), static_cast<ssize_t>(data.size()));
    ASSERT_EQ(::ftruncate(fd, 8 * kChunk), 0);  // the last range is a hole
    ::close(fd);
  }
  // Searching for a hole from offset 0 answers 0 if the file begins with one. A file system that
  // does not report holes answers with the end of the file, 524288, and the case is skipped.
  if (::lseek(::open(from.c_str(), O_RDONLY), 0, SEEK_HOLE) != 0) GTEST_SKIP() << "no holes on this file system";
  test::WriteBytes(to, std::string(8 * kChunk, 'x'));  // written over in place: no old byte may stay
  // Without the skip flag the old file is written in place, so the ranges that are holes in the
  // source must be emptied; leaving them out would keep the old x bytes.
  EXPECT_EQ(Copy(from, to, FCOPY_WRITE_TIME), 0u);
  EXPECT_EQ(LStat(to).st_size, 8 * static_cast<off_t>(kChunk));
  EXPECT_TRUE(test::ReadBytes(to) == test::ReadBytes(from));
  // st_blocks counts units of 512 bytes. The data needs about 128 of them and a fully written file
  // 1024, so a slack of 64 allows for bookkeeping but not for filled holes.
  EXPECT_LE(LStat(to).st_blocks, LStat(from).st_blocks + 64);  // holes stayed holes
  EXPECT_EQ(test::RunProgram({"/usr/bin/cmp", from.string(), to.string()}).m_ExitCode, 0);
}

TEST_F(CopyFileFullTest, ExtendedAttributesOnlyWithoutNoEa) {
  const fs::path from = m_Dir / "from";
  test::WriteBytes(from, "x");
  if (!SetXattr(from, "user.comment", "hello")) GTEST_SKIP() << "no user xattrs here";
  EXPECT_EQ(Copy(from, m_Dir / "with", 0), 0u);
  EXPECT_EQ(Xattr(m_Dir / "with", "user.comment"), "hello");
  // The source is the same as before, so the difference comes from the flag alone.
  EXPECT_EQ(Copy(from, m_Dir / "without", FCOPY_NO_EA), 0u);
  EXPECT_EQ(Xattr(m_Dir / "without", "user.comment"), "<none>");
}

TEST_F(CopyFileFullTest, AclsOwnerAndSetuidOnlyWithSecurity) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give files another owner";
  const fs::path from = m_Dir / "from";
  test::WriteBytes(from, "#!/bin/sh\n");
  // Must come before the chmod: Linux clears the set-id bits of an executable file when its owner
  // changes, even for root.
  ASSERT_EQ(::chown(from.c_str(), 1234, 2345), 0);
  ASSERT_EQ(::chmod(from.c_str(), 04755), 0);
  const test::RunResult acl = test::RunProgram({"/usr/bin/setfacl", "-m", "u:4321:r", from.string()});
  if (acl.m_ExitCode != 0) GTEST_SKIP() << "setfacl failed: " << acl.m_Stderr;
  // -c leaves out the header with the file name and -n prints numeric ids, so the texts of two
  // files can be compared and user 4321 needs no account.
  const std::string wantedAcl = test::RunProgram({"/usr/bin/getfacl", "-cn", from.string()}).m_Stdout;

  EXPECT_EQ(Copy(from, m_Dir / "backup", kBackupFileFlags), 0u);
  const struct stat backup = LStat(m_Dir / "backup");
  EXPECT_EQ(backup.st_uid, 1234u);
  EXPECT_EQ(backup.st_gid, 2345u);
  EXPECT_EQ(backup.st_mode & 07777, 04755u);
  EXPECT_EQ(test::RunProgram({"/usr/bin/getfacl", "-cn", (m_Dir / "backup").string()}).m_Stdout, wantedAcl);

  EXPECT_EQ(Copy(from, m_Dir / "plain", kTreeFileFlags), 0u);
  const struct stat plain = LStat(m_Dir / "plain");
  // Without the security flags the copy belongs to the user who runs it, here root.
  EXPECT_EQ(plain.st_uid, 0u);
  EXPECT_EQ(plain.st_mode & 07777, 0755u);  // rwx travel, the set-id bit does not
  EXPECT_EQ(Xattr(m_Dir / "plain", "system.posix_acl_access"), "<none>");
}

TEST_F(CopyFileFullTest, ALinkAtTheDestinationIsReplacedNeverWrittenThrough) {
  const fs::path from = m_Dir / "from";
  const fs::path outside = m_Dir / "outside";
  test::WriteBytes(from, "copy");
  test::WriteBytes(outside, "keep");
  SetTimes(outside, 1500000000, 0);
  fs::create_symlink(outside, m_Dir / "to");
  EXPECT_EQ(Copy(from, m_Dir / "to", kTreeFileFlags), 0u);
  EXPECT_TRUE(S_ISREG(LStat(m_Dir / "to").st_mode));
  EXPECT_EQ(test::ReadBytes(m_Dir / "to"), "copy");
  // Writing through the link would have changed this text, and setting times through it the write
  // time checked next.
  EXPECT_EQ(test::ReadBytes(outside), "keep");
  EXPECT_EQ(LStat(outside).st_mtim.tv_sec, 1500000000);

  // A junction leads to a directory, which a file cannot replace: refused,
  // the junction and its directory as they were.
  fs::create_directories(m_Dir / "folder");
  // The target reads like /./tmp/x/folder, which leads the kernel to the same directory as the
  // plain path.
  fs::create_symlink("/." + (m_Dir / "folder").string(), m_Dir / "junction");
  EXPECT_EQ(Copy(from, m_Dir / "junction", kTreeFileFlags), 267u);
  EXPECT_TRUE(S_ISLNK(LStat(m_Dir / "junction").st_mode));
  EXPECT_TRUE(fs::is_empty(m_Dir / "folder"));
}

TEST_F(CopyFileFullTest, LinkItselfWithOpenReparse) {
  fs::create_directories(m_Dir / "target");
  SetTimes(m_Dir / "target", 1500000000, 0);
  fs::create_symlink(m_Dir / "target", m_Dir / "old");
  fs::create_symlink(m_Dir / "target", m_Dir / "new");
  // The link's own time differs from its target's, so the checks below can tell which of the two
  // was read and which was written.
  SetTimes(m_Dir / "old", 1400000000, 500);
  EXPECT_EQ(Copy(m_Dir / "old", m_Dir / "new", kCopyFlagsLinkCarryOver | FCOPY_WRITE_TIME), 0u);
  EXPECT_EQ(LStat(m_Dir / "new").st_mtim.tv_sec, 1400000000);
  EXPECT_TRUE(S_ISLNK(LStat(m_Dir / "new").st_mode));
  // Had the copier followed the destination link, the target would now carry 1400000000.
  EXPECT_EQ(LStat(m_Dir / "target").st_mtim.tv_sec, 1500000000);
}

TEST_F(CopyFileFullTest, DirectoryGetsModeAndAttributesAndAMissingSourceIsDone) {
  fs::create_directories(m_Dir / "src");
  fs::create_directories(m_Dir / "dst");
  ASSERT_EQ(::chmod((m_Dir / "src").c_str(), 0710), 0);
  // Remembered rather than skipped on, so that the mode is still checked where user attributes are
  // not supported.
  const bool xattrs = SetXattr(m_Dir / "src", "user.tag", "dir");
  EXPECT_EQ(Copy(m_Dir / "src", m_Dir / "dst", FCOPY_DIRECTORY), 0u);
  EXPECT_EQ(LStat(m_Dir / "dst").st_mode & 07777, 0710u);
  if (xattrs) {
    EXPECT_EQ(Xattr(m_Dir / "dst", "user.tag"), "dir");
  }
  // A missing source counts as success for a directory copy, while the plain file copy below
  // reports 2 for the same path.
  EXPECT_EQ(Copy(m_Dir / "missing", m_Dir / "dst", FCOPY_DIRECTORY), 0u);
  EXPECT_EQ(Copy(m_Dir / "missing", m_Dir / "dst2", 0), 2u);
}

// Bad input: nothing is lost, nothing hangs, every failure is a clear code.

TEST_F(CopyFileFullTest, AFifoIsMadeAnewNeverRead) {
  const fs::path fifo = m_Dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0640), 0);
  SetTimes(fifo, 1500000000, 0);
  EXPECT_EQ(Copy(fifo, m_Dir / "copy", kTreeFileFlags), 0u);  // would block for ever if it read the FIFO
  const struct stat st = LStat(m_Dir / "copy");
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_mtim.tv_sec, 1500000000);
  // A FIFO where a file goes: refused, left as it is.
  test::WriteBytes(m_Dir / "file", "data");
  EXPECT_EQ(Copy(m_Dir / "file", fifo, kTreeFileFlags), 80u);
  EXPECT_TRUE(S_ISFIFO(LStat(fifo).st_mode));
}

TEST_F(CopyFileFullTest, ADeviceNodeIsMadeAnewAsRoot) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
  const fs::path device = m_Dir / "null";
  // Device 1, 3 is the null device on Linux. The copy must have the same numbers in st_rdev, not
  // merely be some character device.
  if (::mknod(device.c_str(), S_IFCHR | 0620, makedev(1, 3)) != 0) GTEST_SKIP() << "no device nodes here";
  ASSERT_EQ(::chmod(device.c_str(), 0620), 0);  // past the umask
  EXPECT_EQ(Copy(device, m_Dir / "copy", kBackupFileFlags), 0u);
  const struct stat st = LStat(m_Dir / "copy");
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  EXPECT_EQ(st.st_rdev, makedev(1, 3));
  EXPECT_EQ(st.st_mode & 07777, 0620u);
}

TEST_F(CopyFileFullTest, ADirectoryCopyNeverMakesAMissingDestination) {
  fs::create_directories(m_Dir / "src");
  EXPECT_EQ(Copy(m_Dir / "src", m_Dir / "missing", FCOPY_DIRECTORY), 2u);
  // symlink_status does not follow links, so even a dangling link left at the destination would
  // count as existing.
  EXPECT_FALSE(fs::exists(fs::symlink_status(m_Dir / "missing")));
}

TEST_F(CopyFileFullTest, FileOntoADirectoryAndDirectoryOntoAFileAreRefused) {
  test::WriteBytes(m_Dir / "file", "data");
  fs::create_directories(m_Dir / "dir" / "inner");
  test::WriteBytes(m_Dir / "dir" / "inner" / "kept", "kept");
  EXPECT_EQ(Copy(m_Dir / "file", m_Dir / "dir", kTreeFileFlags), 80u);
  EXPECT_EQ(test::ReadBytes(m_Dir / "dir" / "inner" / "kept"), "kept");
  // 267 says that a directory was expected; the opposite direction above gives 80, that the name
  // is taken.
  EXPECT_EQ(Copy(m_Dir / "dir", m_Dir / "file", FCOPY_DIRECTORY), 267u);
  EXPECT_EQ(test::ReadBytes(m_Dir / "file"), "data");
}

TEST_F(CopyFileFullTest, ProgressCancelFinishesTheRangeAndGives995) {
  const fs::path from = m_Dir / "from";
  const std::string bytes = NumberedBytes(2 * kChunk + kChunk / 2);
  test::WriteBytes(from, bytes);
  SetTimes(from, 1500000000, 0);
  ProgressLog log;
  log.m_Answer = kProgressCancel;
  EXPECT_EQ(Copy(from, m_Dir / "to", kTreeFileFlags, &log), 995u);
  // 2.5 chunks make three calls. Each was answered with cancel, so the answer decides the result
  // but does not shorten the range.
  EXPECT_EQ(log.m_Calls, 3);
  EXPECT_TRUE(test::ReadBytes(m_Dir / "to") == bytes);  // the range went to its end
  // The size already equals the source's, so the differing time is what keeps a later run with the
  // skip flag from taking this copy for unchanged.
  EXPECT_NE(LStat(m_Dir / "to").st_mtime, LStat(from).st_mtime);  // but got no times
}

TEST_F(CopyFileFullTest, CancelFlagStopsAfterTheCurrentChunk) {
  const fs::path from = m_Dir / "from";
  test::WriteBytes(from, NumberedBytes(2 * kChunk + kChunk / 2));
  CancelFlag cancel{0};
  ProgressLog log;
  // Set while the first chunk is reported: the flag is read after the chunk
  // that is being written then, and the copy stops there.
  log.m_OnCall = [&] { cancel.store(1); };
  EXPECT_EQ(Copy(from, m_Dir / "to", kTreeFileFlags, &log, &cancel), 995u);
  // The second chunk was written but not reported, because the copy ended before its progress
  // call.
  EXPECT_EQ(log.m_Calls, 1);
  const std::string copied = test::ReadBytes(m_Dir / "to");
  // The file has its full 163840 bytes although the last 32768 were not copied, so the length says
  // nothing about completeness.
  ASSERT_EQ(copied.size(), 2 * kChunk + kChunk / 2);
  // Compares bytes 65537 to 65552, inside the second chunk; the shorter pattern has the same bytes
  // at the same positions.
  EXPECT_EQ(copied.substr(kChunk + 1, 16), NumberedBytes(kChunk + 17).substr(kChunk + 1));
  // The pattern has 131 + 32 = 163 at the first of these positions, so zeros cannot be copied
  // data.
  EXPECT_EQ(copied.substr(2 * kChunk + 1, 16), std::string(16, '\0'));  // the third chunk was never written
}

TEST_F(CopyFileFullTest, ASourceThatShrinksDuringTheCopyFailsClearly) {
  const fs::path from = m_Dir / "from";
  test::WriteBytes(from, NumberedBytes(2 * kChunk + kChunk / 2));
  SetTimes(from, 1500000000, 0);
  ProgressLog log;
  // Cuts the source from 163840 to 1024 bytes once the first chunk is reported, so a later chunk
  // finds no data where the size taken at the start promised some. Repeated calls would change
  // nothing more.
  log.m_OnCall = [&] { fs::resize_file(from, 1024); };
  EXPECT_EQ(Copy(from, m_Dir / "to", kTreeFileFlags, &log), 38u);  // ERROR_HANDLE_EOF
  // Compared with the number set above, not with the source, whose own write time the resize has
  // moved.
  EXPECT_NE(LStat(m_Dir / "to").st_mtime, 1500000000);
}

TEST_F(CopyFileFullTest, AVanishedSourceIsAClearError) {
  EXPECT_EQ(Copy(m_Dir / "gone", m_Dir / "to", kTreeFileFlags), 2u);
  // The failure must come before the destination is created, or an empty file would be left
  // behind.
  EXPECT_FALSE(fs::exists(fs::symlink_status(m_Dir / "to")));
}

}  // namespace
}  // namespace tnv
