// CopyFileFull: the normal path (the destination opens for writing) and the
// fallback path (it does not: unchanged, refused, or protected by its
// read-only, hidden or system attributes).
#include "engine/copy/copy_file_full.h"

#include <memory>
#include <utility>

#include "links/path_forms.h"
#include "platform/item_protection.h"
#include "platform/last_error.h"

namespace tnv {

namespace {

using platform::BasicInformation;
using platform::CopyItem;
using platform::CreationDisposition;
using platform::ItemAccess;
using platform::OpenOptions;

constexpr std::uint32_t kVolumeRootAttributes = kAttrDirectory | kAttrSystem | kAttrHidden;

struct OpenParameters {
  ItemAccess m_Access = ItemAccess::None;
  OpenOptions m_Options = OpenOptions::None;
};

OpenOptions OpenOptionsOf(std::uint32_t copyFlags) {
  OpenOptions options = OpenOptions::None;
  if ((copyFlags & (FCOPY_SECURITY | FCOPY_DIRECTORY)) != 0) options |= OpenOptions::BackupSemantics;
  if ((copyFlags & FCOPY_OPEN_REPARSE) != 0) options |= OpenOptions::LinkItself;
  return options;
}

OpenParameters SourceParameters(std::uint32_t copyFlags) {
  ItemAccess access = ItemAccess::Read;
  if ((copyFlags & FCOPY_SECURITY) != 0) access |= ItemAccess::ReadSecurity | ItemAccess::SystemSecurity;
  if ((copyFlags & FCOPY_DIRECTORY) != 0) access |= ItemAccess::ReadAttributes;
  return {access, OpenOptionsOf(copyFlags)};
}

OpenParameters DestinationParameters(std::uint32_t copyFlags) {
  ItemAccess access = ItemAccess::Write;
  if ((copyFlags & FCOPY_SECURITY) != 0) access |= ItemAccess::WriteSecurity | ItemAccess::SystemSecurity;
  if ((copyFlags & FCOPY_DIRECTORY) != 0) access |= ItemAccess::WriteAttributes;
  return {access, OpenOptionsOf(copyFlags)};
}

bool WithinTolerance(std::int64_t a, std::int64_t b, std::int64_t tolerance) {
  const std::int64_t difference = a > b ? a - b : b - a;
  return difference <= tolerance;
}

bool IsDirectory(std::uint32_t attributes) { return (attributes & kAttrDirectory) != 0; }

// Everything one call works with.
struct CopyJob {
  CopyJob(DestinationTree& tree, std::u16string_view source, std::u16string_view destination,
          ProgressRoutine progress, void* progressData, const CancelFlag* cancel, std::uint32_t flags,
          SecurityBuffer& security, std::int64_t tolerance, FailureList& errors, std::uint64_t chunkSize)
      : m_Tree(tree),
        m_Source(source),
        m_Destination(destination),
        m_Progress{progress, progressData, cancel, 0, 0, chunkSize},
        m_Flags(flags),
        m_Security(security),
        m_Tolerance(tolerance),
        m_Errors(errors) {}

  DestinationTree& m_Tree;
  std::u16string_view m_Source;
  std::u16string_view m_Destination;
  ItemProgress m_Progress;  // the item's total is taken when the source is open
  std::uint32_t m_Flags;
  SecurityBuffer& m_Security;
  std::int64_t m_Tolerance;
  FailureList& m_Errors;

  CopyItem m_From;
  CopyItem m_To;
  BasicInformation m_SourceInfo;
  ErrorCode m_Result = kErrSuccess;
  // The source's unnamed stream alone, and the total the destination is
  // compared against: without the named streams where the destination's
  // file system keeps none (FAT, exFAT), which would never match otherwise.
  std::uint64_t m_SourceUnnamed = 0;
  std::uint64_t m_ComparedTotal = 0;

  // The destination's stream total, with the source's total it is compared
  // against taken for the destination's file system.
  [[nodiscard]] std::uint64_t DestinationTotal(const CopyItem& destination) {
    m_ComparedTotal = platform::KeepsNamedStreams(destination) ? m_Progress.m_Total : m_SourceUnnamed;
    return StreamTotal(destination);
  }

  bool Directory() const { return (m_Flags & FCOPY_DIRECTORY) != 0; }

  // Unchanged: equal stream totals and last-write times within the tolerance
  // (a directory never equals a file).
  bool Unchanged(const BasicInformation& destination, std::uint64_t destinationTotal) const {
    return m_ComparedTotal == destinationTotal && IsDirectory(m_SourceInfo.m_Attributes) ==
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

  [[nodiscard]] ErrorCode OpenDestination(CreationDisposition disposition) {
    const OpenParameters parameters = DestinationParameters(m_Flags);
    return m_Tree.OpenItem(m_Destination, parameters.m_Access, disposition, parameters.m_Options, m_To);
  }

  [[nodiscard]] ErrorCode OpenSource() {
    const OpenParameters parameters = SourceParameters(m_Flags);
    return platform::OpenCopyItem(m_Source, parameters.m_Access, CreationDisposition::OpenExisting,
                                  parameters.m_Options, m_From);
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
  [[nodiscard]] bool SpecialUnchanged();
  [[nodiscard]] ErrorCode Fallback(ErrorCode openError);
  [[nodiscard]] ErrorCode Normal();
};

// The content: the unnamed data stream of a file.
void CopyJob::Content() {
  if (Directory()) return;
  if (m_From.m_Kind != platform::CopyItemKind::File) return;  // a link itself or a special file has no content
  const std::uint32_t attributes = m_SourceInfo.m_Attributes;
  if ((attributes & kAttrSparse) != 0) {
    m_Result = CopySparseRanges(m_From, m_To, m_Progress, 0);
    return;
  }
  if ((attributes & kAttrEncrypted) != 0) return;
  std::uint64_t size = 0;
  if (platform::FileSize(m_From, size) != kErrSuccess) {
    m_Result = kErrAccessDenied;
    return;
  }
  // Sized first, so that the destination is extended once.
  m_Result = platform::SetFileSize(m_To, size);
  if (m_Result != kErrSuccess) return;
  StreamProgress stream{0, size, 0};
  m_Result = CopyRangeMapped(m_From, m_To, m_Progress, stream, 0, size);
}

// An encrypted source goes raw, and only in backup mode.
void CopyJob::Encrypted() {
  if ((m_SourceInfo.m_Attributes & kAttrEncrypted) == 0) return;
  if ((m_Flags & FCOPY_SECURITY) != 0) {
    m_From.Close();
    m_To.Close();
    m_Result = CopyEncryptedRaw(m_Source, m_Destination, m_Progress.m_Routine, m_Progress.m_Data, m_Progress.m_Total, m_Flags);
    // A failed re-open leaves no handle, and the later steps find none.
    (void)OpenSource();
    (void)OpenDestination(CreationDisposition::OpenAlways);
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

// The named streams, the owner and ACLs an ordinary copy keeps, the extended
// attributes (after the owner: a change of owner takes a file's capabilities
// away) or, in backup mode, the security descriptor last (it sets the
// capabilities again after its owner): each only while everything before it
// went through.
void CopyJob::StreamsAttributesSecurity() {
  if ((m_Flags & FCOPY_NO_STREAMS) == 0 && m_Result == kErrSuccess && m_To.IsOpen())
    m_Result = CopyAlternateStreams(m_Source, m_From, m_Destination, m_Progress, Directory() ? 0 : 1, m_Errors);
  const std::uint32_t kept = ((m_Flags & FCOPY_KEEP_OWNER) != 0 ? platform::kKeepOwner : 0) |
                             ((m_Flags & FCOPY_KEEP_ACLS) != 0 ? platform::kKeepAccessLists : 0);
  if ((m_Flags & FCOPY_SECURITY) == 0 && kept != 0 && m_Result == kErrSuccess && m_To.IsOpen()) {
    const ErrorCode error = platform::KeepSecurityParts(m_From, m_To, kept);
    if (error != kErrSuccess) m_Result = error;
  }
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
    ErrorCode error = QuerySecurityDescriptor(m_From, m_Security);
    if (error == kErrSuccess)
      error = platform::SetSecurityObject(m_To, m_Security.data(), static_cast<std::uint32_t>(m_Security.size()));
    if (error != kErrSuccess) m_Result = error == kErrAccessDenied ? kErrAccessDenied : kErrGenFailure;
  }
}

// A compressed source makes the destination compressed (never the other way
// round here).
void CopyJob::Compression() {
  if ((m_SourceInfo.m_Attributes & kAttrCompressed) == 0) return;
  m_To.Close();
  if (m_Result != kErrSuccess) return;
  {
    CopyItem from;
    CopyItem to;
    m_Result = platform::OpenCopyItem(m_Source, ItemAccess::ReadAttributes, CreationDisposition::OpenExisting,
                                      OpenOptions::BackupSemantics, from);
    if (m_Result == kErrSuccess)
      m_Result = m_Tree.OpenItem(m_Destination, ItemAccess::Read | ItemAccess::Write,
                                 CreationDisposition::OpenExisting, OpenOptions::BackupSemantics, to);
    std::uint16_t format = 1;
    if (m_Result == kErrSuccess) m_Result = platform::GetCompression(from, format);
    if (m_Result == kErrSuccess) m_Result = platform::SetCompression(to, format);
  }
  const OpenParameters parameters = DestinationParameters(m_Flags);
  // Not checked here: without a handle, writing the times and attributes at
  // the end fails with 2.
  (void)m_Tree.OpenItem(m_Destination, parameters.m_Access | ItemAccess::WriteAttributes,
                        CreationDisposition::OpenAlways, parameters.m_Options, m_To);
}

// A FIFO, socket or device already at the destination, of the same type
// (and device number) and write time, is the same item: made anew it would
// only lose its place in the log's "present" count.
bool CopyJob::SpecialUnchanged() {
  constexpr std::uint32_t kTypeBits = 0170000;
  CopyItem there;
  if (m_Tree.OpenItem(m_Destination, ItemAccess::ReadAttributes, CreationDisposition::OpenExisting,
                      OpenOptions::LinkItself | OpenOptions::BackupSemantics, there) != kErrSuccess ||
      there.m_Kind != platform::CopyItemKind::Special)
    return false;
  BasicInformation destination;
  if (platform::QueryBasicInformation(there, destination) != kErrSuccess) return false;
  if ((destination.m_Mode & kTypeBits) != (m_SourceInfo.m_Mode & kTypeBits) ||
      !WithinTolerance(m_SourceInfo.m_LastWriteTime, destination.m_LastWriteTime, m_Tolerance))
    return false;
  platform::CarriedFacts from;
  platform::CarriedFacts to;
  return platform::QueryCarriedFacts(m_Source, from) == kErrSuccess &&
         platform::QueryCarriedFacts(m_Destination, to) == kErrSuccess && from.m_Device == to.m_Device;
}

ErrorCode CopyJob::Normal() {
  if ((m_Flags & FCOPY_SKIP_UNCHANGED) != 0) {
    if (m_To.m_OpenNote == kErrAlreadyExists) {
      const std::uint64_t destinationTotal = DestinationTotal(m_To);
      BasicInformation destinationInfo;
      if (platform::QueryBasicInformation(m_To, destinationInfo) != kErrSuccess) destinationInfo = {};
      if (Unchanged(destinationInfo, destinationTotal)) {
        m_To.Close();
        m_From.Close();
        const ErrorCode synced = SyncCompression(m_Tree, m_Source, m_Destination, m_SourceInfo.m_Attributes,
                                                 destinationInfo.m_Attributes);
        return synced == kErrSuccess ? kErrAlreadyExists : synced;
      }
      if (m_ComparedTotal != destinationTotal) {
        m_To.Close();
        const ErrorCode error = OpenDestination(CreationDisposition::CreateAlways);
        if (error != kErrSuccess) return error;
      }
      // Only the time differs: written over in place.
    } else if (m_To.m_OpenNote == 1180) {  // ERROR_POTENTIAL_FILE_FOUND
      m_To.Close();
      const ErrorCode error = OpenDestination(CreationDisposition::CreateAlways);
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
      info.m_Attributes = kAttrDirectory;
    if (!m_To.IsOpen() || platform::SetBasicInformation(m_To, info) != kErrSuccess) m_Result = kErrFileNotFound;
  }
  return m_Result;
}

ErrorCode CopyJob::Fallback(ErrorCode openError) {
  const OpenOptions lookOptions =
      OpenOptions::BackupSemantics |
      ((m_Flags & FCOPY_OPEN_REPARSE) != 0 ? OpenOptions::LinkItself : OpenOptions::None);
  constexpr ItemAccess kLookAccess = ItemAccess::ReadSecurity | ItemAccess::ReadAttributes;
  CopyItem look;
  if (m_Tree.OpenItem(m_Destination, kLookAccess, CreationDisposition::OpenAlways, lookOptions, look) != kErrSuccess)
    return openError == kErrAccessDenied ? kErrFileExists : openError;

  BasicInformation destinationInfo;
  if (platform::QueryBasicInformation(look, destinationInfo) != kErrSuccess) destinationInfo = {};
  const std::uint64_t destinationTotal = DestinationTotal(look);
  const bool unchanged = Unchanged(destinationInfo, destinationTotal);
  ErrorCode result = openError;
  if (unchanged) {
    const ErrorCode synced =
        SyncCompression(m_Tree, m_Source, m_Destination, m_SourceInfo.m_Attributes, destinationInfo.m_Attributes);
    result = synced == kErrSuccess ? kErrAlreadyExists : synced;
  }
  if (result != kErrAccessDenied) return result;
  if ((destinationInfo.m_Attributes & kAttrProtective) == 0) return kErrFileExists;

  // Protected: the protective attributes go, so that it can be written.
  look.Close();
  constexpr ItemAccess kChangeAccess = kLookAccess | ItemAccess::WriteAttributes;
  if (m_Tree.OpenItem(m_Destination, kChangeAccess, CreationDisposition::OpenAlways, lookOptions, look) !=
      kErrSuccess)
    return kErrFileExists;
  BasicInformation cleared = destinationInfo;
  cleared.m_CreationTime = cleared.m_LastAccessTime = cleared.m_LastWriteTime = cleared.m_ChangeTime = 0;
  cleared.m_Attributes &= ~kAttrProtective;
  // An attribute word of 0 leaves the attributes as they are: a file that had
  // read-only alone is made normal instead.
  if (cleared.m_Attributes == 0) cleared.m_Attributes = kAttrNormal;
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
  if (OpenDestination(CreationDisposition::OpenAlways) != kErrSuccess) return kErrFileExists;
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
  // A folder that went away since the walk is done with; one that is there
  // but cannot be opened (its audit list unreadable without the security
  // privilege, access denied) is a failure like a file's, never a copy.
  if (opened != kErrSuccess) {
    const bool gone = opened == kErrFileNotFound || opened == kErrPathNotFound;
    return Finish(job.Directory() && gone ? kErrSuccess : opened);
  }
  if (platform::QueryBasicInformation(job.m_From, job.m_SourceInfo) != kErrSuccess) job.m_Result = kErrFileNotFound;
  job.m_Progress.m_Total = StreamTotal(job.m_From, &job.m_SourceUnnamed);

  if (job.m_From.m_Kind == platform::CopyItemKind::Special) {
    // A FIFO, socket or device is made anew, never read; then it takes the
    // attributes, security and times like any item.
    if ((flags & FCOPY_SKIP_UNCHANGED) != 0 && job.SpecialUnchanged()) return Finish(kErrAlreadyExists);
    const ErrorCode made = tree.RecreateSpecialFile(job.m_From, destination);
    if (made != kErrSuccess) return Finish(made);
    const OpenParameters parameters = DestinationParameters(flags);
    const ErrorCode error =
        tree.OpenItem(destination, parameters.m_Access & ~ItemAccess::WriteContent, CreationDisposition::OpenExisting,
                      parameters.m_Options, job.m_To);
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
      job.OpenDestination(job.Directory() ? CreationDisposition::OpenExisting : CreationDisposition::OpenAlways);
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
