#include "engine/walk/enumerate.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/model/path_contains.h"
#include "engine/walk/walk_links.h"
#include "links/path_forms.h"
#include "links/shell_path.h"
#include "platform/directory_walk.h"
#include "platform/text.h"
#include "platform/worker_thread.h"

namespace tnv {

namespace {

using platform::DirectoryListing;
using platform::ItemStatus;
using platform::NativeChar;

// Bits a file entry takes over from the file system.
constexpr std::uint32_t kKeptFileBits =
    kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrCompressed | kAttrSpecialFile | kAttrSpecialTypeMask;
constexpr std::size_t kNoPosition = std::u16string_view::npos;
// Head room below the measured budget for what runs beyond the walk's own
// frames (system calls, the allocator, signal delivery).
constexpr std::uint64_t kStackReserve = 256 * 1024;

constexpr char16_t kSep = Separator(kNativePathStyle);

// The walk's outcomes of a link kind; a reparse point that is no link counts
// as another reparse point, and one that cannot be listed as a folder.
LinkOutcomes WalkOutcomesOf(LinkKind kind) {
  switch (kind) {
    case LinkKind::Junction: return OutcomesOf(LinkBlock::Junction);
    case LinkKind::MountPoint: return OutcomesOf(LinkBlock::MountPoint);
    case LinkKind::SymbolicLink: return OutcomesOf(LinkBlock::Symlink);
    default: return OutcomesOf(LinkBlock::Reparse);
  }
}

// Where the walk is: the root that counts for inner links, and how much of the
// path spells an unrolled link's own path.
struct WalkPlace {
  std::u16string_view m_Root;
  std::size_t m_LinkPrefix = 0;
};

// What ExamineDirectoryLink decided for one directory item.
struct LinkDecision {
  bool m_Descend = false;
  bool m_Cycle = false;
  bool m_Switched = false;  // the walk root moved to an outer target
  bool m_Unrolled = false;  // a link is walked through as a plain directory
  bool m_Mounted = false;   // a mount point walked as a plain directory: the serial moved to its volume
  std::uint32_t m_SavedSerial = 0;  // the serial to go back to after a mount point
  LinkKind m_Kind = LinkKind::None;
  WalkPlace m_Saved;        // the place to go back to after the descent
  std::u16string m_Text;    // the entry's target text (empty: none)
};

class TreeWalk {
 public:
  TreeWalk(FileInfoContainer& container, CopyStatistics& statistics, FailureList& failures,
           ProgressChannel* channel)
      : m_C(container), m_Log(container.ItemLog()), m_Record(statistics, failures, m_Log), m_Channel(channel) {}

  [[nodiscard]] ErrorCode Run(const std::vector<AnchorPath>& anchors);

 private:
  [[nodiscard]] ErrorCode WalkAnchors(const std::vector<AnchorPath>& anchors);
  [[nodiscard]] ErrorCode WalkAnchor(const AnchorPath& anchor);
  [[nodiscard]] ErrorCode WalkDirectory(const DirectoryListing* parent, const NativeChar* name, bool follow);
  [[nodiscard]] ErrorCode HandleDirectory(DirectoryListing& listing, const NativeChar* name, ItemStatus& status);
  [[nodiscard]] ErrorCode HandleFile(DirectoryListing& listing, const NativeChar* name, ItemStatus& status);
  // `unroll`: an outer link is walked through.
  LinkDecision ExamineDirectoryLink(std::uint32_t& attributes, bool unroll);
  void ResolveAgainstItem(LinkKind kind, std::u16string& target) const;
  FileInfo* NewEntry(std::uint32_t attributes);
  // Records an outcome of the item the path names.
  void Record(Outcome outcome, std::uint64_t size = 0, ErrorCode error = kErrSuccess) {
    m_Record.Record(outcome, PathWithoutPrefix(), size, error);
  }
  [[nodiscard]] ErrorCode CheckStack();
  // Whether the run's filter leaves out the item the path names; when it
  // does, the item is counted as left out.
  bool FilteredOut(const ItemStatus& status, bool isDirectory, std::size_t level);
  // The folder the path names could not be listed whole: what the container
  // lacks below it is unknown, not absent.
  void MarkUnlisted() { m_C.m_UnlistedFolders.emplace_back(Path()); }

  std::u16string_view Path() const { return {m_Path, m_PathLength}; }
  std::u16string_view PathWithoutPrefix() const { return WithoutLongPathPrefix(Path()); }
  // Appends a separator and `name`; false when it does not fit.
  bool AppendName(const NativeChar* name, std::size_t length);
  void CutPath(std::size_t length) {
    m_PathLength = length;
    m_Path[length] = 0;
  }
  // LookupSerial gives the serial out whatever it answers; its answer only
  // says whether the cache learnt a new root.
  void RestoreSerial() { (void)m_C.m_SerialCache.LookupSerial(m_Place.m_Root, m_C.m_VolumeSerial); }

  FileInfoContainer& m_C;
  LogSink m_Log;  // before m_Record, which refers to it
  ResultRecorder m_Record;
  ProgressChannel* m_Channel;
  bool m_FindFirstForm = false;

  WalkPlace m_Place;
  // The source root being walked: its anchor (-1: none matched) and the
  // length of its path, copied into each of its entries.
  std::int32_t m_AnchorIndex = -1;
  std::size_t m_RootLength = 0;
  // The outer targets the walk is inside, innermost last; m_Place.m_Root
  // points into one of them while the walk is inside it. Kept per walk, not
  // in each level's frame, so that a level costs little stack.
  std::deque<std::u16string> m_OuterRoots;
  std::uint64_t m_StackTop = 0;  // the thread's stack base
  std::uint64_t m_StackBudget = kWalkStackBudget;
  int m_Calls = 0;

  std::size_t m_PathLength = 0;
  char16_t m_Path[kPathBufferChars];
  std::u16string m_Scratch;

  // Every entry the walk makes is listed when it ends, in the order made
  // (FileInfoContainer::AddEntriesFrom): the entries from m_FirstEntry on,
  // the roots among them in m_NewRoots.
  std::size_t m_FirstEntry = 0;
  std::vector<FileInfo*> m_NewRoots;
};

bool TreeWalk::AppendName(const NativeChar* name, std::size_t length) {
  std::size_t at = m_PathLength;
  if constexpr (std::is_same_v<NativeChar, char16_t>) {
    // The listing's names are UTF-16 already, kept unit for unit.
    if (at + 1 + length >= kPathBufferChars) return false;
    m_Path[at++] = kSep;
    std::memcpy(m_Path + at, name, length * sizeof(char16_t));
    CutPath(at + length);
    return true;
  }
  if (at + 1 + length >= kPathBufferChars) {
    // Fast check failed; names of multi-byte UTF-8 shrink when converted, so
    // measure exactly before giving up.
    m_Scratch = platform::NativeNameToUtf16(platform::NativeName(name, length));
    if (at + 1 + m_Scratch.size() >= kPathBufferChars) return false;
    m_Path[at++] = kSep;
    std::memcpy(m_Path + at, m_Scratch.data(), m_Scratch.size() * sizeof(char16_t));
    CutPath(at + m_Scratch.size());
    return true;
  }
  m_Path[at++] = kSep;
  std::size_t i = 0;
  for (; i < length && static_cast<std::uint32_t>(name[i]) < 0x80; ++i) m_Path[at + i] = static_cast<char16_t>(name[i]);
  if (i == length) {
    CutPath(at + length);
    return true;
  }
  m_Scratch = platform::NativeNameToUtf16(platform::NativeName(name, length));
  std::memcpy(m_Path + at, m_Scratch.data(), m_Scratch.size() * sizeof(char16_t));
  CutPath(at + m_Scratch.size());
  return true;
}

// The entry is listed when the walk ends (see m_FirstEntry).
FileInfo* TreeWalk::NewEntry(std::uint32_t attributes) {
  FileInfo* entry = m_C.NewEntry(Path());
  entry->m_Attributes = attributes;
  entry->m_AnchorIndex = m_AnchorIndex;
  entry->m_RootLength = static_cast<std::uint32_t>(m_RootLength);
  return entry;
}

ErrorCode TreeWalk::CheckStack() {
  const std::uint64_t used = m_StackTop - TNV_CURRENT_STACK_POINTER();
  ++m_Calls;
  if (m_Calls == 2 && m_C.m_StackBase == 0 && used > m_C.m_StackLast) m_C.m_StackBase = used - m_C.m_StackLast;
  m_C.m_StackLast = used;
  return used + m_C.m_StackBase > m_StackBudget ? kErrStackGuard : kErrSuccess;
}

// A relative symbolic-link target is taken from where the link really is:
// inside an unrolled outer target that is the walk root followed by the
// item's path below the link's own path.
void TreeWalk::ResolveAgainstItem(LinkKind kind, std::u16string& target) const {
  if (kind != LinkKind::SymbolicLink || !shellpath::IsRelative(target, kNativePathStyle)) return;
  std::u16string linkPath(WithoutLongPathPrefix(m_Place.m_Root));
  const std::size_t from = m_Place.m_LinkPrefix != 0 ? m_Place.m_LinkPrefix : m_RootLength;
  linkPath.append(Path().substr(std::min(from, m_PathLength)));
  std::u16string resolved;
  if (ResolveWalkLinkTarget(linkPath, target, resolved) == kErrSuccess) target = std::move(resolved);
}

LinkDecision TreeWalk::ExamineDirectoryLink(std::uint32_t& attributes, bool unroll) {
  LinkDecision d;
  if ((attributes & kAttrReparsePoint) == 0) {
    d.m_Descend = true;
    return d;
  }
  std::u16string target;
  d.m_Kind = ReadWalkLink(Path(), target);
  ResolveAgainstItem(d.m_Kind, target);
  // A mount point left out is kept as a link, which the replication leaves
  // out with its log line (the walk runs before the log is open).
  if (d.m_Kind == LinkKind::MountPoint && m_C.m_Options.m_MountPoints == MountPointHandling::Descend) {
    // Walked as a plain folder. File identities are per volume: below the
    // mount the entries take the mounted volume's serial, so that a file of
    // it never joins a hard-link group of the outer volume by an equal
    // inode number.
    d.m_SavedSerial = m_C.m_VolumeSerial;
    (void)m_C.m_SerialCache.LookupSerial(Path(), m_C.m_VolumeSerial);  // the serial is given out either way
    attributes &= ~kAttrReparsePoint;
    d.m_Mounted = true;
    d.m_Descend = true;
    return d;
  }

  // A link to itself or to one of its ancestors. A mount point is never a
  // loop: it is not entered unless the walk is told to, and its target, the
  // name of its volume, may well be an ancestor (a bind mount of the file
  // system the tree lies on) or the mount point itself.
  std::u16string needle = target;
  if (needle.empty() || needle.back() != kSep) needle.push_back(kSep);
  if (d.m_Kind != LinkKind::MountPoint && (d.m_Kind != LinkKind::None || !target.empty())) {
    if (PathContains(Path(), needle) || Path() == target) {
      Record(WalkOutcomesOf(d.m_Kind).m_WalkFailed, 0, kErrCircularDependency);
      d.m_Cycle = true;
      return d;
    }
  }
  if (target.empty()) return d;  // unreadable: kept as a link

  std::u16string rootSlash(m_Place.m_Root);
  rootSlash.push_back(kSep);
  const bool inRoot = PathContains(target, rootSlash).has_value();
  const std::optional<std::size_t> inAnchor = m_C.m_Anchors.FindAnchor(target);
  const bool insideAnchor = inAnchor && *inAnchor < target.size();
  if (inRoot) {
    if (m_Place.m_LinkPrefix != 0) {
      const std::size_t afterRoot = PathContains(target, m_Place.m_Root).value_or(0);
      std::u16string_view rest = std::u16string_view(target).substr(afterRoot);
      d.m_Text.assign(Path().substr(m_RootLength, m_Place.m_LinkPrefix - m_RootLength));
      if (rest.empty() || rest.front() != kSep) d.m_Text.push_back(kSep);
      d.m_Text.append(rest);
    }
    return d;
  }
  if (insideAnchor) {
    if (d.m_Kind == LinkKind::SymbolicLink) d.m_Text.assign(std::u16string_view(target).substr(*inAnchor));
    return d;
  }
  // An outer link.
  std::uint32_t serial = 0;
  (void)m_C.m_SerialCache.LookupSerial(target, serial);  // the serial is given out either way
  ItemStatus targetStatus;
  if (platform::StatusOfPath(target, true, targetStatus) != kErrSuccess) return d;
  if (!unroll) return d;
  d.m_Saved = m_Place;
  m_Place.m_Root = m_OuterRoots.emplace_back(std::move(target));
  m_Place.m_LinkPrefix = m_PathLength;
  m_C.m_VolumeSerial = serial;
  attributes &= ~kAttrReparsePoint;
  d.m_Switched = true;
  d.m_Unrolled = true;
  d.m_Descend = true;
  return d;
}

ErrorCode TreeWalk::HandleDirectory(DirectoryListing& listing, const NativeChar* name, ItemStatus& status) {
  std::uint32_t attributes = status.m_Attributes;
  LinkDecision d = ExamineDirectoryLink(attributes, m_C.m_Options.UnrollsOuterLinks());
  ErrorCode result = kErrSuccess;
  if (!d.m_Cycle) {
    bool made = true;
    if (d.m_Unrolled && d.m_Kind != LinkKind::SymbolicLink) {
      // A junction or mount point walked through must lead somewhere.
      ItemStatus targetStatus;
      const ErrorCode error = platform::StatusOfPath(m_Place.m_Root, true, targetStatus);
      if (error != kErrSuccess) {
        Record(WalkOutcomesOf(d.m_Kind).m_WalkFailed, 0, error);
        made = false;
      }
    }
    if (made) {
      FileInfo* entry = NewEntry(attributes);
      entry->m_FileIndex = status.m_CreationTime;
      entry->m_FileSize = status.m_LastAccessTime;
      entry->m_LastWriteTime = status.m_LastWriteTime;
      entry->SetTimesBelowUnit({status.m_LastAccessBelowUnit, status.m_LastWriteBelowUnit});
      entry->SetTarget(d.m_Text);
      Record((attributes & kAttrReparsePoint) != 0 ? WalkOutcomesOf(d.m_Kind).m_Walked : Outcome::FolderWalked);
      if (d.m_Descend) result = WalkDirectory(&listing, name, d.m_Unrolled);
    }
  }
  if (d.m_Mounted) m_C.m_VolumeSerial = d.m_SavedSerial;
  if (d.m_Switched) {
    m_Place = d.m_Saved;
    m_OuterRoots.pop_back();
    RestoreSerial();
  }
  return result;
}

ErrorCode TreeWalk::HandleFile(DirectoryListing& listing, const NativeChar* name, ItemStatus& status) {
  std::uint32_t attributes = kAttrNormal | (status.m_Attributes & kKeptFileBits);
  bool unroll = false;
  LinkKind kind = LinkKind::None;
  std::u16string text;
  std::u16string target;  // of a link: where it leads, resolved
  if ((status.m_Attributes & kAttrReparsePoint) != 0) {
    kind = ReadWalkLink(Path(), target);
    ResolveAgainstItem(kind, target);
    const std::size_t afterRoot =
        target.empty() ? kNoPosition : PathContains(target, m_Place.m_Root).value_or(kNoPosition);
    if (afterRoot != kNoPosition) {
      attributes = kAttrReparsePoint | (status.m_Attributes & kKeptFileBits);
      if (m_Place.m_LinkPrefix != 0) {
        text.assign(Path().substr(m_RootLength, m_Place.m_LinkPrefix - m_RootLength));
        text.append(std::u16string_view(target).substr(afterRoot));
      }
    } else if (m_C.m_Options.UnrollsOuterLinks() && !target.empty()) {
      (void)m_C.m_SerialCache.LookupSerial(target, m_C.m_VolumeSerial);  // the serial is given out either way
      attributes = ATTR_UNROLLED;
      unroll = true;
    } else {
      attributes = kAttrReparsePoint | (status.m_Attributes & kKeptFileBits);
    }
  }

  ErrorCode result = kErrSuccess;
  // A file that fails is counted as one; a link whose own status fails is not.
  Outcome failed = Outcome::FileUnexamined;
  std::uint64_t failedSize = 0;
  if (unroll) {
    ItemStatus led;
    result = listing.StatusByOpening(name, true, led);
    if (result != kErrSuccess || (led.m_Attributes & kAttrDirectory) != 0) {
      if (result == kErrSuccess) result = kErrDirectory;
      failed = Outcome::FileWalkFailed;
      failedSize = status.m_Size;
    } else if (static_cast<std::int64_t>(led.m_Size) >= m_C.m_MinSize &&
               static_cast<std::int64_t>(led.m_Size) <= m_C.m_MaxSize) {
      FileInfo* entry = NewEntry(ATTR_UNROLLED);
      entry->m_FileIndex = led.m_FileId;
      entry->m_FileSize = led.m_Size;
      entry->m_LastWriteTime = led.m_LastWriteTime;
      entry->m_VolumeSerial = m_C.m_VolumeSerial;
      // The slot keeps the file the link leads to, which the copy reads (the
      // link's own name is never followed then); the link count of a file
      // outside the trees does not matter to them.
      entry->SetTarget(target);
    }
    (void)m_C.m_SerialCache.LookupSerial(Path(), m_C.m_VolumeSerial);  // the serial is given out either way
  } else if ((attributes & kAttrReparsePoint) != 0) {
    if (m_FindFirstForm) {
      ItemStatus own;
      result = listing.StatusByOpening(name, false, own);
      if (result == kErrSuccess) status = own;
    }
    if (result == kErrSuccess) {
      FileInfo* entry = NewEntry(attributes);
      entry->m_FileIndex = status.m_CreationTime;
      entry->m_FileSize = status.m_LastAccessTime;
      entry->m_LastWriteTime = status.m_LastWriteTime;
      entry->SetTimesBelowUnit({status.m_LastAccessBelowUnit, status.m_LastWriteBelowUnit});
      entry->SetTarget(text);
      Record(kind == LinkKind::SymbolicLink ? Outcome::FileSymlinkWalked : Outcome::ReparseWalked);
    }
  } else {
    if (m_FindFirstForm) {
      result = listing.StatusByOpening(name, false, status);
      if (result != kErrSuccess) {
        failed = Outcome::FileWalkFailed;
        failedSize = status.m_Size;
      }
    }
    if (result == kErrSuccess && static_cast<std::int64_t>(status.m_Size) >= m_C.m_MinSize &&
        static_cast<std::int64_t>(status.m_Size) <= m_C.m_MaxSize) {
      FileInfo* entry = NewEntry(kAttrNormal | (status.m_Attributes & kKeptFileBits));
      entry->m_FileIndex = status.m_FileId;
      entry->m_FileSize = status.m_Size;
      entry->m_LastWriteTime = status.m_LastWriteTime;
      entry->m_VolumeSerial = m_C.m_VolumeSerial;
      if (m_FindFirstForm) entry->SetLinkCount(status.m_LinkCount);
      Record(Outcome::FileWalked, status.m_Size);
    }
  }
  if (result != kErrSuccess) Record(failed, failedSize, result);
  return kErrSuccess;
}

bool TreeWalk::FilteredOut(const ItemStatus& status, bool isDirectory, std::size_t level) {
  // A link is matched as what the copy makes of it, a link (as rsync -a
  // does), unless it is a mount point that the walk descends into.
  LinkKind kind = LinkKind::None;
  if ((status.m_Attributes & kAttrReparsePoint) != 0) {
    std::u16string ignored;
    kind = ReadWalkLink(Path(), ignored);
  }
  const bool descendedMount =
      kind == LinkKind::MountPoint && m_C.m_Options.m_MountPoints == MountPointHandling::Descend;
  const bool reparse = (status.m_Attributes & kAttrReparsePoint) != 0 && !descendedMount;
  const bool isFolder = isDirectory && !reparse;
  const std::u16string_view relative = Path().substr(std::min(m_RootLength + 1, m_PathLength));
  if (m_C.m_Filter->Decide(relative, isFolder, kSep) == FilterVerdict::Keep) return false;
  const std::u16string_view folder = Path().substr(0, level);
  if (m_C.m_FoldersWithExcluded.empty() || m_C.m_FoldersWithExcluded.back() != folder)
    m_C.m_FoldersWithExcluded.emplace_back(folder);
  if (isFolder) {
    Record(Outcome::FolderExcluded);
  } else if (!reparse) {
    Record(Outcome::FileExcluded, status.m_Size);
  } else {
    switch (kind) {
      case LinkKind::SymbolicLink: Record(Outcome::SymlinkWalkExcluded); break;
      case LinkKind::Junction: Record(Outcome::JunctionWalkExcluded); break;
      case LinkKind::MountPoint: Record(Outcome::MountPointWalkExcluded); break;
      default: Record(Outcome::ReparseWalkExcluded); break;
    }
  }
  return true;
}

ErrorCode TreeWalk::WalkDirectory(const DirectoryListing* parent, const NativeChar* name, bool follow) {
  if (const ErrorCode guard = CheckStack(); guard != kErrSuccess) return guard;

  DirectoryListing listing;
  const ErrorCode opened = parent == nullptr ? listing.Open(Path(), true) : listing.OpenAt(*parent, name, follow);
  if (opened != kErrSuccess) {
    std::u16string ignored;
    Record(WalkOutcomesOf(ReadWalkLink(Path(), ignored)).m_Unlisted, 0, opened);
    MarkUnlisted();
    return kErrSuccess;
  }
  // Whether every item of the folder made it into the container.
  bool complete = true;

  const std::size_t level = m_PathLength;
  const NativeChar* item = nullptr;
  std::size_t length = 0;
  ErrorCode listError = kErrSuccess;
  while (listing.Next(item, length, listError)) {
    ItemStatus status;
    const ErrorCode statError = listing.Status(item, status);
    const bool isDirectory = statError == kErrSuccess && (status.m_Attributes & kAttrDirectory) != 0;
    if (!AppendName(item, length)) {
      // The full path would not fit the path buffer: recorded, not entered.
      CutPath(level);
      std::u16string tooLong(WithoutLongPathPrefix(Path()));
      tooLong.push_back(kSep);
      tooLong.append(platform::NativeNameToUtf16(platform::NativeName(item, length)));
      m_Record.Record(isDirectory ? Outcome::FolderUnlisted : Outcome::FileUnexamined, tooLong, 0,
                      kErrFilenameExcedRange);
      complete = false;
      continue;
    }
    if (statError != kErrSuccess) {
      // Gone between listing and query, or its status refused (a folder
      // that may be read but not searched).
      Record(Outcome::FileWalkFailed, 0, statError);
      CutPath(level);
      complete = false;
      continue;
    }
    if (m_C.m_Filter != nullptr && FilteredOut(status, isDirectory, level)) {
      CutPath(level);
      continue;
    }
    if (m_Channel != nullptr) {
      if (isDirectory)
        m_Channel->m_PointsDone.fetch_add(105, std::memory_order_relaxed);
      else
        m_Channel->m_PointsDone.fetch_add(1, std::memory_order_relaxed);
      m_Channel->m_BytesDone.fetch_add(1, std::memory_order_relaxed);
      m_Channel->m_ItemsDone.fetch_add(1, std::memory_order_relaxed);
      if (ReportItem(m_Channel, PathWithoutPrefix()) == kErrRequestAborted) {
        CutPath(level);
        return kErrRequestAborted;
      }
    }
    const ErrorCode result =
        isDirectory ? HandleDirectory(listing, item, status) : HandleFile(listing, item, status);
    CutPath(level);
    if (result != kErrSuccess) return result;
  }
  if (listError != kErrSuccess) {
    Record(Outcome::FolderUnlisted, 0, listError);
    complete = false;
  }
  if (!complete) MarkUnlisted();
  return kErrSuccess;
}

ErrorCode TreeWalk::WalkAnchor(const AnchorPath& anchor) {
  // The root path: as given when it is a UNC path or has the long prefix,
  // otherwise the long prefix and the full path.
  std::u16string root;
  if (shellpath::IsUnc(anchor.m_Source, kNativePathStyle) || HasLongPathPrefix(anchor.m_Source)) {
    root = anchor.m_Source;
  } else {
    std::u16string full;
    if (const ErrorCode e = platform::AbsolutePath(anchor.m_Source, full); e != kErrSuccess) return e;
    root.assign(LongPathPrefix());
    root.append(full);
  }
  if (root.size() >= kPathBufferChars - 4) return kErrFilenameExcedRange;

  // A network anchor makes the rest of the container's walks, and its copy,
  // use the form that opens every file.
  if (anchor.m_Type == 4) m_C.m_Options.m_FindFirstFileWalk = true;
  m_FindFirstForm = m_C.m_Options.m_FindFirstFileWalk;

  m_AnchorIndex = -1;
  const auto& all = m_C.m_Anchors.m_Paths;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (PathsEqual(all[i].m_Destination, anchor.m_Destination) && PathsEqual(all[i].m_Source, anchor.m_Source)) {
      m_AnchorIndex = static_cast<std::int32_t>(i);
      break;
    }
  }

  // A volume root or mount root is a plain directory, never a link.
  ItemStatus rootStatus;
  std::uint32_t rootAttributes = kInvalidAttributes;
  if (platform::StatusOfPath(root, false, rootStatus) == kErrSuccess)
    rootAttributes = rootStatus.m_IsMountRoot ? kAttrDirectory : rootStatus.m_Attributes;

  (void)m_C.m_SerialCache.LookupSerial(root, m_C.m_VolumeSerial);  // the serial is given out either way

  std::size_t rootLength = root.size();
  if (shellpath::IsRoot(WithoutLongPathPrefix(root), kNativePathStyle) && rootLength > 0) --rootLength;
  if (IsVolumeGuidRoot(root) && root.back() == u'\\') --rootLength;
  m_RootLength = rootLength;

  std::memcpy(m_Path, root.data(), root.size() * sizeof(char16_t));
  CutPath(root.size());
  // The walk root never ends in a separator, so that "root + separator" tests
  // work for a volume root too.
  std::u16string anchorRoot(root.substr(0, rootLength));
  m_Place = WalkPlace{anchorRoot, 0};

  m_OuterRoots.clear();
  if (rootAttributes != kInvalidAttributes) {
    // A root that is itself an outer link is walked through its target,
    // whatever the job says of outer links.
    LinkDecision d = ExamineDirectoryLink(rootAttributes, true);
    (void)d;
  }

  ItemStatus followed;
  if (platform::StatusOfPath(root, true, followed) != kErrSuccess) return kErrPathNotFound;
  FileInfo* entry = NewEntry(rootAttributes);
  entry->m_FileIndex = followed.m_CreationTime;
  entry->m_FileSize = followed.m_LastAccessTime;
  entry->m_LastWriteTime = followed.m_LastWriteTime;
  entry->SetTimesBelowUnit({followed.m_LastAccessBelowUnit, followed.m_LastWriteBelowUnit});
  m_NewRoots.push_back(entry);
  Record(Outcome::FolderWalked);

  return WalkDirectory(nullptr, nullptr, true);
}

ErrorCode TreeWalk::Run(const std::vector<AnchorPath>& anchors) {
  platform::StackExtent extent;
  if (platform::CurrentThreadStack(extent) == kErrSuccess) {
    m_StackTop = extent.m_Base;
    // On a thread with less stack than the walk threads get, the budget is
    // what that thread has.
    if (extent.m_Size < kWalkStackBudget + kStackReserve)
      m_StackBudget = extent.m_Size > kStackReserve ? extent.m_Size - kStackReserve : 0;
  } else {
    m_StackTop = TNV_CURRENT_STACK_POINTER();
    m_StackBudget = 1024 * 1024;
  }

  m_FirstEntry = m_C.EntryCount();
  const ErrorCode result = WalkAnchors(anchors);
  m_C.AddEntriesFrom(m_FirstEntry, m_NewRoots);
  return result;
}

ErrorCode TreeWalk::WalkAnchors(const std::vector<AnchorPath>& anchors) {
  for (const AnchorPath& anchor : anchors) m_C.m_Anchors.Append(anchor);
  m_C.m_Anchors.ResolveShares();
  for (const AnchorPath& anchor : anchors) {
    if (anchor.m_Item == 128 || (anchor.m_State & 0x2) != 0) continue;
    const ErrorCode result = WalkAnchor(anchor);
    if (result != kErrSuccess) return result;
  }
  return kErrSuccess;
}

}  // namespace

ErrorCode Enumerate(FileInfoContainer& container, const std::vector<AnchorPath>& anchors, CopyStatistics& statistics,
                    FailureList& failures, ProgressChannel* channel) {
  // The walk's state holds the 8192-character path buffer; it lives on the
  // heap so that the thread's stack is left to the recursion.
  auto walk = std::make_unique<TreeWalk>(container, statistics, failures, channel);
  return walk->Run(anchors);
}

}  // namespace tnv
