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
#include "engine/model/outer_pattern.h"
#include "platform/error_codes.h"
#include "platform/utf16_reader.h"
#include "platform/utf16_writer.h"
#include "report/path_name_status.h"
#include "report/result_recorder.h"

namespace tnv {

class DestinationTree;

// One item line held back instead of written (see ScopedLogCapture).
struct CapturedLogItem {
  std::u16string m_Format;
  std::u16string m_Path;
  std::uint32_t m_Flags = 0;
  std::uint32_t m_Level = 0;
};
using LogCapture = std::vector<CapturedLogItem>;

// While one lives on a thread, FileInfoContainer::LogItem called on that
// thread appends its line to `capture` instead of writing it, so that a copy
// thread's lines can be written later in the order one worker would write
// them. Captures nest: the innermost one is used.
class ScopedLogCapture {
 public:
  explicit ScopedLogCapture(LogCapture& capture);
  ~ScopedLogCapture();
  ScopedLogCapture(const ScopedLogCapture&) = delete;
  ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

 private:
  LogCapture* m_Outer;
};

// One pair of the path index: the entry's own path text and the entry.
struct PathIndexEntry {
  const char16_t* m_Path;  // NUL-terminated; the entry's m_Path.CStr()
  FileInfo* m_Entry;
};

// Bits of m_Flags the engine tests.
inline constexpr std::uint32_t kFlagRelativeSymlinks = 0x2;
inline constexpr std::uint32_t kFlagSymlinkToSource = 0x8;
inline constexpr std::uint32_t kFlagUnroll = 0x100;
inline constexpr std::uint32_t kFlagSplice = 0x200;
inline constexpr std::uint32_t kFlagSkipFiles = 0x800;
inline constexpr std::uint32_t kFlagFindFirstFileWalk = 0x1000;
inline constexpr std::uint32_t kFlagJsonLog = 0x2000;
inline constexpr std::uint32_t kFlagKeepRelativeness = 0x4000;
inline constexpr std::uint32_t kFlagBackupMode = 0x8000;
// Bits of m_Flags2.
inline constexpr std::uint32_t kFlags2LinkFiles = 0x1;
inline constexpr std::uint32_t kFlags2MergeDuplicates = 0x2;
inline constexpr std::uint32_t kFlags2NoStreams = 0x4;
inline constexpr std::uint32_t kFlags2NoEa = 0x8;
inline constexpr std::uint32_t kFlags2WriteLog = 0x20;
inline constexpr std::uint32_t kFlags2Relink = 0x40;
inline constexpr std::uint32_t kFlags2UnprivilegedSymlinks = 0x80;
// Our own bit, never written by the shell extension: the tree operations
// plan instead of acting. Every change is skipped and taken as done, and
// still logged and counted as the real run would (see engine/destination/destination_tree.h).
inline constexpr std::uint32_t kFlags2Plan = 0x100000;

// The container is the log its operations record their outcomes into
// (ItemLog): its lines follow its own option words.
class FileInfoContainer : public ItemLog {
 public:
  // `style` is how the container's paths are spelled (its anchors and serial
  // cache follow it); `volumes` answers the serial cache's volume questions
  // (the platform when null) and must outlive the container.
  explicit FileInfoContainer(PathStyle style = kNativePathStyle, VolumeQuery* volumes = nullptr);
  // Runs Clear, then frees the anchors, the serial cache and all lists.
  ~FileInfoContainer() override;
  FileInfoContainer(const FileInfoContainer&) = delete;
  FileInfoContainer& operator=(const FileInfoContainer&) = delete;

  // Frees every entry (each exactly once, whichever lists hold it), the
  // scratch buffer and the compiled patterns, and empties the entry lists,
  // the path index and the pattern texts. Result 0.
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

  // Writes one item line into m_Log (nothing without a log), plain or JSON as
  // `flags` (m_Flags) says, when `level` reaches the log threshold.
  void LogItem(std::u16string_view format, std::u16string_view path, std::uint32_t flags, std::uint32_t level);
  // LogItem with the container's m_Flags, as they are at the call.
  void WriteItem(std::u16string_view format, std::u16string_view path, std::uint32_t level) override {
    LogItem(format, path, m_Flags, level);
  }

  // --- Entries -------------------------------------------------------------

  std::vector<FileInfo*> m_Entries;     // the job's entries and what the walk found
  std::vector<FileInfo*> m_FillOrder;   // m_Entries as it was before Prepare reordered it
  std::vector<FileInfo*> m_Roots;       // one directory entry per walked source root
  std::vector<PathIndexEntry> m_PathIndex;  // fill order
  std::vector<std::uint64_t> m_PathSlots;   // hash table over m_PathIndex (BuildPathIndex)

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
  std::uint32_t m_Flags = 0x80;
  std::uint32_t m_Flags2 = 0;

  // --- Walk state ----------------------------------------------------------

  std::int32_t m_AnchorIndex = -1;  // anchor of the source root being walked
  std::uint64_t m_RootLength = 0;   // root length of the source root being walked
  std::uint64_t m_StackBase = 0;    // stack growth per walk level, measured once
  std::uint64_t m_StackLast = 0;    // stack use at the last level
  std::int64_t m_MaxSize = std::numeric_limits<std::int64_t>::max();  // size window of the walk
  std::int64_t m_MinSize = 0;

  // --- Operation settings --------------------------------------------------

  std::int64_t m_TimeTolerance = 0;  // largest last-write difference that counts as equal
  std::uint32_t m_MaxLinks = 1023;   // hard links per file
  // Threads that copy file contents in a smart copy (1: the worker alone).
  std::uint32_t m_CopyThreads = 1;
  FileInfoContainer* m_Reference = nullptr;  // the other side of a two-sided pass; not owned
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

  // Buffer lent to the file content copier, which may grow it; its size is
  // the capacity. 40 bytes at construction; freed by Clear.
  std::vector<unsigned char> m_Scratch;

 private:
  EntryPool m_Pool;
};

}  // namespace tnv
