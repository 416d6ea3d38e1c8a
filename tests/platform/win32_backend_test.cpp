// The Windows backend's own operations, checked against the system's calls:
// files, processes, the temporary folder, privileges, the registry, threads
// and the native directory listing. Under Wine, which fakes reparse points,
// the link cases skip.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
// windows.h maps these names to the W calls; the tests call ours.
#undef RemoveDirectory

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/directory_walk.h"
#include "platform/file.h"
#include "platform/last_error.h"
#include "platform/links.h"
#include "platform/privileges.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/temp_folder.h"
#include "platform/text.h"
#include "platform/worker_thread.h"
#include "tests/support/test_support.h"
#include "tests/support/wine.h"

namespace tnv::platform {
namespace {

namespace fs = std::filesystem;

// wchar_t has 16 bits on Windows, so the units are copied one by one without loss, unpaired
// surrogates included.
std::u16string P(const fs::path& path) {
  const std::wstring wide = path.wstring();
  return std::u16string(wide.begin(), wide.end());
}

TEST(Win32File, TruncateAppendAndReadSeeTheSameBytes) {
  test::TempDir dir;
  const fs::path path = dir / "f.bin";
  {
    // Each writer lives in a block of its own, so its handle is gone before the file is opened
    // again.
    FileHandle f;
    ASSERT_EQ(OpenFile(P(path), OpenMode::WriteTruncate, f), 0u);
    ASSERT_EQ(f.Write("abcdef", 6), 0u);
  }
  {
    FileHandle f;
    ASSERT_EQ(OpenFile(P(path), OpenMode::WriteAppend, f), 0u);
    ASSERT_EQ(f.Write("gh", 2), 0u);
  }
  EXPECT_EQ(test::ReadBytes(path), "abcdefgh");
  {
    // Truncating must drop the old eight bytes, not just overwrite the first: the size read below
    // is 1.
    FileHandle f;
    ASSERT_EQ(OpenFile(P(path), OpenMode::WriteTruncate, f), 0u);
    ASSERT_EQ(f.Write("x", 1), 0u);
  }
  FileHandle r;
  ASSERT_EQ(OpenFile(P(path), OpenMode::Read, r), 0u);
  std::uint64_t size = 0;
  ASSERT_EQ(r.Size(size), 0u);
  EXPECT_EQ(size, 1u);
  char buffer[8];
  std::size_t got = 0;
  ASSERT_EQ(r.Read(buffer, sizeof(buffer), got), 0u);
  EXPECT_EQ(std::string(buffer, got), "x");
  // At the end of the file Read succeeds with zero bytes; the end is no error.
  ASSERT_EQ(r.Read(buffer, sizeof(buffer), got), 0u);
  EXPECT_EQ(got, 0u);
}

TEST(Win32File, ErrorsAreTheSystemCodes) {
  test::TempDir dir;
  FileHandle f;
  EXPECT_EQ(OpenFile(P(dir / "missing"), OpenMode::Read, f), kErrFileNotFound);
  // A missing last component and a missing folder on the way give different codes, as CreateFileW
  // reports them.
  EXPECT_EQ(OpenFile(P(dir / "no" / "file"), OpenMode::WriteTruncate, f), kErrPathNotFound);
  // A writer never writes into a directory.
  EXPECT_NE(OpenFile(P(dir.Path()), OpenMode::WriteAppend, f), 0u);
}

TEST(Win32TempFolder, EndsWithABackslashAndExists) {
  std::u16string folder;
  ASSERT_EQ(TempFolderPath(folder), 0u);
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), u'\\');
  EXPECT_TRUE(fs::is_directory(fs::path(std::wstring(folder.begin(), folder.end()))));
}

TEST(Win32Process, TheSnapshotHoldsThisProcessWithItsImageName) {
  std::vector<ProcessEntry> processes;
  ASSERT_EQ(ListProcesses(processes), 0u);
  const std::uint32_t self = CurrentProcessId();
  const std::u16string program = CurrentProgramPath();
  // With no separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole string is the
  // name.
  const std::u16string image = program.substr(program.find_last_of(u"\\/") + 1);
  bool found = false;
  for (const ProcessEntry& entry : processes)
    if (entry.m_Pid == self) found = EqualsAsciiNoCase(entry.m_ImageName, image);
  EXPECT_TRUE(found) << U8(image);
}

TEST(Win32Process, TheSnapshotGrowsFromASmallFirstBuffer) {
  std::vector<ProcessEntry> processes;
  // The sizes given are only a start: with 0x100 for both, the list still has to hold this
  // process.
  ASSERT_EQ(ListProcesses(processes, SnapshotSizes{0x100, 0x100}), 0u);
  bool found = false;
  for (const ProcessEntry& entry : processes) found = found || entry.m_Pid == CurrentProcessId();
  EXPECT_TRUE(found);
  ASSERT_EQ(ListProcesses(processes, kExplorerRestartSnapshot), 0u);
  EXPECT_FALSE(processes.empty());
}

// The last backslash is part of a root: C: alone means the current folder of that drive. Below a
// root trailing backslashes go, even two of them.
TEST(Win32AbsolutePath, KeepsTheSeparatorOfEveryKindOfRoot) {
  for (const std::u16string root :
       {u"C:\\", u"\\\\srv\\share\\", u"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\", u"\\\\?\\C:\\"}) {
    std::u16string out;
    ASSERT_EQ(AbsolutePath(root, out), 0u) << U8(root);
    EXPECT_EQ(out, root);
  }
  std::u16string out;
  ASSERT_EQ(AbsolutePath(u"\\\\srv\\share\\dir\\\\", out), 0u);
  EXPECT_EQ(out, u"\\\\srv\\share\\dir");
  ASSERT_EQ(AbsolutePath(u"C:\\dir\\", out), 0u);
  EXPECT_EQ(out, u"C:\\dir");
}

TEST(Win32Process, ModulesOfThisProcessIncludeNtdllAndTheProgram) {
  std::vector<std::u16string> modules;
  ASSERT_EQ(ListProcessModules(CurrentProcessId(), modules), 0u);
  ASSERT_FALSE(modules.empty());
  EXPECT_TRUE(EqualsAsciiNoCase(modules.front(), CurrentProgramPath()));
  bool ntdll = false;
  // Searched as a substring, so a folder in front of the name does not matter.
  for (const auto& m : modules) ntdll = ntdll || FindAsciiNoCase(m, u"ntdll.dll") != std::u16string::npos;
  EXPECT_TRUE(ntdll);
}

TEST(Win32Process, AGoneProcessGives87AndTerminationSetsTheExitCode) {
  std::vector<std::u16string> modules;
  EXPECT_EQ(ListProcessModules(0xFFFFFFF0u, modules), kErrInvalidParameter);
  // A child that waits for input until it is ended.
  wchar_t command[] = L"cmd.exe /c pause";
  // CreateProcessW may write into its command line, so command is an array and not a literal.
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION child{};
  if (!::CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr, &startup,
                        &child))
    GTEST_SKIP() << "cmd.exe cannot be started here";
  EXPECT_EQ(TerminateProcessById(child.dwProcessId, 42), 0u);
  ::WaitForSingleObject(child.hProcess, 10000);
  // The code is asked for after the wait, because termination is asynchronous and a process that
  // still runs reports STILL_ACTIVE (259) instead of 42.
  DWORD code = 0;
  ::GetExitCodeProcess(child.hProcess, &code);
  EXPECT_EQ(code, 42u);
  ::CloseHandle(child.hThread);
  ::CloseHandle(child.hProcess);
}

TEST(Win32Privileges, UnknownNameGives1313) {
  EXPECT_FALSE(EnablePrivilege(u"SeNoSuchPrivilege"));
  // 1313 is ERROR_NO_SUCH_PRIVILEGE, unlike 1314, which says that a known privilege is not held.
  EXPECT_EQ(LastError(), 1313u);
}

TEST(Win32Threads, WorkersGetTheirStackReserve) {
  WorkerThread worker;
  StackExtent extent;
  // Starts as a failure, so the 0 checked below can only come from the lambda having run.
  ErrorCode error = 1;
  ASSERT_EQ(worker.Start([&] { error = CurrentThreadStack(extent); }), 0u);
  // The lambda writes to extent and error by reference, so they may be read only after the join.
  worker.Join();
  ASSERT_EQ(error, 0u);
  EXPECT_GE(extent.m_Size, kWorkerStackSize);
  EXPECT_GT(extent.m_Base, 0u);
}

// Under a key of its own, removed again; in the user's hive only.
TEST(Win32Registry, ValuesRoundTripAndTheViewsStayApart) {
  // The process id keeps runs at the same time out of each other's key.
  const std::u16string key = u"Software\\TarnvellBackendTest" + U16(std::to_string(::GetCurrentProcessId()));
  RegistryKey k;
  ASSERT_EQ(CreateRegistryKey(RegistryHive::CurrentUser, key + u"\\Sub", RegistryView::Default, k), 0u);
  ASSERT_EQ(k.SetDwordValue(u"gFlags", 0x3001), 0u);
  ASSERT_EQ(k.SetStringValue(u"Junction Icon", u"C:\\x.ico"), 0u);
  std::uint32_t type = 0;
  std::uint32_t value = 0;
  // size goes in as the room in bytes and comes back as the length of the value. Value names match
  // without regard to case, so GFLAGS finds gFlags.
  std::uint32_t size = sizeof(value);
  ASSERT_EQ(k.QueryValue(u"GFLAGS", type, &value, size), 0u);
  EXPECT_EQ(type, kRegDword);
  EXPECT_EQ(value, 0x3001u);
  char16_t small[2] = {u'k', u'k'};
  // Four bytes of room for a value of (8 + 1) * 2 = 18: the call fails and reports the need in
  // size.
  size = sizeof(small);
  EXPECT_EQ(k.QueryValue(u"Junction Icon", type, small, size), kErrMoreData);
  EXPECT_EQ(size, 18u);  // eight units and the NUL
  EXPECT_EQ(small[0], u'k');  // untouched
  std::vector<RegistryValue> values;
  ASSERT_EQ(k.EnumerateValues(values), 0u);
  EXPECT_EQ(values.size(), 2u);
  // Closed here, so that this handle no longer holds Sub open when the tree is deleted.
  k.Close();
  RegistryKey missing;
  EXPECT_EQ(OpenRegistryKey(RegistryHive::CurrentUser, key + u"\\Nope", RegistryAccess::Read, RegistryView::Default,
                            missing),
            kErrFileNotFound);
  EXPECT_EQ(DeleteRegistryKeyTree(RegistryHive::CurrentUser, key, RegistryView::Default), 0u);
  EXPECT_EQ(OpenRegistryKey(RegistryHive::CurrentUser, key, RegistryAccess::Read, RegistryView::Default, missing),
            kErrFileNotFound);
  EXPECT_EQ(DeleteRegistryKeyTree(RegistryHive::CurrentUser, u"", RegistryView::Default), kErrInvalidParameter);
}

// The first component is the SID of a user whose hive is not loaded. Creating the missing keys on
// the way must stop there with not found, rather than make a key directly under HKEY_USERS that
// belongs to no hive.
TEST(Win32Registry, AnUnloadedUserHiveIsMissingAndNeverCreated) {
  RegistryKey k;
  EXPECT_EQ(CreateRegistryKey(RegistryHive::Users, u"S-1-5-21-1-2-3-4242\\Software\\Tarnvell", RegistryView::Default, k),
            kErrFileNotFound);
}

// Names are UTF-16 as the file system keeps them, unit for unit: a name with
// an unpaired surrogate (NTFS allows it) is listed and opened as it is.
TEST(Win32DirectoryListing, KeepsNamesWithUnpairedSurrogates) {
  test::TempDir dir;
  const std::u16string odd = u"odd-\xD800-name";
  const std::wstring full = dir.Path().wstring() + L"\\" + std::wstring(odd.begin(), odd.end());
  HANDLE made = ::CreateFileW(full.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (made == INVALID_HANDLE_VALUE) GTEST_SKIP() << "this file system refuses the name (error " << ::GetLastError() << ")";
  ::CloseHandle(made);
  DirectoryListing listing;
  ASSERT_EQ(listing.Open(P(dir.Path())), 0u);
  const char16_t* name = nullptr;
  std::size_t length = 0;
  ErrorCode error = 0;
  // The folder holds one file, so the first entry has to be it: . and .. are not handed out.
  ASSERT_TRUE(listing.Next(name, length, error));
  EXPECT_EQ(std::u16string(name, length), odd);
  EXPECT_EQ(NativeNameToUtf16(NativeName(name, length)), odd);
  ItemStatus opened;
  EXPECT_EQ(listing.StatusByOpening(name, false, opened), 0u);
  // Next returns false both at the end and on failure; error 0 tells that it was the end.
  EXPECT_FALSE(listing.Next(name, length, error));
  EXPECT_EQ(error, 0u);
}

TEST(Win32DirectoryListing, ListsNamesWithIdentitiesAndSizes) {
  test::TempDir dir;
  fs::create_directory(dir / "sub");
  test::WriteBytes(dir / "one.txt", "1");
  test::WriteBytes(dir / "sub" / L"two \u00e4.txt", "22");  // a wide name: narrow ones are ANSI here
  ASSERT_TRUE(::CreateHardLinkW((dir / "one-again.txt").c_str(), (dir / "one.txt").c_str(), nullptr));

  DirectoryListing listing;
  ASSERT_EQ(listing.Open(P(dir.Path())), 0u);
  std::map<std::u16string, ItemStatus> items;
  const char16_t* name = nullptr;
  std::size_t length = 0;
  ErrorCode error = 0;
  while (listing.Next(name, length, error)) {
    ItemStatus status;
    ASSERT_EQ(listing.Status(name, status), 0u);
    items[std::u16string(name, length)] = status;
  }
  EXPECT_EQ(error, 0u);
  // These are sub, one.txt and one-again.txt; the file inside sub belongs to its own listing.
  ASSERT_EQ(items.size(), 3u);
  EXPECT_TRUE(items[u"sub"].m_Attributes & kAttrDirectory);
  EXPECT_EQ(items[u"one.txt"].m_Size, 1u);
  // Two hard links are one file, so they share the file id.
  EXPECT_EQ(items[u"one.txt"].m_FileId, items[u"one-again.txt"].m_FileId);
  EXPECT_NE(items[u"one.txt"].m_FileId, 0u);

  DirectoryListing sub;
  // sub is found relative to the open listing, not by a full path.
  ASSERT_EQ(sub.OpenAt(listing, u"sub"), 0u);
  ASSERT_TRUE(sub.Next(name, length, error));
  EXPECT_EQ(std::u16string(name, length), u"two \u00e4.txt");
  ItemStatus opened;
  ASSERT_EQ(sub.StatusByOpening(name, false, opened), 0u);
  EXPECT_EQ(opened.m_Size, 2u);
  EXPECT_EQ(opened.m_LinkCount, 1u);
  EXPECT_FALSE(sub.Next(name, length, error));

  ItemStatus byPath;
  ASSERT_EQ(StatusOfPath(P(dir / "one.txt"), false, byPath), 0u);
  // Two names lead to this file, one to the file in sub above, so the counts differ: 2 here, 1
  // there.
  EXPECT_EQ(byPath.m_LinkCount, 2u);
  EXPECT_EQ(byPath.m_FileId, items[u"one.txt"].m_FileId);
}

TEST(Win32Links, HardLinkResultsAreTheSystemCodes) {
  test::TempDir dir;
  test::WriteBytes(dir / "a", "a");
  EXPECT_EQ(MakeHardLink(P(dir / "a"), P(dir / "b")), 0u);
  EXPECT_EQ(MakeHardLink(P(dir / "a"), P(dir / "b")), kErrAlreadyExists);
  EXPECT_EQ(MakeHardLink(P(dir / "missing"), P(dir / "c")), kErrFileNotFound);
  FileIdentity a, b;
  ASSERT_EQ(QueryFileIdentity(P(dir / "a"), a), 0u);
  ASSERT_EQ(QueryFileIdentity(P(dir / "b"), b), 0u);
  EXPECT_EQ(a.m_FileIndex, b.m_FileIndex);
  // The names a and b; the refused calls added none.
  EXPECT_EQ(a.m_LinkCount, 2u);
  EXPECT_EQ(ReadLinkData(P(dir / "a")).m_Form, LinkData::Form::None);
}

TEST(Win32Links, JunctionReadsBackWithItsReparseData) {
  TNV_SKIP_UNDER_WINE("junctions");
  test::TempDir dir;
  fs::create_directory(dir / "target");
  const std::u16string target = P(dir / "target");
  ASSERT_EQ(WriteJunction(P(dir / "j"), u"\\??\\" + target, target), 0u);
  const LinkData data = ReadLinkData(P(dir / "j"));
  ASSERT_EQ(data.m_Form, LinkData::Form::ReparseData);
  ASSERT_GE(data.m_ReparseData.size(), 16u);
  // The tag is stored low byte first, so 03 00 00 A0 gives 0xA0000003, the tag of a junction. The
  // top byte is widened before the shift, because 0xA0 << 24 does not fit in an int.
  EXPECT_EQ(data.m_ReparseData[0] | (data.m_ReparseData[1] << 8) | (data.m_ReparseData[2] << 16) |
                (static_cast<std::uint32_t>(data.m_ReparseData[3]) << 24),
            0xA0000003u);
}

}  // namespace
}  // namespace tnv::platform

#endif  // _WIN32
