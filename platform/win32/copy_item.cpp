// The content copier's operations on Windows: CreateFileW with the rights,
// disposition and flags that the copier's words map to, the native
// information, stream, extended-attribute and security calls (their statuses
// turned into error codes), read-only file mappings in views handed straight
// to WriteFile, and the compression and sparse controls.
#include "platform/copy_item.h"

#include <windows.h>
#include <winioctl.h>
#include <winternl.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/file_names.h"
#include "platform/win32/system_calls.h"
#include "platform/win32/wide.h"

extern "C" {
// Native calls declared by hand with C linkage. The linker matches them by name alone, so a wrong
// parameter list here would still link and then corrupt the call.
NTSTATUS NTAPI NtSetInformationFile(HANDLE FileHandle, PIO_STATUS_BLOCK IoStatusBlock, PVOID FileInformation,
                                    ULONG Length, FILE_INFORMATION_CLASS FileInformationClass);
NTSTATUS NTAPI NtQueryEaFile(HANDLE FileHandle, PIO_STATUS_BLOCK IoStatusBlock, PVOID Buffer, ULONG Length,
                             BOOLEAN ReturnSingleEntry, PVOID EaList, ULONG EaListLength, PULONG EaIndex,
                             BOOLEAN RestartScan);
NTSTATUS NTAPI NtSetEaFile(HANDLE FileHandle, PIO_STATUS_BLOCK IoStatusBlock, PVOID Buffer, ULONG Length);
NTSTATUS NTAPI NtQuerySecurityObject(HANDLE Handle, SECURITY_INFORMATION SecurityInformation,
                                     PSECURITY_DESCRIPTOR SecurityDescriptor, ULONG Length, PULONG LengthNeeded);
NTSTATUS NTAPI NtSetSecurityObject(HANDLE Handle, SECURITY_INFORMATION SecurityInformation,
                                   PSECURITY_DESCRIPTOR SecurityDescriptor);
}

// windows.h maps these names to their W forms; ours are the portable operations.
#undef DeleteFile
#undef MoveFile

namespace tnv::platform {
namespace {

// Information classes given by number, because the enumeration in winternl.h does not name them.
constexpr FILE_INFORMATION_CLASS kFileBasicInformation = static_cast<FILE_INFORMATION_CLASS>(4);
constexpr FILE_INFORMATION_CLASS kFileEaInformation = static_cast<FILE_INFORMATION_CLASS>(7);
constexpr FILE_INFORMATION_CLASS kFileStreamInformation = static_cast<FILE_INFORMATION_CLASS>(22);
constexpr NTSTATUS kStatusInfoLengthMismatch = static_cast<NTSTATUS>(0xC0000004L);
constexpr NTSTATUS kStatusNoEasOnFile = static_cast<NTSTATUS>(0xC0000052L);
constexpr NTSTATUS kStatusBufferOverflow = static_cast<NTSTATUS>(0x80000005L);
constexpr NTSTATUS kStatusBufferTooSmall = static_cast<NTSTATUS>(0xC0000023L);
// The four bits are 1, 2, 4 and 8. The SACL bit needs ACCESS_SYSTEM_SECURITY on the handle, so an
// item must be opened with ItemAccess::SystemSecurity before its security is read or written with
// this mask.
constexpr SECURITY_INFORMATION kAllSecurity = 0xF;  // owner, group, DACL, SACL
constexpr ULONG kStreamBufferStep = 1024;
constexpr DWORD kRangeBufferStep = 4096;

HANDLE H(const CopyItem& item) { return reinterpret_cast<HANDLE>(item.m_Native); }

// Mirrors the native basic-information record byte for byte: four 8-byte times, the attributes and
// 4 bytes of padding make 40. The kernel checks the length passed with it, so fields must not be
// added or reordered.
struct BasicInfoRecord {
  LARGE_INTEGER CreationTime;
  LARGE_INTEGER LastAccessTime;
  LARGE_INTEGER LastWriteTime;
  LARGE_INTEGER ChangeTime;
  ULONG FileAttributes;
  ULONG Padding;
};
static_assert(sizeof(BasicInfoRecord) == 40);

// Head of one entry in the native stream listing. StreamName is only the start of the name: it
// runs on for StreamNameLength bytes, not units, and has no terminating NUL.
struct StreamInfoRecord {
  ULONG NextEntryOffset;
  ULONG StreamNameLength;
  LARGE_INTEGER StreamSize;
  LARGE_INTEGER StreamAllocationSize;
  WCHAR StreamName[1];
};

// Meant for failed statuses only. A status that maps to error 0 becomes kErrInvalidFunction, so a
// failure can never reach the caller looking like success.
[[nodiscard]] ErrorCode FromStatus(NTSTATUS status) {
  const ULONG error = ::RtlNtStatusToDosError(status);
  return error == 0 ? kErrInvalidFunction : error;
}

// A native status as the layer's result: success (warnings and information
// included) is 0, a buffer too small is kErrInsufficientBuffer whichever way
// the call said it.
[[nodiscard]] ErrorCode ResultOfStatus(NTSTATUS status) {
  if (NT_SUCCESS(status)) return kErrSuccess;
  // NT_SUCCESS accepts only non-negative statuses. The overflow status 0x80000005 is a warning and
  // negative as an NTSTATUS, so it arrives here and tells the caller to come back with a larger
  // buffer.
  if (status == kStatusBufferTooSmall || status == kStatusBufferOverflow) return kErrInsufficientBuffer;
  return FromStatus(status);
}

// The rights each word of the copier's access stands for. SYNCHRONIZE comes
// with every open, as the generic rights give it.
DWORD DesiredAccess(ItemAccess access) {
  struct Right {
    ItemAccess m_Word;
    DWORD m_Rights;
  };
  // One row per word, combined by OR. ReadContent with ReadAttributes gives SYNCHRONIZE | 0x1 |
  // 0x80, which is 0x100081. A new ItemAccess word without a row here would be dropped silently.
  static constexpr Right kRights[] = {
      {ItemAccess::ReadContent, FILE_READ_DATA},
      {ItemAccess::WriteContent, FILE_WRITE_DATA | FILE_APPEND_DATA},
      {ItemAccess::ReadAttributes, FILE_READ_ATTRIBUTES},
      {ItemAccess::WriteAttributes, FILE_WRITE_ATTRIBUTES},
      {ItemAccess::ReadExtendedAttributes, FILE_READ_EA},
      {ItemAccess::WriteExtendedAttributes, FILE_WRITE_EA},
      {ItemAccess::ReadSecurity, READ_CONTROL},
      {ItemAccess::WriteSecurity, WRITE_OWNER | WRITE_DAC},
      {ItemAccess::SystemSecurity, ACCESS_SYSTEM_SECURITY},
  };
  DWORD rights = SYNCHRONIZE;
  for (const Right& right : kRights)
    if (HasAny(access, right.m_Word)) rights |= right.m_Rights;
  return rights;
}

DWORD CreationOf(CreationDisposition disposition) {
  switch (disposition) {
    case CreationDisposition::OpenExisting: return OPEN_EXISTING;
    case CreationDisposition::OpenAlways: return OPEN_ALWAYS;
    // Unlike OpenAlways, which keeps the content of an existing file, this one empties it.
    case CreationDisposition::CreateAlways: return CREATE_ALWAYS;
  }
  // Reached only by a value outside the enumeration; opening what exists is the choice that
  // creates and empties nothing.
  return OPEN_EXISTING;
}

DWORD FlagsOf(OpenOptions options) {
  DWORD flags = 0;
  if (HasAny(options, OpenOptions::LinkItself)) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  // CreateFileW gives no handle to a directory without this flag.
  if (HasAny(options, OpenOptions::BackupSemantics)) flags |= FILE_FLAG_BACKUP_SEMANTICS;
  return flags;
}

// The link test has to come first, since a junction or directory symbolic link carries the
// directory attribute as well. Without openReparse the open has followed the link, so the item is
// classed by what it led to.
CopyItemKind KindOfAttributes(DWORD attributes, bool openReparse) {
  if (openReparse && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return CopyItemKind::Link;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return CopyItemKind::Directory;
  return CopyItemKind::File;
}

// Only a name-surrogate reparse point (symbolic link, junction, mount point)
// stands for another name; the others (deduplicated files, cloud
// placeholders) are files in their own right, written through like any.
bool IsLinkAt(const std::wstring& name) {
  // For a reparse point the search data holds the reparse tag in dwReserved0. The field means
  // nothing for other files, so the caller checks FILE_ATTRIBUTE_REPARSE_POINT first.
  WIN32_FIND_DATAW data{};
  HANDLE find = win32::Calls().m_FindFirstFile(name.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return true;  // unknown: never written through
  (void)win32::Calls().m_FindClose(find);  // a search handle: closing it cannot lose data
  // Tests one bit of the tag, 0x20000000. A symbolic link's tag 0xA000000C has it; a deduplicated
  // file's tag 0x80000013 does not.
  return IsReparseTagNameSurrogate(data.dwReserved0);
}

}  // namespace

CopyItem& CopyItem::operator=(CopyItem&& other) noexcept {
  // Without this test, assigning an item to itself would close its own handle.
  if (this != &other) {
    Close();
    m_Native = other.m_Native;
    // The source gives up its handle value, so just one of the two items closes the handle.
    other.m_Native = kInvalid;
    m_Kind = other.m_Kind;
    m_OpenNote = other.m_OpenNote;
    m_Path = std::move(other.m_Path);
    m_PathOnly = other.m_PathOnly;
    m_Mode = other.m_Mode;
    m_Size = other.m_Size;
    m_Created = other.m_Created;
    m_MayHaveAccessList = other.m_MayHaveAccessList;
    m_Parent = other.m_Parent;
    other.m_Parent = kInvalid;
  }
  return *this;
}

// May be called repeatedly: the handle is marked invalid after closing, and a second call does
// nothing. Only the handle goes; the path, kind and size stay as they were.
void CopyItem::Close() {
  if (m_Native != kInvalid) win32::Calls().m_CloseHandle(reinterpret_cast<HANDLE>(m_Native));
  m_Native = kInvalid;
}

// Works in three stages: it looks at what already bears the name, removes a link that a write
// would otherwise follow, then opens the name and reads kind and size from the handle. The old
// handle of `out` is closed before anything can fail, so after an error the item is not open.
ErrorCode OpenCopyItem(std::u16string_view path, ItemAccess access, CreationDisposition disposition,
                       OpenOptions options, CopyItem& out) {
  const win32::SystemCalls& calls = win32::Calls();
  out.Close();
  out.m_OpenNote = kErrSuccess;
  const std::wstring name = win32::Wide(path);
  const bool openReparse = HasAny(options, OpenOptions::LinkItself);
  const bool wantsWrite = HasAny(access, ItemAccess::WriteContent);
  // Stays at this value when the name is absent or when the lookup below is not needed; both later
  // tests then skip their work.
  DWORD existing = INVALID_FILE_ATTRIBUTES;
  if (wantsWrite || disposition == CreationDisposition::CreateAlways)
    existing = calls.m_GetFileAttributes(name.c_str());
  if (wantsWrite && !openReparse && existing != INVALID_FILE_ATTRIBUTES &&
      (existing & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsLinkAt(name)) {
    // Never write through a link: a link at the destination is replaced by
    // the new file; one that leads to a directory cannot be, and is refused.
    if (disposition == CreationDisposition::OpenExisting) return kErrAccessDenied;
    // Reached for OpenAlways and CreateAlways; a link to a directory is left in place and the
    // caller is told.
    if ((existing & FILE_ATTRIBUTE_DIRECTORY) != 0) return kErrDirectory;
    // Deleting the name removes the link alone; the file it leads to keeps its content.
    if (!calls.m_DeleteFile(name.c_str())) return ::GetLastError();
    // The name is now free, so the removed link's hidden and system attributes must not be carried
    // into the flags below.
    existing = INVALID_FILE_ATTRIBUTES;
  }
  DWORD flags = FlagsOf(options);
  // Emptying an existing hidden or system file is refused (5) unless the
  // open asks for the same two attributes the file has.
  if (disposition == CreationDisposition::CreateAlways && existing != INVALID_FILE_ATTRIBUTES)
    flags |= existing & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  // Sharing only reads means the open fails while another handle has the file open for writing,
  // and that nobody can open it for writing or deletion while this handle lives.
  HANDLE handle = calls.m_CreateFile(name.c_str(), DesiredAccess(access), FILE_SHARE_READ, nullptr,
                                     CreationOf(disposition), flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return ::GetLastError();
  // After a successful open with OPEN_ALWAYS or CREATE_ALWAYS, the last error tells whether the
  // file was there before. It must be read before another system call replaces it.
  out.m_OpenNote = ::GetLastError() == ERROR_ALREADY_EXISTS ? kErrAlreadyExists : kErrSuccess;
  out.m_Native = reinterpret_cast<std::intptr_t>(handle);
  out.m_Path.assign(path);
  BY_HANDLE_FILE_INFORMATION info{};
  if (calls.m_GetFileInformationByHandle(handle, &info)) {
    out.m_Kind = KindOfAttributes(info.dwFileAttributes, openReparse);
    // The size comes in two halves: high 1 and low 5 give 4294967301.
    out.m_Size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  } else {
    // The open itself succeeded, so a failed query does not fail the call; the item is treated as
    // a plain file.
    out.m_Kind = CopyItemKind::File;
  }
  return kErrSuccess;
}

ErrorCode QueryBasicInformation(const CopyItem& item, BasicInformation& out) {
  BasicInfoRecord record{};
  IO_STATUS_BLOCK io{};
  const NTSTATUS status = ::NtQueryInformationFile(H(item), &io, &record, sizeof record, kFileBasicInformation);
  if (!NT_SUCCESS(status)) return FromStatus(status);
  // Reset only after the query succeeded, so on failure the caller's values are untouched. The
  // times are passed on as the system's raw 100-nanosecond counts.
  out = BasicInformation{};
  out.m_CreationTime = record.CreationTime.QuadPart;
  out.m_LastAccessTime = record.LastAccessTime.QuadPart;
  out.m_LastWriteTime = record.LastWriteTime.QuadPart;
  out.m_ChangeTime = record.ChangeTime.QuadPart;
  out.m_Attributes = record.FileAttributes;
  out.m_DosAttributes = record.FileAttributes;
  return kErrSuccess;
}

ErrorCode SetBasicInformation(CopyItem& item, const BasicInformation& info) {
  BasicInfoRecord record{};
  record.CreationTime.QuadPart = info.m_CreationTime;
  record.LastAccessTime.QuadPart = info.m_LastAccessTime;
  record.LastWriteTime.QuadPart = info.m_LastWriteTime;
  // A zero time tells the system to leave that time alone, so the change time is not set here. The
  // same holds for the other times and the attributes when the caller passes 0.
  record.ChangeTime.QuadPart = 0;
  record.FileAttributes = info.m_Attributes;
  IO_STATUS_BLOCK io{};
  const NTSTATUS status = NtSetInformationFile(H(item), &io, &record, sizeof record, kFileBasicInformation);
  return NT_SUCCESS(status) ? kErrSuccess : FromStatus(status);
}

// Reads the whole listing into one buffer, then walks its chain of entries. The unnamed data
// stream is listed too, under the name ::$DATA.
ErrorCode ListStreams(const CopyItem& item, std::vector<StreamEntry>& out) {
  out.clear();
  std::vector<unsigned char> buffer(kStreamBufferStep);
  IO_STATUS_BLOCK io{};
  NTSTATUS status;
  for (;;) {
    status = win32::Calls().m_NtQueryInformationFile(H(item), &io, buffer.data(), static_cast<ULONG>(buffer.size()),
                                                     kFileStreamInformation);
    // Both statuses mean the buffer is too small: the first when not even a fixed record fits, the
    // second when the list was cut short. Each retry fetches the list anew from its start, so
    // partial results are never used.
    if (status != kStatusInfoLengthMismatch && status != kStatusBufferOverflow) break;
    buffer.resize(buffer.size() + kStreamBufferStep);
  }
  if (!NT_SUCCESS(status)) {
    // FAT and exFAT keep no streams and refuse the listing (87): a file there
    // has its unnamed stream alone, a directory none.
    if ((win32::FileSystemFlags(H(item)) & FILE_NAMED_STREAMS) == 0) {
      // The size is the one taken when the item was opened, not a fresh query.
      if (item.m_Kind == CopyItemKind::File) out.push_back({u"::$DATA", item.m_Size});
      return kErrSuccess;
    }
    return FromStatus(status);
  }
  // A directory without named streams returns no bytes. Walking on would read the zeroed buffer as
  // an entry with an empty name.
  if (io.Information == 0) return kErrSuccess;
  for (std::size_t at = 0;;) {
    const auto* entry = reinterpret_cast<const StreamInfoRecord*>(buffer.data() + at);
    StreamEntry stream;
    // The length is in bytes: 14 for ::$DATA, which makes 7 units.
    stream.m_Name = win32::FromWide(entry->StreamName, entry->StreamNameLength / sizeof(WCHAR));
    stream.m_Size = static_cast<std::uint64_t>(entry->StreamSize.QuadPart);
    out.push_back(std::move(stream));
    if (entry->NextEntryOffset == 0) break;
    // The offset counts from the current entry, not from the start of the buffer, and 0 marks the
    // last one. An entry named ::$DATA takes 24 + 14 = 38 bytes, so with 8-byte alignment the next
    // begins 40 further on.
    at += entry->NextEntryOffset;
  }
  return kErrSuccess;
}

bool KeepsNamedStreams(const CopyItem& item) {
  return (win32::FileSystemFlags(H(item)) & FILE_NAMED_STREAMS) != 0;
}

ErrorCode FileSize(const CopyItem& item, std::uint64_t& size) {
  LARGE_INTEGER value{};
  if (!::GetFileSizeEx(H(item), &value)) return ::GetLastError();
  size = static_cast<std::uint64_t>(value.QuadPart);
  return kErrSuccess;
}

ErrorCode SetFileSize(CopyItem& item, std::uint64_t size) {
  LARGE_INTEGER position{};
  position.QuadPart = static_cast<LONGLONG>(size);
  // SetEndOfFile cuts or extends the file at the current file pointer, so the pointer must be
  // moved first.
  if (!::SetFilePointerEx(H(item), position, nullptr, FILE_BEGIN) || !::SetEndOfFile(H(item)))
    return ::GetLastError();
  // Goes back to the start, because a later write that relies on the file pointer would otherwise
  // begin at the new end.
  position.QuadPart = 0;
  if (!::SetFilePointerEx(H(item), position, nullptr, FILE_BEGIN)) return ::GetLastError();
  return kErrSuccess;
}

RangeSource::~RangeSource() {
  // Both 0 and -1 stand for no mapping. The source's file handle is not closed here; it still
  // belongs to the CopyItem.
  if (m_Mapping != -1 && m_Mapping != 0) ::CloseHandle(reinterpret_cast<HANDLE>(m_Mapping));
}

// The mapping is created with exactly streamSize bytes, split into two 32-bit halves. An empty
// file cannot be mapped, so a size of 0 on one comes back as an error. A read-only mapping cannot
// be larger than its file either.
ErrorCode OpenRangeSource(const CopyItem& source, std::uint64_t streamSize, RangeSource& out) {
  HANDLE mapping = ::CreateFileMappingW(H(source), nullptr, PAGE_READONLY, static_cast<DWORD>(streamSize >> 32),
                                        static_cast<DWORD>(streamSize & 0xFFFFFFFF), nullptr);
  if (mapping == nullptr) return ::GetLastError();
  // Only the handle's value is noted; ownership stays with the source item.
  out.m_Source = source.m_Native;
  out.m_Mapping = reinterpret_cast<std::intptr_t>(mapping);
  return kErrSuccess;
}

// Copies one piece by mapping it and writing straight from the view to the same offset in the
// destination. The offset must be a multiple of the system's allocation granularity, or the view
// cannot be mapped, and the length must fit in 32 bits. It moves the destination's file pointer,
// so two chunks must not be written through one handle at once.
ErrorCode RangeSource::CopyChunk(CopyItem& destination, std::uint64_t offset, std::uint64_t length) {
  LARGE_INTEGER position{};
  position.QuadPart = static_cast<LONGLONG>(offset);
  if (!::SetFilePointerEx(H(destination), position, nullptr, FILE_BEGIN)) return ::GetLastError();
  void* view = ::MapViewOfFileEx(reinterpret_cast<HANDLE>(m_Mapping), FILE_MAP_READ, static_cast<DWORD>(offset >> 32),
                                 static_cast<DWORD>(offset & 0xFFFFFFFF), static_cast<SIZE_T>(length), nullptr);
  // Every mapping failure is reported with this one code, whatever the system's own error was.
  if (view == nullptr) return kErrAccessDenied;
  DWORD written = 0;
  const BOOL ok = ::WriteFile(H(destination), view, static_cast<DWORD>(length), &written, nullptr);
  // Taken before the view is unmapped, since that call may replace the last error.
  const DWORD error = ok ? ERROR_SUCCESS : ::GetLastError();
  ::UnmapViewOfFile(view);
  if (!ok) return error;
  // A write that succeeds but comes up short is taken to mean that the volume ran out of room.
  if (written != length) return kErrDiskFull;
  return kErrSuccess;
}

// Lists the parts of the first `size` bytes that have storage behind them. What lies between the
// ranges is a hole in a sparse file and reads as zeros.
ErrorCode AllocatedRanges(const CopyItem& item, std::uint64_t size, std::vector<ByteRange>& out) {
  out.clear();
  FILE_ALLOCATED_RANGE_BUFFER query{};
  query.FileOffset.QuadPart = 0;
  query.Length.QuadPart = static_cast<LONGLONG>(size);
  // An entry is 16 bytes, so 4096 bytes hold 256 ranges; each retry adds room for another 256.
  std::vector<FILE_ALLOCATED_RANGE_BUFFER> ranges(kRangeBufferStep / sizeof(FILE_ALLOCATED_RANGE_BUFFER));
  DWORD returned = 0;
  for (;;) {
    if (::DeviceIoControl(H(item), FSCTL_QUERY_ALLOCATED_RANGES, &query, sizeof query, ranges.data(),
                          static_cast<DWORD>(ranges.size() * sizeof(FILE_ALLOCATED_RANGE_BUFFER)), &returned, nullptr))
      break;
    const DWORD error = ::GetLastError();
    // More ranges exist than fit. The query still starts at offset 0, so the next call fills the
    // larger buffer from the beginning.
    if (error != ERROR_MORE_DATA) return error;
    ranges.resize(ranges.size() + kRangeBufferStep / sizeof(FILE_ALLOCATED_RANGE_BUFFER));
  }
  // The count comes from the bytes returned, not from the buffer's size: 48 bytes are 3 ranges.
  const std::size_t count = returned / sizeof(FILE_ALLOCATED_RANGE_BUFFER);
  for (std::size_t i = 0; i < count; ++i)
    out.push_back({static_cast<std::uint64_t>(ranges[i].FileOffset.QuadPart),
                   static_cast<std::uint64_t>(ranges[i].Length.QuadPart)});
  return kErrSuccess;
}

void SetSparse(CopyItem& item) {
  DWORD returned = 0;
  (void)::DeviceIoControl(H(item), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);  // not checked
}

// Fills the buffer up to its current size, so the caller must size it beforehand. On
// kErrInsufficientBuffer the caller can enlarge it and call again: the scan restarts at the first
// attribute each time. Success with `returned` at 0 means the file has none.
ErrorCode QueryExtendedAttributes(const CopyItem& item, std::vector<unsigned char>& buffer, std::uint32_t& returned) {
  returned = 0;
  IO_STATUS_BLOCK io{};
  const NTSTATUS status = NtQueryEaFile(H(item), &io, buffer.data(), static_cast<ULONG>(buffer.size()), FALSE,
                                        nullptr, 0, nullptr, TRUE);
  if (status == kStatusNoEasOnFile) return kErrSuccess;  // none to carry
  const ErrorCode result = ResultOfStatus(status);
  if (result == kErrSuccess) returned = static_cast<std::uint32_t>(io.Information);
  return result;
}

ErrorCode ExtendedAttributesSize(const CopyItem& item, std::uint32_t& size) {
  ULONG eaSize = 0;
  IO_STATUS_BLOCK io{};
  const NTSTATUS status = ::NtQueryInformationFile(H(item), &io, &eaSize, sizeof eaSize, kFileEaInformation);
  if (!NT_SUCCESS(status)) return FromStatus(status);
  size = eaSize;
  return kErrSuccess;
}

ErrorCode SetExtendedAttributes(CopyItem& item, const unsigned char* list, std::uint32_t length) {
  IO_STATUS_BLOCK io{};
  // The list must be in the native chained layout, as QueryExtendedAttributes delivers it. The
  // cast only satisfies the native signature, which takes a non-const pointer.
  const NTSTATUS status = NtSetEaFile(H(item), &io, const_cast<unsigned char*>(list), length);
  return NT_SUCCESS(status) ? kErrSuccess : FromStatus(status);
}

ErrorCode QuerySecurityObject(const CopyItem& item, unsigned char* buffer, std::uint32_t size,
                              std::uint32_t& needed) {
  ULONG length = 0;
  const NTSTATUS status = NtQuerySecurityObject(H(item), kAllSecurity, buffer, size, &length);
  // Set on failure too. A call with size 0 therefore gives kErrInsufficientBuffer together with
  // the length to allocate for the second call.
  needed = length;
  return ResultOfStatus(status);
}

ErrorCode SetSecurityObject(CopyItem& item, const unsigned char* descriptor, std::uint32_t /*size*/) {
  // Replaces all four parts at once, so the handle needs both WriteSecurity and SystemSecurity.
  // The size is not needed, as the descriptor describes its own extent.
  return ResultOfStatus(NtSetSecurityObject(H(item), kAllSecurity, const_cast<unsigned char*>(descriptor)));
}

ErrorCode KeepSecurityParts(const CopyItem& /*from*/, CopyItem& /*to*/, std::uint32_t /*parts*/) {
  return kErrSuccess;  // the copy inherits its folder's security, as CopyFile leaves it
}

// On failure `format` keeps the value the caller put in.
ErrorCode GetCompression(const CopyItem& item, std::uint16_t& format) {
  USHORT value = format;
  DWORD returned = 0;
  if (!::DeviceIoControl(H(item), FSCTL_GET_COMPRESSION, nullptr, 0, &value, sizeof value, &returned, nullptr))
    return ::GetLastError();
  format = value;
  return kErrSuccess;
}

ErrorCode SetCompression(CopyItem& item, std::uint16_t format) {
  USHORT value = format;
  DWORD returned = 0;
  if (win32::Calls().m_DeviceIoControl(H(item), FSCTL_SET_COMPRESSION, &value, sizeof value, nullptr, 0, &returned,
                                       nullptr))
    return kErrSuccess;
  // Saved before the volume's flags are asked for, since that query may replace the last error.
  const DWORD error = ::GetLastError();
  // A volume that compresses no files (FAT, exFAT, ReFS) takes the copy
  // uncompressed: compression is the best it can do, not the item's failure.
  if ((win32::FileSystemFlags(H(item)) & FILE_FILE_COMPRESSION) == 0) return kErrSuccess;
  return error;
}

ErrorCode RecreateSpecialFile(const CopyItem&, std::u16string_view) { return kErrNotSupported; }

// Gives 0xFFFFFFFF when the attributes cannot be read, for instance because the name does not
// exist; the caller must test for that before testing single bits.
std::uint32_t NameAttributes(std::u16string_view path) { return ::GetFileAttributesW(win32::Wide(path).c_str()); }

ErrorCode SetNameAttributes(std::u16string_view path, std::uint32_t attributes) {
  if (!::SetFileAttributesW(win32::Wide(path).c_str(), attributes)) return ::GetLastError();
  return kErrSuccess;
}

ErrorCode DeleteFileName(std::u16string_view path) {
  if (!::DeleteFileW(win32::Wide(path).c_str())) return ::GetLastError();
  return kErrSuccess;
}

// Deletes one name of a file, even a read-only one. Hard links share one set of attributes, so
// clearing them to allow the deletion changes them for every other name as well; they are put back
// through one of the remaining names.
ErrorCode DeleteNameKeepingLinkAttributes(std::u16string_view path) {
  const std::wstring name = win32::Wide(path);
  BY_HANDLE_FILE_INFORMATION info{};
  bool haveInfo = false;
  {
    // The inner block closes this handle before the deletion. It does not share deletion, so
    // DeleteFileW would fail with a sharing violation while it was open.
    win32::UniqueHandle file(::CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES | FILE_READ_EA, FILE_SHARE_READ,
                                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.Valid()) haveInfo = ::GetFileInformationByHandle(file.Get(), &info) != 0;
  }
  if (haveInfo && info.nNumberOfLinks > 1) {
    std::vector<std::u16string> names;
    const ErrorCode listed = ListFileNames(path, names);
    // Returns before any attribute was changed, so the file is left as it was.
    if (listed != kErrSuccess) return listed;
    std::wstring other;
    for (const std::u16string& candidate : names) {
      const std::wstring wide = win32::Wide(candidate);
      // Compares text without regard to case, so `path` has to be spelled the way ListFileNames
      // spells it. The first name that differs is enough, since each link reaches the same
      // attributes.
      if (_wcsicmp(wide.c_str(), name.c_str()) != 0) {
        other = wide;
        break;
      }
    }
    ::SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL);
    const BOOL deleted = ::DeleteFileW(name.c_str());
    // Kept aside because restoring the attributes below may replace the last error.
    const DWORD error = deleted ? ERROR_SUCCESS : ::GetLastError();
    // Runs whether or not the deletion succeeded, so a failed attempt does not leave the file
    // stripped of its attributes.
    if (!other.empty()) ::SetFileAttributesW(other.c_str(), info.dwFileAttributes);
    return error;
  }
  ::SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL);
  // The file has a single name, or its link count could not be read; no other name is known
  // through which to restore attributes.
  if (!::DeleteFileW(name.c_str())) return ::GetLastError();
  return kErrSuccess;
}

ErrorCode MoveName(std::u16string_view from, std::u16string_view to) {
  // Fails when `to` already exists, so nothing is overwritten. A file may move to another volume,
  // a directory may not.
  if (!::MoveFileW(win32::Wide(from).c_str(), win32::Wide(to).c_str())) return ::GetLastError();
  return kErrSuccess;
}

bool IsVolumeMountRoot(std::u16string_view path) {
  std::wstring name = win32::Wide(path);
  // The system call demands a trailing backslash, so C:\mnt is asked about as C:\mnt\.
  if (name.empty() || name.back() != L'\\') name += L'\\';
  wchar_t volume[260];
  return ::GetVolumeNameForVolumeMountPointW(name.c_str(), volume, 260) != 0;
}

}  // namespace tnv::platform
