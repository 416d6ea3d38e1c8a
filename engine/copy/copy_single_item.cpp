#include "engine/copy/copy_single_item.h"

#include <string>

#include "engine/copy/copy_flags.h"
#include "links/link_target.h"
#include "platform/directory_walk.h"
#include "platform/file_attributes.h"
#include "platform/item_times.h"

namespace tnv {
namespace {

// The name at `destination` cleared for a symbolic link: cp -a removes what
// is there, unless it is a folder (which is refused before anything runs).
ErrorCode ClearForLink(DestinationTree& tree, std::u16string_view destination) {
  if (!tree.NameExists(destination)) return kErrSuccess;
  return tree.RemoveFile(destination);
}

void CopySymbolicLink(DestinationTree& tree, std::u16string_view source, std::u16string_view destination,
                      const platform::ItemStatus& status, const JobOptions& options, SecurityBuffer& security,
                      ResultRecorder& record) {
  std::u16string text;
  if (ReadLinkTarget(source, &text) != LinkKind::SymbolicLink) {
    record.Record(Outcome::SymlinkCreateFailed, source, 0, kErrNotAReparsePoint);
    return;
  }
  ErrorCode error = ClearForLink(tree, destination);
  if (error == kErrSuccess)
    error = tree.CreateSymbolicLink(destination, text, (status.m_Attributes & kAttrDirectory) != 0,
                                    /*allowUnprivileged=*/true);
  if (error != kErrSuccess) {
    record.Record(Outcome::SymlinkCreateFailed, destination, 0, error);
    return;
  }
  // The link's owner and times as its source link's, as cp -a keeps them; the
  // link stands either way.
  if (options.m_BackupMode)
    (void)CopySecurity(tree, source, destination, security);
  else
    (void)KeepSecurity(tree, source, destination, KeptSecurityFlags(options) & FCOPY_KEEP_OWNER);
  platform::ItemTimes times;
  times.m_LastWriteTime = status.m_LastWriteTime;
  times.m_LastWriteBelowUnit = status.m_LastWriteBelowUnit;
  if (options.m_BackupMode) {
    times.m_LastAccessTime = status.m_LastAccessTime;
    times.m_LastAccessBelowUnit = status.m_LastAccessBelowUnit;
  }
  (void)tree.SetTimes(destination, times, status.m_Attributes, /*openReparse=*/true);  // a best effort, as for a tree's links
  record.Record(Outcome::SymlinkCreated, destination);
}

}  // namespace

std::uint32_t SingleFileCopyFlags(const JobOptions& options) {
  std::uint32_t flags = FCOPY_WRITE_TIME;
  if (options.m_BackupMode) flags |= FCOPY_SECURITY | FCOPY_ACCESS_TIME | FCOPY_CREATION_TIME;
  flags |= KeptSecurityFlags(options);
  if (options.m_NoStreams) flags |= FCOPY_NO_STREAMS;
  if (options.m_NoEa) flags |= FCOPY_NO_EA;
  return flags;
}

void CopySingleItem(DestinationTree& tree, std::u16string_view source, std::u16string_view destination,
                    const JobOptions& options, SecurityBuffer& security, ResultRecorder& record) {
  platform::ItemStatus status;
  if (const ErrorCode error = platform::StatusOfPath(source, /*follow=*/false, status); error != kErrSuccess) {
    record.Record(Outcome::FileCopyFailed, source, 0, error);
    return;
  }
  // Taken in as the walk takes in a tree's items, so that the report's
  // totals hold it.
  if (status.m_IsSymlink)
    record.Record(Outcome::SymlinkWalked, source);
  else
    record.Record(Outcome::FileWalked, source, status.m_Size);
  if (status.m_IsSymlink) {
    CopySymbolicLink(tree, source, destination, status, options, security, record);
    return;
  }
  // Another kind of item in the way (a link, a special file, which an open
  // for writing would wait on) goes first; a file is written over.
  const std::uint32_t present = tree.NameAttributes(destination);
  if (present != kInvalidAttributes && (present & kAttrDirectory) == 0 &&
      (present & (kAttrReparsePoint | kAttrSpecialFile)) != 0) {
    if (const ErrorCode error = tree.RemoveFile(destination); error != kErrSuccess) {
      record.Record(Outcome::FileNotCleared, destination, status.m_Size, error);
      return;
    }
  }
  FailureList own;
  const ErrorCode result = CopyFileFull(tree, source, destination, nullptr, nullptr, nullptr,
                                        SingleFileCopyFlags(options), security, 0, own);
  if (result == kErrSuccess)
    record.Record(Outcome::FileCopied, destination, status.m_Size, kErrSuccess, own);
  else if (result == kErrFileExists)
    record.Record(Outcome::FileCopyFailed, destination, status.m_Size, kErrAccessDenied, own);
  else
    record.Record(Outcome::FileCopyFailed, source, status.m_Size, result, own);
}

}  // namespace tnv
