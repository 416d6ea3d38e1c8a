// The table of outcomes: everything a tree operation can report about one
// item, each with its item line (format and level), the counters it moves and
// the kind of its failure line. An operation names the outcome; the recorder
// (report/result_recorder.h) does the rest from the row, so that the counts,
// the item lines, the failure lines and the exit status cannot disagree.
//
// A row may deliberately leave out a line or a counter: the walk counts what
// it takes in without a line, the ".f" and "°" lines of re-linking count
// nothing, the notice of untrusted file indexes is a failure line without an
// item. Such rows say so here, once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "report/copy_statistics.h"
#include "report/log_codes.h"
#include "report/operation_log.h"
#include "report/path_name_status.h"

namespace tnv {

enum class Outcome : std::uint8_t {
  // Folders.
  FolderWalked,
  FolderUnlisted,
  FolderCreated,
  FolderPresent,
  FolderMetadataSet,
  FolderCreateFailed,
  FolderRemoved,
  FolderRemoveFailed,
  FolderExcluded,
  // Files.
  FileWalked,
  FileWalkFailed,
  FileUnexamined,
  FileCopied,
  FileUnchanged,
  FileUnchangedLinked,
  FileCopyFailed,
  FileNotCleared,
  FileRemoved,
  FileCleared,
  FileRemoveFailed,
  FileExcluded,
  // Hard links, re-linking, duplicate merging.
  GroupKept,
  GroupLinked,
  GroupLinkFailed,
  LinkPresent,
  CloneLinked,
  CloneLinkFailed,
  CloneLinkAtLimit,
  CloneSymlinked,
  RelinkSame,
  Relinked,
  NameRelinked,
  RelinkAtLimit,
  RelinkFailed,
  UntrustedIndexes,
  MergeMessage,
  // Symbolic links.
  SymlinkWalked,
  FileSymlinkWalked,
  SymlinkWalkFailed,
  SymlinkUnlisted,
  SymlinkCreated,
  SymlinkDangling,
  SymlinkPresent,
  SymlinkExcluded,
  SymlinkCreateFailed,
  SymlinkRemoved,
  SymlinkRemoveFailed,
  SymlinkWalkExcluded,
  // Junctions.
  JunctionWalked,
  JunctionWalkFailed,
  JunctionUnlisted,
  JunctionCreated,
  JunctionDangling,
  JunctionPresent,
  JunctionExcluded,
  JunctionCreateFailed,
  JunctionFinalFailed,
  JunctionRemoved,
  JunctionRemoveFailed,
  JunctionWalkExcluded,
  // Volume mount points.
  MountPointWalked,
  MountPointWalkFailed,
  MountPointUnlisted,
  MountPointCreated,
  MountPointDangling,
  MountPointPresent,
  MountPointExcluded,
  MountPointCreateFailed,
  MountPointFinalFailed,
  MountPointRemoved,
  MountPointRemoveFailed,
  MountPointWalkExcluded,
  // Reparse points of other kinds.
  ReparseWalked,
  ReparseWalkFailed,
  ReparseExcluded,
  ReparseRemoved,
  ReparseCreateFailed,
  ReparseWalkExcluded,
  Count
};

inline constexpr std::size_t kOutcomeCount = static_cast<std::size_t>(Outcome::Count);

// A counter slot of a row that moves nothing, and a row without failure line.
inline constexpr Counter kNoCounter = Counter::Count;
inline constexpr std::uint32_t kNoFailure = 0xFFFFFFFFu;

struct OutcomeRow {
  Outcome m_Outcome;
  std::string_view m_Name;          // what happened, in words
  std::u16string_view m_Log;        // the item line's format (report/log_codes.h); empty: no line
  std::uint32_t m_Level;            // kLogLevelChange or kLogLevelInfo
  std::array<Counter, 2> m_Items;   // each moved by one
  std::array<Counter, 2> m_Bytes;   // each moved by the item's size
  std::uint32_t m_FailureKind;      // the failure line's kind, or kNoFailure
  // The row whose counters an item of this row moves instead when a step of
  // it failed (a file whose content arrived but whose streams or attributes
  // did not is no faithful copy): Count where no step can fail.
  Outcome m_StepFailed = Outcome::Count;
  // What `tnv -v` prints for an item of this row: the short code of a change
  // the run made on the disk (created, copied, linked, removed), the head of
  // the row's item line; empty where nothing changed (present, unchanged,
  // left out, walked, failed).
  std::u16string_view m_Change = {};
};

namespace outcome_rows {

constexpr Counter Link(LinkBlock block, LinkSlot slot) { return LinkCounter(block, slot); }

// A row that writes an item line.
constexpr OutcomeRow Line(Outcome outcome, std::string_view name, std::u16string_view log, std::uint32_t level,
                          std::array<Counter, 2> items = {kNoCounter, kNoCounter},
                          std::array<Counter, 2> bytes = {kNoCounter, kNoCounter}) {
  return {outcome, name, log, level, items, bytes, kNoFailure};
}
// A row that writes a failure line.
constexpr OutcomeRow Fails(Outcome outcome, std::string_view name, std::uint32_t kind,
                             std::array<Counter, 2> items = {kNoCounter, kNoCounter},
                             std::array<Counter, 2> bytes = {kNoCounter, kNoCounter}) {
  return {outcome, name, {}, kLogLevelInfo, items, bytes, kind};
}
// `row`, counted as `failed` when one of its steps fails.
constexpr OutcomeRow FailsBy(OutcomeRow row, Outcome failed) {
  row.m_StepFailed = failed;
  return row;
}
// `row`, a change on the disk shown with `code`: the code of its item line.
constexpr OutcomeRow Changes(OutcomeRow row, std::u16string_view code) {
  row.m_Change = code;
  return row;
}
// A row that only counts.
constexpr OutcomeRow Counts(Outcome outcome, std::string_view name, std::array<Counter, 2> items,
                           std::array<Counter, 2> bytes = {kNoCounter, kNoCounter}) {
  return {outcome, name, {}, kLogLevelInfo, items, bytes, kNoFailure};
}

using enum Outcome;
using C = Counter;
using B = LinkBlock;
using S = LinkSlot;
constexpr Counter n = kNoCounter;
constexpr std::uint32_t kChange = kLogLevelChange;
constexpr std::uint32_t kInfo = kLogLevelInfo;

inline constexpr OutcomeRow kRows[] = {
    // Folders.
    Counts(FolderWalked, "folder taken in by the walk", {C::FoldersTotal, n}),
    Fails(FolderUnlisted, "folder the walk could not list (not counted)", kFailWalkDirectory),
    Changes(FailsBy(Line(FolderCreated, "folder created", kLogDirCreated, kChange, {C::FoldersCreated, n}),
                FolderCreateFailed), u"+d"),
    FailsBy(Line(FolderPresent, "folder present", kLogDirPresent, kInfo, {C::FoldersPresent, n}),
            FolderCreateFailed),
    // A mirror's folder whose permission bits or ACLs followed its source's
    // in place. The log has no line for it (its format is the helper's), so
    // only the run's list of changes shows it, with a code of its own.
    Changes(Line(FolderMetadataSet, "folder's mode or ACLs set in place (no log line)", {}, kInfo), u"^d"),
    Fails(FolderCreateFailed, "folder create failed", kFailCreateDirectory, {C::FoldersCreateFailed, n}),
    Changes(Line(FolderRemoved, "folder removed", kLogDirRemoved, kChange, {C::FoldersRemoved, n}), u"-d"),
    Fails(FolderRemoveFailed, "folder remove failed", kFailRemoveDirectory, {C::FoldersRemoveFailed, n}),
    // The walk leaves out what the run's --exclude rules name, without a
    // line (the walk runs before the log is open); nothing below a folder
    // left out is seen, so nothing of it is counted.
    Counts(FolderExcluded, "folder left out by the walk's filter", {C::FoldersExcluded, n}),
    // Files.
    Counts(FileWalked, "file taken in by the walk", {C::FilesTotal, C::FilesWalked}, {C::BytesTotal, n}),
    Fails(FileWalkFailed, "file the walk could not examine", kFailWalkFile, {C::FilesTotal, C::FilesFailed},
            {C::BytesTotal, C::BytesFailed}),
    Fails(FileUnexamined, "item the walk could not examine (not counted)", kFailWalkFile),
    Changes(FailsBy(Line(FileCopied, "file copied", kLogFileCopied, kChange, {C::FilesCopied, n},
                         {C::BytesCopied, n}),
                    FileCopyFailed),
            u"+f"),
    FailsBy(Line(FileUnchanged, "file unchanged", kLogFileUnchanged, kInfo, {C::FilesUnchanged, n},
                 {C::BytesUnchanged, n}),
            FileCopyFailed),
    // A backup's unchanged file: its name is a hard link to the earlier
    // backup's copy, which the clone of that backup made.
    Line(FileUnchangedLinked, "file unchanged, linked to the earlier backup's copy", kLogFileUnchanged, kInfo,
         {C::FilesLinked, n}, {C::BytesLinked, n}),
    Fails(FileCopyFailed, "file copy failed", kFailCopyFile, {C::FilesFailed, n}, {C::BytesFailed, n}),
    Fails(FileNotCleared, "file not copied: its place could not be cleared", kFailRemoveOldFile,
            {C::FilesFailed, n}, {C::BytesFailed, n}),
    Changes(Line(FileRemoved, "file removed", kLogFileRemoved, kChange, {C::FilesRemoved, n},
                 {C::BytesRemoved, n}),
            u"-f"),
    Changes(Line(FileCleared, "file removed out of a copy's way (no bytes)", kLogFileRemoved, kChange,
             {C::FilesRemoved, n}), u"-f"),
    Fails(FileRemoveFailed, "file remove failed", kFailRemoveFile, {C::FilesRemoveFailed, n}),
    Counts(FileExcluded, "file left out by the walk's filter", {C::FilesExcluded, n}, {C::BytesExcluded, n}),
    // Hard links, re-linking, duplicate merging.
    Line(GroupKept, "group kept: its first file unchanged (not counted)", kLogGroupKept, kChange),
    Changes(Line(GroupLinked, "file linked into its group", kLogGroupLinked, kChange, {C::FilesLinked, n},
             {C::BytesLinked, n}), u"*h"),
    Fails(GroupLinkFailed, "group link failed", kFailHardlink, {C::FilesLinkFailed, n}, {C::BytesLinkFailed, n}),
    Line(LinkPresent, "link present", kLogLinkPresent, kInfo, {C::FilesLinkPresent, n}, {C::BytesLinkPresent, n}),
    Changes(Line(CloneLinked, "file linked to its source", kLogCloneLinked, kChange, {C::FilesLinked, n},
             {C::BytesLinked, n}), u"+h"),
    Fails(CloneLinkFailed, "clone link failed", kFailCloneHardlink, {C::FilesLinkFailed, n},
            {C::BytesLinkFailed, n}),
    // A backup's clone step: a name its file cannot take at the link limit
    // is no failure, since the mirror that follows copies the file once more
    // for it (counted there); the clone's own counts are not the report's.
    Line(CloneLinkAtLimit, "clone: name left at the link limit to the mirror after it (not counted)",
         kLogCloneAtLimit, kInfo),
    Changes(Line(CloneSymlinked, "file cloned as a symbolic link to its source", kLogSymlinkCreated, kChange,
             {C::FilesLinked, n}, {C::BytesLinked, n}), u"+s"),
    Line(RelinkSame, "re-link: already the source file (not counted)", kLogRelinkSame, kInfo),
    Changes(Line(Relinked, "re-link: every name re-linked (counted per name)", kLogRelinked, kInfo), u"\u00B0f"),
    Counts(NameRelinked, "re-link: one name re-linked", {C::FilesLinked, n}, {C::BytesLinked, n}),
    Line(RelinkAtLimit, "re-link: left alone at the link limit (not counted)", kLogRelinkAtLimit, kInfo),
    Fails(RelinkFailed, "re-link failed", kFailRelink, {C::FilesLinkFailed, n}, {C::BytesLinkFailed, n}),
    Fails(UntrustedIndexes, "file indexes repeat: hard links not kept (no item)", kFailHardlink),
    Line(MergeMessage, "duplicate merging begins", kLogMessageMerge, kInfo),
    // Symbolic links.
    Counts(SymlinkWalked, "symbolic link taken in by the walk", {Link(B::Symlink, S::Total), n}),
    Counts(FileSymlinkWalked, "file symbolic link kept as a link by the walk",
          {Link(B::Symlink, S::Total), C::SymlinksWalked}),
    Fails(SymlinkWalkFailed, "symbolic link the walk could not follow", kFailWalkSymlink,
            {Link(B::Symlink, S::Total), Link(B::Symlink, S::CreateFailed)}),
    Fails(SymlinkUnlisted, "symbolic link the walk could not list (not counted)", kFailWalkSymlink),
    Changes(Line(SymlinkCreated, "symbolic link created", kLogSymlinkCreated, kChange,
                 {Link(B::Symlink, S::Created), n}),
            u"+s"),
    Changes(Line(SymlinkDangling, "symbolic link created, target missing", kLogSymlinkDangling, kChange,
             {Link(B::Symlink, S::Dangling), n}), u"&s"),
    Line(SymlinkPresent, "symbolic link present", kLogSymlinkPresent, kInfo, {Link(B::Symlink, S::Present), n}),
    Line(SymlinkExcluded, "symbolic link left out", kLogSymlinkExcluded, kInfo, {Link(B::Symlink, S::Excluded), n}),
    Fails(SymlinkCreateFailed, "symbolic link create failed", kFailSymlink, {Link(B::Symlink, S::CreateFailed), n}),
    Changes(Line(SymlinkRemoved, "symbolic link removed", kLogSymlinkRemoved, kChange,
                 {Link(B::Symlink, S::Removed), n}),
            u"-s"),
    Fails(SymlinkRemoveFailed, "symbolic link remove failed", kFailRemoveSymlink,
            {Link(B::Symlink, S::RemoveFailed), n}),
    Counts(SymlinkWalkExcluded, "symbolic link left out by the walk's filter", {Link(B::Symlink, S::WalkExcluded), n}),
    // Junctions.
    Counts(JunctionWalked, "junction taken in by the walk", {Link(B::Junction, S::Total), n}),
    Fails(JunctionWalkFailed, "junction the walk could not follow", kFailWalkJunction,
            {Link(B::Junction, S::Total), Link(B::Junction, S::CreateFailed)}),
    Fails(JunctionUnlisted, "junction the walk could not list (not counted)", kFailWalkJunction),
    Changes(Line(JunctionCreated, "junction created", kLogJunctionCreated, kChange,
                 {Link(B::Junction, S::Created), n}),
            u"+j"),
    Changes(Line(JunctionDangling, "junction created, target missing", kLogJunctionDangling, kChange,
             {Link(B::Junction, S::Dangling), n}), u"&j"),
    Line(JunctionPresent, "junction present", kLogJunctionPresent, kInfo, {Link(B::Junction, S::Present), n}),
    Line(JunctionExcluded, "junction left out", kLogJunctionExcluded, kInfo, {Link(B::Junction, S::Excluded), n}),
    Fails(JunctionCreateFailed, "junction create failed", kFailJunction, {Link(B::Junction, S::CreateFailed), n}),
    Fails(JunctionFinalFailed, "junction create failed in the last pass", kFailFinalJunction,
            {Link(B::Junction, S::CreateFailed), n}),
    Changes(Line(JunctionRemoved, "junction removed", kLogJunctionRemoved, kChange,
                 {Link(B::Junction, S::Removed), n}),
            u"-j"),
    Fails(JunctionRemoveFailed, "junction remove failed", kFailRemoveJunction,
            {Link(B::Junction, S::RemoveFailed), n}),
    Counts(JunctionWalkExcluded, "junction left out by the walk's filter", {Link(B::Junction, S::WalkExcluded), n}),
    // Volume mount points.
    Counts(MountPointWalked, "mount point taken in by the walk", {Link(B::MountPoint, S::Total), n}),
    Fails(MountPointWalkFailed, "mount point the walk could not follow", kFailWalkMountPoint,
            {Link(B::MountPoint, S::Total), Link(B::MountPoint, S::CreateFailed)}),
    Fails(MountPointUnlisted, "mount point the walk could not list (not counted)", kFailWalkMountPoint),
    Changes(Line(MountPointCreated, "mount point created", kLogMountPointCreated, kChange,
             {Link(B::MountPoint, S::Created), n}), u"+m"),
    Changes(Line(MountPointDangling, "mount point created, target missing", kLogMountPointDangling, kChange,
             {Link(B::MountPoint, S::Dangling), n}), u"&m"),
    Line(MountPointPresent, "mount point present", kLogMountPointPresent, kInfo,
         {Link(B::MountPoint, S::Present), n}),
    Line(MountPointExcluded, "mount point left out", kLogMountPointExcluded, kInfo,
         {Link(B::MountPoint, S::Excluded), n}),
    // A mount point that cannot be made fails with a junction's code.
    Fails(MountPointCreateFailed, "mount point create failed", kFailJunction,
            {Link(B::MountPoint, S::CreateFailed), n}),
    Fails(MountPointFinalFailed, "mount point create failed in the last pass", kFailFinalMountPoint,
            {Link(B::MountPoint, S::CreateFailed), n}),
    Changes(Line(MountPointRemoved, "mount point removed", kLogMountPointRemoved, kChange,
             {Link(B::MountPoint, S::Removed), n}), u"-m"),
    Fails(MountPointRemoveFailed, "mount point remove failed", kFailRemoveMountPoint,
            {Link(B::MountPoint, S::RemoveFailed), n}),
    Counts(MountPointWalkExcluded, "mount point left out by the walk's filter",
           {Link(B::MountPoint, S::WalkExcluded), n}),
    // Reparse points of other kinds.
    Counts(ReparseWalked, "other reparse point taken in by the walk", {Link(B::Reparse, S::Total), n}),
    Fails(ReparseWalkFailed, "other reparse point the walk could not follow", kFailWalkReparse,
            {Link(B::Reparse, S::Total), Link(B::Reparse, S::CreateFailed)}),
    Line(ReparseExcluded, "other reparse point left out", kLogReparseExcluded, kInfo,
         {Link(B::Reparse, S::Excluded), n}),
    Changes(Line(ReparseRemoved, "other reparse point removed", kLogReparseRemoved, kChange,
             {Link(B::Reparse, S::Removed), n}), u"-r"),
    Fails(ReparseCreateFailed, "other reparse point cannot be replicated", kFailUnknownReparse,
            {Link(B::Reparse, S::CreateFailed), n}),
    Counts(ReparseWalkExcluded, "other reparse point left out by the walk's filter",
           {Link(B::Reparse, S::WalkExcluded), n}),
};

}  // namespace outcome_rows

inline constexpr std::span<const OutcomeRow> kOutcomeRows = outcome_rows::kRows;

// The rows stand in the order of the enumeration, so a row is found by index.
consteval bool RowsInOrder() {
  if (kOutcomeRows.size() != kOutcomeCount) return false;
  for (std::size_t i = 0; i < kOutcomeRows.size(); ++i)
    if (static_cast<std::size_t>(kOutcomeRows[i].m_Outcome) != i) return false;
  return true;
}
static_assert(RowsInOrder(), "one row per outcome, in the enumeration's order");

// A change's code is the head of its row's item line, so that `tnv -v` and
// the log say the same of an item; a change the log has no line for has a
// code that begins no line of the log.
consteval bool ChangesAsLogged() {
  for (const OutcomeRow& row : kOutcomeRows) {
    if (row.m_Change.empty()) continue;
    if (row.m_Log.empty()) {
      for (const std::u16string_view code : kLogCodes)
        if (code.starts_with(row.m_Change.substr(0, 1))) return false;
      continue;
    }
    if (row.m_Log.size() < row.m_Change.size() + 1 || row.m_Log.substr(0, row.m_Change.size()) != row.m_Change ||
        row.m_Log[row.m_Change.size()] != u' ')
      return false;
  }
  return true;
}
static_assert(ChangesAsLogged(), "a change is shown with its item line's code");

constexpr const OutcomeRow& RowOf(Outcome outcome) { return kOutcomeRows[static_cast<std::size_t>(outcome)]; }

// The outcomes of one link block, for the code that handles a link by its kind.
struct LinkOutcomes {
  Outcome m_Walked;
  Outcome m_WalkFailed;
  Outcome m_Unlisted;
  Outcome m_Created;
  Outcome m_Dangling;
  Outcome m_Present;
  Outcome m_Excluded;
  Outcome m_CreateFailed;
  Outcome m_FinalFailed;
  Outcome m_Removed;
  Outcome m_RemoveFailed;
};

constexpr LinkOutcomes OutcomesOf(LinkBlock block) {
  using enum Outcome;
  switch (block) {
    case LinkBlock::Junction:
      return {JunctionWalked,       JunctionWalkFailed,    JunctionUnlisted, JunctionCreated,
              JunctionDangling,     JunctionPresent,       JunctionExcluded, JunctionCreateFailed,
              JunctionFinalFailed,  JunctionRemoved,       JunctionRemoveFailed};
    case LinkBlock::MountPoint:
      return {MountPointWalked,      MountPointWalkFailed,  MountPointUnlisted, MountPointCreated,
              MountPointDangling,    MountPointPresent,     MountPointExcluded, MountPointCreateFailed,
              MountPointFinalFailed, MountPointRemoved,     MountPointRemoveFailed};
    case LinkBlock::Symlink:
      // A symbolic link has one failure line for every way of not being made.
      return {SymlinkWalked,       SymlinkWalkFailed,     SymlinkUnlisted, SymlinkCreated,
              SymlinkDangling,     SymlinkPresent,        SymlinkExcluded, SymlinkCreateFailed,
              SymlinkCreateFailed, SymlinkRemoved,        SymlinkRemoveFailed};
    case LinkBlock::Reparse:
      break;
  }
  // Other reparse points are neither made nor listed as links.
  return {ReparseWalked,       ReparseWalkFailed,   FolderUnlisted, ReparseCreateFailed,
          ReparseCreateFailed, ReparseCreateFailed, ReparseExcluded, ReparseCreateFailed,
          ReparseCreateFailed, ReparseRemoved,      ReparseCreateFailed};
}

}  // namespace tnv
