#include "engine/mirror/mirror_delete.h"

#include <string>

#include "engine/destination/destination_path.h"
#include "engine/destination/destination_tree.h"
#include "engine/model/path_contains.h"
#include "links/link_target.h"
#include "platform/copy_item.h"
#include "platform/item_times.h"
#include "platform/last_error.h"
#include "report/result_recorder.h"

namespace tnv {
namespace {

enum class KeepRule { SamePath = 1, SameFile = 2, LinksAndDirectories = 3, Nothing = 4 };

KeepRule ChooseKeepRule(const FileInfoContainer& c) {
  if (c.m_Reference == nullptr) return KeepRule::Nothing;
  if (!c.m_Options.m_LinkFiles) return KeepRule::SamePath;
  if (!c.m_Options.m_SymlinkToSource) return KeepRule::SameFile;
  return KeepRule::LinksAndDirectories;
}

// A directory or link of a hard-link mirror has no file to share with its
// source: where the system gives the mirror's copy the source's creation
// time, the two creation times (the index slot of such an entry) tell that it
// is the copy of that very item. Linux cannot set a creation time, so there
// every copy would differ and be removed on every other run; the mirror keeps
// what Linux lets it keep instead: the kind (directory, link, link to a
// directory) and, for a link, its write time. A link kept that leads
// elsewhere is re-made by the copy pass, which compares the targets.
bool SameDirectoryOrLink(const FileInfo& source, const FileInfo& destination, std::int64_t tolerance) {
  if (platform::kCreationTimeSettable) return source.m_FileIndex == destination.m_FileIndex;
  constexpr std::uint32_t kKind = kAttrDirectory | kAttrReparsePoint | kAttrNormal;
  if ((source.m_Attributes & kKind) != (destination.m_Attributes & kKind)) return false;
  if ((source.m_Attributes & kAttrReparsePoint) == 0) return true;
  const std::uint64_t limit = tolerance < 0 ? 0 : static_cast<std::uint64_t>(tolerance);
  const std::uint64_t a = source.m_LastWriteTime, b = destination.m_LastWriteTime;
  return (a > b ? a - b : b - a) <= limit;
}

bool RuleKeeps(KeepRule rule, const FileInfo* source, const FileInfo& destination, std::int64_t tolerance) {
  if (source == nullptr) return false;
  switch (rule) {
    case KeepRule::SamePath:
      return true;
    case KeepRule::SameFile:
      if ((destination.m_Attributes & (kAttrDirectory | kAttrReparsePoint)) != 0)
        return SameDirectoryOrLink(*source, destination, tolerance);
      return source->m_FileIndex == destination.m_FileIndex;
    case KeepRule::LinksAndDirectories:
      return (destination.m_Attributes & (kAttrDirectory | kAttrReparsePoint)) != 0;
    case KeepRule::Nothing:
      break;
  }
  return false;
}

std::uint64_t ProgressWeight(std::uint32_t entryKind) {
  switch (entryKind) {
    case kRemoveFiles:
    case kRemoveDirectories:
      return 105;
    case kRemoveReparsePoints:
      return 1;
    default:
      return 0;
  }
}

// The outcomes of a link kind; false for a reparse point that is no link.
bool OutcomesOfLink(LinkKind kind, LinkOutcomes& out) {
  switch (kind) {
    case LinkKind::Junction:
      out = OutcomesOf(LinkBlock::Junction);
      return true;
    case LinkKind::MountPoint:
      out = OutcomesOf(LinkBlock::MountPoint);
      return true;
    case LinkKind::SymbolicLink:
      out = OutcomesOf(LinkBlock::Symlink);
      return true;
    default:
      return false;
  }
}

// RemoveDirectoryW, and once more after the attributes were cleared.
[[nodiscard]] ErrorCode RemoveDirectoryRetried(DestinationTree& tree, std::u16string_view path) {
  ErrorCode error = tree.RemoveDirectory(path);
  if (error == kErrSuccess) return error;
  (void)tree.SetNameAttributes(path, kAttrNormal);  // the second removal tells
  return tree.RemoveDirectory(path);
}

[[nodiscard]] ErrorCode DeleteFileRetried(DestinationTree& tree, std::u16string_view path) {
  ErrorCode error = tree.RemoveFile(path);
  if (error == kErrSuccess) return error;
  (void)tree.SetNameAttributes(path, kAttrNormal);  // the second deletion tells
  return tree.RemoveFile(path);
}

// A mount that DEST holds is never the mirror's to remove or to clear out of
// the way (rsync -x --delete leaves one as well): it stays mounted with what
// it holds, and is a failure, since the destination is no mirror there.
void RefuseMountPoint(ResultRecorder& record, std::u16string_view path) {
  record.Record(OutcomesOf(LinkBlock::MountPoint).m_RemoveFailed, ShownPath(path), 0, kErrBusy);
}

void RemoveExtraItem(FileInfoContainer& c, const OperationContext& op, const FileInfo& e, std::uint32_t entryKind) {
  const std::u16string_view path = e.m_Path.View();
  DestinationTree& tree = DestinationOf(c);
  ResultRecorder record = op.Recorder();
  switch (entryKind) {
    case kRemoveDirectories: {
      const ErrorCode error = RemoveDirectoryRetried(tree, path);
      record.Record(error == kErrSuccess ? Outcome::FolderRemoved : Outcome::FolderRemoveFailed, ShownPath(path), 0,
                    error);
      return;
    }
    case kRemoveFiles:
      if (tree.RemoveFileForced(path, e.m_Attributes)) {
        record.Record(Outcome::FileRemoved, ShownPath(path), e.m_FileSize);
      } else {
        record.Record(Outcome::FileRemoveFailed, ShownPath(path), 0, platform::LastError());
      }
      return;
    case kRemoveReparsePoints: {
      // A vanished name reads as 0xFFFFFFFF, whose directory bit is set too.
      if ((tree.NameAttributes(path) & kAttrDirectory) != 0) {
        const LinkKind kind = tree.ReadLink(path, nullptr);
        if (kind == LinkKind::MountPoint) {
          RefuseMountPoint(record, path);
          return;
        }
        const ErrorCode error = RemoveDirectoryRetried(tree, path);
        LinkOutcomes outcomes{};
        if (!OutcomesOfLink(kind, outcomes)) return;  // neither counted nor logged
        record.Record(error == kErrSuccess ? outcomes.m_Removed : outcomes.m_RemoveFailed, ShownPath(path), 0,
                      error);
        return;
      }
      const ErrorCode error = DeleteFileRetried(tree, path);
      record.Record(error == kErrSuccess ? Outcome::SymlinkRemoved : Outcome::SymlinkRemoveFailed, ShownPath(path), 0,
                    error);
      return;
    }
    default:
      return;
  }
}

std::u16string_view WithoutTrailingSeparator(std::u16string_view path) {
  if (path.size() > 1 && path.back() == Separator(kNativePathStyle)) path.remove_suffix(1);
  return path;
}

// Whether `sourcePath` is a folder the source's walk could not list whole, or
// lies below one: the source may well hold it, so its counterpart stays.
bool UnknownAtSource(const FileInfoContainer& source, std::u16string_view sourcePath) {
  for (const std::u16string& folder : source.m_UnlistedFolders) {
    if (PathContains(sourcePath, folder).has_value()) return true;
  }
  return false;
}

// Whether the destination's folder `path` holds, at any depth, an item its
// walk's filter left out: it cannot be emptied, and what is excluded stays.
bool HoldsExcluded(const FileInfoContainer& destination, std::u16string_view path) {
  for (const std::u16string& folder : destination.m_FoldersWithExcluded) {
    if (PathContains(folder, path).has_value()) return true;
  }
  return false;
}

// The one decision of what the destination holds beyond its source: for a
// destination entry, the path each anchor leads back to at the source (the
// candidate), and whether one of them keeps the entry.
class KeepTest {
 public:
  explicit KeepTest(const FileInfoContainer& destination)
      : m_C(destination), m_Rule(ChooseKeepRule(destination)) {
    m_Candidate.reserve(2 * kPathBufferChars);
  }

  // `onCandidate` sees each candidate path as it is tried.
  template <typename OnCandidate>
  bool Keeps(const FileInfo& e, OnCandidate&& onCandidate) {
    const std::u16string_view path = e.m_Path.View();
    if ((e.m_Attributes & (kAttrDirectory | kAttrReparsePoint)) == kAttrDirectory && HoldsExcluded(m_C, path))
      return true;
    const std::u16string_view relative = path.substr(std::min<std::size_t>(e.m_RootLength, path.size()));
    bool kept = false;
    for (std::size_t i = 0; i < m_C.m_Anchors.Size() && !kept; ++i) {
      if (i != m_BaseAnchor) {
        // The destination container's anchors lead back: this is the source root.
        m_Candidate.assign(WithoutTrailingSeparator(m_C.m_Anchors[i].m_Destination));
        m_BaseLength = m_Candidate.size();
        m_BaseAnchor = i;
      }
      m_Candidate.resize(m_BaseLength);
      m_Candidate.append(relative);
      onCandidate(std::u16string_view(m_Candidate));
      if (m_Rule != KeepRule::Nothing) {
        const FileInfoContainer& source = *m_C.m_Reference;
        kept = RuleKeeps(m_Rule, FindByPath(source, m_Candidate), e, m_C.m_TimeTolerance) || UnknownAtSource(source, m_Candidate);
      }
    }
    m_Candidate.resize(m_BaseLength);
    return kept;
  }

 private:
  const FileInfoContainer& m_C;
  const KeepRule m_Rule;
  std::u16string m_Candidate;
  std::size_t m_BaseLength = 0;
  std::size_t m_BaseAnchor = static_cast<std::size_t>(-1);  // the anchor whose base the buffer holds
};

}  // namespace

void KeepOutOfMounts(FileInfoContainer& destination) {
  destination.m_Options.m_MountPoints = MountPointHandling::LeaveOut;
}

ErrorCode RemoveExtraItems(FileInfoContainer& c, const OperationContext& op, EntryIterator first, EntryIterator last,
                           std::uint32_t entryKind) {
  ProgressChannel* const channel = op.m_Channel;
  const std::uint64_t weight = ProgressWeight(entryKind);
  ErrorCode result = kErrSuccess;
  KeepTest keep(c);
  for (auto it = first; it != last; ++it) {
    const FileInfo& e = **it;
    if (channel != nullptr) {
      channel->m_PointsDone.fetch_add(weight);
      channel->m_BytesDone.fetch_add(1);
      channel->m_ItemsDone.fetch_add(1);
    }
    const bool kept = keep.Keeps(e, [&](std::u16string_view candidate) {
      if (channel != nullptr &&
          ReportItem(channel, ShownPath(e.m_Path.View()), ShownPath(candidate)) == kErrRequestAborted)
        result = kErrRequestAborted;  // the range is finished all the same
    });
    if (!kept) RemoveExtraItem(c, op, e, entryKind);
  }
  return result;
}

std::uint64_t CountExtraItems(const FileInfoContainer& c, EntryIterator first, EntryIterator last) {
  std::uint64_t count = 0;
  KeepTest keep(c);
  for (auto it = first; it != last; ++it) {
    if (!keep.Keeps(**it, [](std::u16string_view) {})) ++count;
  }
  return count;
}

bool RemoveDestinationItem(FileInfoContainer& c, const OperationContext& op, std::u16string_view path,
                           const FileInfo& existing) {
  DestinationTree& tree = DestinationOf(c);
  ResultRecorder record = op.Recorder();
  switch (existing.m_Attributes & (kAttrDirectory | kAttrNormal | kAttrReparsePoint)) {
    case kAttrDirectory:
      // Counted and logged before the removal; they stay when it fails.
      record.Record(Outcome::FolderRemoved, ShownPath(path));
      return tree.RemoveDirectory(path) == kErrSuccess;
    case kAttrNormal: {
      bool deleted = tree.RemoveFileForced(path, tree.NameAttributes(path));
      ErrorCode error = deleted ? kErrSuccess : platform::LastError();
      if (!deleted && error != kErrFileNotFound) {
        error = tree.SetNameAttributes(path, kAttrNormal);
        if (error == kErrSuccess) {
          error = tree.RemoveFile(path);
          deleted = error == kErrSuccess;
        }
        if (!deleted) {
          record.Record(Outcome::FileRemoveFailed, ShownPath(path), 0, error);
          return false;
        }
      }
      // Deleted, or already gone; a removal out of the way counts no bytes.
      record.Record(Outcome::FileCleared, ShownPath(path));
      return true;
    }
    case kAttrReparsePoint:
      // Counted and logged before the removal, as a directory.
      record.Record(Outcome::SymlinkRemoved, ShownPath(path));
      return tree.RemoveFile(path) == kErrSuccess;
    case kAttrReparsePoint | kAttrDirectory: {
      const LinkKind kind = tree.ReadLink(path, nullptr);
      if (kind == LinkKind::MountPoint) {
        RefuseMountPoint(record, path);
        return false;
      }
      if (tree.RemoveDirectory(path) != kErrSuccess) return false;
      LinkOutcomes outcomes = OutcomesOf(LinkBlock::Reparse);
      (void)OutcomesOfLink(kind, outcomes);  // any other kind is removed as another reparse point
      record.Record(outcomes.m_Removed, ShownPath(path));
      return true;
    }
    default:
      return false;
  }
}

}  // namespace tnv
