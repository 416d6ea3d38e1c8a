#include "engine/copy/tree_copy.h"

#include <algorithm>
#include <string>

#include "engine/copy/copy_file_full.h"
#include "engine/copy/copy_flags.h"
#include "engine/copy/metadata_in_place.h"
#include "engine/copy/parallel_group_copy.h"
#include "engine/mirror/mirror_delete.h"
#include "engine/destination/destination_tree.h"
#include "links/hardlink.h"
#include "platform/copy_item.h"
#include "platform/file_names.h"
#include "platform/last_error.h"
#include "platform/links.h"
#include "report/result_recorder.h"

namespace tnv {
namespace {

constexpr std::uint64_t kNamePoints = 105;  // progress points of a directory or a further name

bool DifferInCompression(std::uint32_t a, std::uint32_t b) { return ((a ^ b) & kAttrCompressed) != 0; }

void Advance(ProgressChannel* channel, std::uint64_t points, std::uint64_t bytes, std::uint64_t items) {
  if (channel == nullptr) return;
  channel->m_PointsDone.fetch_add(points);
  channel->m_BytesDone.fetch_add(bytes);
  channel->m_ItemsDone.fetch_add(items);
}


// --- Directories -----------------------------------------------------------

void CopyDirectory(FileInfoContainer& c, const OperationContext& op, const FileInfo& e, DestinationPath& destination,
                   OperationKind kind) {
  const std::u16string_view target = destination.Path();
  ResultRecorder record = op.Recorder();
  bool kept = false;
  if (kind == kOpMirrorCopy) {
    const FileInfo* reference = ReferenceAt(c, target);
    // The walk is older than the removal pass: a folder that pass took away
    // is made anew, never "present".
    if (reference != nullptr && !DestinationOf(c).NameExists(target)) reference = nullptr;
    if (reference != nullptr && reference->m_Attributes == e.m_Attributes) {
      // Times and attributes are brought up to date when the directory times
      // are restored at the end.
      record.Record(Outcome::FolderPresent, destination.Shown());
      return;
    }
    if (reference != nullptr) {
      if (DifferInCompression(reference->m_Attributes, e.m_Attributes))
        kept = true;
      else
        (void)RemoveDestinationItem(c, op, target, *reference);  // counted and logged there
    }
  } else if (kind != kOpSmartCopy) {
    return;
  }

  DestinationTree& tree = DestinationOf(c);
  ErrorCode error = kErrSuccess;
  FailureList own;
  if (!kept) {
    // A directory in the way stays, as the creation finds it.
    error = tree.MakeDirectory(target);
    if (error == kErrSuccess) {
      SecurityBuffer& security = c.m_Scratch;
      error = CopyFileFull(tree, e.m_Path.View(), target, nullptr, nullptr, nullptr, DirectoryCopyFlags(c), security,
                           0, own);
    }
  }
  if (kept || error == kErrSuccess) {
    (void)SyncCompression(tree, e.m_Path.View(), target, e.m_Attributes,  // best effort, as the copier's own sync
                          tree.NameAttributes(target));
    record.Record(kept ? Outcome::FolderPresent : Outcome::FolderCreated, destination.Shown(), 0, kErrSuccess, own);
    return;
  }
  if (error == kErrAlreadyExists) {
    record.Record(Outcome::FolderPresent, destination.Shown());
    return;
  }
  record.Record(Outcome::FolderCreateFailed, destination.Shown(), 0, error, own);
}

// --- Files -----------------------------------------------------------------

// Whether `path` names the file `file` (the same identity on the same volume).
bool NamesFile(DestinationTree& tree, std::u16string_view path, const platform::FileIdentity& file) {
  platform::FileIdentity present;
  return tree.QueryFileIdentity(path, present) == kErrSuccess && present.m_FileIndex == file.m_FileIndex &&
         present.m_Volume == file.m_Volume;
}

// The names the walked destination container (m_Reference) knows for the
// destination file at D1 (`reference` is its entry there) that still name
// that file: the walk is older than the mirror's removal pass and than the
// groups copied before this one.
void WalkedNamesOf(FileInfoContainer& c, GroupCopyState& state, std::u16string_view d1, const FileInfo& reference,
                   std::vector<std::u16string>& names) {
  names.clear();
  if (c.m_Reference == nullptr) return;
  auto byKey = [](const FileInfo* a, const FileInfo* b) {
    if (a->m_VolumeSerial != b->m_VolumeSerial) return a->m_VolumeSerial < b->m_VolumeSerial;
    return a->m_FileIndex < b->m_FileIndex;
  };
  if (!state.m_NamesBuilt) {
    state.m_NamesBuilt = true;
    for (const FileInfo* e : c.m_Reference->m_Entries)
      if ((e->m_Attributes & (kAttrDirectory | kAttrReparsePoint)) == 0) state.m_ReferenceFiles.push_back(e);
    std::sort(state.m_ReferenceFiles.begin(), state.m_ReferenceFiles.end(), byKey);
  }
  auto [from, to] =
      std::equal_range(state.m_ReferenceFiles.begin(), state.m_ReferenceFiles.end(), &reference, byKey);
  if (to - from < 2) {
    // The walk saw one name only: D1's own, when it is still there.
    if (from != to) names.emplace_back((*from)->m_Path.View());
    return;
  }
  DestinationTree& tree = DestinationOf(c);
  platform::FileIdentity d1File;
  if (tree.QueryFileIdentity(d1, d1File) != kErrSuccess) return;  // no file there, no names
  for (auto it = from; it != to; ++it)
    if (NamesFile(tree, (*it)->m_Path.View(), d1File)) names.emplace_back((*it)->m_Path.View());
}

// Whether the unchanged destination file at D1 is shared with names outside
// the source's group [first, last): it has more walked names than the group
// has names, the others being names the source now holds as another file (a
// group split in the source). D1 is then copied afresh, and the names of the
// other group keep the old file.
bool SharedBeyondGroup(FileInfoContainer& c, GroupCopyState& state, std::u16string_view d1,
                       const FileInfo& reference, std::ptrdiff_t groupSize) {
  if (reference.LinkCount() == 1) return false;  // the walk saw it has one name (0: not known)
  std::vector<std::u16string> names;
  WalkedNamesOf(c, state, d1, reference, names);
  return static_cast<std::ptrdiff_t>(names.size()) > groupSize;
}

// Gives the names of the destination file D1 that re-linking replaces.
// Windows lists them from the file system (FindFirstFileNameW). Linux cannot
// list the names of a file: there they are the names the walked destination
// container (m_Reference) knows for that file, the reference entries with the
// same volume serial and file index. Names of the file outside the walked
// trees (in an older backup, say) are then not re-linked and do not count
// towards the link limit's test. The walk is older than the mirror's removal
// pass: of its names only those that still name D1's file are D1's names now
// (a removed one would otherwise come back as a link).
[[nodiscard]] ErrorCode NamesOfDestinationFile(FileInfoContainer& c, GroupCopyState& state, std::u16string_view d1,
                                 const FileInfo& reference, std::vector<std::u16string>& names) {
  const ErrorCode listed = platform::ListFileNames(d1, names);
  if (listed != kErrNotSupported) return listed;
  WalkedNamesOf(c, state, d1, reference, names);
  return kErrSuccess;
}

// Makes every name of the unchanged destination file at D1 (a different file
// than the source) a name of the source file E1, unless that would pass the
// hard-link limit.
void Relink(FileInfoContainer& c, const OperationContext& op, GroupCopyState& state, FileInfo& e1,
            std::u16string_view d1, const FileInfo& reference) {
  ResultRecorder record = op.Recorder();
  const std::u16string shownD1(ShownPath(d1));
  const std::uint64_t size = e1.m_FileSize;
  if (!c.m_Options.m_FindFirstFileWalk) {
    e1.SetLinkCount(kLinkCountRefreshing);
    platform::FileIdentity identity;
    if (platform::QueryFileIdentity(e1.ContentPath(), identity) == kErrSuccess)
      e1.SetLinkCount(static_cast<std::uint32_t>(identity.m_LinkCount));
  }
  std::vector<std::u16string> names;
  const ErrorCode listed = NamesOfDestinationFile(c, state, d1, reference, names);
  if (listed != kErrSuccess) {
    // The names cannot be known (a system without FindFirstFileNameW): the
    // file is left as it is and the failure shown.
    record.Record(Outcome::RelinkFailed, shownD1, size, listed);
    return;
  }
  const std::uint64_t linkCount = e1.LinkCount() == kLinkCountRefreshing ? 0 : e1.LinkCount();
  if (linkCount + names.size() >= c.m_MaxLinks) {
    record.Record(Outcome::RelinkAtLimit, shownD1);
    return;
  }
  DestinationTree& tree = DestinationOf(c);
  bool all = true;
  for (const std::u16string& name : names) {
    (void)tree.RemoveFileForced(name, tree.NameAttributes(name));  // the link below tells
    const ErrorCode error = tree.MakeHardLink(e1.ContentPath(), name);
    if (error == kErrSuccess) {
      record.Record(Outcome::NameRelinked, ShownPath(name), size);
    } else {
      all = false;
      record.Record(Outcome::RelinkFailed, ShownPath(name), size, error);  // 183 is kept as 80
    }
  }
  if (all) record.Record(Outcome::Relinked, shownD1);
}

// Clears D1 for a new or changed first name (kind 32). Gives 0, or why what
// is there could not be removed; an item of another kind that stays is 80
// (the name exists), and its removal may have recorded more into
// `removalRecords`.
[[nodiscard]] ErrorCode ClearFirstName(FileInfoContainer& c, const OperationContext& op, std::u16string_view d1,
                                       const FileInfo& e1, const FileInfo* reference, bool& replace,
                                       FailureList& removalRecords) {
  if (reference != nullptr && reference->m_Attributes != e1.m_Attributes) {
    if (DifferInCompression(reference->m_Attributes, e1.m_Attributes)) {
      replace = true;
      return kErrSuccess;
    }
    return RemoveDestinationItem(c, op.With(op.m_Statistics, removalRecords, op.m_Log), d1, *reference) ? kErrSuccess
                                                                                                        : kErrFileExists;
  }
  // A name that is a hard link to an older copy (an earlier backup) loses
  // only this name: the older copy keeps its content.
  DestinationTree& tree = DestinationOf(c);
  if (tree.RemoveFileForced(d1, reference != nullptr ? reference->m_Attributes : kAttrNormal)) return kErrSuccess;
  ErrorCode error = platform::LastError();
  if (error == kErrFileNotFound || error == kErrPathNotFound) return kErrSuccess;
  error = tree.SetNameAttributes(d1, kAttrNormal);
  if (error == kErrSuccess) error = tree.RemoveFile(d1);
  if (error == kErrFileNotFound) return kErrSuccess;
  return error;
}

// The metadata half of the unchanged test, for D1 whose type, size and time
// are the source E1's already: D1 is `unchanged` when `metadata` found it
// equal; otherwise the content stands and the metadata follows the source in
// place, a change the log shows as a copy.
void SettleMetadata(FileInfoContainer& c, ResultRecorder& record, GroupCopyState& state, const FileInfo& e1,
                    std::u16string_view d1, const MetadataComparison& metadata, Outcome unchanged, FailureList& own) {
  const std::u16string_view shownD1 = ShownPath(d1);
  const std::uint64_t size = e1.m_FileSize;
  if (metadata.m_Same) {
    record.Record(unchanged, shownD1, size, kErrSuccess, own);
    return;
  }
  const ErrorCode error = CarryMetadataInPlace(DestinationOf(c), e1.ContentPath(), d1, metadata,
                                               state.m_Scratch != nullptr ? *state.m_Scratch : c.m_Scratch);
  if (error == kErrSuccess)
    record.Record(Outcome::FileCopied, shownD1, size, kErrSuccess, own);
  else
    record.Record(Outcome::FileCopyFailed, shownD1, size, error, own);
}

}  // namespace

std::uint32_t FileCopyFlags(const FileInfoContainer& c, OperationKind kind) {
  std::uint32_t flags = FCOPY_SKIP_UNCHANGED | FCOPY_WRITE_TIME;
  if (c.m_Options.m_BackupMode) flags |= FCOPY_SECURITY | FCOPY_ACCESS_TIME | FCOPY_CREATION_TIME;
  flags |= KeptSecurityFlags(c.m_Options);
  if (c.m_Options.m_NoStreams) flags |= FCOPY_NO_STREAMS;
  if (c.m_Options.m_NoEa) flags |= FCOPY_NO_EA;
  if (kind == kOpMirrorCopy) flags |= FCOPY_ACCESS_TIME | FCOPY_CREATION_TIME;
  return flags;
}

std::uint32_t DirectoryCopyFlags(const FileInfoContainer& c) {
  std::uint32_t flags = FCOPY_DIRECTORY;
  if (c.m_Options.m_BackupMode) flags |= FCOPY_SECURITY;
  flags |= KeptSecurityFlags(c.m_Options);
  if (c.m_Options.m_NoStreams) flags |= FCOPY_NO_STREAMS;
  if (c.m_Options.m_NoEa) flags |= FCOPY_NO_EA;
  return flags;
}

ErrorCode CopyDirectories(FileInfoContainer& c, const OperationContext& op, EntryIterator first, EntryIterator last,
                          OperationKind kind) {
  ProgressChannel* const channel = op.m_Channel;
  SortParentsFirst(first, last);
  ResultRecorder record = op.Recorder();
  DestinationPath destination;
  for (auto it = first; it != last; ++it) {
    const FileInfo& e = **it;
    ErrorCode error = destination.SwitchAnchor(c, op, e, kind, RootMode::Directories);
    if (error == kErrSuccess && !destination.AppendRelative(e)) error = kErrFilenameExcedRange;
    Advance(channel, kNamePoints, 1, 1);
    if (channel != nullptr &&
        ReportItem(channel, ShownPath(e.m_Path.View()), destination.Shown()) == kErrRequestAborted)
      return kErrRequestAborted;
    if (error != kErrSuccess) {
      // No destination could be built for the directory.
      record.Record(Outcome::FolderCreateFailed, ShownPath(e.m_Path.View()), 0, error);
      continue;
    }
    CopyDirectory(c, op, e, destination, kind);
    destination.CutToRoot();
  }
  return kErrSuccess;
}

ErrorCode CopyGroup(FileInfoContainer& c, const OperationContext& op, GroupCopyState& state, EntryIterator first,
                    EntryIterator last, OperationKind kind, ProgressRoutine progress) {
  FailureList& failures = op.m_Failures;
  ProgressChannel* const channel = op.m_Channel;
  DestinationPath& destination = state.m_Destination;
  ResultRecorder record = op.Recorder();
  FileInfo& e1 = **first;
  const std::uint64_t size = e1.m_FileSize;
  bool copied = true;
  bool firstLink = true;

  // Phase 1: the first name.
  ErrorCode d1Error = destination.SwitchAnchor(c, op, e1, kind, RootMode::FirstName);
  if (d1Error == kErrSuccess && !destination.AppendRelative(e1)) d1Error = kErrFilenameExcedRange;
  // The file the other names are linked to: D1, or the further copy made
  // when D1's file can take no more names.
  std::u16string d1(destination.Path());
  std::u16string_view shownD1 = ShownPath(d1);

  if (d1Error != kErrSuccess) {
    // No destination could be built for the file.
    record.Record(Outcome::FileCopyFailed, ShownPath(e1.m_Path.View()), size, d1Error);
    Advance(channel, size, size, 1);
  } else {
    bool copy = true;
    bool replace = false;
    if (kind == kOpMirrorCopy) {
      const FileInfo* reference = ReferenceAt(c, d1);
      bool unchanged = IsUnchanged(e1, reference, c.m_TimeTolerance);
      MetadataComparison metadata;
      if (unchanged && !c.m_Options.m_Relink && (e1.m_Attributes & kAttrNormal) != 0)
        metadata = CompareMetadata(e1.ContentPath(), d1, CarriedMetadata(c.m_Options));
      // A destination file shared with an earlier backup cannot be changed
      // in place: it is copied afresh and the earlier backup keeps its own.
      // A device of another number is made anew.
      if (!metadata.m_Same && (c.m_DestinationSharesFiles || metadata.m_DeviceDiffers)) unchanged = false;
      if (unchanged && !c.m_Options.m_Relink && SharedBeyondGroup(c, state, d1, *reference, last - first))
        unchanged = false;
      if (unchanged) {
        copied = false;
        copy = false;
        Advance(channel, size, size, 1);
        if (!c.m_Options.m_Relink) {
          // In a backup the unchanged name is the clone's hard link to the
          // earlier backup's copy: the file is linked, not skipped.
          FailureList none;
          SettleMetadata(c, record, state, e1, d1, metadata,
                         c.m_DestinationSharesFiles ? Outcome::FileUnchangedLinked : Outcome::FileUnchanged, none);
        } else if (e1.m_FileIndex == reference->m_FileIndex) {
          record.Record(Outcome::RelinkSame, shownD1);
        } else {
          Relink(c, op, state, e1, d1, *reference);
        }
      } else {
        FailureList removalRecords;
        const ErrorCode blocked = ClearFirstName(c, op, d1, e1, reference, replace, removalRecords);
        if (blocked != kErrSuccess) {
          copy = false;
          record.Record(Outcome::FileNotCleared, shownD1, size, blocked, removalRecords);
          Advance(channel, size, size, 1);
        } else {
          // What a removal that cleared the way recorded all the same.
          for (PathNameStatus& kept : removalRecords) failures.push_back(std::move(kept));
        }
      }
    }
    if (copy) {
      // A cancel seen here stops before this file is touched.
      if (channel != nullptr &&
          ReportItem(channel, ShownPath(e1.m_Path.View()), shownD1) == kErrRequestAborted)
        return kErrRequestAborted;
      std::uint64_t points = 0, bytes = 0, items = 0;
      if (channel != nullptr && !state.m_SharedChannel) {
        channel->TakeBases();
        points = channel->m_PointsBase.load();
        bytes = channel->m_BytesBase.load();
        items = channel->m_ItemsBase.load();
      }
      FailureList own;
      const ErrorCode result =
          CopyFileFull(DestinationOf(c), e1.ContentPath(), d1, progress, channel, op.CancelFlag(),
                       FileCopyFlags(c, kind), state.m_Scratch != nullptr ? *state.m_Scratch : c.m_Scratch,
                       c.m_TimeTolerance, own);
      if (channel != nullptr && state.m_SharedChannel) {
        Advance(channel, size, size, 1);
      } else if (channel != nullptr) {
        channel->m_PointsDone.exchange(points + size);
        channel->m_BytesDone.exchange(bytes + size);
        channel->m_ItemsDone.exchange(items + 1);
      }
      if (result == kErrSuccess && !replace) {
        record.Record(Outcome::FileCopied, shownD1, size, kErrSuccess, own);
      } else if (result == kErrAlreadyExists && kind == kOpSmartCopy) {
        // Size and time are the source's: the rest of the unchanged test is
        // the mirror's, and so is putting right what it finds.
        copied = false;
        SettleMetadata(c, record, state, e1, d1, CompareMetadata(e1.ContentPath(), d1, CarriedMetadata(c.m_Options)),
                       Outcome::FileUnchanged, own);
      } else if (result == kErrSuccess || result == kErrAlreadyExists) {
        if (result == kErrAlreadyExists) copied = false;
        record.Record(Outcome::FileUnchanged, shownD1, size, kErrSuccess, own);
      } else if (result == kErrFileExists) {
        // The destination exists and cannot be written: shown at D1.
        record.Record(Outcome::FileCopyFailed, shownD1, size, kErrAccessDenied, own);
      } else {
        record.Record(Outcome::FileCopyFailed, ShownPath(e1.m_Path.View()), size, result, own);
      }
    }
  }

  // Phase 2: the other names, linked to D1.
  DestinationTree& tree = DestinationOf(c);
  platform::FileIdentity d1File;
  bool d1Known = false;
  for (auto it = first + 1; it != last; ++it) {
    const FileInfo& ek = **it;
    if (c.m_Options.m_Relink) {
      Advance(channel, kNamePoints, 1, 1);
      continue;
    }
    ErrorCode error = destination.SwitchAnchor(c, op, ek, kind, RootMode::Always);
    if (error == kErrSuccess && !destination.AppendRelative(ek)) error = kErrFilenameExcedRange;
    Advance(channel, kNamePoints, 1, 1);
    if (channel != nullptr &&
        ReportItem(channel, ShownPath(ek.m_Path.View()), destination.Shown()) == kErrRequestAborted)
      return kErrRequestAborted;
    if (error == kErrSuccess) error = d1Error;
    if (error != kErrSuccess) {
      record.Record(Outcome::GroupLinkFailed,
                    d1Error == kErrSuccess && error != kErrFilenameExcedRange ? destination.Shown()
                                                                               : ShownPath(ek.m_Path.View()),
                    ek.m_FileSize, error);
      continue;
    }
    const std::u16string_view dk = destination.Path();
    if (kind == kOpMirrorCopy) {
      const FileInfo* reference = ReferenceAt(c, dk);
      if (reference != nullptr && reference->m_Attributes == ek.m_Attributes && IsUnchanged(ek, reference, c.m_TimeTolerance) &&
          !copied) {
        // Present only when the name is D1's very file: the walked
        // destination may list a name that is not there (or another file).
        if (!d1Known) d1Known = tree.QueryFileIdentity(d1, d1File) == kErrSuccess;
        if (d1Known && NamesFile(tree, dk, d1File)) {
          // In a backup the name, as its first, is a link to the earlier
          // backup's copy: linked like the first, not merely present.
          record.Record(c.m_DestinationSharesFiles ? Outcome::FileUnchangedLinked : Outcome::LinkPresent,
                        destination.Shown(), ek.m_FileSize);
          continue;
        }
      }
      if (reference == nullptr || reference->m_Attributes == ek.m_Attributes)
        (void)DestinationOf(c).RemoveFile(dk);  // the link below tells
      else
        (void)RemoveDestinationItem(c, op, dk, *reference);  // counted and logged there
    }
    // A fresh copy must not keep stale names.
    if (copied) (void)DestinationOf(c).RemoveFile(dk);  // the link tells
    const ErrorCode linked = CreateHardlink(tree, d1, dk);
    if (linked == kErrTooManyLinks) {
      // D1's file has as many names as its file system allows: this name
      // becomes a further copy of the source, and the names after it are
      // linked to that copy (any of them still on the full file goes).
      FailureList own;
      const ErrorCode result =
          CopyFileFull(tree, e1.ContentPath(), dk, nullptr, nullptr, op.CancelFlag(), FileCopyFlags(c, kind),
                       state.m_Scratch != nullptr ? *state.m_Scratch : c.m_Scratch, c.m_TimeTolerance, own);
      if (result == kErrSuccess) {
        record.Record(Outcome::FileCopied, destination.Shown(), ek.m_FileSize, kErrSuccess, own);
        d1.assign(dk);
        shownD1 = ShownPath(d1);
        d1Known = false;
        copied = true;
      } else {
        record.Record(Outcome::GroupLinkFailed, destination.Shown(), ek.m_FileSize, linked, own);
      }
      continue;
    }
    if (linked == kErrSuccess) {
      if (!copied && firstLink) {
        record.Record(Outcome::GroupKept, shownD1);
        firstLink = false;
      }
      record.Record(Outcome::GroupLinked, destination.Shown(), ek.m_FileSize);
    } else if (linked == kErrAlreadyExists) {
      record.Record(Outcome::LinkPresent, destination.Shown(), ek.m_FileSize);
    } else {
      record.Record(Outcome::GroupLinkFailed, destination.Shown(), ek.m_FileSize, linked);
    }
  }
  return kErrSuccess;
}

ErrorCode CopyGroups(FileInfoContainer& c, const OperationContext& op, EntryIterator first, EntryIterator last,
                     OperationKind kind, ProgressRoutine progress) {
  // A plan records what it made in the container as it goes, and relinking
  // lists the destination's names per thread: both stay on one thread.
  if (c.m_CopyThreads > 1 && (kind == kOpSmartCopy || kind == kOpMirrorCopy) && !DestinationOf(c).Plans() &&
      !c.m_Options.m_Relink)
    return CopyGroupsParallel(c, op, first, last, kind, c.m_CopyThreads);
  GroupCopyState state;
  return ForEachGroup(first, last, [&](EntryIterator groupFirst, EntryIterator groupLast) {
    return CopyGroup(c, op, state, groupFirst, groupLast, kind, progress);
  });
}

}  // namespace tnv
