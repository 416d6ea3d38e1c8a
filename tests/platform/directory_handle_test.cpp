// Changes made relative to an open folder: a folder on the way that was
// swapped for a link to another place is refused by every operation and the
// other place stays as it was; a tree deeper than the system's path limit is
// made and changed; each operation does what its path-based namesake does.
// Checked with plain POSIX calls, not with the code under test.
#include "platform/directory_handle.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/text.h"
#include "tests/support/test_support.h"

namespace tnv::platform {
namespace {

namespace fs = std::filesystem;

#ifndef _WIN32

// The handles take UTF-16 paths and names, while the checks use the file system's own.
std::u16string U(const fs::path& path) { return Utf8ToUtf16(path.string()); }

// Every name below `root` with its type, inode and size: what a change
// anywhere there would show.
std::string Snapshot(const fs::path& root) {
  std::string out;
  // The iterator lists links but does not enter linked folders, so the snapshot stays within the
  // tree. The root itself gets no line.
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    // lstat describes a link itself, not what it leads to.
    struct stat st {};
    (void)::lstat(item.path().c_str(), &st);
    // The inode shows a file replaced by one of the same name, and the nanoseconds of the change
    // time show a rewrite of equal size.
    out += item.path().string() + " " + std::to_string(st.st_mode) + " " + std::to_string(st.st_ino) + " " +
           std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_nsec) + "\n";
  }
  return out;
}

// Both folders hold a file named victim, with different contents. An operation misled from sub to
// outside would therefore find the name it looks for, and the damage could be seen.
class DirectoryHandleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(m_Temp.Path() / "root" / "sub");
    fs::create_directories(m_Temp.Path() / "outside");
    test::WriteBytes(m_Temp.Path() / "outside" / "victim", "keep");
    test::WriteBytes(m_Temp.Path() / "root" / "sub" / "victim", "mine");
  }
  fs::path Root() const { return m_Temp.Path() / "root"; }
  fs::path Outside() const { return m_Temp.Path() / "outside"; }

  test::TempDir m_Temp;
};

TEST_F(DirectoryHandleTest, ChildOpensOneFolderAndRefusesLinksAndFiles) {
  fs::create_directory_symlink(Outside(), Root() / "link");
  DirectoryHandle root;
  ASSERT_EQ(root.OpenRoot(U(Root())), kErrSuccess);
  DirectoryHandle child;
  EXPECT_EQ(child.OpenChild(root, u"sub"), kErrSuccess);
  // The path is put together from the parent's path and the child's name.
  EXPECT_EQ(child.Path(), U(Root() / "sub"));
  // The link leads to a real folder and is still refused, with a code of its own that differs from
  // the one for a missing name.
  EXPECT_EQ(child.OpenChild(root, u"link"), kErrCantResolveFilename);
  EXPECT_EQ(child.OpenChild(root, u"missing"), kErrPathNotFound);
  DirectoryHandle sub;
  ASSERT_EQ(sub.OpenChild(root, u"sub"), kErrSuccess);
  // A file gives the same code as a missing folder.
  EXPECT_EQ(child.OpenChild(sub, u"victim"), kErrPathNotFound);
  // A child is a single name. Both ".." and a name with a separator are refused, since they would
  // leave the parent or pass a level that was not checked.
  EXPECT_EQ(child.OpenChild(root, u".."), kErrInvalidName);
  EXPECT_EQ(child.OpenChild(root, u"sub/x"), kErrInvalidName);
}

// One change each, on a name inside "sub" after "sub" was swapped for a link
// to the outside folder: the handle opened before the swap still reaches
// the real folder; a handle opened after it cannot be had.
struct SwapCase {
  const char* m_Name;
  // The change takes the handle as its argument, so a single test body can run each operation of
  // the table.
  std::function<ErrorCode(const DirectoryHandle&)> m_Change;
};

class ParentSwappedForALink : public DirectoryHandleTest, public ::testing::WithParamInterface<SwapCase> {};

// The root is opened before the swap and sub after it. The real folder lives on as "moved", while
// the name "sub" now leads outside.
TEST_P(ParentSwappedForALink, TheOutsideFolderStaysAsItWas) {
  DirectoryHandle root;
  ASSERT_EQ(root.OpenRoot(U(Root())), kErrSuccess);
  fs::rename(Root() / "sub", Root() / "moved");
  fs::create_directory_symlink(Outside(), Root() / "sub");
  const std::string before = Snapshot(Outside());
  DirectoryHandle sub;
  EXPECT_EQ(sub.OpenChild(root, u"sub"), kErrCantResolveFilename);
  // A refused open leaves no usable handle behind.
  EXPECT_FALSE(sub.IsOpen());
  // The operation is tried with the closed handle all the same: it must fail and not act on some
  // other folder, such as the current one.
  EXPECT_NE(GetParam().m_Change(sub), kErrSuccess) << "a change through a folder that could not be opened";
  EXPECT_EQ(Snapshot(Outside()), before);
}

// Rows that make something use "new", which the outside folder lacks, and rows that alter or
// remove something use "victim", which it has. So a taken or missing name is not what makes these
// calls fail.
const SwapCase kSwapCases[] = {
    {"MakeDirectory", [](const DirectoryHandle& at) { return MakeDirectoryAt(at, u"new"); }},
    {"RemoveFile", [](const DirectoryHandle& at) { return RemoveFileAt(at, u"victim"); }},
    {"RemoveDirectory", [](const DirectoryHandle& at) { return RemoveDirectoryAt(at, u"victim"); }},
    {"Symlink", [](const DirectoryHandle& at) { return CreateSymbolicLinkAt(at, u"new", u"/etc", false, true); }},
    {"Junction", [](const DirectoryHandle& at) { return WriteJunctionAt(at, u"new", u"/./etc", u"/etc"); }},
    {"HardLink", [](const DirectoryHandle& at) { return CreateHardLinkAt(at, u"new", u"/etc/hostname"); }},
    {"Times", [](const DirectoryHandle& at) { return SetItemTimesAt(at, u"victim", {0, 1, 1}, 0, false); }},
    {"Mode", [](const DirectoryHandle& at) { return SetModeAt(at, u"victim", 0600); }},
    {"Owner", [](const DirectoryHandle& at) { return SetOwnerAt(at, u"victim", 0, 0); }},
    {"OpenToOwner",
     [](const DirectoryHandle& at) {
       // The call needs a place for the old mode; this test does not look at it.
       std::uint32_t previous = 0;
       return OpenFolderToOwnerAt(at, u"victim", previous);
     }},
    {"OpenForWriting",
     [](const DirectoryHandle& at) {
       CopyItem item;
       return OpenCopyItemAt(at, u"victim", ItemAccess::Write, CreationDisposition::CreateAlways, OpenOptions::None,
                             item);
     }},
};

INSTANTIATE_TEST_SUITE_P(Changes, ParentSwappedForALink, ::testing::ValuesIn(kSwapCases),
                         [](const ::testing::TestParamInfo<SwapCase>& named) { return std::string(named.param.m_Name); });

// A read-only folder gains owner write and search and tells the mode it had;
// one that grants both already, a file and a link are left as they are.
TEST_F(DirectoryHandleTest, OpenFolderToOwnerAddsOnlyWhatTheOwnerLacks) {
  fs::create_directory(Root() / "locked");
  // Mode 0455 lets the owner read but neither write nor search, the two rights the call adds.
  ASSERT_EQ(::chmod((Root() / "locked").c_str(), 0455), 0);
  fs::create_directory_symlink(Root() / "locked", Root() / "link");
  DirectoryHandle root;
  ASSERT_EQ(root.OpenRoot(U(Root())), kErrSuccess);
  // lstat keeps a link from being reported as its target, and the mask 07777 drops the file type
  // so that only mode bits are compared.
  const auto modeOf = [&](const char* name) {
    struct stat st {};
    EXPECT_EQ(::lstat((Root() / name).c_str(), &st), 0);
    return static_cast<std::uint32_t>(st.st_mode & 07777);
  };
  std::uint32_t previous = 0;
  EXPECT_EQ(OpenFolderToOwnerAt(root, u"link", previous), kErrDirectory);
  EXPECT_EQ(modeOf("locked"), 0455u) << "a link is never followed";
  EXPECT_EQ(OpenFolderToOwnerAt(root, u"locked", previous), kErrSuccess);
  EXPECT_EQ(previous, 0455u);
  // Owner write and search are 0300 together: 0455 with 0300 added is 0755. Group and others keep
  // what they had.
  EXPECT_EQ(modeOf("locked"), 0755u);
  // The folder now has both rights, so the second call reports kErrAlreadyExists. The value 1
  // shows that previous is not written then, and a caller must not take it for a mode to restore.
  previous = 1;
  EXPECT_EQ(OpenFolderToOwnerAt(root, u"locked", previous), kErrAlreadyExists);
  EXPECT_EQ(previous, 1u);
  EXPECT_EQ(OpenFolderToOwnerAt(root, u"sub", previous), kErrAlreadyExists);
  const std::uint32_t fileMode = modeOf("sub/victim");
  DirectoryHandle sub;
  ASSERT_EQ(sub.OpenChild(root, u"sub"), kErrSuccess);
  EXPECT_EQ(OpenFolderToOwnerAt(sub, u"victim", previous), kErrDirectory);
  EXPECT_EQ(modeOf("sub/victim"), fileMode);
  // A missing name gives kErrFileNotFound here, where OpenChild answers kErrPathNotFound.
  EXPECT_EQ(OpenFolderToOwnerAt(root, u"absent", previous), kErrFileNotFound);
}

// An open handle stays with the folder itself, not with its name, so renaming the folder and
// putting a link in its place does not redirect it.
TEST_F(DirectoryHandleTest, AHandleOpenedBeforeTheSwapStaysOnTheRealFolder) {
  DirectoryHandle root;
  DirectoryHandle sub;
  ASSERT_EQ(root.OpenRoot(U(Root())), kErrSuccess);
  ASSERT_EQ(sub.OpenChild(root, u"sub"), kErrSuccess);
  fs::rename(Root() / "sub", Root() / "moved");
  fs::create_directory_symlink(Outside(), Root() / "sub");
  const std::string before = Snapshot(Outside());
  EXPECT_EQ(RemoveFileAt(sub, u"victim"), kErrSuccess);
  EXPECT_EQ(Snapshot(Outside()), before);
  // The removed file is the one in the renamed folder, the place the handle was opened on.
  EXPECT_FALSE(fs::exists(Root() / "moved" / "victim"));
}

TEST_F(DirectoryHandleTest, OperationsDoWhatTheirPathNamesakesDo) {
  DirectoryHandle root;
  ASSERT_EQ(root.OpenRoot(U(Root())), kErrSuccess);
  EXPECT_EQ(MakeDirectoryAt(root, u"made"), kErrSuccess);
  EXPECT_TRUE(fs::is_directory(Root() / "made"));
  EXPECT_EQ(MakeDirectoryAt(root, u"made"), kErrAlreadyExists);
  EXPECT_TRUE(NameExistsAt(root, u"made"));

  DirectoryHandle sub;
  ASSERT_EQ(sub.OpenChild(root, u"sub"), kErrSuccess);
  EXPECT_EQ(CreateHardLinkAt(root, u"second", sub, u"victim"), kErrSuccess);
  // A count of 2 proves a second name for the same file; a copy would leave it at 1.
  EXPECT_EQ(fs::hard_link_count(Root() / "sub" / "victim"), 2u);
  EXPECT_EQ(CreateHardLinkAt(root, u"second", sub, u"victim"), kErrAlreadyExists);
  // Here it is the source that is missing, not the new name that is taken.
  EXPECT_EQ(CreateHardLinkAt(root, u"third", sub, u"absent"), kErrFileNotFound);

  EXPECT_EQ(CreateSymbolicLinkAt(root, u"sym", u"sub/victim", false, true), kErrSuccess);
  EXPECT_EQ(fs::read_symlink(Root() / "sym"), fs::path("sub/victim"));
  EXPECT_EQ(WriteJunctionAt(root, u"made", u"/./tmp", u"/tmp"), kErrSuccess) << "an empty folder becomes it";
  // Of the two texts passed, the link holds the one beginning with "/./".
  EXPECT_EQ(fs::read_symlink(Root() / "made"), fs::path("/./tmp"));
  EXPECT_EQ(WriteJunctionAt(root, u"made", u"/./var", u"/var"), kErrSuccess) << "a junction is re-pointed";
  EXPECT_EQ(fs::read_symlink(Root() / "made"), fs::path("/./var"));
  // An ordinary symbolic link is not re-pointed as a junction is; it is refused and stays for the
  // rename below.
  EXPECT_EQ(WriteJunctionAt(root, u"sym", u"/./var", u"/var"), kErrReparseTagMismatch);
  EXPECT_EQ(RemoveDirectoryAt(root, u"made"), kErrSuccess) << "a junction goes as a link";
  // Only the link went; the folder it led to is still there.
  EXPECT_TRUE(fs::is_directory("/var"));

  // The last argument decides about a taken name: true refuses it, false replaces what is there.
  EXPECT_EQ(RenameAt(root, u"second", root, u"sym", true), kErrAlreadyExists);
  EXPECT_EQ(RenameAt(root, u"second", root, u"sym", false), kErrSuccess);
  // The name now belongs to the hard link moved onto it, a regular file, which the next two
  // removals depend on.
  EXPECT_FALSE(fs::is_symlink(Root() / "sym"));
  EXPECT_EQ(RemoveDirectoryAt(root, u"sym"), kErrDirectory);
  // This takes away one name of the file only. It is still there as sub/victim, which the steps
  // below use.
  EXPECT_EQ(RemoveFileAt(root, u"sym"), kErrSuccess);
  EXPECT_EQ(RemoveFileAt(root, u"sub"), kErrAccessDenied);

  EXPECT_EQ(SetModeAt(sub, u"victim", 0640), kErrSuccess);
  // 0640 is read and write for the owner, read for the group and nothing for others.
  EXPECT_EQ(fs::status(Root() / "sub" / "victim").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // One second is 10,000,000 steps of 100 ns.
  constexpr std::uint64_t kSecond = 10000000;
  constexpr std::uint64_t k2020 = 13222310400ULL * kSecond;  // 2020-01-01 as 100 ns since 1601
  EXPECT_EQ(SetItemTimesAt(sub, u"victim", {0, k2020, k2020 + kSecond}, 0, false), kErrSuccess);
  struct stat st {};
  ASSERT_EQ(::lstat((Root() / "sub" / "victim").c_str(), &st), 0);
  // The third time becomes the modification time. From 1601 to 1970 there are 11644473600 seconds,
  // and 13222310400 less that is 1577836800; the added second gives 1577836801.
  EXPECT_EQ(st.st_mtim.tv_sec, 1577836801);
  // Setting the ids the process already has needs no special rights, so this also works for an
  // ordinary user.
  EXPECT_EQ(SetOwnerAt(sub, u"victim", ::geteuid(), ::getegid()), kErrSuccess);

  CopyItem item;
  ASSERT_EQ(OpenCopyItemAt(sub, u"fresh", ItemAccess::Write, CreationDisposition::CreateAlways, OpenOptions::None, item),
            kErrSuccess);
  EXPECT_TRUE(item.m_Created);
  // The item carries a full path although it was opened by handle and name.
  EXPECT_EQ(item.m_Path, U(Root() / "sub" / "fresh"));
  EXPECT_TRUE(fs::is_regular_file(Root() / "sub" / "fresh"));
}

// 25 levels of 180-character names: well past PATH_MAX, which a full path
// handed to the kernel could not pass.
TEST_F(DirectoryHandleTest, ATreeDeeperThanThePathLimitIsMadeAndChanged) {
  const std::u16string name(180, u'n');
  constexpr int kLevels = 25;
  // Each level adds the name and a separator: 25 times 181 is 4525, above the 4096 of Linux. A
  // single name of 180 stays below the usual limit of 255.
  ASSERT_GT(kLevels * (name.size() + 1), static_cast<std::size_t>(PATH_MAX));
  // Entry 0 is the root and entry n the folder at level n, hence one more than the levels. The
  // handles are kept because each folder is later removed through its parent's.
  std::vector<DirectoryHandle> chain(kLevels + 1);
  ASSERT_EQ(chain[0].OpenRoot(U(Root())), kErrSuccess);
  for (int level = 1; level <= kLevels; ++level) {
    ASSERT_EQ(MakeDirectoryAt(chain[level - 1], name), kErrSuccess) << level;
    ASSERT_EQ(chain[level].OpenChild(chain[level - 1], name), kErrSuccess) << level;
  }
  CopyItem item;
  ASSERT_EQ(OpenCopyItemAt(chain[kLevels], u"deep.txt", ItemAccess::Write, CreationDisposition::CreateAlways,
                           OpenOptions::None, item),
            kErrSuccess);
  // The path is longer than the system would accept, so the open cannot have used it; it is only
  // carried along.
  EXPECT_GT(item.m_Path.size(), static_cast<std::size_t>(PATH_MAX));
  item.Close();
  EXPECT_EQ(CreateSymbolicLinkAt(chain[kLevels], u"deep.lnk", u"deep.txt", false, true), kErrSuccess);

  // Walked down with plain openat, one name at a time.
  int fd = ::open(Root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const std::string native = Utf16ToUtf8(name);
  for (int level = 1; level <= kLevels; ++level) {
    // O_NOFOLLOW and O_DIRECTORY make the walk fail if any level is a link or a file. The previous
    // descriptor is closed at each step, so the walk holds only one between steps.
    const int next = ::openat(fd, native.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(fd);
    ASSERT_GE(next, 0) << level;
    fd = next;
  }
  struct stat st {};
  EXPECT_EQ(::fstatat(fd, "deep.txt", &st, AT_SYMLINK_NOFOLLOW), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  // Without AT_SYMLINK_NOFOLLOW this would describe deep.txt and the link check would fail.
  EXPECT_EQ(::fstatat(fd, "deep.lnk", &st, AT_SYMLINK_NOFOLLOW), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ::close(fd);
  EXPECT_EQ(RemoveFileAt(chain[kLevels], u"deep.txt"), kErrSuccess);
  EXPECT_FALSE(NameExistsAt(chain[kLevels], u"deep.txt"));
  // Taken down from the bottom, so that the temporary folder's removal
  // never meets a path too long for it.
  EXPECT_EQ(RemoveFileAt(chain[kLevels], u"deep.lnk"), kErrSuccess);
  // A folder must be empty to be removed, so the loop runs from level 25 up to 1, each time
  // through the handle of the level above.
  for (int level = kLevels; level >= 1; --level) EXPECT_EQ(RemoveDirectoryAt(chain[level - 1], name), kErrSuccess);
}

#endif  // !_WIN32

}  // namespace
}  // namespace tnv::platform
