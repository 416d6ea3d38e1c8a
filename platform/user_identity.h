// Who the running process is, and the accounts that SIDs name. On Linux a
// user's SID is "S-1-22-1-<uid>", the form Samba gives Unix users.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/error_codes.h"

namespace tnv::platform {

// The string form of the SID of the user the process runs as (on Linux its
// effective user).
std::u16string CurrentUserSid();

struct UserAccount {
  std::u16string m_Sid;   // canonical string form
  std::u16string m_Home;  // the profile folder, without a trailing separator
  std::uint32_t m_Uid = 0;  // POSIX user and group ids; 0 where there are none
  std::uint32_t m_Gid = 0;
};

// The account a SID string names. 1332 (none mapped) when the SID is not of
// this machine's users or has no such account.
[[nodiscard]] ErrorCode LookupAccountBySid(std::u16string_view sid, UserAccount& out);

}  // namespace tnv::platform
