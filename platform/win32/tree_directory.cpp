// The deletion's directories on Windows: FindFirstFileW over the full path,
// as the deletion is specified there; links are told by their attributes and
// removed as links by RemoveDirectoryW or DeleteFileW.
#include "platform/tree_directory.h"

#include <windows.h>

#include "platform/win32/wide.h"

namespace tnv::platform {
namespace {

// The separator is added only where it is missing, so the root `C:\` gives `C:\a` and not `C:\\a`.
std::wstring ItemPath(const std::u16string& directory, std::u16string_view name) {
  std::u16string path = directory;
  if (path.empty() || path.back() != u'\\') path += u'\\';
  path.append(name);
  return win32::Wide(path);
}

}  // namespace

TreeDirectory::~TreeDirectory() { Close(); }

// Can run repeatedly: -1, the integer form of INVALID_HANDLE_VALUE, marks that no search is open,
// and deleting a null record does nothing. m_Path is kept, so removals by name still work
// afterwards.
void TreeDirectory::Close() {
  if (m_Native != -1) ::FindClose(reinterpret_cast<HANDLE>(m_Native));
  m_Native = -1;
  delete static_cast<WIN32_FIND_DATAW*>(m_FindData);
  m_FindData = nullptr;
}

// m_FindData is set before the search starts, so after a failure Close still frees the record,
// while m_Native stays -1 and Next yields nothing.
ErrorCode TreeDirectory::Open(std::u16string_view path) {
  Close();
  m_Path.assign(path);
  auto* data = new WIN32_FIND_DATAW{};
  m_FindData = data;
  std::u16string pattern = m_Path;
  pattern += u"\\*.*";
  HANDLE find = ::FindFirstFileW(win32::Wide(pattern).c_str(), data);
  if (find == INVALID_HANDLE_VALUE) return ::GetLastError();
  m_Native = reinterpret_cast<std::intptr_t>(find);
  // FindFirstFileW has already put the first entry into the record; the flag makes Next deliver it
  // before asking for another.
  m_First = true;
  return kErrSuccess;
}

ErrorCode TreeDirectory::OpenChild(const TreeDirectory& parent, std::u16string_view name) {
  std::u16string path = parent.m_Path;
  path += u'\\';
  path.append(name);
  const DWORD attributes = ::GetFileAttributesW(win32::Wide(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return ::GetLastError();
  // A junction or a directory symbolic link carries both attributes, and entering it would take
  // the deletion into the link's target.
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    return kErrDirectory;  // never through a link
  return Open(path);
}

bool TreeDirectory::Next(TreeEntry& entry) {
  auto* data = static_cast<WIN32_FIND_DATAW*>(m_FindData);
  if (m_Native == -1 || data == nullptr) return false;
  for (;;) {
    if (!m_First && !::FindNextFileW(reinterpret_cast<HANDLE>(m_Native), data)) return false;
    m_First = false;
    const std::u16string name = win32::FromWide(data->cFileName);
    if (name == u"." || name == u"..") continue;
    entry = TreeEntry{};
    entry.m_Name = name;
    entry.m_Attributes = data->dwFileAttributes;
    // The size comes in two 32-bit halves: high 1 and low 5 give 4294967301.
    entry.m_Size = (static_cast<std::uint64_t>(data->nFileSizeHigh) << 32) | data->nFileSizeLow;
    return true;
  }
}

ErrorCode TreeDirectory::RemoveFile(std::u16string_view name) {
  if (!::DeleteFileW(ItemPath(m_Path, name).c_str())) return ::GetLastError();
  return kErrSuccess;
}

// RemoveDirectoryW takes only an empty directory, so a real subdirectory's entries must be gone
// first.
ErrorCode TreeDirectory::RemoveSubdirectory(std::u16string_view name) {
  if (!::RemoveDirectoryW(ItemPath(m_Path, name).c_str())) return ::GetLastError();
  return kErrSuccess;
}

}  // namespace tnv::platform
