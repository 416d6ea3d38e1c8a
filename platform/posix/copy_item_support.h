// What the two files of the Linux copier backend share: the descriptor of an
// open item, the name the path-based calls reach it by, and the extended-
// attribute calls picked by how the item was opened.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/copy_item.h"
#include "platform/posix/errno_map.h"

namespace tnv::platform::copy_posix {

inline constexpr char kDosAttributeName[] = "user.DOSATTRIB";

[[nodiscard]] ErrorCode FromErrno(ErrnoUse use = ErrnoUse::General);
int Fd(const CopyItem& item);
std::string ProcName(int fd);
// The link's own name for a link, the /proc name of the descriptor otherwise.
std::string ItemName(const CopyItem& item);
bool NoXattrSupport(int error);
// The item's type and mode, owner and group as its open found them and its
// own changes kept them, or asked anew when they may have moved meanwhile.
[[nodiscard]] ErrorCode CurrentStatus(const CopyItem& item, struct stat& st);
void RememberStatus(CopyItem& item, const struct stat& st);
uid_t EffectiveUser();

ssize_t ItemGetXattr(const CopyItem& item, const char* name, void* value, std::size_t size);
int ItemSetXattr(const CopyItem& item, const char* name, const void* value, std::size_t size);
int ItemRemoveXattr(const CopyItem& item, const char* name);
ssize_t ItemListXattr(const CopyItem& item, char* list, std::size_t size);
// The item's attribute names ("" when it has none or its file system keeps none).
bool ListXattrNames(const CopyItem& item, std::string& names);
bool ReadXattr(const CopyItem& item, const char* name, std::string& value);
// The extended attributes a copy carries as such (`user.` but the DOS
// attribute word, and `trusted.` and `security.` but the SELinux label and
// the kernel's integrity values as root); the others belong to security.
bool CarriedAsExtendedAttribute(std::string_view name);

}  // namespace tnv::platform::copy_posix
