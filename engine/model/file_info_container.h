// The in-memory model of one side of a tree operation: every entry the
// operation works on, the anchors (source roots with their destinations), the
// volume serials, the job's option words, and the lists and boundaries the
// tree operations walk.
//
// A driver constructs one per job, fills it with ReadJob (and the walk when
// the job asks for it), prepares it and hands it to one worker thread. A
// container has no lock of its own: one thread touches it at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/model/anchor_path_cache.h"
#include "engine/model/disk_serial_cache.h"
#include "engine/model/entry_pool.h"
#include "engine/model/file_info.h"
#include "engine/model/job_options.h"
#include "engine/model/operation_context.h"
#include "engine/model/outer_pattern.h"
#include "engine/model/path_filter.h"
#include "platform/error_codes.h"
#include "platform/utf16_reader.h"
#include "platform/utf16_writer.h"
#include "report/path_name_status.h"

namespace tnv {

class DestinationTree;

// One pair of the path index: the entry's own path text and the entry.
struct PathIndexEntry {
  const char16_t* m_Path;  // NUL-terminated; the entry's m_Path.CStr()
  FileInfo* m_Entry;
};

// m_RemovalLimit of a container whose removals are not limited.
inline constexpr std::uint64_t kNoRemovalLimit = std::numeric_limits<std::uint64_t>::max();

class FileInfoContainer {
 public:
  // `style` is how the container's paths are spelled (its anchors and serial
  // cache follow it); `volumes` answers the serial cache's volume questions
  // (the platform when null) and must outlive the container.
  explicit FileInfoContainer(PathStyle style = kNativePathStyle, VolumeQuery* volumes = nullptr);
  // Runs Clear, then frees the anchors, the serial cache and all lists.
  virtual ~FileInfoContainer();
  FileInfoContainer(const FileInfoContainer&) = delete;
  FileInfoContainer& operator=(const FileInfoContainer&) = delete;

  // Frees every entry (each exactly once, whichever lists hold it), the
  // scratch buffer and the compiled patterns, and empties the entry lists,
  // the path index, the unlisted folders and the pattern texts. Result 0.
  int Clear();

  // A new entry, every field zero or none, owned by the container. It
  // belongs to no list until AddEntry or AddRoot.
  FileInfo* NewEntry() { return m_Pool.New(); }
  // The same with its path set, the text kept beside the entries (a walk
  // makes one of these per item; an entry's path is best given here).
  FileInfo* NewEntry(std::u16string_view path) {
    FileInfo* entry = m_Pool.New();
    entry->m_Path.Adopt(m_Pool.NewText(path));
    return entry;
  }
  // Appends the entry to m_Entries (or m_Roots) and its path to m_PathIndex.
  // The entry's path must not be replaced while it is indexed.
  void AddEntry(FileInfo* entry);
  void AddRoot(FileInfo* entry);
  // AddEntry (AddRoot for those of `roots`, given in the order they were
  // made) for every entry made since EntryCount() was `first`, in the order
  // they were made, each list grown once: a walk lists its entries at its
  // end instead of regrowing the lists while it runs.
  void AddEntriesFrom(std::size_t first, const std::vector<FileInfo*>& roots);
  // Entries created so far (all lists together).
  std::size_t EntryCount() const { return m_Pool.Count(); }

  // Reads one job from the reader's position; leaves the reader after the
  // option-word line. Result 1 (always: a malformed job shows up later as
  // failed items).
  int ReadJob(Utf16Reader& file);
  // Writes the anchor section (the count, then one line per anchor), in the
  // syntax ReadJob reads. Result 0.
  int WriteAnchors(Utf16Writer& file) const;
  // Writes the whole job so that ReadJob gives back the entries (in
  // m_Entries order), anchors, pattern texts, volume serial, serial table and
  // option words. kErrInvalidParameter, with nothing written, when a text
  // cannot be written so that it reads back the same (see job_writer.h);
  // otherwise the writer's first error or 0. With `leftOut`, an entry whose
  // path or target cannot be written (a Linux name may hold a double quote)
  // is left out instead, with a failure record of its kind and error 123,
  // and the rest is written.
  [[nodiscard]] ErrorCode WriteJob(Utf16Writer& file, FailureList* leftOut = nullptr) const;

  // Where the operations on this container write their item lines: m_Log,
  // plain or JSON and from the level the options ask for.
  LogSink ItemLog() { return LogSink(m_Log, m_FirstJsonLine, m_Options, m_Changes); }

  // --- Entries -------------------------------------------------------------

  std::vector<FileInfo*> m_Entries;     // the job's entries and what the walk found
  std::vector<FileInfo*> m_FillOrder;   // m_Entries as it was before Prepare reordered it
  std::vector<FileInfo*> m_Roots;       // one directory entry per walked source root
  std::vector<PathIndexEntry> m_PathIndex;  // fill order
  std::vector<std::uint64_t> m_PathSlots;   // hash table over m_PathIndex (BuildPathIndex)
  // Folders whose listing the walk could not finish (not opened, cut short,
  // or an item's status refused), with their entries' path text: what lies
  // below them is unknown, not absent, so a mirror removes nothing at their
  // counterparts (engine/mirror).
  std::vector<std::u16string> m_UnlistedFolders;
  // Folders that hold an item the walk's filter left out, with their
  // entries' path text: a mirror keeps them (and so their ancestors), as
  // rsync keeps a folder it cannot empty.
  std::vector<std::u16string> m_FoldersWithExcluded;

  // Boundaries in m_Entries (positions), set by Prepare: reparse points and
  // resolved unrolled links before m_LinkStart; files on identity volumes,
  // in hard-link groups, up to m_ForeignStart; other files up to m_DirStart;
  // directories from m_DirStart to the end. 0 until Prepare.
  std::size_t m_LinkStart = 0;
  std::size_t m_ForeignStart = 0;
  std::size_t m_DirStart = 0;
  bool m_Prepared = false;

  // --- What the job says ---------------------------------------------------

  AnchorPathCache m_Anchors;
  std::vector<OuterPattern> m_OuterPatterns;        // the texts that compiled, in order
  std::vector<std::u16string> m_OuterPatternText;   // as read from the job
  DiskSerialCache m_SerialCache;
  std::uint32_t m_VolumeSerial = 0;  // of the volume being walked
  // The job's two option words, decoded (ReadJob and the job's builders
  // decode them; WriteJob writes them back as they came).
  JobOptions m_Options;

  // --- Walk state ----------------------------------------------------------

  std::uint64_t m_StackBase = 0;    // stack growth per walk level, measured once
  std::uint64_t m_StackLast = 0;    // stack use at the last level
  std::int64_t m_MaxSize = std::numeric_limits<std::int64_t>::max();  // size window of the walk
  std::int64_t m_MinSize = 0;
  // The --exclude/--include rules the walk applies below each root (none:
  // every item is taken); shared by the containers of one run.
  std::shared_ptr<const PathFilter> m_Filter;

  // --- Operation settings --------------------------------------------------

  std::int64_t m_TimeTolerance = 0;  // largest last-write difference that counts as equal
  std::uint32_t m_MaxLinks = 1023;   // hard links per file
  // Threads that copy file contents in a smart copy (1: the worker alone).
  std::uint32_t m_CopyThreads = 1;
  // A mirror's removal on this (destination) container removes nothing when
  // it would remove more than this many items; it then leaves the number it
  // would have removed in m_RemovalsWithheld (0: nothing was withheld).
  std::uint64_t m_RemovalLimit = kNoRemovalLimit;
  std::uint64_t m_RemovalsWithheld = 0;
  FileInfoContainer* m_Reference = nullptr;  // the other side of a two-sided pass; not owned
  // A two-sided copy whose destination files are hard links to an earlier
  // backup's (a backup mirrored onto the clone of the last one): a file whose
  // metadata changed is copied afresh, since changing it in place would
  // change the earlier backup too.
  bool m_DestinationSharesFiles = false;
  // A clone that a mirror onto its destination follows (a backup's first
  // step): a name that the link limit refuses is no failure of the clone,
  // since that mirror copies the file once more for it.
  bool m_MirrorFollowsClone = false;
  // Plan mode (kFlags2Plan): the paths the plan has made (true) or removed
  // (false) so far, so that later steps see the disk as the real run would.
  std::unordered_map<std::u16string, bool> m_Planned;
  // The destination tree of the running operation (engine/destination/
  // destination_tree.h): made on first use, from the plan bit.
  std::shared_ptr<DestinationTree> m_Tree;

  // Memory-mapped views of duplicate merging: the allocation granularity,
  // the largest piece (half the application address space), and the number
  // of passes over which pieces double (see the constructor).
  std::uint32_t m_MapGranularity = 0;
  std::uint64_t m_MapLimit = 0;
  std::int32_t m_MapShift = 3;
  // Processors of the machine, from the same query; duplicate merging sizes
  // its pool of hashing threads by it.
  std::uint32_t m_ProcessorCount = 1;

  // --- Log -----------------------------------------------------------------

  Utf16Writer* m_Log = nullptr;  // opened and closed by the driver
  bool m_FirstJsonLine = false;  // a JSON record has been written
  // Who hears of the changes the operations make (set and cleared by the
  // driver, like m_Log); none: nobody listens.
  const ChangeListener* m_Changes = nullptr;

  // Buffer lent to the file content copier, which may grow it; its size is
  // the capacity. 40 bytes at construction; freed by Clear.
  std::vector<unsigned char> m_Scratch;

 private:
  EntryPool m_Pool;
};

// The context of an operation on `container`: its options, its item log, and
// the caller's counters, failure list and channel (none: no progress, no
// cancel). It refers to all of them; they must outlive it.
inline OperationContext ContextOf(FileInfoContainer& container, CopyStatistics& statistics, FailureList& failures,
                                  ProgressChannel* channel = nullptr) {
  return OperationContext{container.m_Options, statistics, failures, channel, container.ItemLog()};
}

}  // namespace tnv
