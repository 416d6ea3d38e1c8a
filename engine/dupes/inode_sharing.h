// Whether two files of equal content may become names of one file. Merging
// them gives both names one owner, one set of rights and one set of
// attributes: a private file linked to a readable one of the same bytes
// would become readable. So equal content alone (DigestEqual) never merges
// two files; MayShareOneInode must hold as well.
#pragma once

#include <string>
#include <unordered_map>

#include "engine/model/file_info.h"
#include "engine/plan/prepare.h"
#include "platform/item_protection.h"

namespace tnv {

// What the rule needs of each file, gathered as late and as little as
// possible: owner, group and mode by one status query per file whose
// content equals another's (the walk's entries do not keep them); access
// lists and extended attributes only for files whose content and ownership
// already match another's.
class InodeSharing {
 public:
  // Owner, group and mode both read, and equal.
  bool SameOwnership(const FileInfo* a, const FileInfo* b);

  // The rule: equal owner, group, permission bits, access lists and
  // extended attributes. A file whose protection cannot be read shares
  // with none. Symmetric and transitive among the files it holds for.
  bool MayShareOneInode(const FileInfo* a, const FileInfo* b);

 private:
  enum class Read : unsigned char { No, Yes, Failed };
  struct Facts {
    Read m_Ownership = Read::No;
    platform::ItemOwnership m_Owner;
    Read m_Protection = Read::No;
    std::string m_Record;
  };
  Facts& OwnershipOf(const FileInfo* e);
  Facts& ProtectionOf(const FileInfo* e);

  std::unordered_map<const FileInfo*, Facts> m_Facts;
};

// After the contents are compared, on the files [first, last) still in play
// (each equal in content to another): splits every set of equal content into
// the files that may share one inode with each other. Each part after the
// first gets a digest of its own, derived from the content's, and a file
// alone in its part gets DUPE_UNIQUE.
void SeparateUnshareable(EntryIterator first, EntryIterator last, InodeSharing& sharing);

}  // namespace tnv
