/*
 * Replaces a file by writing a new one beside it and renaming that over the old name, so the old
 * content stays until the new is ready. Create opens the new file; the caller writes through the
 * handle and closes it, then calls Commit to rename or Discard to delete. The handle shares no
 * access, so neither works while it is open.
 */
#include "platform/replacement_file.h"

#include <windows.h>

#include <atomic>
#include <string>

#include "platform/text.h"
#include "platform/win32/wide.h"

namespace tnv::platform {
namespace {

// Nothing, or a plain file: a directory or a reparse point at the name is
// never replaced.
ErrorCode CheckReplaceable(const std::wstring& native) {
  const DWORD attributes = ::GetFileAttributesW(native.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    // Only a missing file counts as a free name; a missing folder is returned as an error.
    return error == ERROR_FILE_NOT_FOUND ? kErrSuccess : error;
  }
  if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE))
    return kErrAccessDenied;
  return kErrSuccess;
}

}  // namespace

ErrorCode ReplacementFile::Create(std::u16string_view path, FileHandle& file, ReplacementFile& out) {
  if (const ErrorCode error = CheckReplaceable(win32::Wide(path))) return error;
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::u16string candidate(path);
    AppendAscii(candidate, ".tnv-new-");
    AppendDecimal(candidate, ::GetCurrentProcessId());
    candidate.push_back(u'-');
    // Process id and counter keep names apart between processes and calls: "a.txt" may become
    // "a.txt.tnv-new-1234-0". A leftover file of that name just costs one attempt.
    AppendDecimal(candidate, counter.fetch_add(1));
    const HANDLE h = ::CreateFileW(win32::Wide(candidate).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
      return error;
    }
    // Only now, with the new file open, is an earlier pending one dropped; a failed Create leaves
    // out and file untouched.
    out.Discard();
    out.m_Path = std::u16string(path);
    out.m_NewFile = std::move(candidate);
    file = FileHandle(reinterpret_cast<std::intptr_t>(h));
    return kErrSuccess;
  }
  return kErrFileExists;
}

ErrorCode ReplacementFile::Commit() {
  if (m_NewFile.empty()) return kErrInvalidHandle;
  const std::wstring native = win32::Wide(m_Path);
  // Checked again, since the name may have changed hands since Create.
  ErrorCode error = CheckReplaceable(native);
  if (error == kErrSuccess &&
      !::MoveFileExW(win32::Wide(m_NewFile).c_str(), native.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    error = ::GetLastError();
  }
  if (error != kErrSuccess) {
    Discard();
    return error;
  }
  m_NewFile.clear();
  return kErrSuccess;
}

void ReplacementFile::Discard() {
  if (m_NewFile.empty()) return;
  ::DeleteFileW(win32::Wide(m_NewFile).c_str());
  m_NewFile.clear();
}

}  // namespace tnv::platform
