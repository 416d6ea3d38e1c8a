#include "engine/dupes/inode_sharing.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/dupes/hash_group.h"
#include "engine/model/md5.h"

namespace tnv {
namespace {

// Leads the message of a part's own digest, so that it cannot be the
// message of a content digest or of another kind of derived digest.
constexpr unsigned char kPartMarker = 0x5C;

// Within one set, by path: the hashing reads files in their on-disk order,
// so without it which file leads a set (and which ones are told as kept
// apart from it) would change from run to run.
bool BySizeThenDigestThenPath(const FileInfo* a, const FileInfo* b) {
  if (a->m_FileSize != b->m_FileSize) return a->m_FileSize < b->m_FileSize;
  if (DigestLess(a, b)) return true;
  if (DigestLess(b, a)) return false;
  return a->m_Path.View() < b->m_Path.View();
}

// The digest of part `part` (1 or more) of the set whose content digest
// `e` holds.
void GiveDigestOfPart(FileInfo* e, std::uint64_t part) {
  unsigned char message[1 + 16 + 8] = {kPartMarker};
  const FileInfo::DigestBytes content = e->Digest();
  std::copy(content.begin(), content.end(), message + 1);
  for (int i = 0; i < 8; ++i) message[17 + i] = static_cast<unsigned char>(part >> (8 * i));
  e->SetDigest(MD5::Of(message, sizeof message));
}

// Splits one set of equal content [first, last) into parts.
void SplitSet(EntryIterator first, EntryIterator last, InodeSharing& sharing, std::vector<KeptApart>* keptApart) {
  std::vector<FileInfo*> leaders;        // the first file of each part
  std::vector<std::size_t> partOf;       // per file of the set
  std::vector<std::size_t> partSize;
  for (auto it = first; it != last; ++it) {
    std::size_t part = 0;
    while (part < leaders.size() && !sharing.MayShareOneInode(leaders[part], *it)) ++part;
    if (part == leaders.size()) {
      leaders.push_back(*it);
      partSize.push_back(0);
    }
    partOf.push_back(part);
    ++partSize[part];
  }
  if (leaders.size() == 1) return;
  // The files told as kept apart are those outside the largest part (the
  // first such part on a tie), each beside that part's first file.
  const std::size_t main =
      static_cast<std::size_t>(std::max_element(partSize.begin(), partSize.end()) - partSize.begin());
  std::size_t i = 0;
  for (auto it = first; it != last; ++it, ++i) {
    const std::size_t part = partOf[i];
    if (partSize[part] == 1) (*it)->m_DupeState |= DUPE_UNIQUE;
    if (part != 0) GiveDigestOfPart(*it, part);
    if (part != main && keptApart != nullptr)
      keptApart->push_back(KeptApart{std::u16string((*it)->m_Path.View()),
                                     std::u16string(leaders[main]->m_Path.View()),
                                     sharing.Difference(leaders[main], *it)});
  }
}

}  // namespace

InodeSharing::Facts& InodeSharing::OwnershipOf(const FileInfo* e) {
  Facts& facts = m_Facts[e];
  if (facts.m_Ownership == Read::No)
    facts.m_Ownership =
        platform::QueryOwnership(e->m_Path.View(), facts.m_Owner) == kErrSuccess ? Read::Yes : Read::Failed;
  return facts;
}

InodeSharing::Facts& InodeSharing::ProtectionOf(const FileInfo* e) {
  Facts& facts = m_Facts[e];
  if (facts.m_Protection == Read::No)
    facts.m_Protection =
        platform::QueryProtectionRecord(e->m_Path.View(), facts.m_Record) == kErrSuccess ? Read::Yes : Read::Failed;
  return facts;
}

bool InodeSharing::SameOwnership(const FileInfo* a, const FileInfo* b) {
  const Facts& fa = OwnershipOf(a);
  const Facts& fb = OwnershipOf(b);
  return fa.m_Ownership == Read::Yes && fb.m_Ownership == Read::Yes && fa.m_Owner.m_Owner == fb.m_Owner.m_Owner &&
         fa.m_Owner.m_Group == fb.m_Owner.m_Group && fa.m_Owner.m_Mode == fb.m_Owner.m_Mode;
}

bool InodeSharing::MayShareOneInode(const FileInfo* a, const FileInfo* b) {
  if (!SameOwnership(a, b)) return false;
  const Facts& fa = ProtectionOf(a);
  const Facts& fb = ProtectionOf(b);
  return fa.m_Protection == Read::Yes && fb.m_Protection == Read::Yes && fa.m_Record == fb.m_Record;
}

std::string InodeSharing::Difference(const FileInfo* a, const FileInfo* b) {
  const Facts& oa = OwnershipOf(a);
  const Facts& ob = OwnershipOf(b);
  if (oa.m_Ownership != Read::Yes || ob.m_Ownership != Read::Yes) return "owner and mode cannot be read";
  if (oa.m_Owner.m_Owner != ob.m_Owner.m_Owner) return "owner differs";
  if (oa.m_Owner.m_Group != ob.m_Owner.m_Group) return "group differs";
  if (oa.m_Owner.m_Mode != ob.m_Owner.m_Mode) return "mode differs";
  const Facts& pa = ProtectionOf(a);
  const Facts& pb = ProtectionOf(b);
  if (pa.m_Protection != Read::Yes || pb.m_Protection != Read::Yes) return "ACLs and extended attributes cannot be read";
  if (pa.m_Record != pb.m_Record) return "ACLs or extended attributes differ";
  return {};
}

void SeparateUnshareable(EntryIterator first, EntryIterator last, InodeSharing& sharing,
                         std::vector<KeptApart>* keptApart) {
  std::stable_sort(first, last, BySizeThenDigestThenPath);
  for (auto run = first; run != last;) {
    auto next = run + 1;
    while (next != last && (*next)->m_FileSize == (*run)->m_FileSize && DigestEqual(*next, *run)) ++next;
    if (next - run >= 2) SplitSet(run, next, sharing, keptApart);
    run = next;
  }
}

}  // namespace tnv
