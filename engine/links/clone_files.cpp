#include "engine/links/clone_files.h"

#include "engine/copy/copy_file_full.h"
#include "engine/destination/entry_destination.h"
#include "engine/links/clone_link_ahead.h"
#include "engine/destination/destination_tree.h"
#include "links/hardlink.h"
#include "links/symlink.h"
#include "platform/links.h"
#include "report/result_recorder.h"

namespace tnv {
namespace {

// The clone's path buffer holds this many UTF-16 units.
constexpr std::size_t kCloneBufferSize = 8196;
// What each entry adds to the progress counters: points, bytes, items.
constexpr std::uint64_t kClonePoints = 105;

class Cloner {
 public:
  Cloner(FileInfoContainer& container, const OperationContext& op)
      : m_C(container),
        m_Tree(DestinationOf(container)),
        m_Record(op.m_Statistics, op.m_Failures, op.m_Log),
        m_Progress(op.m_Channel),
        m_Destination(container.m_Anchors, kCloneBufferSize),
        m_Member(container.m_Anchors, kCloneBufferSize) {}

  ErrorCode Run(EntryIterator first, EntryIterator last) {
    ErrorCode result = kErrSuccess;
    LinkAhead ahead(m_C, first, last, kCloneBufferSize);
    for (EntryIterator it = first; it != last; ++it) {
      FileInfo& entry = **it;
      const bool built = Build(m_Destination, entry);
      if (m_Progress != nullptr) {
        m_Progress->m_PointsDone.fetch_add(kClonePoints, std::memory_order_relaxed);
        m_Progress->m_BytesDone.fetch_add(1, std::memory_order_relaxed);
        m_Progress->m_ItemsDone.fetch_add(1, std::memory_order_relaxed);
        if (ReportItem(m_Progress, m_Destination.Shown(entry.m_Path.View()),
                       m_Destination.Shown(m_Destination.Path())) == kErrRequestAborted) {
          result = kErrRequestAborted;  // the range is finished first
        }
      }
      if (m_C.m_Options.m_SymlinkToSource) {
        if (built) SymlinkClone(entry);
        continue;
      }
      if (NeedsLinkLimitCopy(m_C, entry)) {
        it = LinkLimitCopy(it, last, built);
        continue;
      }
      if (!built) continue;
      if (const std::optional<ErrorCode> made = ahead.Take(static_cast<std::size_t>(it - first))) {
        CountLink(*made, m_Destination, entry);
      } else {
        HardlinkClone(entry.m_Path.View(), m_Destination, entry);
      }
    }
    return result;
  }

 private:
  // Builds the destination of `entry` into `path`; on an anchor switch a
  // missing destination root is made first. An entry whose destination cannot
  // be built fails as a link with 206 (path too long) or 3 (no anchor).
  bool Build(EntryDestination& path, const FileInfo& entry) {
    bool switched = false;
    const EntryDestination::Outcome outcome = path.Build(entry, &switched);
    if (switched) MakeRoot(path.Base());
    if (outcome == EntryDestination::Outcome::Built) return true;
    const ErrorCode error =
        outcome == EntryDestination::Outcome::TooLong ? kErrFilenameExcedRange : kErrPathNotFound;
    const bool symlink = m_C.m_Options.m_SymlinkToSource;
    m_Record.Record(symlink ? Outcome::SymlinkCreateFailed : Outcome::CloneLinkFailed,
                    path.Shown(entry.m_Path.View()), entry.m_FileSize, error);
    return false;
  }

  void MakeRoot(std::u16string_view root) {
    if (root.empty() || m_Tree.NameExists(root)) return;
    const ErrorCode error = m_Tree.MakeRoot(root);
    // When it fails, the entries below it fail one by one too.
    m_Record.Record(error == kErrSuccess ? Outcome::FolderCreated : Outcome::FolderCreateFailed,
                    m_Destination.Shown(root), 0, error);
  }

  void SymlinkClone(const FileInfo& entry) {
    std::uint32_t mode = 0;  // a file link
    if (m_C.m_Options.m_BackupMode) mode |= kSymlinkRawWrite;
    if (m_C.m_Options.m_RelativeSymlinks) mode |= kSymlinkRelative;
    if (m_C.m_Options.m_UnprivilegedSymlinks) mode |= kSymlinkUnprivileged;
    std::u16string link(m_Destination.Path());
    const ErrorCode error = CreateSymlink(m_Tree, link, entry.m_Path.View(), mode);
    const std::u16string_view shown = m_Destination.Shown(m_Destination.Path());
    if (error == kErrSuccess) {
      m_Record.Record(Outcome::CloneSymlinked, shown, entry.m_FileSize);
    } else if (error == kErrAlreadyExists) {
      m_Record.Record(Outcome::SymlinkPresent, shown);
    } else {
      m_Record.Record(Outcome::SymlinkCreateFailed, shown, 0, error);
    }
  }

  // Makes the destination in `path` a hard link to `existing`, the file that
  // `entry` describes, and counts and logs the answer.
  void HardlinkClone(std::u16string_view existing, const EntryDestination& path, const FileInfo& entry) {
    CountLink(CreateHardlinkToEntry(m_Tree, existing, path.Path(), entry), path, entry);
  }

  void CountLink(ErrorCode error, const EntryDestination& path, const FileInfo& entry) {
    const std::u16string_view shown = path.Shown(path.Path());
    if (error == kErrSuccess) {
      m_Record.Record(Outcome::CloneLinked, shown, entry.m_FileSize);
    } else if (error == kErrAlreadyExists) {
      m_Record.Record(Outcome::LinkPresent, shown, entry.m_FileSize);
    } else if (error == kErrTooManyLinks && m_C.m_MirrorFollowsClone) {
      m_Record.Record(Outcome::CloneLinkAtLimit, shown, entry.m_FileSize);
    } else {
      m_Record.Record(Outcome::CloneLinkFailed, shown, entry.m_FileSize, error);
    }
  }

  // The source file of the group at `it` cannot take that many more links:
  // its first name is copied, and the other names of the group are linked to
  // the copy. Gives the position of the group's last member.
  EntryIterator LinkLimitCopy(EntryIterator it, EntryIterator last, bool built);

  FileInfoContainer& m_C;
  DestinationTree& m_Tree;
  ResultRecorder m_Record;
  ProgressChannel* m_Progress;
  EntryDestination m_Destination;
  EntryDestination m_Member;
};

EntryIterator Cloner::LinkLimitCopy(EntryIterator it, EntryIterator last, bool built) {
  FileInfo& entry = **it;
  if (built) {
    std::uint32_t flags = m_C.m_Options.m_BackupMode
                              ? FCOPY_SKIP_UNCHANGED | FCOPY_SECURITY | FCOPY_ANY_TIME
                              : FCOPY_SKIP_UNCHANGED | FCOPY_WRITE_TIME;
    if (m_C.m_Options.m_NoStreams) flags |= FCOPY_NO_STREAMS;
    if (m_C.m_Options.m_NoEa) flags |= FCOPY_NO_EA;
    flags |= KeptSecurityFlags(m_C.m_Options);
    const CancelFlag noCancel{0};
    FailureList own;
    const ErrorCode copied = CopyFileFull(m_Tree, entry.ContentPath(), m_Destination.Path(), nullptr, nullptr,
                                          &noCancel, flags, m_C.m_Scratch, m_C.m_TimeTolerance, own);
    const std::u16string_view shown = m_Destination.Shown(m_Destination.Path());
    if (copied == kErrSuccess) {
      m_Record.Record(Outcome::FileCopied, shown, entry.m_FileSize, copied, own);
    } else if (copied == kErrAlreadyExists) {
      m_Record.Record(Outcome::FileUnchanged, shown, entry.m_FileSize, copied, own);
    } else if (copied == kErrFileExists) {
      // The destination exists and cannot be written: shown there, as the tree copy does.
      m_Record.Record(Outcome::FileCopyFailed, shown, entry.m_FileSize, kErrAccessDenied, own);
    } else {
      m_Record.Record(Outcome::FileCopyFailed, m_Destination.Shown(entry.m_Path.View()), entry.m_FileSize, copied,
                      own);
    }
  }
  // Whatever the copy's outcome, the other names of the group are linked to
  // it. Each is compared by identity with the copy, so that a clone made
  // again finds its names present instead of failing on them.
  const std::uint32_t members = entry.m_GroupSize > 1 ? entry.m_GroupSize - 1 : 0;
  for (std::uint32_t n = 0; n < members && it + 1 != last; ++n) {
    ++it;
    const FileInfo& member = **it;
    if (!Build(m_Member, member)) continue;
    const ErrorCode error =
        built ? CreateHardlink(m_Tree, m_Destination.Path(), m_Member.Path()) : kErrPathNotFound;
    CountLink(error, m_Member, member);
  }
  return it;
}

}  // namespace

ErrorCode CloneFiles(FileInfoContainer& container, const OperationContext& op, EntryIterator first,
                     EntryIterator last) {
  Cloner cloner(container, op);
  return cloner.Run(first, last);
}

}  // namespace tnv
