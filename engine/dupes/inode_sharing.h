// Whether two files of equal content may become names of one file. Merging
// them gives both names one owner, one set of rights and one set of
// attributes: a private file linked to a readable one of the same bytes
// would become readable. So equal content alone (DigestEqual) never merges
// two files; MayShareOneInode must hold as well.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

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

  // Why two files the rule keeps apart may not share one inode, in a few
  // words ("mode differs"); empty when they may.
  std::string Difference(const FileInfo* a, const FileInfo* b);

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

// A file of equal content to another that the rule kept apart from it: its
// path, the path of the file it was compared with (the first of the set's
// largest part, the files that are merged) and
// why they stay apart. A tool that merges in place tells the user of these.
struct KeptApart {
  std::u16string m_Path;
  std::u16string m_Other;
  std::string m_Reason;
};

// After the contents are compared, on the files [first, last) still in play
// (each equal in content to another): splits every set of equal content into
// the files that may share one inode with each other. Each part after the
// first gets a digest of its own, derived from the content's, and a file
// alone in its part gets DUPE_UNIQUE.
// Each file that lands outside its set's largest part (the first on a tie;
// a set is in path order) is added to `keptApart` when one is given.
void SeparateUnshareable(EntryIterator first, EntryIterator last, InodeSharing& sharing,
                         std::vector<KeptApart>* keptApart = nullptr);

}  // namespace tnv
