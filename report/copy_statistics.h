// What one multi-item operation did to each kind of item: 65 counters by item
// kind and outcome, and the local start and end times. The driver writes them
// as the report table at the end of the operation log (report/report_table.h).
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/local_time.h"

namespace tnv {

// The counters, in their fixed order. The comment names the log code that goes
// with a counter and the report cell it shows in.
enum class Counter : std::size_t {
  // Folders.
  FoldersTotal,         // Folder Total: a directory taken into the operation
  FoldersCreated,       // "+d", Folder Copied
  FoldersPresent,       // "=d", Folder Skipped
  FoldersCreateFailed,  // Folder Failed
  FoldersRemoved,       // "-d", Folder Removed
  FoldersRemoveFailed,  // Folder Failed
  FoldersExcluded,      // Folder Excluded
  // Files.
  FilesTotal,           // File Total: a file taken into the operation
  FilesCopied,          // "+f", File Copied
  FilesUnchanged,       // "=f", File Skipped
  FilesFailed,          // File Failed: not copied, or not examined by the walk
  FilesLinked,          // "*h", "+h", "°f", File Linked
  FilesLinkPresent,     // "=h", File Skipped
  FilesLinkFailed,      // File Failed
  FilesRemoved,         // "-f", File Removed
  FilesRemoveFailed,    // File Failed
  FilesExcluded,        // File Excluded
  FilesSpare,           // not shown, nothing counts it
  FilesWalked,          // not shown: every file the walk takes in
  // Bytes, with the file counters of the same name.
  BytesTotal,
  BytesCopied,
  BytesUnchanged,
  BytesFailed,
  BytesLinked,
  BytesLinkFailed,
  BytesLinkPresent,
  BytesRemoved,  // only the mirror deletion counts removed bytes
  BytesExcluded,
  // Symbolic links (block of nine, see LinkCounter).
  SymlinksTotal,
  SymlinksCreated,
  SymlinksPresent,
  SymlinksCreateFailed,
  SymlinksRemoved,
  SymlinksRemoveFailed,
  SymlinksWalkExcluded,
  SymlinksExcluded,
  SymlinksDangling,
  SymlinksWalked,  // not shown: file symbolic links the walk keeps as links
  // Junctions.
  JunctionsTotal,
  JunctionsCreated,
  JunctionsPresent,
  JunctionsCreateFailed,
  JunctionsRemoved,
  JunctionsRemoveFailed,
  JunctionsWalkExcluded,
  JunctionsExcluded,
  JunctionsDangling,
  // Volume mount points.
  MountPointsTotal,
  MountPointsCreated,
  MountPointsPresent,
  MountPointsCreateFailed,
  MountPointsRemoved,
  MountPointsRemoveFailed,
  MountPointsWalkExcluded,
  MountPointsExcluded,
  MountPointsDangling,
  // Reparse points of other kinds.
  ReparseTotal,
  ReparseCreated,
  ReparsePresent,
  ReparseCreateFailed,
  ReparseRemoved,
  ReparseRemoveFailed,
  ReparseWalkExcluded,
  ReparseExcluded,
  ReparseDangling,
  Count
};

inline constexpr std::size_t kCounterCount = static_cast<std::size_t>(Counter::Count);
static_assert(kCounterCount == 65);

// The four link blocks share one layout of nine counters.
enum class LinkBlock { Symlink, Junction, MountPoint, Reparse };
enum class LinkSlot : std::size_t {
  Total,         // taken into the operation
  Created,       // "+j", "+s", "+m": made with its target present
  Present,       // "=j", "=s", "=m"
  CreateFailed,  //
  Removed,       // "-j", "-s", "-m", "-r"
  RemoveFailed,  //
  WalkExcluded,  // left out by the walk
  Excluded,      // "#j", "#s", "#m", "#r": left out by the reparse point replication
  Dangling,      // "&j", "&s", "&m": made while its target was missing
};

constexpr Counter LinkCounter(LinkBlock block, LinkSlot slot) {
  constexpr Counter kFirst[] = {Counter::SymlinksTotal, Counter::JunctionsTotal, Counter::MountPointsTotal,
                                Counter::ReparseTotal};
  return static_cast<Counter>(static_cast<std::size_t>(kFirst[static_cast<int>(block)]) +
                              static_cast<std::size_t>(slot));
}

class CopyStatistics {
 public:
  CopyStatistics() = default;
  virtual ~CopyStatistics() = default;
  CopyStatistics(const CopyStatistics&) = delete;
  CopyStatistics& operator=(const CopyStatistics&) = delete;

  // Any thread may add: a worker, a walk thread or a hashing thread of the
  // same operation. Relaxed atomics, since a count orders nothing else; the
  // driver reads the totals after it has joined those threads.
  void Add(Counter counter, std::uint64_t amount = 1) {
    m_Counters[Index(counter)].fetch_add(amount, std::memory_order_relaxed);
  }
  // Moves one count between two counters, as the walk does when a directory
  // it took in turns out to be a junction or mount point.
  void Move(Counter from, Counter to, std::uint64_t amount = 1) {
    m_Counters[Index(from)].fetch_sub(amount, std::memory_order_relaxed);
    Add(to, amount);
  }
  std::uint64_t Get(Counter counter) const { return m_Counters[Index(counter)].load(std::memory_order_relaxed); }

  platform::SystemTime m_Begin{};  // local time the operation started; the driver sets it
  platform::SystemTime m_Split{};  // kept zero
  platform::SystemTime m_End{};    // local time the operation ended; the driver sets it

 private:
  static constexpr std::size_t Index(Counter counter) { return static_cast<std::size_t>(counter); }

  std::array<std::atomic<std::uint64_t>, kCounterCount> m_Counters{};
};

}  // namespace tnv
