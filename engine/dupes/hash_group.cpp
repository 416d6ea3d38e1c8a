#include "engine/dupes/hash_group.h"

#include <algorithm>
#include <memory>

#include "engine/model/diagnostics.h"

namespace tnv {
namespace {

constexpr std::uint64_t kShortFile = 16;  // a file this short is compared by its bytes alone

// A file stays open from its first pass to its last, and its views are
// mapped at least this long (whole granules): one mapping then serves many
// of the small passes at the start of a file. Making and removing a mapping
// costs far more than the pages it spares, and its number, not the bytes it
// holds, is what bounds the speed of a merge.
constexpr std::uint64_t kViewWindow = 256 * 1024;

std::uint64_t ViewWindow(const FileInfoContainer& c) {
  const std::uint64_t g = c.m_MapGranularity;
  return std::max<std::uint64_t>(g, kViewWindow / g * g);
}

void Fail(FileInfo* e) {
  e->m_Mmf.reset();
  e->m_DupeState |= DUPE_ERROR;
}

bool InPlay(const FileInfo* e) { return (e->m_DupeState & (DUPE_ERROR | DUPE_UNIQUE)) == 0; }

// A batch gives its views back when they hold this much, so that a group of
// many large files does not hold address space for all of them at once.
constexpr std::uint64_t kBatchHeldLimit = 256u << 20;

// What a thread's batch may keep of groups it has finished.
constexpr std::uint64_t kBatchKept = 4u << 20;

// Every view of [first, last) forgotten and the batch's views given back in
// one call.
void ReleaseViews(EntryIterator first, EntryIterator last, platform::ViewBatch& batch) {
  for (auto it = first; it != last; ++it)
    if ((*it)->m_Mmf) (*it)->m_Mmf->ForgetView();
  if (batch.ReleaseAll() != kErrSuccess) Diagnose("### MMF: UnmapViewofFile failed");
}

// Pass 0: the file opened and its first granule mapped; the view stays.
void OpenFirstGranule(const FileInfoContainer& c, FileInfo* e, SharedFailureList& failures,
                      platform::ViewBatch* batch) {
  auto mmf = std::make_unique<MmfObject>(batch);
  if (mmf->Open(e->m_Path.View(), failures, 0, std::min<std::uint64_t>(e->m_FileSize, ViewWindow(c))) != 0) {
    e->m_DupeState |= DUPE_ERROR;
    return;
  }
  e->m_Mmf = std::move(mmf);
  // The digest starts from nothing but the content: what the overlaid
  // fields held before must not tell equal files apart.
  FileInfo::DigestBytes digest{};
  if (!GuardedCopy(digest.data(), e->m_Mmf->View(), 1)) Fail(e);
  e->SetDigest(digest);
}

// Pass 1: the first 16 bytes from the same view. True when they are the
// whole file.
bool CopyFirstBytes(FileInfo* e) {
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(e->m_FileSize, kShortFile));
  // The bytes past `n` keep what pass 0 left there (zero).
  FileInfo::DigestBytes digest = e->Digest();
  if (!GuardedCopy(digest.data(), e->m_Mmf->View(), n)) {
    Fail(e);
    return false;
  }
  e->SetDigest(digest);
  return e->m_FileSize <= kShortFile;
}

// What one file hashes in pass 2 or later: bytes of its view, and whether
// they reach the end of the file.
struct Reading {
  FileInfo* m_Entry = nullptr;
  const unsigned char* m_Data = nullptr;
  std::uint64_t m_Length = 0;
  bool m_Chained = false;  // the digest so far goes first (pass 3 and later)
  bool m_Complete = false;
};

// Pass 2: the first granule of the view.
bool ReadFirstGranule(const FileInfoContainer& c, FileInfo* e, Reading& reading) {
  std::uint64_t n = c.m_MapGranularity;
  const bool complete = n >= e->m_FileSize;
  if (complete) n = e->m_FileSize;
  if (n > e->m_Mmf->ViewLength()) {
    Fail(e);
    return false;
  }
  reading = Reading{e, e->m_Mmf->View(), n, false, complete};
  return true;
}

// Pass 3 and later: the piece, mapped unless the view holds it already.
bool ReadPiece(const FileInfoContainer& c, FileInfo* e, int pass, SharedFailureList& failures, Reading& reading) {
  HashPiece piece = PieceOfPass(c, pass);
  const bool complete = piece.m_Offset >= e->m_FileSize || piece.m_Length >= e->m_FileSize - piece.m_Offset;
  if (complete) piece.m_Length = piece.m_Offset < e->m_FileSize ? e->m_FileSize - piece.m_Offset : 0;
  // A file that has shrunk below the piece since the walk cannot be mapped
  // there: a failure of the view, recorded by MapRange.
  if (e->m_Mmf->MapRange(e->m_Path.View(), failures, piece.m_Offset, piece.m_Length, ViewWindow(c)) != 0) {
    Fail(e);
    return false;
  }
  reading = Reading{e, e->m_Mmf->At(piece.m_Offset), piece.m_Length, true, complete};
  return true;
}

void Begin(const Reading& reading, MD5& md5) {
  if (!reading.m_Chained) return;
  const FileInfo::DigestBytes sofar = reading.m_Entry->Digest();
  md5.Update(sofar.data(), sofar.size());
}

// The new digest stored; a file whose whole content is hashed lets go of
// its file (the object stays).
void Finish(const Reading& reading, MD5& md5) {
  reading.m_Entry->SetDigest(md5.Final());
  if (reading.m_Complete) reading.m_Entry->m_Mmf->Close();
}

// MD5 of the reading (chained onto the digest so far from pass 3 on). True
// when it was complete; a file whose view faulted is marked and let go.
bool HashOne(const Reading& reading) {
  MD5 md5;
  Begin(reading, md5);
  if (!GuardedUpdate(md5, reading.m_Data, reading.m_Length)) {
    Fail(reading.m_Entry);
    return false;
  }
  Finish(reading, md5);
  return reading.m_Complete;
}

// Up to MD5::kLanes readings of one length hashed side by side (one
// processor computes four digests nearly as fast as one). After a fault,
// each is hashed again on its own, which tells the files that failed from
// those that did not. True when a reading was complete.
bool HashLanes(const Reading* readings, std::size_t count) {
  bool inStep = count >= 2;
  for (std::size_t i = 1; inStep && i < count; ++i)
    inStep = readings[i].m_Length == readings[0].m_Length && readings[i].m_Chained == readings[0].m_Chained;
  if (inStep) {
    MD5 md5s[MD5::kLanes];
    MD5* digests[MD5::kLanes];
    const void* data[MD5::kLanes];
    for (std::size_t i = 0; i < count; ++i) {
      Begin(readings[i], md5s[i]);
      digests[i] = &md5s[i];
      data[i] = readings[i].m_Data;
    }
    if (GuardedUpdateLanes(digests, data, count, readings[0].m_Length)) {
      bool complete = false;
      for (std::size_t i = 0; i < count; ++i) {
        Finish(readings[i], md5s[i]);
        complete |= readings[i].m_Complete;
      }
      return complete;
    }
  }
  bool complete = false;
  for (std::size_t i = 0; i < count; ++i) complete |= HashOne(readings[i]);
  return complete;
}

}  // namespace

bool DigestLess(const FileInfo* a, const FileInfo* b) {
  return a->Digest() < b->Digest();
}

bool DigestEqual(const FileInfo* a, const FileInfo* b) {
  return a->Digest() == b->Digest();
}

HashPiece PieceOfPass(const FileInfoContainer& c, int pass) {
  const std::uint64_t granule = c.m_MapGranularity;
  const int shift = std::max(c.m_MapShift, 3);
  if (pass <= shift) {
    const std::uint64_t size = granule << (pass - 3);
    return HashPiece{size, size};
  }
  const std::uint64_t limit = std::max<std::uint64_t>(c.m_MapLimit / granule * granule, granule);
  const std::uint64_t doubledEnd = granule << (shift - 2);
  return HashPiece{doubledEnd + static_cast<std::uint64_t>(pass - shift - 1) * limit, limit};
}

int HashPass(const FileInfoContainer& c, EntryIterator first, EntryIterator last, int pass,
             SharedFailureList& failures, platform::ViewBatch* batch) {
  if (batch != nullptr && pass >= 3) {
    // All files of a group have one size, so either every view holds this
    // pass's piece or none does; before new views, the old ones go at once.
    const HashPiece piece = PieceOfPass(c, pass);
    const auto open = std::find_if(first, last, [](const FileInfo* e) { return e->m_Mmf != nullptr; });
    if (open != last) {
      const std::uint64_t size = (*open)->m_FileSize;
      const std::uint64_t length =
          piece.m_Offset >= size ? 0 : std::min(piece.m_Length, size - piece.m_Offset);
      if (!(*open)->m_Mmf->Holds(piece.m_Offset, length)) ReleaseViews(first, last, *batch);
    }
  }
  bool complete = false;
  if (pass <= 1) {
    for (auto it = first; it != last; ++it) {
      FileInfo* e = *it;
      if (pass == 0)
        OpenFirstGranule(c, e, failures, batch);
      else if (e->m_Mmf)
        complete |= CopyFirstBytes(e);
    }
    return complete ? 1 : 0;
  }
  // Files are hashed MD5::kLanes at a time: all have one size, so their
  // readings have one length.
  Reading waiting[MD5::kLanes];
  std::size_t waitingCount = 0;
  for (auto it = first; it != last; ++it) {
    FileInfo* e = *it;
    if (!e->m_Mmf) continue;
    // From pass 3 on every file maps what it reads when its view does not
    // hold it, so the batch may give back everything when it holds much
    // (but not under readings that wait for their partners).
    if (batch != nullptr && pass >= 3 && waitingCount == 0 && batch->HeldBytes() >= kBatchHeldLimit)
      ReleaseViews(first, last, *batch);
    Reading& reading = waiting[waitingCount];
    if (!(pass == 2 ? ReadFirstGranule(c, e, reading) : ReadPiece(c, e, pass, failures, reading))) continue;
    if (++waitingCount < MD5::kLanes) continue;
    complete |= HashLanes(waiting, waitingCount);
    waitingCount = 0;
  }
  if (waitingCount > 0) complete |= HashLanes(waiting, waitingCount);
  return complete ? 1 : 0;
}

int HashGroup(const FileInfoContainer& c, EntryIterator first, EntryIterator last, SharedFailureList& failures,
              platform::ViewBatch* views) {
  platform::ViewBatch own;
  platform::ViewBatch& batch = views != nullptr ? *views : own;
  // A batch of the caller's may keep the (unused) views of this group for
  // the groups that follow, so that many small groups give theirs back in
  // one call.
  const std::uint64_t keep = views != nullptr ? kBatchKept : 0;
  auto inPlayEnd = last;
  for (int pass = 0;; ++pass) {
    const bool complete = HashPass(c, first, inPlayEnd, pass, failures, &batch) != 0;
    // Files that failed leave before the comparison, so that what their
    // digests held when they failed cannot keep another file in play.
    const auto readable = std::stable_partition(first, inPlayEnd, [](const FileInfo* e) { return InPlay(e); });
    std::stable_sort(first, readable, DigestLess);
    for (auto it = first; it != readable; ++it) {
      const bool likePrevious = it != first && DigestEqual(*(it - 1), *it);
      const bool likeNext = it + 1 != readable && DigestEqual(*(it + 1), *it);
      if (!likePrevious && !likeNext) (*it)->m_DupeState |= DUPE_UNIQUE;
    }
    inPlayEnd = std::stable_partition(first, readable, [](const FileInfo* e) { return InPlay(e); });
    // Files that left hold no view or descriptor any longer: a group of
    // thousands of files of one size must not keep them all open.
    for (auto it = inPlayEnd; it != readable; ++it) (*it)->m_Mmf.reset();
    if (first == inPlayEnd || complete) break;
  }
  for (auto it = first; it != last; ++it) (*it)->m_Mmf.reset();
  if (batch.HeldBytes() >= keep && batch.ReleaseAll() != kErrSuccess) Diagnose("### MMF: UnmapViewofFile failed");
  return 0;
}

}  // namespace tnv
