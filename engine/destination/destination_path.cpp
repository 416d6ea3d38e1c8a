/*
 * Builds the destination path of one entry after another in a single buffer and decides whether
 * the item already there may stay. SwitchAnchor comes first and puts the anchor's root in the
 * buffer, making the directory through EnsureRoot where the mode asks for it; AppendRelative then
 * adds the entry's own part. The free functions below compare an item with its counterpart, first
 * by scanned entries, then by facts read from disk.
 */
#include "engine/destination/destination_path.h"

#include <cstring>

#include "engine/model/path_contains.h"
#include "engine/destination/destination_tree.h"
#include "engine/plan/prepare.h"
#include "links/path_forms.h"
#include "platform/directory_walk.h"
#include "platform/item_protection.h"
#include "platform/links.h"
#include "report/result_recorder.h"

namespace tnv {
namespace {

// The size test keeps a path that is nothing but a separator: "/" stays "/", while "/a/" becomes
// "/a".
std::u16string_view WithoutTrailingSeparator(std::u16string_view path) {
  if (path.size() > 1 && path.back() == Separator(kNativePathStyle)) path.remove_suffix(1);
  return path;
}

// Subtracts the smaller from the larger, as an unsigned 3 - 5 would wrap to a huge distance.
std::uint64_t Distance(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : b - a; }

}  // namespace

std::u16string_view ShownPath(std::u16string_view path) { return WithoutLongPathPrefix(path); }

std::u16string_view DestinationPath::Shown() const { return ShownPath(Path()); }

ErrorCode DestinationPath::SwitchAnchor(FileInfoContainer& container, const OperationContext& op,
                                        const FileInfo& entry, OperationKind kind, RootMode mode) {
  // m_HaveAnchor is tested too because m_Anchor starts at -1: a first entry with index -1 would
  // otherwise match and get the initial kErrSuccess.
  if (m_HaveAnchor && entry.m_AnchorIndex == m_Anchor) {
    // The same anchor as the entry before. The other names of a group make
    // sure of their root at every switch only; here nothing changes.
    CutToRoot();
    // The stored error is given again, so later entries of an anchor without a usable root fail
    // like the first.
    return m_RootError;
  }
  m_HaveAnchor = true;
  m_Anchor = entry.m_AnchorIndex;
  // Emptied before the checks, so a failing anchor does not leave the previous anchor's root in
  // the buffer.
  m_Length = m_RootLength = 0;
  m_Buffer[0] = 0;
  if (entry.m_AnchorIndex < 0 || static_cast<std::size_t>(entry.m_AnchorIndex) >= container.m_Anchors.Size()) {
    m_RootError = kErrPathNotFound;
    return m_RootError;
  }
  const std::u16string_view root =
      WithoutTrailingSeparator(container.m_Anchors[static_cast<std::size_t>(entry.m_AnchorIndex)].m_Destination);
  // Equality fails too, since the terminating NUL needs the last place.
  if (root.size() >= kPathBufferChars) {
    m_RootError = kErrFilenameExcedRange;
    return m_RootError;
  }
  std::memcpy(m_Buffer, root.data(), root.size() * sizeof(char16_t));
  m_Length = m_RootLength = root.size();
  m_Buffer[m_Length] = 0;
  m_RootError = kErrSuccess;
  // A root that cannot be made is recorded there but leaves m_RootError at success, so the caller
  // still gets a path.
  EnsureRoot(container, op, kind, mode);
  return m_RootError;
}

void DestinationPath::EnsureRoot(FileInfoContainer& container, const OperationContext& op, OperationKind kind,
                                 RootMode mode) {
  std::unique_lock<std::mutex> guard;
  // Held until return: the state test, the existence check, the making and the marking must be one
  // step, or two threads could both find the root missing.
  if (m_RootLock != nullptr) guard = std::unique_lock<std::mutex>(*m_RootLock);
  AnchorPath& anchor = container.m_Anchors[static_cast<std::size_t>(m_Anchor)];
  if (mode != RootMode::Always && ((anchor.m_State & kAnchorStateCreated) != 0 || kind == kOpMirrorCopy)) return;
  const std::u16string_view root = Root();
  DestinationTree& tree = DestinationOf(container);
  ResultRecorder record = op.Recorder();
  if (tree.NameExists(root)) {
    if (mode == RootMode::Directories) record.Record(Outcome::FolderPresent, ShownPath(root));
    return;
  }
  const ErrorCode error = tree.MakeRoot(root);
  if (error != kErrSuccess) {
    record.Record(Outcome::FolderCreateFailed, ShownPath(root), 0, error);
    // The anchors stay unmarked, so a later switch to this root tries again.
    return;
  }
  record.Record(Outcome::FolderCreated, ShownPath(root));
  if (mode == RootMode::Always) return;
  // Every anchor that leads to this root finds it made.
  for (AnchorPath& other : container.m_Anchors.m_Paths)
    if (PathsEqual(WithoutTrailingSeparator(other.m_Destination), root)) other.m_State |= kAnchorStateCreated;
}

bool DestinationPath::AppendRelative(const FileInfo& entry) {
  const std::u16string_view path = entry.m_Path.View();
  // The clamp keeps substr from throwing when m_RootLength exceeds the path. With root "/dst",
  // path "/src/a/b" and m_RootLength 4, the result is "/dst/a/b".
  const std::u16string_view relative = path.substr(std::min<std::size_t>(entry.m_RootLength, path.size()));
  // Starting from the root drops what the previous entry appended.
  m_Length = m_RootLength;
  if (m_RootLength + relative.size() >= kPathBufferChars) {
    m_Buffer[m_Length] = 0;
    return false;
  }
  std::memcpy(m_Buffer + m_Length, relative.data(), relative.size() * sizeof(char16_t));
  m_Length += relative.size();
  m_Buffer[m_Length] = 0;
  return true;
}

bool IsUnchanged(const FileInfo& item, const FileInfo* reference, std::int64_t tolerance) {
  if (reference == nullptr || reference->m_Attributes != item.m_Attributes) return false;
  // A negative tolerance counts as 0; cast directly, it would become an enormous limit.
  const std::uint64_t limit = tolerance < 0 ? 0 : static_cast<std::uint64_t>(tolerance);
  const bool sameTime = Distance(item.m_LastWriteTime, reference->m_LastWriteTime) <= limit;
  switch (item.m_Attributes & (kAttrDirectory | kAttrNormal | kAttrReparsePoint)) {
    case kAttrDirectory:
    case kAttrReparsePoint:
    case kAttrReparsePoint | kAttrDirectory:
      return sameTime;
    case kAttrNormal:
      return sameTime && item.m_FileSize == reference->m_FileSize;
    default:
      return true;
  }
}

bool SameTime(std::uint64_t a, std::uint8_t aBelow, std::uint64_t b, std::uint8_t bBelow, std::int64_t tolerance) {
  const std::uint64_t distance = a > b ? a - b : b - a;
  // The parts below the unit count only without a tolerance: 100 with 30 ns and 100 with 70 ns
  // differ at 0 but match at 1.
  if (tolerance <= 0) return distance == 0 && aBelow == bBelow;
  return distance <= static_cast<std::uint64_t>(tolerance);
}

MetadataComparison CompareMetadata(std::u16string_view source, std::u16string_view destination,
                                   MetadataScope scope) {
  MetadataComparison result;
  platform::CarriedFacts from;
  platform::CarriedFacts to;
  if (platform::QueryCarriedFacts(source, from) != kErrSuccess ||
      platform::QueryCarriedFacts(destination, to) != kErrSuccess)
    return result;
  // Both modes are kept whole because WantedMode needs the bits above 0777: source 04755 and
  // destination 0700 give 0755.
  result.m_SourceMode = from.m_Mode;
  result.m_DestinationMode = to.m_Mode;
  // Only the permission bits: a set-id bit the copy cannot give (it needs the
  // security copy) would otherwise make every run copy the file again.
  result.m_ModeDiffers = (from.m_Mode & 0777) != (to.m_Mode & 0777);
  result.m_OwnerDiffers = scope.m_Owner && (from.m_Owner != to.m_Owner || from.m_Group != to.m_Group);
  result.m_AttributesDiffer = scope.m_ExtendedAttributes && from.m_Attributes != to.m_Attributes;
  result.m_AccessListsDiffer = scope.m_AccessLists && from.m_AccessLists != to.m_AccessLists;
  result.m_DeviceDiffers = from.m_Device != to.m_Device;
  result.m_Same = !result.m_ModeDiffers && !result.m_OwnerDiffers && !result.m_AttributesDiffer &&
                  !result.m_AccessListsDiffer && !result.m_DeviceDiffers;
  return result;
}

bool KeepsWriteTime(const FileInfo& item, std::u16string_view destination, std::int64_t tolerance) {
  platform::ItemStatus status;
  // Asks the disk, not the reference entry, whose time predates anything this run re-made.
  if (platform::StatusOfPath(destination, false, status) != kErrSuccess) return false;
  const std::uint64_t limit = tolerance < 0 ? 0 : static_cast<std::uint64_t>(tolerance);
  return Distance(item.m_LastWriteTime, status.m_LastWriteTime) <= limit;
}

const FileInfo* ReferenceAt(const FileInfoContainer& container, std::u16string_view destination) {
  // Null makes IsUnchanged answer false, so an item without a counterpart counts as changed.
  return container.m_Reference != nullptr ? FindByPath(*container.m_Reference, destination) : nullptr;
}

}  // namespace tnv
