// The one way a tree operation changes its destination.
//
// Every operation takes the item's full destination path, which stays what
// the log and the failure lines show. The disk tree reaches the item relative
// to its parent folder, opened from the destination root one name at a time
// without following a link (platform/directory_handle.h): a folder below the
// root that a user swapped for a link fails that item and is never followed.
// The roots themselves are the anchors' places, made once by path (they are
// what the user named, links the user has there included).
//
// The planning twin answers every change with success and records it instead
// (a dry run), and answers "does this name exist" as the plan left it. The
// engine receives one or the other, chosen from the plan bit where the
// operation starts (DestinationOf), and never changes a destination any other
// way.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/model/file_info_container.h"
#include "links/delete_tree.h"
#include "links/link_place.h"
#include "platform/copy_item.h"
#include "platform/error_codes.h"
#include "platform/item_times.h"

namespace tnv {

class DestinationTree : public LinkPlace {
 public:
  // True for the planning twin. Decisions that are no changes ("no link-ahead
  // threads in a dry run") ask this; changes never need to.
  virtual bool Plans() const = 0;
  // The container the tree serves (none for a tree of one root).
  virtual const FileInfoContainer* Owner() const = 0;

  // Makes the root folder `root` with every missing folder above it, by path
  // (the chain of a place the user named): 0 or the first failure.
  [[nodiscard]] virtual ErrorCode MakeRoot(std::u16string_view root) = 0;

  // Questions, as the plan left the names in a dry run.
  bool NameExists(std::u16string_view path) override = 0;
  [[nodiscard]] virtual std::uint32_t NameAttributes(std::u16string_view path) = 0;

  // Opens the item for the content copier (OpenCopyItem's rules).
  [[nodiscard]] virtual ErrorCode OpenItem(std::u16string_view path, platform::ItemAccess access,
                                           platform::CreationDisposition disposition, platform::OpenOptions options,
                                           platform::CopyItem& out) = 0;
  // Makes the item a FIFO, socket or device like `source`.
  [[nodiscard]] virtual ErrorCode RecreateSpecialFile(const platform::CopyItem& source,
                                                      std::u16string_view path) = 0;
  // Removes a file name, or a link as itself (DeleteFileW).
  [[nodiscard]] virtual ErrorCode RemoveFile(std::u16string_view path) = 0;
  [[nodiscard]] virtual ErrorCode SetNameAttributes(std::u16string_view path, std::uint32_t attributes) = 0;
  // Renames within the destination; `noReplace` leaves an existing target.
  [[nodiscard]] virtual ErrorCode Rename(std::u16string_view from, std::u16string_view to, bool noReplace) = 0;
  // Gives the item its permission, set-id and sticky bits (a link keeps its
  // own; Windows keeps none).
  [[nodiscard]] virtual ErrorCode SetPermissionBits(std::u16string_view path, std::uint32_t mode) = 0;
  [[nodiscard]] virtual ErrorCode SetTimes(std::u16string_view path, const platform::ItemTimes& times,
                                           std::uint32_t attributes, bool openReparse) = 0;
  // Unmounts the mount point at the directory (4390 when it is none).
  [[nodiscard]] virtual ErrorCode Unmount(std::u16string_view directory) = 0;
  // Deletes everything below the folder (DeleteTree's rules and lines).
  virtual void DeleteBelow(std::u16string_view path, DeleteCounters& counters) = 0;
  // Records that a change made (`exists`) or removed the name; only the
  // planning twin keeps it.
  virtual void Record(std::u16string_view path, bool exists) = 0;

  // Whether a change of this tree removed or replaced a name in the folder
  // `folder`: the folder's own write time moved then, so the times pass
  // gives it its source's time back even where the destination's walk
  // found it unchanged (as `rsync -a --delete` does). Only a tree of a
  // two-sided pass (a mirror: its container has an m_Reference) keeps such
  // folders; the planning twin keeps none, since a dry run changes nothing.
  [[nodiscard]] virtual bool NamesChangedIn(std::u16string_view folder) const = 0;

  // A change that a folder's own mode refused (a read-only folder of the
  // user's, made so by the copy that gave it its source's mode, or found so
  // in a mirror's destination) is made after the folder was opened to its
  // owner (writable and searchable), as `cp -a` fills a read-only folder.
  // This gives every folder so opened the mode it had, deepest first. The
  // operations call it once their changes are made, before the times and
  // the roots' attributes are set, and whenever they end early.
  virtual void RestoreFolderModes() = 0;

  // DeleteFileForced's rules through the tree: the protective attributes go
  // when the plain removal is refused. True on success; otherwise false with
  // the thread's last error telling why.
  [[nodiscard]] bool RemoveFileForced(std::u16string_view path, std::uint32_t attributes);
};

// The tree of the container's operation: the planning twin when its plan bit
// is set, else the disk tree. Made on first use and kept in the container;
// the operations ask for it where they start, before any thread of theirs.
DestinationTree& DestinationOf(FileInfoContainer& container);

// A disk tree of the one root `root` (a place the user named, such as the
// folder of a single link to replace).
std::unique_ptr<DestinationTree> MakeDiskTreeAt(std::u16string_view root);
// The folder that holds `path`, by text ("" for a name without one).
std::u16string_view FolderOf(std::u16string_view path);

}  // namespace tnv
