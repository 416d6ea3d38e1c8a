#include "engine/mirror/mirror_delete.h"

#include <string>

#include "engine/destination/destination_path.h"
#include "engine/destination/destination_tree.h"
#include "links/link_target.h"
#include "platform/copy_item.h"
#include "platform/last_error.h"
#include "report/log_codes.h"
#include "report/operation_log.h"

namespace tnv {
namespace {

enum class KeepRule { SamePath = 1, SameFile = 2, LinksAndDirectories = 3, Nothing = 4 };

KeepRule ChooseKeepRule(const FileInfoContainer& c) {
  if (c.m_Reference == nullptr) return KeepRule::Nothing;
  if (!c.m_Options.m_LinkFiles) return KeepRule::SamePath;
  if (!c.m_Options.m_SymlinkToSource) return KeepRule::SameFile;
  return KeepRule::LinksAndDirectories;
}

bool Keeps(KeepRule rule, const FileInfo* source, const FileInfo& destination) {
  if (source == nullptr) return false;
  switch (rule) {
    case KeepRule::SamePath:
      return true;
    case KeepRule::SameFile:
      // For directories and reparse points the slot holds the creation time.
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

// The counter block, removal log line and failure kind of a link kind.
struct LinkRemoval {
  LinkBlock m_Block;
  std::u16string_view m_Log;
  std::uint32_t m_FailureKind;
};
bool RemovalOf(LinkKind kind, LinkRemoval& out) {
  switch (kind) {
    case LinkKind::Junction:
      out = {LinkBlock::Junction, kLogJunctionRemoved, kFailRemoveJunction};
      return true;
    case LinkKind::MountPoint:
      out = {LinkBlock::MountPoint, kLogMountPointRemoved, kFailRemoveMountPoint};
      return true;
    case LinkKind::SymbolicLink:
      out = {LinkBlock::Symlink, kLogSymlinkRemoved, kFailRemoveSymlink};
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

void Log(const OperationContext& op, std::u16string_view format, std::u16string_view path) {
  op.m_Log.Item(format, ShownPath(path), kLogLevelChange);
}

void RemoveExtraItem(FileInfoContainer& c, const OperationContext& op, const FileInfo& e, std::uint32_t entryKind) {
  CopyStatistics& statistics = op.m_Statistics;
  FailureList& failures = op.m_Failures;
  const std::u16string_view path = e.m_Path.View();
  DestinationTree& tree = DestinationOf(c);
  switch (entryKind) {
    case kRemoveDirectories: {
      const ErrorCode error = RemoveDirectoryRetried(tree, path);
      if (error == kErrSuccess) {
        statistics.Add(Counter::FoldersRemoved);
        Log(op, kLogDirRemoved, path);
      } else {
        statistics.Add(Counter::FoldersRemoveFailed);
        failures.emplace_back(kFailRemoveDirectory, ShownPath(path), error);
      }
      return;
    }
    case kRemoveFiles:
      if (tree.RemoveFileForced(path, e.m_Attributes)) {
        statistics.Add(Counter::FilesRemoved);
        statistics.Add(Counter::BytesRemoved, e.m_FileSize);
        Log(op, kLogFileRemoved, path);
      } else {
        const ErrorCode error = platform::LastError();
        statistics.Add(Counter::FilesRemoveFailed);
        failures.emplace_back(kFailRemoveFile, ShownPath(path), error);
      }
      return;
    case kRemoveReparsePoints: {
      // A vanished name reads as 0xFFFFFFFF, whose directory bit is set too.
      if ((tree.NameAttributes(path) & kAttrDirectory) != 0) {
        const LinkKind kind = tree.ReadLink(path, nullptr);
        const ErrorCode error = RemoveDirectoryRetried(tree, path);
        LinkRemoval removal{};
        if (!RemovalOf(kind, removal)) return;  // neither counted nor logged
        if (error == kErrSuccess) {
          statistics.Add(LinkCounter(removal.m_Block, LinkSlot::Removed));
          Log(op, removal.m_Log, path);
        } else {
          statistics.Add(LinkCounter(removal.m_Block, LinkSlot::RemoveFailed));
          failures.emplace_back(removal.m_FailureKind, ShownPath(path), error);
        }
        return;
      }
      const ErrorCode error = DeleteFileRetried(tree, path);
      if (error == kErrSuccess) {
        statistics.Add(Counter::SymlinksRemoved);
        Log(op, kLogSymlinkRemoved, path);
      } else {
        statistics.Add(Counter::SymlinksRemoveFailed);
        failures.emplace_back(kFailRemoveSymlink, ShownPath(path), error);
      }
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

}  // namespace

ErrorCode RemoveExtraItems(FileInfoContainer& c, const OperationContext& op, EntryIterator first, EntryIterator last,
                           std::uint32_t entryKind) {
  ProgressChannel* const channel = op.m_Channel;
  const KeepRule rule = ChooseKeepRule(c);
  const std::uint64_t weight = ProgressWeight(entryKind);
  ErrorCode result = kErrSuccess;
  std::u16string candidate;
  candidate.reserve(2 * kPathBufferChars);
  std::size_t baseLength = 0;
  std::size_t baseAnchor = static_cast<std::size_t>(-1);  // the anchor whose base the buffer holds
  for (auto it = first; it != last; ++it) {
    const FileInfo& e = **it;
    if (channel != nullptr) {
      channel->m_PointsDone.fetch_add(weight);
      channel->m_BytesDone.fetch_add(1);
      channel->m_ItemsDone.fetch_add(1);
    }
    const std::u16string_view path = e.m_Path.View();
    const std::u16string_view relative = path.substr(std::min<std::size_t>(e.m_RootLength, path.size()));
    bool kept = false;
    for (std::size_t i = 0; i < c.m_Anchors.Size() && !kept; ++i) {
      if (i != baseAnchor) {
        // The destination container's anchors lead back: this is the source root.
        candidate.assign(WithoutTrailingSeparator(c.m_Anchors[i].m_Destination));
        baseLength = candidate.size();
        baseAnchor = i;
      }
      candidate.resize(baseLength);
      candidate.append(relative);
      if (channel != nullptr && ReportItem(channel, ShownPath(path), ShownPath(candidate)) == kErrRequestAborted)
        result = kErrRequestAborted;  // the range is finished all the same
      if (rule != KeepRule::Nothing) kept = Keeps(rule, FindByPath(*c.m_Reference, candidate), e);
    }
    if (!kept) RemoveExtraItem(c, op, e, entryKind);
    candidate.resize(baseLength);
  }
  return result;
}

bool RemoveDestinationItem(FileInfoContainer& c, const OperationContext& op, std::u16string_view path,
                           const FileInfo& existing) {
  CopyStatistics& statistics = op.m_Statistics;
  DestinationTree& tree = DestinationOf(c);
  switch (existing.m_Attributes & (kAttrDirectory | kAttrNormal | kAttrReparsePoint)) {
    case kAttrDirectory:
      // Counted and logged before the removal; they stay when it fails.
      statistics.Add(Counter::FoldersRemoved);
      Log(op, kLogDirRemoved, path);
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
          op.m_Failures.emplace_back(kFailRemoveOldFile, ShownPath(path), error);
          statistics.Add(Counter::FilesRemoveFailed);
          return false;
        }
      }
      // Deleted, or already gone.
      statistics.Add(Counter::FilesRemoved);
      Log(op, kLogFileRemoved, path);
      return true;
    }
    case kAttrReparsePoint:
      statistics.Add(Counter::SymlinksRemoved);
      Log(op, kLogSymlinkRemoved, path);
      return tree.RemoveFile(path) == kErrSuccess;
    case kAttrReparsePoint | kAttrDirectory: {
      const LinkKind kind = tree.ReadLink(path, nullptr);
      if (tree.RemoveDirectory(path) != kErrSuccess) return false;
      LinkRemoval removal{};
      if (RemovalOf(kind, removal)) {
        statistics.Add(LinkCounter(removal.m_Block, LinkSlot::Removed));
        Log(op, removal.m_Log, path);
      } else {
        statistics.Add(Counter::ReparseRemoved);
        Log(op, kLogReparseRemoved, path);
      }
      return true;
    }
    default:
      return false;
  }
}

}  // namespace tnv
