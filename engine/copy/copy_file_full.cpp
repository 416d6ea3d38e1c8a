// CopyFileFull: the normal path (the destination opens for writing) and the
// fallback path (it does not: unchanged, refused, or protected by its
// read-only, hidden or system attributes).
#include "engine/copy/copy_file_full.h"

#include <memory>
#include <utility>

#include "links/path_forms.h"
#include "platform/last_error.h"

namespace tnv {

namespace {

using platform::BasicInformation;
using platform::CopyItem;

constexpr std::uint32_t kProtectiveAttributes =
    platform::kAttributeReadOnly | platform::kAttributeHidden | platform::kAttributeSystem;
constexpr std::uint32_t kVolumeRootAttributes =
    platform::kAttributeDirectory | platform::kAttributeSystem | platform::kAttributeHidden;

struct OpenParameters {
  std::uint32_t m_Access = 0;
  std::uint32_t m_Flags = 0;
};

std::uint32_t OpenFlags(std::uint32_t copyFlags) {
  std::uint32_t flags = 0;
  if ((copyFlags & (FCOPY_SECURITY | FCOPY_DIRECTORY)) != 0) flags |= platform::kFlagBackupSemantics;
  if ((copyFlags & FCOPY_OPEN_REPARSE) != 0) flags |= platform::kFlagOpenReparsePoint;
  return flags;
}

OpenParameters SourceParameters(std::uint32_t copyFlags) {
  std::uint32_t access = platform::kAccessGenericRead;
  if ((copyFlags & FCOPY_SECURITY) != 0)
    access = platform::kAccessGenericRead | platform::kAccessSystemSecurity | platform::kAccessReadControl;
  if ((copyFlags & FCOPY_DIRECTORY) != 0) access |= platform::kAccessReadAttributes;
  return {access, OpenFlags(copyFlags)};
}

OpenParameters DestinationParameters(std::uint32_t copyFlags) {
  std::uint32_t access = platform::kAccessGenericWrite;
  if ((copyFlags & FCOPY_SECURITY) != 0)
    access = platform::kAccessGenericWrite | platform::kAccessSystemSecurity | platform::kAccessWriteOwner |
             platform::kAccessWriteDac;
  if ((copyFlags & FCOPY_DIRECTORY) != 0) access |= platform::kAccessWriteAttributes;
  return {access, OpenFlags(copyFlags)};
}

bool WithinTolerance(std::int64_t a, std::int64_t b, std::int64_t tolerance) {
  const std::int64_t difference = a > b ? a - b : b - a;
  return difference <= tolerance;
}

bool IsDirectory(std::uint32_t attributes) { return (attributes & platform::kAttributeDirectory) != 0; }

// Everything one call works with.
struct CopyJob {
  CopyJob(DestinationTree& tree, std::u16string_view source, std::u16string_view destination,
          ProgressRoutine progress, void* progressData, const CancelFlag* cancel, std::uint32_t flags,
          SecurityBuffer& security, std::int64_t tolerance, FailureList& errors, std::uint64_t chunkSize)
      : m_Tree(tree),
        m_Source(source),
        m_Destination(destination),
        m_Progress(progress),
        m_ProgressData(progressData),
        m_Cancel(cancel),
        m_Flags(flags),
        m_Security(security),
        m_Tolerance(tolerance),
        m_Errors(errors),
        m_ChunkSize(chunkSize) {}

  DestinationTree& m_Tree;
  std::u16string_view m_Source;
  std::u16string_view m_Destination;
  ProgressRoutine m_Progress;
  void* m_ProgressData;
  const CancelFlag* m_Cancel;
  std::uint32_t m_Flags;
  SecurityBuffer& m_Security;
  std::int64_t m_Tolerance;
  FailureList& m_Errors;
  std::uint64_t m_ChunkSize;

  CopyItem m_From;
  CopyItem m_To;
  BasicInformation m_SourceInfo;
  std::uint64_t m_Total = 0;
  std::uint64_t m_Transferred = 0;
  ErrorCode m_Result = kErrSuccess;

  bool Directory() const { return (m_Flags & FCOPY_DIRECTORY) != 0; }

  // Unchanged: equal stream totals and last-write times within the tolerance
  // (a directory never equals a file).
  bool Unchanged(const BasicInformation& destination, std::uint64_t destinationTotal) const {
    return m_Total == destinationTotal && IsDirectory(m_SourceInfo.m_Attributes) ==
                                              IsDirectory(destination.m_Attributes) &&
           WithinTolerance(m_SourceInfo.m_LastWriteTime, destination.m_LastWriteTime, m_Tolerance);
  }

  // The record written to the destination at the end: the chosen times and
  // the source's attributes.
  BasicInformation FinalInformation() const {
    BasicInformation info = m_SourceInfo;
    info.m_CreationTime = (m_Flags & FCOPY_CREATION_TIME) != 0 ? m_SourceInfo.m_CreationTime : 0;
    info.m_LastAccessTime = (m_Flags & FCOPY_ACCESS_TIME) != 0 ? m_SourceInfo.m_LastAccessTime : 0;
    info.m_LastWriteTime = (m_Flags & FCOPY_WRITE_TIME) != 0 ? m_SourceInfo.m_LastWriteTime : 0;
    info.m_ChangeTime = 0;
    return info;
  }

  [[nodiscard]] ErrorCode OpenDestination(std::uint32_t disposition) {
    const OpenParameters parameters = DestinationParameters(m_Flags);
    return m_Tree.OpenItem(m_Destination, parameters.m_Access, disposition, parameters.m_Flags, m_To);
  }

  [[nodiscard]] ErrorCode OpenSource() {
    const OpenParameters parameters = SourceParameters(m_Flags);
    return platform::OpenCopyItem(m_Source, parameters.m_Access, platform::kOpenExisting, parameters.m_Flags,
                                  m_From);
  }

  void Content();
  void Encrypted();
  void StreamsAttributesSecurity();
  void Body() {
    Content();
    Encrypted();
    StreamsAttributesSecurity();
  }
  void Compression();
  [[nodiscard]] ErrorCode Fallback(ErrorCode openError);
  [[nodiscard]] ErrorCode Normal();
};

// Step 7: the unnamed data stream of a file.
void CopyJob::Content() {
  if (Directory()) return;
  if (m_From.m_Kind != platform::CopyItemKind::File) return;  // a link itself or a special file has no content
  const std::uint32_t attributes = m_SourceInfo.m_Attributes;
  if ((attributes & platform::kAttributeSparse) != 0) {
    m_Result = CopySparseRanges(m_From, m_To, m_Progress, m_ProgressData, m_Cancel, m_Total, m_Transferred, 0,
                                m_ChunkSize);
    return;
  }
  if ((attributes & platform::kAttributeEncrypted) != 0) return;
  std::uint64_t size = 0;
  if (platform::FileSize(m_From, size) != kErrSuccess) {
    m_Result = kErrAccessDenied;
    return;
  }
  // Sized first, so that the destination is extended once.
  m_Result = platform::SetFileSize(m_To, size);
  if (m_Result != kErrSuccess) return;
  std::uint64_t streamTransferred = 0;
  m_Result = CopyRangeMapped(m_From, m_To, m_Progress, m_ProgressData, m_Cancel, m_Total, m_Transferred, 0, 0, size,
                             streamTransferred, size, m_ChunkSize);
}

// Step 8: an encrypted source goes raw, and only in backup mode.
void CopyJob::Encrypted() {
  if ((m_SourceInfo.m_Attributes & platform::kAttributeEncrypted) == 0) return;
  if ((m_Flags & FCOPY_SECURITY) != 0) {
    m_From.Close();
    m_To.Close();
    m_Result = CopyEncryptedRaw(m_Source, m_Destination, m_Progress, m_ProgressData, m_Total, m_Flags);
    (void)OpenSource();                         // a failed re-open leaves no handle, and the later steps
    (void)OpenDestination(platform::kOpenAlways);  // find none
    return;
  }
  m_Result = kErrAccessDenied;
  const bool created = m_To.m_OpenNote != kErrAlreadyExists;
  m_To.Close();
  if (created) {
    // What this call made goes again; a destination that existed stays.
    if (Directory()) (void)m_Tree.RemoveDirectory(m_Destination);  // best effort: the result is 5 either way
    else (void)m_Tree.RemoveFile(m_Destination);
  }
}

// Steps 9 to 11.
void CopyJob::StreamsAttributesSecurity() {
  if ((m_Flags & FCOPY_NO_STREAMS) == 0 && m_Result == kErrSuccess && m_To.IsOpen())
    m_Result = CopyAlternateStreams(m_Source, m_From, m_Destination, m_Progress, m_ProgressData, m_Cancel, m_Total,
                                    m_Transferred, Directory() ? 0 : 1, m_Errors, m_ChunkSize);
  if ((m_Flags & FCOPY_NO_EA) == 0 && m_Result == kErrSuccess && m_To.IsOpen()) {
    const ErrorCode error = CopyExtendedAttributes(m_From, m_To);
    if (error != kErrSuccess) {
      m_Result = error;
      m_Errors.emplace_back(kFailWriteEa, WithoutLongPathPrefix(m_Destination), error);
    }
  }
  if ((m_Flags & FCOPY_SECURITY) != 0 && m_Result == kErrSuccess) {
    if (!m_To.IsOpen()) {
      m_Result = kErrInvalidHandle;
      return;
    }
    std::uint32_t status = QuerySecurityDescriptor(m_From, m_Security);
    if (platform::NtSuccess(status))
      status = platform::SetSecurityObject(m_To, m_Security.data(), static_cast<std::uint32_t>(m_Security.size()));
    if (!platform::NtSuccess(status))
      m_Result = status == platform::kStatusAccessDenied ? kErrAccessDenied : kErrGenFailure;
  }
}

// Step 12: a compressed source makes the destination compressed (never the
// other way round here).
void CopyJob::Compression() {
  if ((m_SourceInfo.m_Attributes & platform::kAttributeCompressed) == 0) return;
  m_To.Close();
  if (m_Result != kErrSuccess) return;
  {
    CopyItem from;
    CopyItem to;
    m_Result = platform::OpenCopyItem(m_Source, platform::kAccessReadAttributes, platform::kOpenExisting,
                                      platform::kFlagBackupSemantics, from);
    if (m_Result == kErrSuccess)
      m_Result = m_Tree.OpenItem(m_Destination, platform::kAccessGenericRead | platform::kAccessGenericWrite,
                                 platform::kOpenExisting, platform::kFlagBackupSemantics, to);
    std::uint16_t format = 1;
    if (m_Result == kErrSuccess) m_Result = platform::GetCompression(from, format);
    if (m_Result == kErrSuccess) m_Result = platform::SetCompression(to, format);
  }
  const OpenParameters parameters = DestinationParameters(m_Flags);
  (void)m_Tree.OpenItem(m_Destination, parameters.m_Access | platform::kAccessWriteAttributes,
                        platform::kOpenAlways, parameters.m_Flags, m_To);  // no handle: step 13 fails with 2
}

ErrorCode CopyJob::Normal() {
  if ((m_Flags & FCOPY_SKIP_UNCHANGED) != 0) {
    if (m_To.m_OpenNote == kErrAlreadyExists) {
      const std::uint64_t destinationTotal = StreamTotal(m_To);
      BasicInformation destinationInfo;
      if (platform::QueryBasicInformation(m_To, destinationInfo) != kErrSuccess) destinationInfo = {};
      if (Unchanged(destinationInfo, destinationTotal)) {
        m_To.Close();
        m_From.Close();
        const ErrorCode synced = SyncCompression(m_Tree, m_Source, m_Destination, m_SourceInfo.m_Attributes,
                                                 destinationInfo.m_Attributes);
        return synced == kErrSuccess ? kErrAlreadyExists : synced;
      }
      if (m_Total != destinationTotal) {
        m_To.Close();
        const ErrorCode error = OpenDestination(platform::kCreateAlways);
        if (error != kErrSuccess) return error;
      }
      // Only the time differs: written over in place.
    } else if (m_To.m_OpenNote == 1180) {  // ERROR_POTENTIAL_FILE_FOUND
      m_To.Close();
      const ErrorCode error = OpenDestination(platform::kCreateAlways);
      if (error != kErrSuccess) return error;
    }
  }
  if (!Directory()) m_Result = kErrSuccess;  // the content step sets a file's result
  Body();
  Compression();
  if (m_Result == kErrSuccess) {
    BasicInformation info = FinalInformation();
    // A copied drive root must not become a hidden system folder.
    if ((info.m_Attributes & kVolumeRootAttributes) == kVolumeRootAttributes &&
        platform::IsVolumeMountRoot(m_Source))
      info.m_Attributes = platform::kAttributeDirectory;
    if (!m_To.IsOpen() || platform::SetBasicInformation(m_To, info) != kErrSuccess) m_Result = kErrFileNotFound;
  }
  return m_Result;
}

ErrorCode CopyJob::Fallback(ErrorCode openError) {
  const std::uint32_t reparse = (m_Flags & FCOPY_OPEN_REPARSE) != 0 ? platform::kFlagOpenReparsePoint : 0;
  constexpr std::uint32_t kLookAccess =
      platform::kAccessSynchronize | platform::kAccessReadControl | platform::kAccessReadAttributes;  // 0x120080
  CopyItem look;
  if (m_Tree.OpenItem(m_Destination, kLookAccess, platform::kOpenAlways, platform::kFlagBackupSemantics | reparse,
                      look) != kErrSuccess)
    return openError == kErrAccessDenied ? kErrFileExists : openError;

  BasicInformation destinationInfo;
  if (platform::QueryBasicInformation(look, destinationInfo) != kErrSuccess) destinationInfo = {};
  const std::uint64_t destinationTotal = StreamTotal(look);
  const bool unchanged = Unchanged(destinationInfo, destinationTotal);
  ErrorCode result = openError;
  if (unchanged) {
    const ErrorCode synced =
        SyncCompression(m_Tree, m_Source, m_Destination, m_SourceInfo.m_Attributes, destinationInfo.m_Attributes);
    result = synced == kErrSuccess ? kErrAlreadyExists : synced;
  }
  if (result != kErrAccessDenied) return result;
  if ((destinationInfo.m_Attributes & kProtectiveAttributes) == 0) return kErrFileExists;

  // Protected: the protective attributes go, so that it can be written.
  look.Close();
  constexpr std::uint32_t kChangeAccess = kLookAccess | platform::kAccessWriteAttributes;  // 0x120180
  if (m_Tree.OpenItem(m_Destination, kChangeAccess, platform::kOpenAlways, platform::kFlagBackupSemantics | reparse,
                      look) != kErrSuccess)
    return kErrFileExists;
  BasicInformation cleared = destinationInfo;
  cleared.m_CreationTime = cleared.m_LastAccessTime = cleared.m_LastWriteTime = cleared.m_ChangeTime = 0;
  cleared.m_Attributes &= ~kProtectiveAttributes;
  cleared.m_Mode = 0;
  if (platform::SetBasicInformation(look, cleared) != kErrSuccess) return kErrFileNotFound;

  const bool attributesDiffer = m_SourceInfo.m_Attributes != destinationInfo.m_Attributes;
  const bool anyTime = (m_Flags & FCOPY_ANY_TIME) != 0;
  if (unchanged) {
    result = SyncCompression(m_Tree, m_Source, m_Destination, m_SourceInfo.m_Attributes, destinationInfo.m_Attributes);
    if ((attributesDiffer || anyTime) && platform::SetBasicInformation(look, FinalInformation()) != kErrSuccess)
      result = kErrFileNotFound;
    return result;
  }

  look.Close();
  if (OpenDestination(platform::kOpenAlways) != kErrSuccess) return kErrFileExists;
  m_Result = kErrSuccess;
  Body();
  if (m_Result == kErrSuccess && (attributesDiffer || anyTime) &&
      (!m_To.IsOpen() || platform::SetBasicInformation(m_To, FinalInformation()) != kErrSuccess))
    m_Result = kErrFileNotFound;
  m_To.Close();
  const ErrorCode synced =
      SyncCompression(m_Tree, m_Source, m_Destination, m_SourceInfo.m_Attributes, destinationInfo.m_Attributes);
  if (m_Result == kErrSuccess) m_Result = synced;
  return m_Result;
}

[[nodiscard]] ErrorCode Finish(ErrorCode result) {
  platform::SetLastError(result);
  return result;
}

}  // namespace

ErrorCode CopyFileFull(std::u16string_view source, std::u16string_view destination, ProgressRoutine progress,
                       void* progressData, const CancelFlag* cancel, std::uint32_t flags, SecurityBuffer& security,
                       std::int64_t timeTolerance, FailureList& errors, std::uint64_t chunkSize) {
  const std::unique_ptr<DestinationTree> tree = MakeDiskTreeAt(FolderOf(destination));
  return CopyFileFull(*tree, source, destination, progress, progressData, cancel, flags, security, timeTolerance,
                      errors, chunkSize);
}

ErrorCode CopyFileFull(DestinationTree& tree, std::u16string_view source, std::u16string_view destination,
                       ProgressRoutine progress, void* progressData, const CancelFlag* cancel, std::uint32_t flags,
                       SecurityBuffer& security, std::int64_t timeTolerance, FailureList& errors,
                       std::uint64_t chunkSize) {
  if (tree.Plans()) {
    // A planned copy makes nothing: the destination stands as copied.
    tree.Record(destination, true);
    return Finish(kErrSuccess);
  }
  CopyJob job(tree, source, destination, progress, progressData, cancel, flags, security, timeTolerance, errors,
              chunkSize);
  const ErrorCode opened = job.OpenSource();
  if (opened != kErrSuccess) return Finish(job.Directory() ? kErrSuccess : opened);
  if (platform::QueryBasicInformation(job.m_From, job.m_SourceInfo) != kErrSuccess) job.m_Result = kErrFileNotFound;
  job.m_Total = StreamTotal(job.m_From);

  if (job.m_From.m_Kind == platform::CopyItemKind::Special) {
    // A FIFO, socket or device is made anew, never read; then it takes the
    // attributes, security and times like any item.
    const ErrorCode made = tree.RecreateSpecialFile(job.m_From, destination);
    if (made != kErrSuccess) return Finish(made);
    const OpenParameters parameters = DestinationParameters(flags);
    const ErrorCode error =
        tree.OpenItem(destination, parameters.m_Access & ~platform::kAccessGenericWrite, platform::kOpenExisting,
                      parameters.m_Flags, job.m_To);
    if (error != kErrSuccess) return Finish(error);
    job.m_Result = kErrSuccess;
    job.StreamsAttributesSecurity();
    if (job.m_Result == kErrSuccess && platform::SetBasicInformation(job.m_To, job.FinalInformation()) != kErrSuccess)
      job.m_Result = kErrFileNotFound;
    return Finish(job.m_Result);
  }

  // A directory's destination must exist already (its caller makes it): it
  // is opened as an existing item, so that a missing one is never made a file.
  const ErrorCode destinationOpen =
      job.OpenDestination(job.Directory() ? platform::kOpenExisting : platform::kOpenAlways);
  if (destinationOpen == kErrSuccess) {
    // A directory is never copied onto a file, nor a file onto a directory:
    // neither is changed.
    const platform::CopyItemKind from = job.m_From.m_Kind;
    const platform::CopyItemKind to = job.m_To.m_Kind;
    if (from == platform::CopyItemKind::Directory && to == platform::CopyItemKind::File) return Finish(kErrDirectory);
    if (from == platform::CopyItemKind::File && to == platform::CopyItemKind::Directory) return Finish(kErrFileExists);
  }
  ErrorCode result = destinationOpen != kErrSuccess ? job.Fallback(destinationOpen) : job.Normal();
  if (result == kErrAccessDenied && destinationOpen != kErrSuccess) result = kErrFileExists;
  return Finish(result);
}

}  // namespace tnv
