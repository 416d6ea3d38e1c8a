#include "engine/destination/destination_tree.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "engine/model/path_contains.h"
#include "links/directory_chain.h"
#include "links/link_target.h"
#include "links/path_forms.h"
#include "platform/directory_handle.h"
#include "platform/last_error.h"
#include "platform/remove_directory.h"
#include "platform/text.h"
#include "platform/tree_directory.h"
#include "platform/volumes.h"

namespace tnv {
namespace {

constexpr char16_t kSeparator = Separator(kNativePathStyle);

std::u16string_view WithoutTrailingSeparator(std::u16string_view path) {
  while (path.size() > 1 && path.back() == kSeparator) path.remove_suffix(1);
  return path;
}

// The folder that holds `path` and the last name, split by text.
void SplitLast(std::u16string_view path, std::u16string_view& folder, std::u16string_view& name) {
  path = WithoutTrailingSeparator(path);
  const std::size_t cut = path.rfind(kSeparator);
  if (cut == std::u16string_view::npos) {
    folder = u".";  // a name relative to the current folder
    name = path;
    return;
  }
  folder = path.substr(0, cut == 0 ? 1 : cut);
  if (kNativePathStyle == PathStyle::Windows && folder.size() == 2 && folder[1] == u':') folder = path.substr(0, 3);
  name = path.substr(cut + 1);
}

// --- The disk ----------------------------------------------------------------

using HandlePtr = std::shared_ptr<const platform::DirectoryHandle>;

class DiskTree final : public DestinationTree {
 public:
  DiskTree(const FileInfoContainer* owner, std::u16string_view root) : m_Owner(owner) {
    if (!root.empty()) m_Roots.emplace_back(WithoutTrailingSeparator(root));
  }

  bool Plans() const override { return false; }
  const FileInfoContainer* Owner() const override { return m_Owner; }

  ErrorCode MakeRoot(std::u16string_view root) override {
    const ErrorCode error = CreateDirectoryChain(root, root.size());
    if (error == kErrSuccess) AddRoot(root);
    return error;
  }

  bool NameExists(std::u16string_view path) override {
    // A question, never a change: a name that the tree will not reach (a
    // link on the way, as a link's target may have) is looked up by path.
    Place place;
    if (Reach(path, place) != kErrSuccess) return platform::NameExists(path);
    return platform::NameExistsAt(*place.m_Parent, place.m_Name);
  }
  std::uint32_t NameAttributes(std::u16string_view path) override {
    Place place;
    if (Reach(path, place) != kErrSuccess) return kInvalidAttributes;
    return platform::NameAttributesAt(*place.m_Parent, place.m_Name);
  }
  LinkKind ReadLink(std::u16string_view path, std::u16string* target) override {
    Place place;
    if (Reach(path, place) != kErrSuccess) return LinkKind::None;
    const platform::LinkData data = platform::ReadLinkDataAt(*place.m_Parent, place.m_Name);
    if (data.m_Form == platform::LinkData::Form::SymbolicLink) return DecodeLinkText(data.m_Text, target);
    if (data.m_Form == platform::LinkData::Form::None) return LinkKind::None;
    return ReadLinkTarget(path, target);  // a mount point or reparse data: read as the system names it
  }
  ErrorCode QueryFileIdentity(std::u16string_view path, platform::FileIdentity& out) override {
    Place place;
    if (!Inside(path)) return platform::QueryFileIdentity(path, out);  // a source: only read
    if (const ErrorCode error = Reach(path, place)) return error;
    return platform::QueryFileIdentityAt(*place.m_Parent, place.m_Name, out);
  }

  ErrorCode MakeDirectory(std::u16string_view path) override {
    return ChangeIn(path, [](const Place& place) { return platform::MakeDirectoryAt(*place.m_Parent, place.m_Name); });
  }
  ErrorCode OpenItem(std::u16string_view path, platform::ItemAccess access, platform::CreationDisposition disposition,
                     platform::OpenOptions options, platform::CopyItem& out) override {
    const ErrorCode error = ChangeIn(path, [&](const Place& place) {
      if (const ErrorCode mount = RefuseMountRoot(path, place)) return mount;
      return platform::OpenCopyItemAt(*place.m_Parent, place.m_Name, access, disposition, options, out);
    });
    if (error == kErrSuccess) out.m_Path.assign(path);  // as the caller names it
    return error;
  }
  ErrorCode RecreateSpecialFile(const platform::CopyItem& source, std::u16string_view path) override {
    return ChangeIn(path, [&](const Place& place) {
      return platform::RecreateSpecialFileAt(source, *place.m_Parent, place.m_Name);
    });
  }
  ErrorCode RemoveFile(std::u16string_view path) override {
    const ErrorCode error =
        ChangeIn(path, [](const Place& place) { return platform::RemoveFileAt(*place.m_Parent, place.m_Name); });
    if (error == kErrSuccess) NoteNamesChanged(FolderOf(path));
    return error;
  }
  ErrorCode SetNameAttributes(std::u16string_view path, std::uint32_t attributes) override {
    Place place;
    if (const ErrorCode error = Reach(path, place)) return error;
    return platform::SetNameAttributesAt(*place.m_Parent, place.m_Name, attributes);
  }
  ErrorCode RemoveDirectory(std::u16string_view path) override {
    const ErrorCode error =
        ChangeIn(path, [](const Place& place) { return platform::RemoveDirectoryAt(*place.m_Parent, place.m_Name); });
    if (error == kErrSuccess) {
      Forget(path);
      MoveOpenedFolders(path, std::u16string_view());
      NoteNamesChanged(FolderOf(path));
    }
    return error;
  }
  ErrorCode Rename(std::u16string_view from, std::u16string_view to, bool noReplace) override {
    Place source;
    Place target;
    if (const ErrorCode error = Reach(from, source)) return error;
    if (const ErrorCode error = Reach(to, target)) return error;
    auto rename = [&] {
      return platform::RenameAt(*source.m_Parent, source.m_Name, *target.m_Parent, target.m_Name, noReplace);
    };
    ErrorCode error = rename();
    if (error == kErrAccessDenied) {
      // Either folder may be the one that refused; both are opened.
      const bool openedFrom = OpenFolderForChange(from);
      if (OpenFolderForChange(to) || openedFrom) error = rename();
    }
    // A mount point cannot be renamed; it moves as NTFS moves one (a new
    // directory of the new name takes the mount), which the system does only
    // by path.
    if (error == kErrBusy && noReplace) error = platform::MoveName(from, to);
    if (error == kErrSuccess) {
      MoveOpenedFolders(from, to);
      NoteNamesChanged(FolderOf(from));
      NoteNamesChanged(FolderOf(to));
    }
    Forget(from);
    Forget(to);
    return error;
  }
  ErrorCode SetPermissionBits(std::u16string_view path, std::uint32_t mode) override {
    return ChangeIn(path, [&](const Place& place) {
      if (const ErrorCode mount = RefuseMountRoot(path, place)) return mount;
      return platform::SetModeAt(*place.m_Parent, place.m_Name, mode);
    });
  }
  ErrorCode SetTimes(std::u16string_view path, const platform::ItemTimes& times, std::uint32_t attributes,
                     bool openReparse) override {
    Place place;
    if (const ErrorCode error = Reach(path, place)) return error;
    if (const ErrorCode mount = RefuseMountRoot(path, place)) return mount;
    return platform::SetItemTimesAt(*place.m_Parent, place.m_Name, times, attributes, openReparse);
  }
  ErrorCode Unmount(std::u16string_view directory) override {
    // The mount point that the opened parent holds: no link on the way leads
    // the unmount elsewhere.
    Place place;
    if (const ErrorCode error = Reach(directory, place)) return error;
    return platform::UnmountVolumeAt(*place.m_Parent, place.m_Name);
  }
  void DeleteBelow(std::u16string_view path, DeleteCounters& counters) override {
    Place place;
    if (Reach(path, place) != kErrSuccess) return;
    std::u16string shown(WithoutTrailingSeparator(path));
    // Always kDeleteTreeDone; the lines of the removal are told to no one.
    (void)DeleteTreeBelow(*place.m_Parent, place.m_Name, shown, counters);
    Forget(path);
    NoteNamesChanged(WithoutTrailingSeparator(path));
  }
  void Record(std::u16string_view, bool) override {}
  bool NamesChangedIn(std::u16string_view folder) const override {
    folder = WithoutTrailingSeparator(folder);
    std::lock_guard<std::mutex> lock(m_ChangedMutex);
    return m_ChangedFolders.find(std::u16string(folder)) != m_ChangedFolders.end();
  }

  void RestoreFolderModes() override {
    std::vector<std::pair<std::u16string, std::uint32_t>> opened;
    {
      std::lock_guard<std::mutex> lock(m_ModesMutex);
      opened.swap(m_OpenedFolders);
    }
    // Deepest first: a folder given back a mode without search rights would
    // keep the ones below it from being reached.
    std::sort(opened.begin(), opened.end(), [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    for (const auto& [folder, mode] : opened) {
      Place place;
      if (Reach(folder, place) != kErrSuccess) continue;  // gone since: nothing to give back
      // Best effort, as the times are: a folder that cannot be changed keeps the mode it has.
      (void)platform::SetModeAt(*place.m_Parent, place.m_Name, mode);
    }
  }

  ErrorCode CreateSymbolicLink(std::u16string_view link, std::u16string_view text, bool directory,
                               bool allowUnprivileged) override {
    return ChangeIn(link, [&](const Place& place) {
      return platform::CreateSymbolicLinkAt(*place.m_Parent, place.m_Name, text, directory, allowUnprivileged);
    });
  }
  ErrorCode WriteSymbolicLinkData(std::u16string_view link, std::u16string_view printName,
                                  std::u16string_view substituteName, std::uint32_t flags, bool directory) override {
    const ErrorCode error = ChangeIn(link, [&](const Place& place) {
      return platform::WriteSymbolicLinkDataAt(*place.m_Parent, place.m_Name, printName, substituteName, flags,
                                               directory);
    });
    // Where the system has no reparse data, the new link takes the name's
    // place by a rename.
    if (error == kErrSuccess) NoteNamesChanged(FolderOf(link));
    return error;
  }
  ErrorCode WriteJunction(std::u16string_view junction, std::u16string_view substituteName,
                          std::u16string_view printName) override {
    const ErrorCode error = ChangeIn(junction, [&](const Place& place) {
      return platform::WriteJunctionAt(*place.m_Parent, place.m_Name, substituteName, printName);
    });
    Forget(junction);  // an empty folder there became the junction
    if (error == kErrSuccess) NoteNamesChanged(FolderOf(junction));
    return error;
  }
  ErrorCode MakeHardLink(std::u16string_view existing, std::u16string_view newName) override {
    if (!Inside(existing)) {
      return ChangeIn(newName, [&](const Place& place) {
        return platform::CreateHardLinkAt(*place.m_Parent, place.m_Name, existing);
      });
    }
    Place from;
    if (const ErrorCode error = Reach(existing, from)) return error;
    return ChangeIn(newName, [&](const Place& place) {
      return platform::CreateHardLinkAt(*place.m_Parent, place.m_Name, *from.m_Parent, from.m_Name);
    });
  }
  ErrorCode MountVolume(std::u16string_view volumeName, std::u16string_view directory) override {
    Place place;
    if (const ErrorCode error = Reach(directory, place)) return error;
    return platform::MountVolumeAt(volumeName, *place.m_Parent, place.m_Name);
  }

 private:
  // The parent folder of an item, open, and the item's name in it.
  struct Place {
    HandlePtr m_Parent;
    std::u16string m_Name;
  };

  void AddRoot(std::u16string_view root) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    root = WithoutTrailingSeparator(root);
    for (const std::u16string& known : m_Roots)
      if (known == root) return;
    m_Roots.emplace_back(root);
  }

  // The longest root (the anchors' places on both sides, and the roots made
  // here) that holds `path`; false when none does.
  bool RootOf(std::u16string_view path, std::u16string& root) {
    std::size_t best = 0;
    bool found = false;
    auto consider = [&](std::u16string_view candidate) {
      candidate = WithoutTrailingSeparator(candidate);
      if (candidate.empty() || (found && candidate.size() <= best)) return;
      if (!PathContains(path, candidate)) return;
      root.assign(candidate);
      best = candidate.size();
      found = true;
    };
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (const std::u16string& known : m_Roots) consider(known);
    if (m_Owner != nullptr) {
      for (const AnchorPath& anchor : m_Owner->m_Anchors.m_Paths) {
        consider(anchor.m_Destination);
        consider(anchor.m_Source);
      }
    }
    return found;
  }

  // A mirror writes nothing into a mount that its destination holds (as
  // `rsync -x` on the receiving side leaves one alone): its walk of DEST left
  // the mount out, so what the mount holds was never compared, and what the
  // mirror made there would belong to another file system. The source
  // container of a mirror refers to the destination's, walked without mounts.
  bool StaysOutOfMounts() const {
    return m_Owner != nullptr && m_Owner->m_Reference != nullptr &&
           m_Owner->m_Reference->m_Options.m_MountPoints == MountPointHandling::LeaveOut;
  }

  // Whether `root` is a destination root of the owner's anchors (sources are
  // only read, and a mount inside one is the walk's to decide).
  bool IsDestinationRoot(std::u16string_view root) const {
    if (m_Owner == nullptr || root.empty()) return false;
    for (const AnchorPath& anchor : m_Owner->m_Anchors.m_Paths)
      if (WithoutTrailingSeparator(anchor.m_Destination) == root) return true;
    return false;
  }

  // 170 (busy, as a mount the mirror will not remove) when the mirror stays
  // out of mounts and the name in the opened folder is a mount root below a
  // destination root; 0 otherwise.
  [[nodiscard]] ErrorCode RefuseMountIn(std::u16string_view root, const platform::DirectoryHandle& folder,
                                        std::u16string_view name) const {
    if (!StaysOutOfMounts() || !IsDestinationRoot(root)) return kErrSuccess;
    if (platform::ReadLinkDataAt(folder, name).m_Form != platform::LinkData::Form::MountRoot) return kErrSuccess;
    return kErrBusy;
  }
  // The same for the item at `path` (reached at `place`) that a change is
  // about to touch itself; a root is the place the user named, mount or not.
  [[nodiscard]] ErrorCode RefuseMountRoot(std::u16string_view path, const Place& place) {
    if (!StaysOutOfMounts()) return kErrSuccess;
    std::u16string root;
    if (!RootOf(path, root) || root.size() >= WithoutTrailingSeparator(path).size()) return kErrSuccess;
    return RefuseMountIn(root, *place.m_Parent, place.m_Name);
  }

  bool Inside(std::u16string_view path) {
    std::u16string root;
    return RootOf(path, root);
  }

  // Opens (or finds open) the folder `folder`, which lies in or is the root
  // `root`; a root itself, and the folder above a root, are opened by path.
  [[nodiscard]] ErrorCode OpenFolder(std::u16string_view root, std::u16string_view folder, HandlePtr& out) {
    {
      std::lock_guard<std::mutex> lock(m_Mutex);
      for (const auto& [path, handle] : m_Open) {
        if (path == folder) {
          out = handle;
          return kErrSuccess;
        }
      }
    }
    const std::optional<std::size_t> below = root.empty() ? std::nullopt : PathContains(folder, root);
    if (!below || *below >= folder.size()) {
      // The root itself, or the folder above one: the place the user named.
      auto handle = std::make_shared<platform::DirectoryHandle>();
      if (const ErrorCode error = handle->OpenRoot(folder)) return error;
      out = handle;
      Remember(folder, out);
      return kErrSuccess;
    }
    // The nearest folder on the way that is open already, else the root.
    HandlePtr at;
    std::size_t done = 0;
    {
      std::lock_guard<std::mutex> lock(m_Mutex);
      for (const auto& [path, handle] : m_Open) {
        if (path.size() <= done || path.size() >= folder.size() || path.size() < root.size()) continue;
        if (folder.substr(0, path.size()) == path && folder[path.size()] == kSeparator) {
          at = handle;
          done = path.size();
        }
      }
    }
    if (!at) {
      if (const ErrorCode error = OpenFolder(root, root, at)) return error;
      done = root.size();
    }
    std::size_t position = done;
    while (position < folder.size()) {
      while (position < folder.size() && folder[position] == kSeparator) ++position;
      if (position >= folder.size()) break;
      std::size_t end = folder.find(kSeparator, position);
      if (end == std::u16string_view::npos) end = folder.size();
      const std::u16string_view name = folder.substr(position, end - position);
      if (const ErrorCode error = RefuseMountIn(root, *at, name)) return error;
      auto child = std::make_shared<platform::DirectoryHandle>();
      if (const ErrorCode error = child->OpenChild(*at, name)) return error;
      at = child;
      Remember(folder.substr(0, end), at);
      position = end;
    }
    out = at;
    return kErrSuccess;
  }

  // Runs `change` on the parent folder and name of `path`. A change the
  // folder refused (5) runs once more when the folder could be opened to its
  // owner for it.
  template <class Change>
  [[nodiscard]] ErrorCode ChangeIn(std::u16string_view path, Change&& change) {
    Place place;
    if (const ErrorCode error = Reach(path, place)) return error;
    ErrorCode error = change(place);
    if (error == kErrAccessDenied && OpenFolderForChange(path)) error = change(place);
    return error;
  }

  // Makes the folder that holds `path` writable and searchable for its
  // owner, keeping the mode it had for RestoreFolderModes. True when the
  // folder is open to its owner now by this tree's doing (another thread's
  // change may have opened it), so that a refused change is worth retrying.
  // Only folders within the roots are opened: the place above a root is the
  // user's, not the operation's.
  bool OpenFolderForChange(std::u16string_view path) {
    std::u16string_view folder;
    std::u16string_view name;
    SplitLast(path, folder, name);
    folder = WithoutTrailingSeparator(folder);
    if (folder.empty() || !Inside(folder)) return false;
    std::lock_guard<std::mutex> lock(m_ModesMutex);
    for (const auto& [opened, mode] : m_OpenedFolders)
      if (opened == folder) return true;
    Place place;
    if (Reach(folder, place) != kErrSuccess) return false;
    std::uint32_t previous = 0;
    if (platform::OpenFolderToOwnerAt(*place.m_Parent, place.m_Name, previous) != kErrSuccess) return false;
    m_OpenedFolders.emplace_back(folder, previous);
    return true;
  }

  // A folder opened to its owner that was removed (`to` empty) or renamed:
  // its record, and those of the folders below it, follow it.
  void MoveOpenedFolders(std::u16string_view from, std::u16string_view to) {
    from = WithoutTrailingSeparator(from);
    to = WithoutTrailingSeparator(to);
    std::lock_guard<std::mutex> lock(m_ModesMutex);
    std::erase_if(m_OpenedFolders, [&](auto& entry) {
      std::u16string& opened = entry.first;
      if (opened.size() < from.size() || opened.compare(0, from.size(), from) != 0 ||
          (opened.size() != from.size() && opened[from.size()] != kSeparator))
        return false;
      if (to.empty()) return true;
      opened.replace(0, from.size(), to);
      return false;
    });
  }

  // The parent folder and name of `path`.
  [[nodiscard]] ErrorCode Reach(std::u16string_view path, Place& place) {
    path = WithoutTrailingSeparator(path);
    std::u16string_view folder;
    std::u16string_view name;
    SplitLast(path, folder, name);
    if (name.empty() || folder.empty()) return kErrInvalidName;
    std::u16string root;
    if (!RootOf(path, root) || root.size() >= path.size()) root.clear();  // a root itself: its folder by path
    place.m_Name.assign(name);
    return OpenFolder(root, folder, place.m_Parent);
  }

  void Remember(std::u16string_view path, const HandlePtr& handle) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    constexpr std::size_t kKept = 16;  // the folders a tree copy works in at once, several threads included
    if (m_Open.size() >= kKept) m_Open.erase(m_Open.begin());
    m_Open.emplace_back(std::u16string(path), handle);
  }

  // A change removed or replaced a name in `folder` (see NamesChangedIn).
  // Kept for a mirror's trees only: a one-sided copy restores every
  // folder's time anyway.
  void NoteNamesChanged(std::u16string_view folder) {
    if (m_Owner == nullptr || m_Owner->m_Reference == nullptr || folder.empty()) return;
    std::lock_guard<std::mutex> lock(m_ChangedMutex);
    m_ChangedFolders.emplace(folder);
  }

  // The folder at `path` and everything below it are gone or changed: no
  // open handle of them is used again.
  void Forget(std::u16string_view path) {
    path = WithoutTrailingSeparator(path);
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::erase_if(m_Open, [&](const auto& entry) {
      const std::u16string& open = entry.first;
      return open.size() >= path.size() && open.compare(0, path.size(), path) == 0 &&
             (open.size() == path.size() || open[path.size()] == kSeparator);
    });
  }

  const FileInfoContainer* m_Owner;
  std::mutex m_Mutex;
  std::vector<std::u16string> m_Roots;
  std::vector<std::pair<std::u16string, HandlePtr>> m_Open;  // oldest first
  // The folders opened to their owner for a change, with the modes they had.
  std::mutex m_ModesMutex;
  std::vector<std::pair<std::u16string, std::uint32_t>> m_OpenedFolders;
  // The folders whose names a change removed or replaced; the copy
  // threads note into it at once.
  mutable std::mutex m_ChangedMutex;
  std::unordered_set<std::u16string> m_ChangedFolders;
};

// --- The plan ----------------------------------------------------------------

class PlanTree final : public DestinationTree {
 public:
  explicit PlanTree(FileInfoContainer& owner) : m_C(owner) {}

  bool Plans() const override { return true; }
  const FileInfoContainer* Owner() const override { return &m_C; }

  ErrorCode MakeRoot(std::u16string_view root) override { return Made(root); }
  bool NameExists(std::u16string_view path) override {
    path = WithoutTrailingSeparator(path);
    const std::u16string key(path);
    for (const FileInfoContainer* side : {static_cast<const FileInfoContainer*>(&m_C), static_cast<const FileInfoContainer*>(m_C.m_Reference)}) {
      if (side == nullptr) continue;
      const auto found = side->m_Planned.find(key);
      if (found != side->m_Planned.end()) return found->second;
    }
    return platform::NameExists(path);  // a question, never a change
  }
  std::uint32_t NameAttributes(std::u16string_view path) override { return platform::NameAttributes(path); }
  LinkKind ReadLink(std::u16string_view path, std::u16string* target) override {
    return ReadLinkTarget(path, target);
  }
  ErrorCode QueryFileIdentity(std::u16string_view path, platform::FileIdentity& out) override {
    return platform::QueryFileIdentity(path, out);
  }

  ErrorCode MakeDirectory(std::u16string_view path) override {
    // A directory in the way stays, as the real creation would find it.
    if (NameExists(path)) return kErrAlreadyExists;
    return Made(path);
  }
  ErrorCode OpenItem(std::u16string_view path, platform::ItemAccess, platform::CreationDisposition,
                     platform::OpenOptions, platform::CopyItem& out) override {
    out.Close();
    return Made(path);
  }
  ErrorCode RecreateSpecialFile(const platform::CopyItem&, std::u16string_view path) override { return Made(path); }
  ErrorCode RemoveFile(std::u16string_view path) override { return Removed(path); }
  ErrorCode SetNameAttributes(std::u16string_view, std::uint32_t) override { return kErrSuccess; }
  ErrorCode RemoveDirectory(std::u16string_view path) override { return Removed(path); }
  ErrorCode Rename(std::u16string_view from, std::u16string_view to, bool) override {
    (void)Removed(from);
    return Made(to);
  }
  ErrorCode SetPermissionBits(std::u16string_view, std::uint32_t) override { return kErrSuccess; }
  ErrorCode SetTimes(std::u16string_view, const platform::ItemTimes&, std::uint32_t, bool) override {
    return kErrSuccess;
  }
  ErrorCode Unmount(std::u16string_view) override { return kErrSuccess; }
  void DeleteBelow(std::u16string_view, DeleteCounters&) override {}
  void RestoreFolderModes() override {}  // a plan opens no folder
  bool NamesChangedIn(std::u16string_view) const override { return false; }  // a plan changes nothing
  void Record(std::u16string_view path, bool exists) override {
    while (path.size() > 1 && path.back() == kSeparator) path.remove_suffix(1);
    m_C.m_Planned[std::u16string(path)] = exists;
  }

  ErrorCode CreateSymbolicLink(std::u16string_view link, std::u16string_view, bool, bool) override {
    return Made(link);
  }
  ErrorCode WriteSymbolicLinkData(std::u16string_view link, std::u16string_view, std::u16string_view, std::uint32_t,
                                  bool) override {
    return Made(link);
  }
  ErrorCode WriteJunction(std::u16string_view junction, std::u16string_view, std::u16string_view) override {
    return Made(junction);
  }
  ErrorCode MakeHardLink(std::u16string_view, std::u16string_view newName) override { return Made(newName); }
  ErrorCode MountVolume(std::u16string_view, std::u16string_view directory) override { return Made(directory); }

 private:
  ErrorCode Made(std::u16string_view path) {
    Record(path, true);
    return kErrSuccess;
  }
  ErrorCode Removed(std::u16string_view path) {
    Record(path, false);
    return kErrSuccess;
  }

  FileInfoContainer& m_C;
};

}  // namespace

bool DestinationTree::RemoveFileForced(std::u16string_view path, std::uint32_t attributes) {
  // On Linux the attributes belong to the file, not the name: the name is
  // unlinked either way, and Windows reaches the same removal by path here.
  ErrorCode error = RemoveFile(path);
  platform::SetLastError(error);
  if (error == kErrSuccess) return true;
  if ((attributes & kAttrProtective) != 0) return false;
  if (error != kErrAccessDenied) return false;
  if (SetNameAttributes(path, kAttrNormal) == kErrSuccess) {
    error = RemoveFile(path);
    if (error == kErrSuccess) {
      platform::SetLastError(error);
      return true;
    }
  }
  // The engine prints nothing: the caller records the refusal with this
  // error in its failure list.
  platform::SetLastError(error);
  return false;
}

DestinationTree& DestinationOf(FileInfoContainer& container) {
  const bool plans = container.m_Options.m_Plan;
  if (!container.m_Tree || container.m_Tree->Plans() != plans || container.m_Tree->Owner() != &container) {
    if (plans)
      container.m_Tree = std::make_shared<PlanTree>(container);
    else
      container.m_Tree = std::make_shared<DiskTree>(&container, std::u16string_view());
  }
  return *container.m_Tree;
}

std::u16string_view FolderOf(std::u16string_view path) {
  path = WithoutTrailingSeparator(path);
  const std::size_t cut = path.rfind(kSeparator);
  return cut == std::u16string_view::npos ? std::u16string_view() : path.substr(0, cut == 0 ? 1 : cut);
}

std::unique_ptr<DestinationTree> MakeDiskTreeAt(std::u16string_view root) {
  return std::make_unique<DiskTree>(nullptr, root);
}

}  // namespace tnv
