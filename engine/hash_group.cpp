#include "engine/hash_group.h"

#include <algorithm>
#include <memory>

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

// Pass 0: the file opened and its first granule mapped; the view stays.
void OpenFirstGranule(const FileInfoContainer& c, FileInfo* e, SharedFailureList& failures) {
  auto mmf = std::make_unique<MmfObject>();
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

void StoreDigest(FileInfo* e, MD5& md5) {
  e->SetDigest(md5.Final());
}

// Pass 2: MD5 of the first granule; when that is the whole file, the object
// is closed (and kept), and the result is true.
bool HashFirstGranule(const FileInfoContainer& c, FileInfo* e) {
  std::uint64_t n = c.m_MapGranularity;
  const bool complete = n >= e->m_FileSize;
  if (complete) n = e->m_FileSize;
  MD5 md5;
  if (n > e->m_Mmf->ViewLength() || !GuardedUpdate(md5, e->m_Mmf->View(), n)) {
    Fail(e);
    return false;
  }
  StoreDigest(e, md5);
  if (complete) e->m_Mmf->Close();
  return complete;
}

// Pass 3 and later: the piece (mapped unless the view holds it already)
// chained onto the digest so far. True when the piece reaches the end of
// the file; the object is closed then.
bool ChainPiece(const FileInfoContainer& c, FileInfo* e, int pass, SharedFailureList& failures) {
  HashPiece piece = PieceOfPass(c, pass);
  const bool complete = piece.m_Offset >= e->m_FileSize || piece.m_Length >= e->m_FileSize - piece.m_Offset;
  if (complete) piece.m_Length = piece.m_Offset < e->m_FileSize ? e->m_FileSize - piece.m_Offset : 0;
  // A file that has shrunk below the piece since the walk cannot be mapped
  // there: a failure of the view, recorded by MapRange.
  if (e->m_Mmf->MapRange(e->m_Path.View(), failures, piece.m_Offset, piece.m_Length, ViewWindow(c)) != 0) {
    Fail(e);
    return false;
  }
  MD5 md5;
  const FileInfo::DigestBytes sofar = e->Digest();
  md5.Update(sofar.data(), sofar.size());
  if (!GuardedUpdate(md5, e->m_Mmf->At(piece.m_Offset), piece.m_Length)) {
    Fail(e);
    return false;
  }
  StoreDigest(e, md5);
  if (complete) e->m_Mmf->Close();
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
             SharedFailureList& failures) {
  bool complete = false;
  for (auto it = first; it != last; ++it) {
    FileInfo* e = *it;
    if (pass == 0) {
      OpenFirstGranule(c, e, failures);
      continue;
    }
    if (!e->m_Mmf) continue;
    if (pass == 1)
      complete |= CopyFirstBytes(e);
    else if (pass == 2)
      complete |= HashFirstGranule(c, e);
    else
      complete |= ChainPiece(c, e, pass, failures);
  }
  return complete ? 1 : 0;
}

int HashGroup(const FileInfoContainer& c, EntryIterator first, EntryIterator last, SharedFailureList& failures) {
  auto inPlayEnd = last;
  for (int pass = 0;; ++pass) {
    const bool complete = HashPass(c, first, inPlayEnd, pass, failures) != 0;
    // Files that failed leave before the comparison, so that what their
    // digests held when they failed cannot keep another file in play.
    const auto readable = std::partition(first, inPlayEnd, [](const FileInfo* e) { return InPlay(e); });
    std::sort(first, readable, DigestLess);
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
  return 0;
}

}  // namespace tnv
