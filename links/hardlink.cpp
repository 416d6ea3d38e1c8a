#include "links/hardlink.h"

#include "links/link_place.h"
#include "platform/last_error.h"
#include "platform/links.h"

namespace tnv {
namespace {

[[nodiscard]] ErrorCode Report(ErrorCode result) {
  if (result != kErrSuccess) platform::SetLastError(result);
  return result;
}

}  // namespace

ErrorCode CreateHardlink(std::u16string_view existing, std::u16string_view newName) {
  return CreateHardlink(PathLinkPlace(), existing, newName);
}

ErrorCode CreateHardlink(LinkPlace& place, std::u16string_view existing, std::u16string_view newName) {
  if (place.NameExists(newName)) {
    platform::FileIdentity present;
    ErrorCode error = place.QueryFileIdentity(newName, present);
    if (error != kErrSuccess) return Report(error);
    platform::FileIdentity wanted;
    error = place.QueryFileIdentity(existing, wanted);
    if (error != kErrSuccess) return Report(error);
    // File indexes are only unique within a volume; on Linux small inode
    // numbers repeat across file systems, so the volume is compared too.
    if (present.m_FileIndex == wanted.m_FileIndex && present.m_Volume == wanted.m_Volume) {
      return Report(kErrAlreadyExists);
    }
  }
  return Report(place.CreateHardLink(newName, existing));
}

ErrorCode CreateHardlinkToFileIndex(std::u16string_view existing, std::u16string_view newName,
                                    std::uint64_t fileIndex) {
  return CreateHardlinkToFileIndex(PathLinkPlace(), existing, newName, fileIndex);
}

ErrorCode CreateHardlinkToFileIndex(LinkPlace& place, std::u16string_view existing, std::u16string_view newName,
                                    std::uint64_t fileIndex) {
  // The link is tried first and the name looked at only when it exists: a
  // clone makes names that are new far more often than present, and this
  // saves a status query per name. The answers are those of looking first.
  const ErrorCode made = place.CreateHardLink(newName, existing);
  if (made == kErrSuccess) return made;
  if (made != kErrAlreadyExists && !place.NameExists(newName)) return Report(made);
  platform::FileIdentity present;
  const ErrorCode error = place.QueryFileIdentity(newName, present);
  if (error != kErrSuccess) return Report(error);
  if (present.m_FileIndex == fileIndex) {
    platform::FileIdentity source;
    if (place.QueryFileIdentity(existing, source) == kErrSuccess && source.m_Volume == present.m_Volume) {
      return Report(kErrAlreadyExists);
    }
  }
  return Report(made);  // another file has the name; it is never replaced
}

}  // namespace tnv
