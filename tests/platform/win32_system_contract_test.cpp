// The Windows copier against the documented answers of the calls Wine does
// not model: a fake of the backend's one seam (platform/win32/system_calls.h)
// answers as the documentation says, and each case is a row of a table.
//  - CreateFile with CREATE_ALWAYS fails with 5 on an existing hidden or
//    system file unless the open asks for those attributes too;
//  - only name-surrogate reparse points are links; a deduplicated file or a
//    cloud placeholder is a file to write through;
//  - WriteEncryptedFileRaw ends when its callback answers 0 with a length of 0;
//  - FAT keeps no named streams (the listing fails with 87) and compresses
//    no files.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#include <winioctl.h>

#include <chrono>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "platform/copy_item.h"
#include "platform/encrypted_copy.h"
#include "platform/win32/system_calls.h"

namespace tnv::platform {
namespace {

constexpr DWORD kNone = INVALID_FILE_ATTRIBUTES;
constexpr DWORD kTagSymlink = 0xA000000C;
constexpr DWORD kTagMountPoint = 0xA0000003;
constexpr DWORD kTagDedup = 0x80000013;
constexpr DWORD kTagCloud = 0x9000001A;
constexpr NTSTATUS kStatusInvalidParameter = static_cast<NTSTATUS>(0xC000000DL);
HANDLE const kFakeHandle = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(0x7A70));

// The one file the fake volume holds, and what the calls did to it.
struct FakeVolume {
  DWORD m_Attributes = kNone;
  DWORD m_ReparseTag = 0;
  DWORD m_FileSystemFlags = FILE_NAMED_STREAMS | FILE_FILE_COMPRESSION;
  bool m_Deleted = false;
  DWORD m_CreateFlags = 0;
  int m_Opens = 0;
  int m_Closes = 0;
  // Raw export: the chunks ReadEncryptedFileRaw hands out; what the import took.
  std::vector<std::string> m_Chunks;
  ULONG m_ImportBuffer = 64;
  std::string m_Imported;
};
FakeVolume* g_Volume = nullptr;

DWORD WINAPI FakeGetFileAttributes(LPCWSTR) {
  if (g_Volume->m_Attributes == kNone) ::SetLastError(ERROR_FILE_NOT_FOUND);
  return g_Volume->m_Attributes;
}

HANDLE WINAPI FakeCreateFile(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD disposition, DWORD flags, HANDLE) {
  FakeVolume& v = *g_Volume;
  v.m_CreateFlags = flags;
  const bool exists = v.m_Attributes != kNone;
  if (disposition == CREATE_ALWAYS && exists) {
    // "If CREATE_ALWAYS and FILE_ATTRIBUTE_NORMAL are specified, CreateFile
    // fails and sets the last error to ERROR_ACCESS_DENIED if the file exists
    // and has the FILE_ATTRIBUTE_HIDDEN or FILE_ATTRIBUTE_SYSTEM attribute."
    const DWORD kept = v.m_Attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    if ((flags & kept) != kept) {
      ::SetLastError(ERROR_ACCESS_DENIED);
      return INVALID_HANDLE_VALUE;
    }
  }
  if (!exists && disposition == OPEN_EXISTING) {
    ::SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  if (!exists) v.m_Attributes = FILE_ATTRIBUTE_ARCHIVE | (flags & 0xFFFF);
  ++v.m_Opens;
  ::SetLastError(exists && disposition != OPEN_EXISTING ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return kFakeHandle;
}

BOOL WINAPI FakeDeleteFile(LPCWSTR) {
  g_Volume->m_Deleted = true;
  g_Volume->m_Attributes = kNone;
  g_Volume->m_ReparseTag = 0;
  return TRUE;
}

HANDLE WINAPI FakeFindFirstFile(LPCWSTR, LPWIN32_FIND_DATAW data) {
  if (g_Volume->m_Attributes == kNone) {
    ::SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  *data = WIN32_FIND_DATAW{};
  data->dwFileAttributes = g_Volume->m_Attributes;
  // "If the dwFileAttributes member includes the FILE_ATTRIBUTE_REPARSE_POINT
  // attribute, this member specifies the reparse point tag."
  data->dwReserved0 = g_Volume->m_ReparseTag;
  return kFakeHandle;
}

BOOL WINAPI FakeFindClose(HANDLE) { return TRUE; }

BOOL WINAPI FakeGetFileInformationByHandle(HANDLE, LPBY_HANDLE_FILE_INFORMATION info) {
  *info = BY_HANDLE_FILE_INFORMATION{};
  info->dwFileAttributes = g_Volume->m_Attributes;
  info->nFileSizeLow = 5;
  info->nNumberOfLinks = 1;
  return TRUE;
}

BOOL WINAPI FakeCloseHandle(HANDLE) {
  ++g_Volume->m_Closes;
  return TRUE;
}

NTSTATUS NTAPI FakeQueryInformationFile(HANDLE, PIO_STATUS_BLOCK io, PVOID, ULONG, FILE_INFORMATION_CLASS) {
  // FindFirstStreamW on FAT: ERROR_INVALID_PARAMETER, the listing's status.
  io->Information = 0;
  return kStatusInvalidParameter;
}

BOOL WINAPI FakeDeviceIoControl(HANDLE, DWORD code, LPVOID, DWORD, LPVOID, DWORD, LPDWORD, LPOVERLAPPED) {
  if (code == FSCTL_SET_COMPRESSION && (g_Volume->m_FileSystemFlags & FILE_FILE_COMPRESSION) == 0) {
    ::SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI FakeGetVolumeInformationByHandle(HANDLE, LPWSTR, DWORD, LPDWORD, LPDWORD, LPDWORD flags, LPWSTR, DWORD) {
  if (flags != nullptr) *flags = g_Volume->m_FileSystemFlags;
  return TRUE;
}

DWORD WINAPI FakeOpenRaw(LPCWSTR, ULONG, PVOID* context) {
  *context = g_Volume;
  return ERROR_SUCCESS;
}

// "ReadEncryptedFileRaw ... calls the export callback function repeatedly
// until all data is exported"; a non-zero answer stops it with that error.
DWORD WINAPI FakeReadRaw(PFE_EXPORT_FUNC callback, PVOID callbackContext, PVOID) {
  for (std::string& chunk : g_Volume->m_Chunks) {
    const DWORD answer =
        callback(reinterpret_cast<PBYTE>(chunk.data()), callbackContext, static_cast<ULONG>(chunk.size()));
    if (answer != ERROR_SUCCESS) return answer;
  }
  return ERROR_SUCCESS;
}

// "The callback function ... sets *ulLength to 0 ... when there is no more
// data to import, and returns ERROR_SUCCESS"; any other answer is the
// import's failure.
DWORD WINAPI FakeWriteRaw(PFE_IMPORT_FUNC callback, PVOID callbackContext, PVOID) {
  std::vector<BYTE> buffer(g_Volume->m_ImportBuffer);
  for (;;) {
    ULONG length = static_cast<ULONG>(buffer.size());
    const DWORD answer = callback(buffer.data(), callbackContext, &length);
    if (answer != ERROR_SUCCESS) return answer;
    if (length == 0) return ERROR_SUCCESS;
    g_Volume->m_Imported.append(reinterpret_cast<const char*>(buffer.data()), length);
  }
}

VOID WINAPI FakeCloseRaw(PVOID) {}

const win32::SystemCalls kFake = {
    &FakeGetFileAttributes, &FakeCreateFile,     &FakeDeleteFile,
    &FakeFindFirstFile,     &FakeFindClose,      &FakeGetFileInformationByHandle,
    &FakeCloseHandle,       &FakeQueryInformationFile, &FakeDeviceIoControl,
    &FakeGetVolumeInformationByHandle, &FakeOpenRaw, &FakeReadRaw,
    &FakeWriteRaw,          &FakeCloseRaw,
};

class FakeSeam : public ::testing::Test {
 protected:
  FakeSeam() : m_Calls(kFake) { g_Volume = &m_Volume; }
  ~FakeSeam() override { g_Volume = nullptr; }

  FakeVolume m_Volume;
  win32::ScopedSystemCalls m_Calls;
};

// --- Re-opening a destination to write ------------------------------------

struct OpenCase {
  const char* name;
  DWORD attributes;
  DWORD tag;
  CreationDisposition disposition;
  ErrorCode result;
  bool deleted;         // the name was removed before the open
  DWORD attributesAsked;  // of HIDDEN and SYSTEM, what the open asked for
};
void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

class WriteOpen : public FakeSeam, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(WriteOpen, AnswersAsTheDocumentedCallsAllow) {
  const OpenCase& c = GetParam();
  m_Volume.m_Attributes = c.attributes;
  m_Volume.m_ReparseTag = c.tag;
  {
    CopyItem item;
    EXPECT_EQ(OpenCopyItem(u"C:\\d\\f", ItemAccess::Write, c.disposition, OpenOptions::BackupSemantics, item),
              c.result);
    EXPECT_EQ(item.IsOpen(), c.result == kErrSuccess);
  }
  EXPECT_EQ(m_Volume.m_Deleted, c.deleted);
  if (c.result == kErrSuccess) {
    EXPECT_EQ(m_Volume.m_CreateFlags & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM), c.attributesAsked);
    EXPECT_EQ(m_Volume.m_Closes, m_Volume.m_Opens);
  }
}

constexpr DWORD kHidden = FILE_ATTRIBUTE_HIDDEN;
constexpr DWORD kSystem = FILE_ATTRIBUTE_SYSTEM;
constexpr DWORD kArchive = FILE_ATTRIBUTE_ARCHIVE;
constexpr DWORD kReparse = FILE_ATTRIBUTE_REPARSE_POINT;
constexpr auto kCreate = CreationDisposition::CreateAlways;
constexpr auto kOpenAlways = CreationDisposition::OpenAlways;
constexpr auto kExisting = CreationDisposition::OpenExisting;

INSTANTIATE_TEST_SUITE_P(
    Destinations, WriteOpen,
    ::testing::Values(
        OpenCase{"new_file", kNone, 0, kCreate, kErrSuccess, false, 0},
        OpenCase{"plain_file_emptied", kArchive, 0, kCreate, kErrSuccess, false, 0},
        OpenCase{"hidden_file_emptied", kArchive | kHidden, 0, kCreate, kErrSuccess, false, kHidden},
        OpenCase{"system_file_emptied", kSystem, 0, kCreate, kErrSuccess, false, kSystem},
        OpenCase{"desktop_ini_emptied", kHidden | kSystem, 0, kCreate, kErrSuccess, false, kHidden | kSystem},
        OpenCase{"hidden_file_opened", kHidden, 0, kOpenAlways, kErrSuccess, false, 0},
        OpenCase{"deduplicated_file_written_through", kArchive | kReparse, kTagDedup, kCreate, kErrSuccess, false, 0},
        OpenCase{"deduplicated_file_opened", kArchive | kReparse, kTagDedup, kExisting, kErrSuccess, false, 0},
        OpenCase{"cloud_placeholder_written_through", kArchive | kReparse, kTagCloud, kOpenAlways, kErrSuccess,
                 false, 0},
        OpenCase{"hidden_deduplicated_file_emptied", kHidden | kReparse, kTagDedup, kCreate, kErrSuccess, false,
                 kHidden},
        OpenCase{"symbolic_link_replaced", kReparse, kTagSymlink, kCreate, kErrSuccess, true, 0},
        OpenCase{"hidden_symbolic_link_replaced", kHidden | kReparse, kTagSymlink, kCreate, kErrSuccess, true, 0},
        OpenCase{"symbolic_link_never_opened_through", kReparse, kTagSymlink, kExisting, kErrAccessDenied, false, 0},
        OpenCase{"junction_refused", FILE_ATTRIBUTE_DIRECTORY | kReparse, kTagMountPoint, kOpenAlways,
                 kErrDirectory, false, 0}),
    [](const ::testing::TestParamInfo<OpenCase>& row) { return std::string(row.param.name); });

// --- File systems without streams or compression ---------------------------

TEST_F(FakeSeam, AVolumeWithoutNamedStreamsListsTheUnnamedStreamAlone) {
  m_Volume.m_Attributes = kArchive;
  m_Volume.m_FileSystemFlags = FILE_CASE_PRESERVED_NAMES | FILE_UNICODE_ON_DISK;  // FAT32, exFAT
  CopyItem item;
  ASSERT_EQ(OpenCopyItem(u"E:\\f", ItemAccess::Read, kExisting, OpenOptions::BackupSemantics, item), kErrSuccess);
  EXPECT_FALSE(KeepsNamedStreams(item));
  std::vector<StreamEntry> streams;
  ASSERT_EQ(ListStreams(item, streams), kErrSuccess);
  ASSERT_EQ(streams.size(), 1u);
  EXPECT_EQ(streams[0].m_Name, u"::$DATA");
  EXPECT_EQ(streams[0].m_Size, 5u);
}

TEST_F(FakeSeam, AListingThatFailsOnNtfsIsTheFailure) {
  m_Volume.m_Attributes = kArchive;
  CopyItem item;
  ASSERT_EQ(OpenCopyItem(u"C:\\f", ItemAccess::Read, kExisting, OpenOptions::BackupSemantics, item), kErrSuccess);
  EXPECT_TRUE(KeepsNamedStreams(item));
  std::vector<StreamEntry> streams;
  EXPECT_EQ(ListStreams(item, streams), static_cast<ErrorCode>(ERROR_INVALID_PARAMETER));
}

struct CompressionCase {
  const char* name;
  DWORD fileSystemFlags;
  ErrorCode result;
};
void PrintTo(const CompressionCase& c, std::ostream* os) { *os << c.name; }

class Compression : public FakeSeam, public ::testing::WithParamInterface<CompressionCase> {};

TEST_P(Compression, IsBestEffortWhereTheVolumeCompressesNothing) {
  m_Volume.m_Attributes = kArchive;
  m_Volume.m_FileSystemFlags = GetParam().fileSystemFlags;
  CopyItem item;
  ASSERT_EQ(OpenCopyItem(u"E:\\f", ItemAccess::Write, kOpenAlways, OpenOptions::BackupSemantics, item), kErrSuccess);
  EXPECT_EQ(SetCompression(item, COMPRESSION_FORMAT_DEFAULT), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(Volumes, Compression,
                         ::testing::Values(CompressionCase{"ntfs", FILE_NAMED_STREAMS | FILE_FILE_COMPRESSION, 0},
                                           CompressionCase{"fat", FILE_UNICODE_ON_DISK, 0},
                                           CompressionCase{"refs", FILE_NAMED_STREAMS, 0}),
                         [](const ::testing::TestParamInfo<CompressionCase>& row) {
                           return std::string(row.param.name);
                         });

BOOL WINAPI RefusingDeviceIoControl(HANDLE, DWORD, LPVOID, DWORD, LPVOID, DWORD, LPDWORD, LPOVERLAPPED) {
  ::SetLastError(ERROR_ACCESS_DENIED);
  return FALSE;
}

TEST_F(FakeSeam, ACompressingVolumeThatRefusesIsTheFailure) {
  m_Volume.m_Attributes = kArchive;
  m_Volume.m_FileSystemFlags = FILE_FILE_COMPRESSION;
  win32::SystemCalls refusing = kFake;
  refusing.m_DeviceIoControl = &RefusingDeviceIoControl;
  win32::ScopedSystemCalls scoped(refusing);
  CopyItem item;
  ASSERT_EQ(OpenCopyItem(u"C:\\f", ItemAccess::Write, kOpenAlways, OpenOptions::BackupSemantics, item), kErrSuccess);
  EXPECT_EQ(SetCompression(item, COMPRESSION_FORMAT_DEFAULT), kErrAccessDenied);
}

// --- The raw copy of an encrypted file --------------------------------------

struct RawCase {
  const char* name;
  std::vector<std::string> chunks;
  ULONG importBuffer;
};
void PrintTo(const RawCase& c, std::ostream* os) { *os << c.name; }

class EncryptedRaw : public FakeSeam, public ::testing::WithParamInterface<RawCase> {};

TEST_P(EncryptedRaw, EndsWithSuccessAsSoonAsTheExportEnds) {
  m_Volume.m_Chunks = GetParam().chunks;
  m_Volume.m_ImportBuffer = GetParam().importBuffer;
  std::string expected;
  for (const std::string& chunk : GetParam().chunks) expected += chunk;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(CopyEncryptedRaw(u"C:\\s", u"C:\\d", nullptr, nullptr, expected.size(), false), kErrSuccess);
  // The hand-over waits 10 s at most: an end that is never signalled shows
  // as that wait.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(m_Volume.m_Imported, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Exports, EncryptedRaw,
    ::testing::Values(RawCase{"empty", {}, 64}, RawCase{"one_chunk", {"header and data"}, 64},
                      RawCase{"chunks_larger_than_the_import_buffer", {std::string(100, 'a'), std::string(7, 'b'),
                                                                       std::string(300, 'c')},
                              16}),
    [](const ::testing::TestParamInfo<RawCase>& row) { return std::string(row.param.name); });

std::uint32_t CancelAtOnce(std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, std::uint32_t, std::uint32_t,
                           std::intptr_t, std::intptr_t, void*) {
  return 1;  // PROGRESS_CANCEL
}

TEST_F(FakeSeam, ACancelledRawCopyStopsBothSidesWithoutWaitingOut) {
  m_Volume.m_Chunks = {std::string(100, 'a'), std::string(100, 'b')};
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(CopyEncryptedRaw(u"C:\\s", u"C:\\d", &CancelAtOnce, nullptr, 200, false),
            static_cast<ErrorCode>(ERROR_OPERATION_ABORTED));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
}  // namespace tnv::platform
#endif  // _WIN32
