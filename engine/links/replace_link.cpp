// The three link replacements share one frame: remember the old link's
// attributes; move it aside (backup mode) or remove it; make the new link;
// in backup mode carry the old link's attributes, security and times over to
// the new one and remove the aside item (or, when the new link could not be
// made, give the old one its name back); set the remembered attributes.
#include "engine/links/replace_link.h"

#include <memory>

#include "engine/copy/copy_file_full.h"
#include "engine/destination/destination_tree.h"
#include "links/junction.h"
#include "links/link_target.h"
#include "links/path_forms.h"
#include "links/shell_path.h"
#include "links/symlink.h"
#include "platform/copy_item.h"
#include "platform/directory_walk.h"
#include "platform/file_attributes.h"
#include "platform/links.h"
#include "platform/local_time.h"
#include "platform/remove_directory.h"
#include "platform/text.h"
#include "platform/volumes.h"

namespace tnv {

namespace {

constexpr std::size_t kPrefixedPathRoom = kPathBufferSize - 4;  // 8188: the prefix takes four

std::uint32_t Unprotected(std::uint32_t attributes) { return attributes & ~kAttrProtective; }

// The kind-specific steps of one replacement.
struct LinkSteps {
  virtual ~LinkSteps() = default;
  explicit LinkSteps(DestinationTree& tree) : m_Tree(tree) {}
  // Whether an item of `kind` is what this replacement replaces.
  virtual bool Replaces(LinkKind kind) const = 0;
  // The error that refuses an item of another kind, before anything changes.
  [[nodiscard]] virtual ErrorCode RefuseOtherKind(const std::u16string& /*old*/) { return kErrNotAReparsePoint; }
  // Removes the old link without backup mode; 0 or the error that stops.
  [[nodiscard]] virtual ErrorCode RemoveOld(const std::u16string& old, std::uint32_t attributes) = 0;
  [[nodiscard]] virtual ErrorCode Create(const std::u16string& old) = 0;
  // Undoes a failed creation before the old link comes back (backup mode).
  virtual void UndoCreate(const std::u16string& /*old*/) {}
  // Removes the aside item (backup mode); 0 or an error that becomes the result.
  [[nodiscard]] virtual ErrorCode RemoveAside(const std::u16string& aside, std::uint32_t attributes) = 0;

  // Where every change is made: the folder of the link, as the caller names it.
  DestinationTree& m_Tree;
};

ErrorCode ReplaceLink(const std::u16string& old, LinkSteps& steps, bool backupMode) {
  DestinationTree& tree = steps.m_Tree;
  const std::uint32_t attributes = tree.NameAttributes(old);
  // Only a link of the replaced kind is removed or moved aside: an ordinary
  // file or folder at the path would otherwise lose its content to the new
  // link. A missing name has nothing to lose and gets the new link.
  if (attributes != kInvalidAttributes && !steps.Replaces(tree.ReadLink(old, nullptr)))
    return steps.RefuseOtherKind(old);
  std::u16string aside;
  if (backupMode) {
    aside = DatedAsideName(old);
    if (aside.size() >= kPathBufferSize) return kErrFilenameExcedRange;
    const ErrorCode moved = tree.Rename(old, aside, true);
    if (moved != kErrSuccess) return moved;
  } else {
    if (attributes != kInvalidAttributes)
      (void)tree.SetNameAttributes(old, Unprotected(attributes));  // the removal tells whether it mattered
    const ErrorCode removed = steps.RemoveOld(old, attributes);
    if (removed != kErrSuccess) return removed;
  }

  const ErrorCode created = steps.Create(old);
  ErrorCode result = created;
  if (backupMode) {
    if (created != kErrSuccess) {
      steps.UndoCreate(old);
      (void)tree.Rename(aside, old, true);  // the old link back under its name; the creation's error is the result
      return created;
    }
    SecurityBuffer security(kInitialSecurityBufferSize);
    FailureList scratch;  // the copier's own records are not reported here
    const CancelFlag notCancelled{0};
    result =
        CopyFileFull(tree, aside, old, nullptr, nullptr, &notCancelled, kCopyFlagsLinkCarryOver, security, 0, scratch);
    const ErrorCode asideRemoved = steps.RemoveAside(aside, attributes);
    if (asideRemoved != kErrSuccess) result = asideRemoved;
  }
  if (attributes != kInvalidAttributes)
    (void)tree.SetNameAttributes(old, attributes);  // best effort, as the result is already decided
  return result;
}

// Removes a file or directory link as itself, unchecked.
void RemoveLinkName(DestinationTree& tree, const std::u16string& path, bool directory) {
  if (directory) (void)tree.RemoveDirectory(path);
  else (void)tree.RemoveFile(path);
}

struct SymlinkSteps final : LinkSteps {
  using LinkSteps::LinkSteps;
  std::u16string m_LinkPath;
  std::u16string m_Target;
  std::uint32_t m_Mode = 0;
  bool Directory() const { return (m_Mode & kSymlinkDirectory) != 0; }

  bool Replaces(LinkKind kind) const override { return kind == LinkKind::SymbolicLink; }

  [[nodiscard]] ErrorCode RemoveOld(const std::u16string& old, std::uint32_t) override {
    RemoveLinkName(m_Tree, old, Directory());
    return kErrSuccess;
  }
  [[nodiscard]] ErrorCode Create(const std::u16string&) override {
    std::u16string link = m_LinkPath;
    return CreateSymlink(m_Tree, link, m_Target, m_Mode);
  }
  [[nodiscard]] ErrorCode RemoveAside(const std::u16string& aside, std::uint32_t) override {
    RemoveLinkName(m_Tree, aside, Directory());
    return kErrSuccess;
  }
};

struct JunctionSteps final : LinkSteps {
  using LinkSteps::LinkSteps;
  std::u16string m_Target;

  // A junction to a target other than a drive path reads as a mount point.
  bool Replaces(LinkKind kind) const override { return kind == LinkKind::Junction || kind == LinkKind::MountPoint; }
  // A folder with items in it keeps the answer the junction's removal has
  // always given it: not empty.
  [[nodiscard]] ErrorCode RefuseOtherKind(const std::u16string& old) override {
    if ((m_Tree.NameAttributes(old) & kAttrDirectory) == 0) return kErrNotAReparsePoint;
    platform::DirectoryListing listing;
    if (listing.Open(old) != kErrSuccess) return kErrNotAReparsePoint;
    const platform::NativeChar* name = nullptr;
    std::size_t length = 0;
    ErrorCode error = kErrSuccess;
    return listing.Next(name, length, error) ? kErrDirNotEmpty : kErrNotAReparsePoint;
  }

  [[nodiscard]] ErrorCode RemoveOld(const std::u16string& old, std::uint32_t) override {
    return m_Tree.RemoveDirectory(old);
  }
  [[nodiscard]] ErrorCode Create(const std::u16string& old) override { return CreateJunction(m_Tree, old, m_Target); }
  [[nodiscard]] ErrorCode RemoveAside(const std::u16string& aside, std::uint32_t attributes) override {
    if (attributes != kInvalidAttributes) (void)m_Tree.SetNameAttributes(aside, Unprotected(attributes));
    return m_Tree.RemoveDirectory(aside);
  }
};

struct MountPointSteps final : LinkSteps {
  using LinkSteps::LinkSteps;
  std::u16string m_VolumePath;

  bool Replaces(LinkKind kind) const override { return kind == LinkKind::MountPoint; }

  [[nodiscard]] ErrorCode RemoveOld(const std::u16string& old, std::uint32_t) override {
    const bool separated = !old.empty() && old.back() == Separator(kNativePathStyle);
    const ErrorCode unmounted =
        old.size() + (separated ? 0 : 1) < kShellPathLimit ? m_Tree.Unmount(old) : kErrFilenameExcedRange;
    (void)m_Tree.RemoveDirectory(old);  // not checked: the unmount's outcome decides
    return unmounted;
  }
  [[nodiscard]] ErrorCode Create(const std::u16string& old) override {
    (void)m_Tree.MakeDirectory(old);  // not checked: the mount tells
    return CreateMountPoint(m_Tree, m_VolumePath, old);
  }
  void UndoCreate(const std::u16string& old) override { (void)m_Tree.RemoveDirectory(old); }
  [[nodiscard]] ErrorCode RemoveAside(const std::u16string& aside, std::uint32_t) override {
    if (!MountPointFits(aside)) return kErrFilenameExcedRange;
    (void)m_Tree.Unmount(aside);  // neither step is checked
    (void)m_Tree.RemoveDirectory(aside);
    return kErrSuccess;
  }
  // The mount-point calls take the directory with a separator added, in a
  // buffer of the shell's size.
  static bool MountPointFits(std::u16string_view directory) {
    return directory.size() + 1 < ShellPathLimit(kNativePathStyle);
  }
};

// The long-path form of a full path: the prefix and the path (206 when the
// two do not fit a path buffer).
[[nodiscard]] ErrorCode PrefixedFullPath(std::u16string_view path, std::u16string& out) {
  std::u16string full;
  const ErrorCode error = platform::FullPathName(path, full);
  if (error != kErrSuccess) return error;
  if (full.size() > kPrefixedPathRoom) return kErrFilenameExcedRange;
  out.assign(LongPathPrefix()).append(full);
  return kErrSuccess;
}

}  // namespace

std::u16string DatedAsideName(std::u16string_view path) {
  const platform::SystemTime now = platform::UtcTimeNow();
  std::u16string name(path);
  AppendDecimal(name, now.m_Year, 4);
  AppendDecimal(name, now.m_Month, 2, u'0');
  AppendDecimal(name, now.m_Day, 2, u'0');
  AppendDecimal(name, now.m_Hour, 2, u'0');
  AppendDecimal(name, now.m_Minute, 2, u'0');
  AppendDecimal(name, now.m_Second, 2, u'0');
  AppendDecimal(name, now.m_Milliseconds, 3, u'0');
  return name;
}

ErrorCode ReplaceSymlink(std::u16string_view link, std::u16string_view newTarget, std::uint32_t mode,
                         bool backupMode) {
  const std::unique_ptr<DestinationTree> tree = MakeDiskTreeAt(FolderOf(link));
  SymlinkSteps steps(*tree);
  steps.m_Mode = mode;
  if ((mode & kSymlinkRelative) == 0) {
    steps.m_LinkPath.assign(link);
    steps.m_Target.assign(newTarget);
  } else {
    ErrorCode error = PrefixedFullPath(link, steps.m_LinkPath);
    if (error != kErrSuccess) return error;
    if (shellpath::IsRelative(newTarget, kNativePathStyle)) {
      // Resolved against the link's directory; the result carries the
      // long-path prefix once.
      std::u16string resolved;
      if (ResolveLinkTarget(steps.m_LinkPath, newTarget, resolved) != 0) resolved.assign(newTarget);
      std::u16string canonical;
      if (!shellpath::Canonicalize(WithoutLongPathPrefix(resolved), canonical, kNativePathStyle, kPathBufferSize))
        return kErrFilenameExcedRange;
      if (canonical.size() > kPrefixedPathRoom) return kErrFilenameExcedRange;
      steps.m_Target.assign(LongPathPrefix()).append(canonical);
    } else {
      if (newTarget.size() > kPrefixedPathRoom) return kErrFilenameExcedRange;
      steps.m_Target.assign(LongPathPrefix()).append(WithoutLongPathPrefix(newTarget));
    }
  }
  return ReplaceLink(std::u16string(link), steps, backupMode);
}

ErrorCode ReplaceJunction(std::u16string_view junction, std::u16string_view newTarget, bool backupMode) {
  std::u16string old(junction);
  // A trailing separator goes (PathRemoveBackslashW), a root's stays.
  if (old.size() > 1 && old.back() == Separator(kNativePathStyle) && !shellpath::IsRoot(old, kNativePathStyle)) old.pop_back();
  const std::unique_ptr<DestinationTree> tree = MakeDiskTreeAt(FolderOf(old));
  JunctionSteps steps(*tree);
  steps.m_Target.assign(newTarget);
  return ReplaceLink(old, steps, backupMode);
}

ErrorCode ReplaceMountPoint(std::u16string_view volumePath, std::u16string_view directory, bool backupMode) {
  const std::unique_ptr<DestinationTree> tree = MakeDiskTreeAt(FolderOf(directory));
  MountPointSteps steps(*tree);
  steps.m_VolumePath.assign(volumePath);
  return ReplaceLink(std::u16string(directory), steps, backupMode);
}

}  // namespace tnv
