// Changing a tree below a folder without ever following a link on the way.
//
// A DirectoryHandle is an open folder. The top one is opened by path, as the
// user named it (links the user has on that path are followed there); every
// folder below it is opened relative to its parent, one name at a time, and a
// name that is a link (or has been swapped for one) is refused, never
// followed. The operations below work on (parent handle, name): the kernel
// never sees a full path, so a user who owns part of a tree cannot redirect a
// change into a folder elsewhere, and trees deeper than the system's path
// limit work as well.
//
// Errors: a name on the way that is a link gives 1921 (the code Windows gives
// for a reparse point that it will not resolve); a name on the way that is no
// directory gives 3, as a file in the middle of a Windows path does.
//
// The Windows backend works by full paths for now (the parent's path joined
// with the name, through the same calls as the path-based operations); the
// handle-relative form (NtCreateFile with RootDirectory and
// FILE_OPEN_REPARSE_POINT) comes later.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/copy_item.h"
#include "platform/error_codes.h"
#include "platform/item_times.h"
#include "platform/links.h"

namespace tnv::platform {

class DirectoryHandle {
 public:
  DirectoryHandle() = default;
  DirectoryHandle(DirectoryHandle&& other) noexcept { *this = std::move(other); }
  DirectoryHandle& operator=(DirectoryHandle&& other) noexcept;
  DirectoryHandle(const DirectoryHandle&) = delete;
  DirectoryHandle& operator=(const DirectoryHandle&) = delete;
  ~DirectoryHandle() { Close(); }

  // The top folder, by path: the place the user named, reached as the system
  // resolves it.
  [[nodiscard]] ErrorCode OpenRoot(std::u16string_view path);
  // The folder `name` (one component) of `parent`; 1921 when it is a link,
  // 3 when it is no directory or missing (a folder on the way).
  [[nodiscard]] ErrorCode OpenChild(const DirectoryHandle& parent, std::u16string_view name);
  void Close();

  bool IsOpen() const { return m_Native != kInvalid; }
  // The folder's full path (what messages show; the Windows backend works by it).
  const std::u16string& Path() const { return m_Path; }
  std::intptr_t Native() const { return m_Native; }
  // Whether an item made in this folder may be given access list entries by
  // it (Linux: the folder has a default ACL, or that could not be told). Asked
  // of the folder once per handle: a copy gives a folder its own ACLs before
  // it makes anything in it. Windows: always true (inheritance is the
  // security copy's).
  bool MayHandDownAccessList() const;

  static constexpr std::intptr_t kInvalid = -1;

 private:
  std::u16string m_Path;
  std::intptr_t m_Native = kInvalid;  // Linux: an O_DIRECTORY descriptor
  // MayHandDownAccessList's answer once asked: 0 not yet, 1 no, 2 yes.
  mutable std::atomic<std::uint8_t> m_HandsDownAccessList{0};
};

// The full path of `name` in `parent`.
std::u16string JoinedPath(const DirectoryHandle& parent, std::u16string_view name);

// mkdir: 183 when the name exists.
[[nodiscard]] ErrorCode MakeDirectoryAt(const DirectoryHandle& parent, std::u16string_view name);
// Something is at the name (a link counts as itself).
[[nodiscard]] bool NameExistsAt(const DirectoryHandle& parent, std::u16string_view name);
// GetFileAttributesW of the name, links not followed; kInvalidAttributes
// when it cannot be read.
[[nodiscard]] std::uint32_t NameAttributesAt(const DirectoryHandle& parent, std::u16string_view name);
// SetFileAttributesW of the name (a link keeps none on Linux).
[[nodiscard]] ErrorCode SetNameAttributesAt(const DirectoryHandle& parent, std::u16string_view name,
                                            std::uint32_t attributes);
// The identity of the file at the name, links followed as opening it would
// (as QueryFileIdentity).
[[nodiscard]] ErrorCode QueryFileIdentityAt(const DirectoryHandle& parent, std::u16string_view name,
                                            FileIdentity& out);
// What the name is as a link, without following it.
[[nodiscard]] LinkData ReadLinkDataAt(const DirectoryHandle& parent, std::u16string_view name);

// Removes a file name (a link as itself): 5 for a directory.
[[nodiscard]] ErrorCode RemoveFileAt(const DirectoryHandle& parent, std::u16string_view name);
// Removes an empty directory, or a directory link as itself (as
// RemoveDirectory): 145 when not empty, 267 for a file.
[[nodiscard]] ErrorCode RemoveDirectoryAt(const DirectoryHandle& parent, std::u16string_view name);

// A hard link `name` in `parent` to the existing name `existingName` of
// `existingParent` (a link is linked as itself). The codes of MakeHardLink.
[[nodiscard]] ErrorCode CreateHardLinkAt(const DirectoryHandle& parent, std::u16string_view name,
                                         const DirectoryHandle& existingParent, std::u16string_view existingName);
// The same with the existing file given by its full path (a source outside
// the destination, reached as the system resolves it).
[[nodiscard]] ErrorCode CreateHardLinkAt(const DirectoryHandle& parent, std::u16string_view name,
                                         std::u16string_view existingPath);
// A symbolic link with the text as given (CreateSymbolicLink's flags only
// matter on Windows). 183 when the name exists.
[[nodiscard]] ErrorCode CreateSymbolicLinkAt(const DirectoryHandle& parent, std::u16string_view name,
                                             std::u16string_view text, bool directory, bool allowUnprivileged);
// The raw write of a symbolic link (as WriteSymbolicLinkData).
[[nodiscard]] ErrorCode WriteSymbolicLinkDataAt(const DirectoryHandle& parent, std::u16string_view name,
                                                std::u16string_view printName, std::u16string_view substituteName,
                                                std::uint32_t flags, bool directory);
// A junction at the name (as WriteJunction: a missing name made, a junction
// re-pointed, an empty directory turned into it).
[[nodiscard]] ErrorCode WriteJunctionAt(const DirectoryHandle& parent, std::u16string_view name,
                                        std::u16string_view substituteName, std::u16string_view printName);
// Mounts the volume `volumeName` on the empty directory at the name (as
// MountVolume); the mount lands on the very directory opened here.
[[nodiscard]] ErrorCode MountVolumeAt(std::u16string_view volumeName, const DirectoryHandle& parent,
                                      std::u16string_view name);

// Unmounts the mount point at the name (as UnmountVolume), never through a
// link on the way.
[[nodiscard]] ErrorCode UnmountVolumeAt(const DirectoryHandle& parent, std::u16string_view name);

// Renames within a volume. `noReplace`: an existing target name gives 183
// and stays; otherwise a file at the target name is replaced.
[[nodiscard]] ErrorCode RenameAt(const DirectoryHandle& fromParent, std::u16string_view fromName,
                                 const DirectoryHandle& toParent, std::u16string_view toName, bool noReplace);

// The times (and on Windows the attribute word) of the item at the name, as
// SetItemTimes; `openReparse` works on a link itself.
[[nodiscard]] ErrorCode SetItemTimesAt(const DirectoryHandle& parent, std::u16string_view name,
                                       const ItemTimes& times, std::uint32_t attributes, bool openReparse);
// The permission bits (Linux; a link has none of its own and is left alone).
[[nodiscard]] ErrorCode SetModeAt(const DirectoryHandle& parent, std::u16string_view name, std::uint32_t mode);
// Makes the folder at the name writable and searchable for its owner (Linux:
// u+w and u+x), so that a caller who owns it can make and remove names in it:
// 0 with the permission bits it had in `previousMode`; 183 when it grants
// both already (nothing changed); 267 when it is no folder (a link is none);
// 5 when the caller may not change its mode. Windows: 50 (a folder's
// read-only attribute never keeps names from being made in it).
[[nodiscard]] ErrorCode OpenFolderToOwnerAt(const DirectoryHandle& parent, std::u16string_view name,
                                            std::uint32_t& previousMode);
// The owner and group (Linux), a link as itself.
[[nodiscard]] ErrorCode SetOwnerAt(const DirectoryHandle& parent, std::u16string_view name, std::uint32_t user,
                                   std::uint32_t group);

// Makes the name a FIFO, socket or device node like the open source (as
// RecreateSpecialFile).
[[nodiscard]] ErrorCode RecreateSpecialFileAt(const CopyItem& source, const DirectoryHandle& parent,
                                              std::u16string_view name);

}  // namespace tnv::platform
