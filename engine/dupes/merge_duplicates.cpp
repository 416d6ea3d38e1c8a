#include "engine/dupes/merge_duplicates.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/dupes/hashing_pool.h"
#include "engine/dupes/inode_sharing.h"
#include "engine/model/diagnostics.h"
#include "engine/model/md5.h"
#include "engine/model/shared_failure_list.h"
#include "engine/plan/check_link_groups.h"

namespace tnv {
namespace {

// Leads the message of an unidentified file's own digest, so that it can
// equal neither a content digest nor the digest of a file index (8 bytes).
constexpr unsigned char kUnidentifiedMarker = 0xA5;

bool Has(const FileInfo* e, std::uint32_t bits) { return (e->m_DupeState & bits) != 0; }
bool BySize(const FileInfo* a, const FileInfo* b) { return a->m_FileSize < b->m_FileSize; }

void StoreLe64(unsigned char* out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

void SetDigest(FileInfo* e, const MD5::Digest& digest) { e->SetDigest(digest); }

// A file index is an identity only on its own volume. When the files lie on
// several volumes (or some on a volume whose files Prepare numbered), equal
// indexes of different volumes must not be taken for names of one file:
// they would share a digest without being compared. The identified files
// are numbered anew, one number per (volume serial, file index); files
// without an index keep 0.
void SeparateVolumes(EntryIterator first, EntryIterator last) {
  const auto identified = std::partition(first, last, [](const FileInfo* e) { return e->m_FileIndex != 0; });
  if (first == identified) return;
  const std::uint32_t serial = (*first)->m_VolumeSerial;
  if (std::all_of(first, identified, [serial](const FileInfo* e) { return e->m_VolumeSerial == serial; })) return;
  std::stable_sort(first, identified, [](const FileInfo* a, const FileInfo* b) {
    if (a->m_VolumeSerial != b->m_VolumeSerial) return a->m_VolumeSerial < b->m_VolumeSerial;
    return a->m_FileIndex < b->m_FileIndex;
  });
  std::uint64_t number = 0;
  std::uint32_t runSerial = 0;
  std::uint64_t runIndex = 0;
  for (auto it = first; it != identified; ++it) {
    FileInfo* e = *it;
    if (it == first || e->m_VolumeSerial != runSerial || e->m_FileIndex != runIndex) {
      ++number;
      runSerial = e->m_VolumeSerial;
      runIndex = e->m_FileIndex;
    }
    e->m_FileIndex = number;
  }
}

// The views of the groups that one hashing thread compares, given back
// together when they hold much, and the rest when the comparison ends. The
// batches belong to one HashCandidates call; a thread finds its own through
// plain thread_local values, since mingw-w64 runs the destructors of
// thread_local objects after their storage is gone.
class ThreadBatches {
 public:
  ThreadBatches() : m_Id(s_NextId.fetch_add(1) + 1) {}
  ThreadBatches(const ThreadBatches&) = delete;
  ThreadBatches& operator=(const ThreadBatches&) = delete;
  // Every batch given back; the calling thread forgets its own.
  ~ThreadBatches() {
    for (const auto& batch : m_Batches)
      if (batch->ReleaseAll() != kErrSuccess) Diagnose("### MMF: UnmapViewofFile failed");
    t_Owner = 0;
    t_Batch = nullptr;
  }

  platform::ViewBatch& Mine() {
    if (t_Owner != m_Id) {
      const std::lock_guard<std::mutex> guard(m_Lock);
      m_Batches.push_back(std::make_unique<platform::ViewBatch>());
      t_Batch = m_Batches.back().get();
      t_Owner = m_Id;
    }
    return *t_Batch;
  }

 private:
  static inline std::atomic<std::uint64_t> s_NextId{0};
  static inline thread_local std::uint64_t t_Owner = 0;
  static inline thread_local platform::ViewBatch* t_Batch = nullptr;
  const std::uint64_t m_Id;
  std::mutex m_Lock;
  std::vector<std::unique_ptr<platform::ViewBatch>> m_Batches;
};

// Compares every run of equal size of [first, last) (each of two or more
// entries) on a thread of the pool.
void HashCandidates(const FileInfoContainer& c, EntryIterator first, EntryIterator last, FailureList& failures,
                    MergeReport* report) {
  std::stable_sort(first, last, BySize);
  SharedFailureList shared(failures);
  ThreadBatches batches;  // outlives the pool, whose threads use them
  HashingPool pool(HashingThreadLimit(c.m_ProcessorCount));
  for (auto run = first; run != last;) {
    auto next = run + 1;
    while (next != last && (*next)->m_FileSize == (*run)->m_FileSize) ++next;
    // Its result is always 0.
    pool.Run([&c, &shared, &batches, run, next] { (void)HashGroup(c, run, next, shared, &batches.Mine()); });
    run = next;
  }
  pool.WaitAll();
  if (report != nullptr) report->m_PeakThreads = pool.PeakHeld();
}

}  // namespace

int MergeDuplicates(FileInfoContainer& c, std::size_t& linkStart, std::size_t& dirStart, FailureList& failures,
                    CopyStatistics& statistics, MergeReport* report) {
  // The merge counts nothing; its failures are records.
  const LogSink log = c.ItemLog();
  ResultRecorder record(statistics, failures, log);
  if (report != nullptr) *report = MergeReport{};
  if (linkStart >= dirStart) return kMergeNothingToDo;
  const auto first = c.m_Entries.begin() + static_cast<std::ptrdiff_t>(linkStart);
  const auto last = c.m_Entries.begin() + static_cast<std::ptrdiff_t>(dirStart);
  for (auto it = first; it != last; ++it) (*it)->m_DupeState = 0;
  SeparateVolumes(first, last);

  // Identified files first, sorted so that the names of one file are
  // adjacent; files without an index (0) after them.
  const auto unidentified = std::partition(first, last, [](const FileInfo* e) { return e->m_FileIndex != 0; });
  std::stable_sort(first, unidentified,
                   [](const FileInfo* a, const FileInfo* b) { return a->m_FileIndex < b->m_FileIndex; });
  if (CheckLinkGroups(first, unidentified) != 0) {
    NumberFilesAlone(first, unidentified);
    const PathNameStatus notice = UntrustedIndexFailure((*first)->m_Path.View());
    record.Record(Outcome::UntrustedIndexes, notice.m_Path, 0, notice.m_Error);
  }

  // The last name of each file stands for it; the further names (S) go first.
  for (auto it = first; it != unidentified; ++it) {
    (*it)->m_DupeState |= DUPE_REPRESENTATIVE;
    if (it + 1 != unidentified && (*(it + 1))->m_FileIndex == (*it)->m_FileIndex)
      (*it)->m_DupeState &= ~DUPE_REPRESENTATIVE;
  }
  const auto representatives =
      std::stable_partition(first, unidentified, [](const FileInfo* e) { return !Has(e, DUPE_REPRESENTATIVE); });

  // One entry per file from here on: empty files, special files and files of
  // a size no other has are unique without reading them.
  std::stable_sort(representatives, last, BySize);
  for (auto it = representatives; it != last; ++it) {
    const std::uint64_t size = (*it)->m_FileSize;
    const bool sizeShared = (it != representatives && (*(it - 1))->m_FileSize == size) ||
                            (it + 1 != last && (*(it + 1))->m_FileSize == size);
    // A FIFO, socket or device is never opened for content.
    const bool special = ((*it)->m_Attributes & kAttrSpecialFile) != 0;
    if (size == 0 || !sizeShared || special) (*it)->m_DupeState |= DUPE_UNIQUE;
  }
  const auto inPlay = [](const FileInfo* e) { return !Has(e, DUPE_ERROR | DUPE_UNIQUE); };
  const auto candidatesEnd = std::stable_partition(representatives, last, inPlay);
  // Every candidate is read, also one whose owner differs from all others of
  // its size: a file that cannot be read is reported as such.
  if (representatives != candidatesEnd) HashCandidates(c, representatives, candidatesEnd, failures, report);
  const auto equalEnd = std::stable_partition(representatives, candidatesEnd, inPlay);
  // Equal content is not enough: only files that may share one inode stay
  // together.
  InodeSharing sharing;
  SeparateUnshareable(representatives, equalEnd, sharing, report != nullptr ? &report->m_KeptApart : nullptr);
  const auto duplicatesEnd = std::stable_partition(representatives, equalEnd, inPlay);

  // The others: a file with an index gets the digest of its index; one
  // without gets the digest of its position, so that it stays in the
  // operation as a file of its own.
  const auto othersEnd =
      std::stable_partition(duplicatesEnd, last, [](const FileInfo* e) { return Has(e, DUPE_REPRESENTATIVE); });
  for (auto it = duplicatesEnd; it != othersEnd; ++it) {
    unsigned char index[8];
    StoreLe64(index, (*it)->m_FileIndex);
    SetDigest(*it, MD5::Of(index, sizeof index));
  }
  for (auto it = othersEnd; it != last; ++it) {
    unsigned char message[9] = {kUnidentifiedMarker};
    StoreLe64(message + 1, static_cast<std::uint64_t>(it - c.m_Entries.begin()));
    SetDigest(*it, MD5::Of(message, sizeof message));
  }

  // All names of one size together, then each size's names in digest order.
  std::stable_sort(first, last, BySize);
  for (auto run = first; run != last;) {
    auto next = run + 1;
    while (next != last && (*next)->m_FileSize == (*run)->m_FileSize) ++next;
    if (next - run >= 2) ShareDigests(run, next);
    run = next;
  }
  return 0;
}

void ShareDigests(EntryIterator first, EntryIterator last) {
  std::sort(first, last, [](const FileInfo* a, const FileInfo* b) {
    if (a->m_FileIndex != b->m_FileIndex) return a->m_FileIndex < b->m_FileIndex;
    return Has(a, DUPE_REPRESENTATIVE) && !Has(b, DUPE_REPRESENTATIVE);
  });
  for (auto run = first; run != last;) {
    auto next = run + 1;
    while (next != last && (*next)->m_FileIndex == (*run)->m_FileIndex) ++next;
    if (Has(*run, DUPE_REPRESENTATIVE))
      for (auto it = run + 1; it != next; ++it) (*it)->SetDigest((*run)->Digest());
    run = next;
  }
  std::sort(first, last, DigestLess);
}

}  // namespace tnv
