// The handle-relative operations on Windows, by full paths for now: a handle
// holds its folder's path, and each operation joins it with the name and
// calls the path-based operation. The handle-relative form (NtCreateFile with
// RootDirectory and FILE_OPEN_REPARSE_POINT, so that a folder swapped for a
// reparse point is refused on the way) comes later.
#include "platform/directory_handle.h"

#include "platform/remove_directory.h"
#include "platform/tree_directory.h"
#include "platform/volumes.h"

namespace tnv::platform {
namespace {

// Refuses whatever could make a joined path point at something other than a direct child: an empty
// name, the two dot entries, and either separator, since Windows accepts the forward slash too. So
// "a\b" and ".." fail while "..." and "a.b" pass.
bool IsOneName(std::u16string_view name) {
  return !name.empty() && name != u"." && name != u".." && name.find(u'\\') == std::u16string_view::npos &&
         name.find(u'/') == std::u16string_view::npos;
}

// The joined path of one name, or 123 for a name that would leave the folder.
[[nodiscard]] ErrorCode Join(const DirectoryHandle& parent, std::u16string_view name, std::u16string& out) {
  // The handle is tested before the name, so a closed parent with a bad name reports
  // kErrInvalidHandle. The output string is written only on success.
  if (!parent.IsOpen()) return kErrInvalidHandle;
  if (!IsOneName(name)) return kErrInvalidName;
  out = JoinedPath(parent, name);
  return kErrSuccess;
}

}  // namespace

// The self-check matters because Close would reset m_Native before it was read. Afterwards the
// source holds kInvalid and its path has been moved out, while its access-list flag keeps its
// value.
DirectoryHandle& DirectoryHandle::operator=(DirectoryHandle&& other) noexcept {
  if (this != &other) {
    Close();
    m_Native = other.m_Native;
    other.m_Native = kInvalid;
    m_Path = std::move(other.m_Path);
    m_HandsDownAccessList.store(other.m_HandsDownAccessList.load());
  }
  return *this;
}

// Nothing goes back to the system, because OpenRoot and OpenChild store 0 rather than a real
// handle. m_Path keeps its old text, so a path alone does not show that the folder is open.
void DirectoryHandle::Close() { m_Native = kInvalid; }

// The answer is constant and does not consult m_HandsDownAccessList, though move assignment still
// carries that flag along.
bool DirectoryHandle::MayHandDownAccessList() const { return true; }

// Closes first, so a failed call leaves the object closed, whatever it held before. OpenChild
// behaves differently here.
ErrorCode DirectoryHandle::OpenRoot(std::u16string_view path) {
  Close();
  const std::uint32_t attributes = NameAttributes(path);
  if (attributes == kInvalidAttributes) return kErrPathNotFound;
  // Only the directory bit is tested. A root that also carries the reparse attribute is accepted,
  // whereas OpenChild refuses such an item.
  if ((attributes & kAttrDirectory) == 0) return kErrDirectory;
  // Trailing backslashes are dropped down to a length of three: "C:\dir\\" becomes "C:\dir", but
  // "C:\" stays whole, because "C:" alone means the current directory on that drive.
  m_Path.assign(path);
  while (m_Path.size() > 3 && m_Path.back() == u'\\') m_Path.pop_back();
  m_Native = 0;  // open by path: no handle is held yet
  return kErrSuccess;
}

// The object changes only after every check has passed, so on failure it still holds its earlier
// folder. The new path is built in a local string first, which also lets parent be this same
// object when stepping down in place.
ErrorCode DirectoryHandle::OpenChild(const DirectoryHandle& parent, std::u16string_view name) {
  std::u16string path;
  // This form relies on success being zero: any other code enters the branch and is returned
  // unchanged.
  if (const ErrorCode error = Join(parent, name, path)) return error;
  const std::uint32_t attributes = NameAttributes(path);
  if (attributes == kInvalidAttributes) return kErrPathNotFound;
  // Tested before the directory bit because a link to a folder can carry both, and would otherwise
  // pass as a plain folder.
  if ((attributes & kAttrReparsePoint) != 0) return kErrCantResolveFilename;  // never through a link
  if ((attributes & kAttrDirectory) == 0) return kErrPathNotFound;
  Close();
  m_Path = std::move(path);
  m_Native = 0;
  return kErrSuccess;
}

// Does no checking of its own; Join vets the handle and name before calling it. A separator is
// added only when needed: "C:\" and "a" give "C:\a", and "C:\dir" and "a" give "C:\dir\a". The
// empty test must come first, as back() on an empty string is undefined.
std::u16string JoinedPath(const DirectoryHandle& parent, std::u16string_view name) {
  std::u16string path = parent.Path();
  if (path.empty() || path.back() != u'\\') path.push_back(u'\\');
  path.append(name);
  return path;
}

ErrorCode MakeDirectoryAt(const DirectoryHandle& parent, std::u16string_view name) {
  std::u16string path;
  if (const ErrorCode error = Join(parent, name, path)) return error;
  return MakeDirectory(path);
}

// False covers a closed parent and a refused name as well as a missing item, so it does not prove
// that the name is free.
bool NameExistsAt(const DirectoryHandle& parent, std::u16string_view name) {
  std::u16string path;
  return Join(parent, name, path) == kErrSuccess && NameExists(path);
}

// Join's error code is lost here: a closed parent or refused name yields the same
// kInvalidAttributes as a failed lookup.
std::uint32_t NameAttributesAt(const DirectoryHandle& parent, std::u16string_view name) {
  std::u16string path;
  if (Join(parent, name, path) != kErrSuccess) return kInvalidAttributes;
  return NameAttributes(path);
}

ErrorCode SetNameAttributesAt(const DirectoryHandle& parent, std::u16string_view name, std::uint32_t attributes) {
  std::u16string path;
  if (const ErrorCode error = Join(parent, name, path)) return error;
  return SetNameAttributes(path, attributes);
}

ErrorCode QueryFileIdentityAt(const DirectoryHandle& parent, std::u16string_view name, FileIdentity& out) {
  std::u16string path;
  if (const ErrorCode error = Join(parent, name, path)) return error;
  return QueryFileIdentity(path, out);
}

// A refused name or closed parent gives a value-initialized LinkData, with no error code to
// explain it.
LinkData ReadLinkDataAt(const DirectoryHandle& parent, std::u16string_view name) {
  std::u16string path;
  if (Join(parent, name, path) != kErrSuccess) return {};
  return ReadLinkData(path);
}

ErrorCode RemoveFileAt(const DirectoryHandle& parent, std::u16string_view name) {
  std::u16string path;
  if (const ErrorCode error = Join(parent, name, path)) return error;
  return DeleteFileName(path);
}

ErrorCode RemoveDirectoryAt(const DirectoryHandle& parent, std::u16string_view name) {
  std::u16string path;
  if (const ErrorCode error = Join(parent, name, path)) return error;
  return RemoveDirectory(path);
}

// The new link comes first here, but MakeHardLink takes the existing item first. Both names are
// vetted before anything is created.
ErrorCode CreateHardLinkAt(const DirectoryHandle& parent, std::u16string_view name,
                           const DirectoryHandle& existingParent, std::u16string_view existingName) {
  std::u16string path;
  std::u16string existing;
  if (const ErrorCode error = Join(parent, name, path)) return error;
  if (const ErrorCode error = Join(existingParent, existingName, existing)) return error;
  return MakeHardLink(existing, path);
}

// Only the new link's name is vetted; existingPath is passed on as given and may lie outside the
// parent folder.
ErrorCode CreateHardLinkAt(const DirectoryHandle& parent, std::u16string_view name, std::u16string_view existingPath) {
  std::u16string path;
  if (const ErrorCode error = Join(parent, name, path)) return error;
  return MakeHardLink(existingPath, path);
}

// The one-name rule covers the link itself, not its target: text may hold separators or "..".
ErrorCode CreateSymbolicLinkAt(const DirectoryHandle& parent, std::u16string_view name, std::u16string_view text,
                               bool directory, bool allowUnprivileged) {
  std::u16string path;
  if (const ErrorCode error = Join(parent, name, path)) return error;
  return CreateSymbolicLink(path, text, directory, allowUnprivileged);
}

ErrorCode WriteSymbolicLinkDataAt(const DirectoryHandle& parent, std::u16string_view name,
                                  std::u16string_view printName, std::u16string_view substituteName,
                                  std::uint32_t flags, bool directory) {
  std::u16string path;
  if (const ErrorCode error = Join(parent, name, path)) return error;
  return WriteSymbolicLinkData(path, printName, substituteName, flags, directory);
}

// The substitute name precedes the print name, the reverse of WriteSymbolicLinkDataAt. Both have
// the same type, so swapped arguments would still compile.
ErrorCode WriteJunctionAt(const DirectoryHandle& parent, std::u16string_view name, std::u16string_view substituteName,
                          std::u16string_view printName) {
  std::u16string path;
  if (const ErrorCode error = Join(parent, name, path)) return error;
  return WriteJunction(path, substituteName, printName);
}

ErrorCode MountVolumeAt(std::u16string_view volumeName, const DirectoryHandle& parent, std::u16string_view name) {
  std::u16string path;
  if (const ErrorCode error = Join(parent, name, path)) return error;
  // Windows' mount point functions expect a folder path ending in a backslash. It is added after
  // Join, which would refuse a name containing one: "C:\mnt" and "vol" end up as "C:\mnt\vol\".
  path.push_back(u'\\');
  return MountVolume(volumeName, path);
}

ErrorCode UnmountVolumeAt(const DirectoryHandle& parent, std::u16string_view name) {
  std::u16string path;
  if (const ErrorCode error = Join(parent, name, path)) return error;
  path.push_back(u'\\');
  return UnmountVolume(path);
}

ErrorCode RenameAt(const DirectoryHandle& fromParent, std::u16string_view fromName, const DirectoryHandle& toParent,
                   std::u16string_view toName, bool noReplace) {
  std::u16string from;
  std::u16string to;
  // Both ends are vetted before the target is touched, so a refused name on either side deletes
  // nothing.
  if (const ErrorCode error = Join(fromParent, fromName, from)) return error;
  if (const ErrorCode error = Join(toParent, toName, to)) return error;
  if (!noReplace) (void)DeleteFileName(to);  // a file in the way goes; the move tells what else stood there
  return MoveName(from, to);
}

ErrorCode SetItemTimesAt(const DirectoryHandle& parent, std::u16string_view name, const ItemTimes& times,
                         std::uint32_t attributes, bool openReparse) {
  std::u16string path;
  if (const ErrorCode error = Join(parent, name, path)) return error;
  return SetItemTimes(path, times, attributes, openReparse);
}

// Success means only that the parent is open and the name acceptable; the item is not looked up
// and the mode is ignored.
ErrorCode SetModeAt(const DirectoryHandle& parent, std::u16string_view name, std::uint32_t /*mode*/) {
  std::u16string path;
  return Join(parent, name, path);  // Windows keeps no permission bits
}

// previousMode is never written, so a caller has no earlier mode to restore from it.
ErrorCode OpenFolderToOwnerAt(const DirectoryHandle& parent, std::u16string_view name,
                              std::uint32_t& /*previousMode*/) {
  std::u16string path;
  if (const ErrorCode error = Join(parent, name, path)) return error;
  return kErrNotSupported;  // a read-only folder takes new names all the same
}

// Fails for every input, but a closed parent or bad name is reported ahead of kErrNotSupported.
ErrorCode SetOwnerAt(const DirectoryHandle& parent, std::u16string_view name, std::uint32_t /*user*/,
                     std::uint32_t /*group*/) {
  std::u16string path;
  if (const ErrorCode error = Join(parent, name, path)) return error;
  return kErrNotSupported;  // owners travel in the security descriptor
}

ErrorCode RecreateSpecialFileAt(const CopyItem& source, const DirectoryHandle& parent, std::u16string_view name) {
  std::u16string path;
  if (const ErrorCode error = Join(parent, name, path)) return error;
  return RecreateSpecialFile(source, path);
}

ErrorCode OpenCopyItemAt(const DirectoryHandle& parent, std::u16string_view name, ItemAccess access,
                         CreationDisposition disposition, OpenOptions options, CopyItem& out) {
  std::u16string path;
  if (const ErrorCode error = Join(parent, name, path)) return error;
  return OpenCopyItem(path, access, disposition, options, out);
}

ErrorCode TreeDirectory::OpenBelow(const DirectoryHandle& parent, std::u16string_view name) {
  std::u16string path;
  if (const ErrorCode error = Join(parent, name, path)) return error;
  const std::uint32_t attributes = NameAttributes(path);
  if (attributes == kInvalidAttributes) return kErrFileNotFound;
  // A plain file and a link share one code here, and a missing name gives kErrFileNotFound.
  // OpenChild reports the same cases with different codes, so callers cannot treat the two alike.
  if ((attributes & kAttrDirectory) == 0 || (attributes & kAttrReparsePoint) != 0)
    return kErrDirectory;  // never through a link
  return Open(path);
}

}  // namespace tnv::platform
