#include "engine/links/replicate_reparse_points.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>

#include "engine/copy/copy_file_full.h"
#include "engine/destination/destination_path.h"
#include "engine/destination/destination_tree.h"
#include "engine/destination/entry_destination.h"
#include "engine/mirror/mirror_delete.h"
#include "engine/model/path_contains.h"
#include "links/junction.h"
#include "links/link_target.h"
#include "links/mount_point_link.h"
#include "links/path_forms.h"
#include "links/symlink.h"
#include "platform/copy_item.h"
#include "platform/directory_walk.h"
#include "platform/links.h"
#include "platform/remove_directory.h"
#include "report/result_recorder.h"

namespace tnv {
namespace {

using platform::CreationDisposition;
using platform::ItemAccess;
using platform::OpenOptions;

// A link's own security is read and written through the link itself.
constexpr OpenOptions kLinkItselfForBackup = OpenOptions::BackupSemantics | OpenOptions::LinkItself;

// The file system refused the reparse data of a link (reported as 161).
constexpr ErrorCode kErrReparseDataRefused = 4392;

// The outcomes of one link kind; a reparse point that is no link has only
// "left out" and "cannot be replicated".
LinkOutcomes OutcomesOfLink(LinkKind kind) {
  switch (kind) {
    case LinkKind::Junction:
      return OutcomesOf(LinkBlock::Junction);
    case LinkKind::MountPoint:
      return OutcomesOf(LinkBlock::MountPoint);
    case LinkKind::SymbolicLink:
      return OutcomesOf(LinkBlock::Symlink);
    case LinkKind::None:
      break;
  }
  return OutcomesOf(LinkBlock::Reparse);
}

class Replicator {
 public:
  Replicator(FileInfoContainer& container, const OperationContext& op, OperationKind kind)
      : m_C(container),
        m_Op(op),
        m_Tree(DestinationOf(container)),
        m_Record(op.m_Statistics, op.m_Failures, op.m_Log),
        m_Progress(op.m_Channel),
        m_Kind(kind),
        m_InPlace(container.m_Anchors, kPathBufferChars) {}

  [[nodiscard]] ErrorCode Run(EntryIterator first, EntryIterator last);

 private:
  // What one entry's link is and where its new self goes.
  struct Link {
    FileInfo* m_Entry = nullptr;
    LinkKind m_Kind = LinkKind::None;
    std::u16string m_Target;  // as read; a relative symbolic link's resolved against the link
    bool m_WasRelative = false;
    bool m_Inner = false;
    std::u16string m_NewTarget;
  };

  [[nodiscard]] ErrorCode HandleEntry(FileInfo& entry);
  [[nodiscard]] ErrorCode MakeLink(Link& link, std::u16string_view destination);
  [[nodiscard]] ErrorCode MoveInPlace(Link& link, std::u16string_view destination);
  void Crop(const Link& link, std::u16string_view destination);
  [[nodiscard]] ErrorCode Create(const Link& link, std::u16string_view at, bool direct);
  void RemoveOld(const Link& link, std::u16string_view destination);
  void CarryOwner(const FileInfo& entry, std::u16string_view destination);
  [[nodiscard]] bool AimsElsewhere(const Link& link, std::u16string_view destination) const;
  [[nodiscard]] bool TextLeadsTo(std::u16string text, std::u16string_view at, std::u16string_view target) const;

  // A source symbolic link with more than one name (link(2) on the link
  // itself) is one link: its (device, inode), when it has several names.
  using LinkIdentity = std::pair<std::uint64_t, std::uint64_t>;
  std::optional<LinkIdentity> SharedLinkIdentity(const Link& link) const;
  [[nodiscard]] bool LinkToFirstName(const Link& link, const LinkIdentity& identity,
                                     std::u16string_view destination);
  std::uint32_t SymlinkMode(const Link& link) const;
  void Report(const Link& link, std::u16string_view shown, ErrorCode result);
  void Fail(const Link& link, std::u16string_view shown, ErrorCode error);
  void FailFinal(const Link& link, std::u16string_view shown, ErrorCode error);
  bool Spliced(const FileInfo& entry) const;

  // How a link read, kept for the passes after the first. In a copy the
  // source links stay as they are while the passes run, so a deferred link
  // is not read (and its relative target not canonicalised) again; a move
  // re-makes links in place, which may change how another one resolves, so
  // there every pass reads anew.
  struct ReadLink {
    LinkKind m_Kind = LinkKind::None;
    std::u16string m_Target;
    bool m_WasRelative = false;
  };
  void ReadOnce(Link& link);

  // Where a link stands in the passes. Kept beside the entries, never in
  // their attribute words: those are the job's, compared whole with the
  // destination's twin, and may carry any bit.
  struct PassState {
    bool m_Deferred = false;  // not made in this pass: its new target does not exist yet
    bool m_LastPass = false;  // in the final pass: made even without its target
  };
  PassState& PassOf(const FileInfo& entry) { return m_Pass[&entry]; }
  bool Deferred(const FileInfo& entry) const {
    const auto found = m_Pass.find(&entry);
    return found != m_Pass.end() && found->second.m_Deferred;
  }

  FileInfoContainer& m_C;
  const OperationContext& m_Op;
  DestinationTree& m_Tree;
  ResultRecorder m_Record;
  ProgressChannel* m_Progress;
  OperationKind m_Kind;
  std::unordered_map<const FileInfo*, ReadLink> m_Read;  // deferred links as they read
  std::unordered_map<const FileInfo*, PassState> m_Pass;  // links of the passes
  // The destination name first made (or found present) for each source link
  // of several names: the later names become names of that link too, as
  // `rsync -aH` keeps them, instead of links of their own.
  std::map<LinkIdentity, std::u16string> m_FirstNames;
  DestinationPath m_Destination;  // copies: the anchor switch makes a missing root
  EntryDestination m_InPlace;     // a move makes nothing at the destination
};

ErrorCode Replicator::Run(EntryIterator first, EntryIterator last) {
  ErrorCode result = kErrSuccess;
  EntryIterator pass = first;
  while (pass != last && result == kErrSuccess) {
    const auto count = last - pass;
    SortParentsFirst(pass, last);
    for (EntryIterator it = pass; it != last; ++it) {
      FileInfo& entry = **it;
      result = HandleEntry(entry);
      if (result == kErrRequestAborted) break;
      if (!Deferred(entry)) {
        entry.ClearTarget();
        m_Read.erase(&entry);
      }
    }
    if (result == kErrRequestAborted) break;
    const EntryIterator deferred =
        std::stable_partition(pass, last, [this](const FileInfo* e) { return !Deferred(*e); });
    const auto finished = static_cast<std::uint64_t>(deferred - pass);
    if (m_Progress != nullptr && finished != 0) {
      m_Progress->m_PointsDone.fetch_add(finished, std::memory_order_relaxed);
      m_Progress->m_BytesDone.fetch_add(finished, std::memory_order_relaxed);
      m_Progress->m_ItemsDone.fetch_add(finished, std::memory_order_relaxed);
    }
    if (deferred == last) break;
    if (last - deferred == count) {
      // No progress: the rest are made without their targets in one more pass.
      for (EntryIterator it = deferred; it != last; ++it) PassOf(**it) = PassState{false, true};
    }
    pass = deferred;
  }
  m_Pass.clear();
  return result;
}

// Reads the link of `link.m_Entry`: its kind and target, a relative symbolic
// link's target resolved against the link and canonicalised.
void Replicator::ReadOnce(Link& link) {
  const FileInfo& entry = *link.m_Entry;
  if (const auto known = m_Read.find(&entry); known != m_Read.end()) {
    link.m_Kind = known->second.m_Kind;
    link.m_Target = known->second.m_Target;
    link.m_WasRelative = known->second.m_WasRelative;
    return;
  }
  link.m_Kind = ReadLinkTarget(entry.m_Path.View(), &link.m_Target);
  const bool replicated = m_Kind == kOpSmartCopy || m_Kind == kOpMirrorCopy || m_Kind == kOpSmartMove;
  if (link.m_Kind == LinkKind::SymbolicLink && replicated) {
    std::u16string resolved;
    if (ResolveLinkTarget(entry.m_Path.View(), link.m_Target, resolved, m_C.m_Anchors.Style()) == 0) {
      link.m_Target = std::move(resolved);
      link.m_WasRelative = true;
    }
  }
  if (m_Kind != kOpSmartMove && link.m_Kind != LinkKind::None)
    m_Read.emplace(&entry, ReadLink{link.m_Kind, link.m_Target, link.m_WasRelative});
}

ErrorCode Replicator::HandleEntry(FileInfo& entry) {
  const PathStyle style = m_C.m_Anchors.Style();
  Link link;
  link.m_Entry = &entry;
  ReadOnce(link);
  if (link.m_Kind == LinkKind::None) {
    // A kind of reparse point that cannot be replicated.
    m_Record.Record(Outcome::ReparseCreateFailed, WithoutLongPathPrefix(entry.m_Path.View(), style), 0,
                    kErrReparseTagInvalid);
    return kErrSuccess;
  }
  if (m_Kind != kOpSmartCopy && m_Kind != kOpMirrorCopy && m_Kind != kOpSmartMove) return kErrSuccess;

  // The destination of the link, its root made when missing (not in a move).
  std::u16string_view destination;
  std::u16string_view root;
  ErrorCode unbuilt = kErrSuccess;  // why the destination could not be built
  if (m_Kind == kOpSmartMove) {
    const EntryDestination::Outcome outcome = m_InPlace.Build(entry);
    if (outcome != EntryDestination::Outcome::Built) {
      unbuilt = outcome == EntryDestination::Outcome::TooLong ? kErrFilenameExcedRange : kErrPathNotFound;
    }
    destination = m_InPlace.Path();
    root = m_InPlace.Base();
  } else {
    unbuilt = m_Destination.SwitchAnchor(m_C, m_Op, entry, m_Kind, RootMode::Always);
    if (unbuilt == kErrSuccess && !m_Destination.AppendRelative(entry)) unbuilt = kErrFilenameExcedRange;
    destination = m_Destination.Path();
    root = m_Destination.Root();
  }
  const bool fits = unbuilt == kErrSuccess;

  std::u16string anchorDestination;
  std::int32_t anchorIndex = -1;
  const std::optional<std::size_t> inAnchor =
      m_C.m_Anchors.FindAnchor(link.m_Target, &anchorDestination, &anchorIndex);
  if (link.m_Kind == LinkKind::MountPoint && m_Kind != kOpSmartMove &&
      m_C.m_Options.m_MountPoints != MountPointHandling::Replicate) {
    // Left out on request: nothing is mounted, and the log says so.
    Crop(link, fits ? destination : std::u16string_view());
    return kErrSuccess;
  }
  // A mount point is never re-aimed: its name names the mounted tree itself,
  // wherever that lies, so one inside the trees goes the way of an outer
  // link (re-made when spliced, otherwise left out with its log line).
  if (inAnchor && link.m_Kind != LinkKind::MountPoint) {
    link.m_Inner = true;
    const std::u16string_view ownRoot = entry.m_Path.View().substr(0, entry.m_RootLength);
    const std::optional<std::size_t> inOwnRoot = PathContains(link.m_Target, ownRoot, style);
    std::u16string_view base;
    std::size_t rest = *inAnchor;
    if (inOwnRoot || anchorIndex == entry.m_AnchorIndex) {
      base = root;
      if (inOwnRoot) rest = *inOwnRoot;
    } else {
      base = anchorDestination;
      if (!base.empty() && base.back() == Separator(style)) base.remove_suffix(1);
    }
    link.m_NewTarget.assign(base);
    if (entry.HasTarget()) {
      link.m_NewTarget.append(entry.Target());
    } else {
      link.m_NewTarget.append(std::u16string_view(link.m_Target).substr(std::min(rest, link.m_Target.size())));
    }
  } else {
    // Outer links stay as they are in a move.
    if (m_Kind == kOpSmartMove) return kErrSuccess;
    if (Spliced(entry)) {
      if (entry.HasTarget()) {
        link.m_NewTarget.assign(root).append(entry.Target());
      } else {
        link.m_NewTarget = link.m_Target;
      }
    } else if (entry.HasTarget()) {
      link.m_NewTarget.assign(root).append(entry.Target());
    } else {
      Crop(link, fits ? destination : std::u16string_view());
      return kErrSuccess;
    }
  }

  if (!fits) {
    // No destination: its root could not be made, or it would not fit the
    // path buffer and is not built.
    Fail(link, WithoutLongPathPrefix(entry.m_Path.View(), style), unbuilt);
    return kErrSuccess;
  }
  if (ReportItem(m_Progress, WithoutLongPathPrefix(entry.m_Path.View(), style),
                 WithoutLongPathPrefix(destination, style)) == kErrRequestAborted) {
    return kErrRequestAborted;
  }
  if (m_Kind == kOpSmartMove) return MoveInPlace(link, destination);
  return MakeLink(link, destination);
}

bool Replicator::Spliced(const FileInfo& entry) const {
  const std::u16string_view path = entry.m_Path.View();
  if (path.size() <= entry.m_RootLength) return false;  // a source root is never spliced
  if (m_C.m_Options.SplicesOuterLinks()) return true;
  const std::u16string_view shown = WithoutLongPathPrefix(path, m_C.m_Anchors.Style());
  return std::any_of(m_C.m_OuterPatterns.begin(), m_C.m_OuterPatterns.end(),
                     [&](const OuterPattern& pattern) { return pattern.Matches(shown); });
}

void Replicator::Crop(const Link& link, std::u16string_view destination) {
  const std::u16string_view shown = WithoutLongPathPrefix(link.m_Entry->m_Path.View(), m_C.m_Anchors.Style());
  m_Record.Record(OutcomesOfLink(link.m_Kind).m_Excluded, shown);
  if (m_Kind != kOpMirrorCopy || destination.empty()) return;
  // What an earlier mirror made there goes.
  const FileInfo* held = ReferenceAt(m_C, destination);
  if (held != nullptr && m_Tree.NameExists(destination)) {
    (void)RemoveDestinationItem(m_C, m_Op, destination, *held);  // it records its failures
  }
}

std::uint32_t Replicator::SymlinkMode(const Link& link) const {
  std::uint32_t mode = 0;
  if ((link.m_Entry->m_Attributes & kAttrDirectory) != 0) mode |= kSymlinkDirectory;
  const bool relative = m_C.m_Options.m_KeepRelativeness ? link.m_WasRelative
                                                                     : m_C.m_Options.m_RelativeSymlinks;
  if (relative) mode |= kSymlinkRelative;
  if (m_C.m_Options.m_UnprivilegedSymlinks) mode |= kSymlinkUnprivileged;
  if (m_C.m_Options.m_BackupMode) mode |= kSymlinkRawWrite;
  return mode;
}

// Makes the link at `at`; `direct` writes a symbolic link without looking at
// its target (the final pass).
ErrorCode Replicator::Create(const Link& link, std::u16string_view at, bool direct) {
  const PathStyle style = m_C.m_Anchors.Style();
  switch (link.m_Kind) {
    case LinkKind::Junction:
      return CreateJunction(m_Tree, at, WithoutLongPathPrefix(link.m_NewTarget, style));
    case LinkKind::MountPoint:
      return CreateMountPointLink(m_Tree, at, link.m_NewTarget);
    default: {
      std::u16string linkPath(at);
      return CreateSymlink(m_Tree, linkPath, link.m_NewTarget, SymlinkMode(link),
                           direct ? at : std::u16string_view());
    }
  }
}

// A symbolic link re-aimed in the source keeps its time when the user says
// so (ln -sfn, then touch -h): its time alone cannot tell that the link at
// the destination leads elsewhere. Both texts are compared as the source's
// was read: resolved against the link when relative.
bool Replicator::AimsElsewhere(const Link& link, std::u16string_view destination) const {
  if (link.m_Kind != LinkKind::SymbolicLink) return false;
  std::u16string text;
  if (ReadLinkTarget(destination, &text) != LinkKind::SymbolicLink) return false;  // the walk judged its kind
  return !TextLeadsTo(std::move(text), destination, link.m_NewTarget);
}

// Whether a symbolic link of the text `text` standing at `at` leads to
// `target` (a relative text resolved against `at`).
bool Replicator::TextLeadsTo(std::u16string text, std::u16string_view at, std::u16string_view target) const {
  const PathStyle style = m_C.m_Anchors.Style();
  std::u16string resolved;
  if (ResolveLinkTarget(at, text, resolved, style) == 0) text = std::move(resolved);
  return PathsEqual(WithoutLongPathPrefix(text, style), WithoutLongPathPrefix(target, style), style);
}

std::optional<Replicator::LinkIdentity> Replicator::SharedLinkIdentity(const Link& link) const {
  if (link.m_Kind != LinkKind::SymbolicLink) return std::nullopt;  // a junction has one name
  platform::ItemStatus own;
  if (platform::StatusOfPath(link.m_Entry->m_Path.View(), false, own) != kErrSuccess || own.m_LinkCount < 2)
    return std::nullopt;
  return LinkIdentity{own.m_Device, own.m_FileId};
}

// Makes `destination` a further name of the link made for an earlier name of
// the same source link. Only where that link's text leads, from the new
// name's place, where a link of its own would: the names of one link share
// its one text. False when nothing was made (no earlier name, another
// target, or a refused link): the name then gets a link of its own.
bool Replicator::LinkToFirstName(const Link& link, const LinkIdentity& identity, std::u16string_view destination) {
  const auto first = m_FirstNames.find(identity);
  if (first == m_FirstNames.end()) return false;
  std::u16string text;
  if (ReadLinkTarget(first->second, &text) != LinkKind::SymbolicLink) return false;
  if (!TextLeadsTo(std::move(text), destination, link.m_NewTarget)) return false;
  return m_Tree.MakeHardLink(first->second, destination) == kErrSuccess;
}

void Replicator::RemoveOld(const Link& link, std::u16string_view destination) {
  if (!m_Tree.NameExists(destination)) return;
  const FileInfo& entry = *link.m_Entry;
  // A changed link of the same kind goes the way its kind is removed; a
  // mount point stays mounted. The outcome shows when the new one is made.
  if (link.m_Kind == LinkKind::MountPoint) return;
  const bool directory = link.m_Kind == LinkKind::Junction || (entry.m_Attributes & kAttrDirectory) != 0;
  (void)(directory ? m_Tree.RemoveDirectory(destination) : m_Tree.RemoveFile(destination));  // the creation tells
}

// A fresh link takes its source link's owner: the whole descriptor in backup
// mode, else the owner and group as far as the process may set them; a
// dangling one too, made in the final pass.
void Replicator::CarryOwner(const FileInfo& entry, std::u16string_view destination) {
  if (m_C.m_Options.m_BackupMode) {
    (void)CopySecurity(m_Tree, entry.m_Path.View(), destination, m_C.m_Scratch);  // the link stands either way
    return;
  }
  (void)KeepSecurity(m_Tree, entry.m_Path.View(), destination,
                     KeptSecurityFlags(m_C.m_Options) & FCOPY_KEEP_OWNER);  // the link stands either way
}

ErrorCode Replicator::MakeLink(Link& link, std::u16string_view destination) {
  FileInfo& entry = *link.m_Entry;
  ErrorCode result = kErrSuccess;
  if (m_Kind == kOpMirrorCopy) {
    const FileInfo* held = ReferenceAt(m_C, destination);
    // The walk is older than the removal pass: a link that pass took away
    // is made anew, never "present".
    if (held != nullptr && !m_Tree.NameExists(destination)) held = nullptr;
    if (held != nullptr && held->m_Attributes == entry.m_Attributes) {
      if (IsUnchanged(entry, held, m_C.m_TimeTolerance) && !AimsElsewhere(link, destination)) {
        result = kErrAlreadyExists;
      } else {
        RemoveOld(link, destination);
      }
    } else if (held != nullptr && m_Tree.NameExists(destination)) {
      (void)RemoveDestinationItem(m_C, m_Op, destination, *held);  // it records its failures
    }
  } else if (m_Kind == kOpSmartCopy && AimsElsewhere(link, destination)) {
    // An earlier copy's link that leads elsewhere than the source's now is
    // not "present": it is made anew, as a mirror makes it.
    RemoveOld(link, destination);
  }

  const std::optional<LinkIdentity> identity = SharedLinkIdentity(link);
  if (result != kErrAlreadyExists) {
    if (identity && LinkToFirstName(link, *identity, destination)) {
      result = kErrSuccess;  // the link's owner is the first name's already
    } else {
      result = m_Tree.NameExists(link.m_NewTarget) ? Create(link, destination, false) : kErrPathNotFound;
      if (result == kErrSuccess) CarryOwner(entry, destination);
    }
  }
  if (result == kErrPathNotFound) {
    PassState& state = PassOf(entry);
    if (!state.m_LastPass) {
      state.m_Deferred = true;  // reported when it is made
      return kErrSuccess;
    }
    state.m_LastPass = false;
    const ErrorCode made = Create(link, destination, true);
    if (made == kErrSuccess) CarryOwner(entry, destination);
    // The name is there already (a dangling link made by an earlier run):
    // present, as the first pass takes 183.
    if (made == kErrAlreadyExists) result = kErrAlreadyExists;
    if (made != kErrSuccess && made != kErrAlreadyExists) {
      // Refused even without its target: a failure of the final pass, never
      // an "&" line. Refused reparse data reads as an invalid target path.
      PassOf(entry).m_Deferred = false;
      FailFinal(link, WithoutLongPathPrefix(destination, m_C.m_Anchors.Style()),
                made == kErrReparseDataRefused ? kErrBadPathname : made);
      return kErrSuccess;
    }
  }
  PassOf(entry).m_Deferred = false;
  const bool stands = result == kErrSuccess || result == kErrAlreadyExists || result == kErrPathNotFound;
  if (identity && stands) m_FirstNames.emplace(*identity, destination);  // a later name keeps the first
  Report(link, WithoutLongPathPrefix(destination, m_C.m_Anchors.Style()), result);
  return kErrSuccess;
}

ErrorCode Replicator::MoveInPlace(Link& link, std::u16string_view destination) {
  FileInfo& entry = *link.m_Entry;
  const std::u16string_view own = entry.m_Path.View();
  const PathStyle style = m_C.m_Anchors.Style();
  ErrorCode result = kErrSuccess;
  if (link.m_Kind == LinkKind::Junction) {
    (void)m_Tree.RemoveDirectory(own);  // CreateJunction tells when it stayed
    result = CreateJunction(m_Tree, own, WithoutLongPathPrefix(link.m_NewTarget, style));
  } else if (link.m_Kind == LinkKind::SymbolicLink) {
    const bool backup = m_C.m_Options.m_BackupMode;
    bool haveSecurity = false;
    if (backup) {
      platform::CopyItem item;
      if (m_Tree.OpenItem(own, ItemAccess::Read | ItemAccess::ReadSecurity | ItemAccess::SystemSecurity,
                          CreationDisposition::OpenExisting, kLinkItselfForBackup, item) == kErrSuccess &&
          item.IsOpen()) {
        haveSecurity = QuerySecurityDescriptor(item, m_C.m_Scratch) == kErrSuccess;
      }
    }
    (void)((entry.m_Attributes & kAttrDirectory) != 0 ? m_Tree.RemoveDirectory(own)
                                                       : m_Tree.RemoveFile(own));  // the creation tells
    std::u16string linkPath(destination);
    result = CreateSymlink(m_Tree, linkPath, link.m_NewTarget, SymlinkMode(link), own);
    if (result == kErrSuccess && haveSecurity) {
      platform::CopyItem item;
      if (m_Tree.OpenItem(own, ItemAccess::Write | ItemAccess::WriteSecurity | ItemAccess::SystemSecurity,
                          CreationDisposition::OpenAlways, kLinkItselfForBackup, item) == kErrSuccess &&
          item.IsOpen()) {
        (void)platform::SetSecurityObject(item, m_C.m_Scratch.data(),
                                          static_cast<std::uint32_t>(m_C.m_Scratch.size()));  // best effort
      }
    }
  } else {
    return kErrSuccess;
  }
  PassOf(entry).m_Deferred = false;
  if (result == kErrPathNotFound) {
    Fail(link, WithoutLongPathPrefix(own, style), result);  // not made: no "&" line
  } else {
    Report(link, WithoutLongPathPrefix(own, style), result);
  }
  return kErrSuccess;
}

// A link that could not be made: "+s" for a symbolic link, "+j" for a
// junction or mount point.
void Replicator::Fail(const Link& link, std::u16string_view shown, ErrorCode error) {
  m_Record.Record(OutcomesOfLink(link.m_Kind).m_CreateFailed, shown, 0, error);
}

// A link whose target path was not valid ("&j", "&m"; "+s" for a symbolic
// link), or that the final pass could not make even without its target.
void Replicator::FailFinal(const Link& link, std::u16string_view shown, ErrorCode error) {
  m_Record.Record(OutcomesOfLink(link.m_Kind).m_FinalFailed, shown, 0, error);
}

void Replicator::Report(const Link& link, std::u16string_view shown, ErrorCode result) {
  const LinkOutcomes outcomes = OutcomesOfLink(link.m_Kind);
  switch (result) {
    case kErrSuccess:
      m_Record.Record(outcomes.m_Created, shown);
      break;
    case kErrPathNotFound:
      m_Record.Record(outcomes.m_Dangling, shown);
      break;
    case kErrAlreadyExists:
      m_Record.Record(outcomes.m_Present, shown);
      break;
    case kErrBadPathname:  // the target path is not valid
      FailFinal(link, shown, result);
      break;
    default:
      Fail(link, shown, result);
      break;
  }
}

}  // namespace

ErrorCode ReplicateReparsePoints(FileInfoContainer& container, const OperationContext& op, EntryIterator first,
                                 EntryIterator last, OperationKind kind) {
  Replicator replicator(container, op, kind);
  return replicator.Run(first, last);
}

}  // namespace tnv
