// What guards a file's content besides its own bytes: who owns it, who may
// read and change it, and the attributes that travel with it. Two names of
// one file share all of this, so duplicate merging asks for it before it
// makes two files one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/error_codes.h"

namespace tnv::platform {

// Owner, group and permission bits, as one status query gives them.
struct ItemOwnership {
  std::uint32_t m_Owner = 0;
  std::uint32_t m_Group = 0;
  std::uint32_t m_Mode = 0;  // permission, set-id and sticky bits
};

// One status query of the item at `path` (a link at the last component is
// followed, as a read of the content follows it). On Windows owner and
// rights live in the security descriptor, not in a status: every field is 0
// there, and QueryProtectionRecord tells them apart.
[[nodiscard]] ErrorCode QueryOwnership(std::u16string_view path, ItemOwnership& out);

// What a copy carries of an item beside its content, for telling whether a
// copy whose content and times are current still needs any of it: owner,
// group and mode, a device's number, and the extended attributes a copy
// carries by name (`user.` and, as root, `trusted.` and `security.`), and the
// access and default ACLs, each as bytes that are equal for two items exactly
// when those are (a link at the last component is not followed). Windows keeps all of this in the security
// descriptor and the copy of security decides: every field stays empty there.
struct CarriedFacts {
  std::uint32_t m_Owner = 0;
  std::uint32_t m_Group = 0;
  std::uint32_t m_Mode = 0;    // permission, set-id and sticky bits
  std::uint64_t m_Device = 0;  // a device node's number; 0 for anything else
  std::string m_Attributes;
  std::string m_AccessLists;  // `system.posix_acl_access` and `system.posix_acl_default`
};
[[nodiscard]] ErrorCode QueryCarriedFacts(std::u16string_view path, CarriedFacts& out);

// Everything that decides access to the item, as bytes that are equal for
// two items exactly when these things are equal (a link at the last
// component is followed). Linux: owner, group, mode and every extended
// attribute by name (the access lists `system.posix_acl_access`, `security.`
// labels, `user.` and `trusted.` attributes), except the DOS attribute word,
// which is the item's attribute bits and not its protection. Windows: the
// owner, group and access list of the security descriptor, and the extended
// attributes.
[[nodiscard]] ErrorCode QueryProtectionRecord(std::u16string_view path, std::string& out);

}  // namespace tnv::platform
