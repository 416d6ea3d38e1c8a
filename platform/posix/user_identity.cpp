#include "platform/user_identity.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/text.h"

namespace tnv::platform {
namespace {

// Samba's authority for Unix users: S-1-22-1-<uid>.
constexpr std::u16string_view kUnixUserSidPrefix = u"S-1-22-1-";

std::u16string SidOfUid(std::uint32_t uid) {
  std::u16string sid(kUnixUserSidPrefix);
  AppendDecimal(sid, uid);
  return sid;
}

// The uid of "S-1-22-1-<uid>" (the "S" in either case, as SID strings are
// compared). Only plain decimal digits without a leading zero are taken, so
// that one user has one SID string and one hive.
bool ParseUnixUserSid(std::u16string_view sid, std::uint32_t& uid) {
  if (sid.size() <= kUnixUserSidPrefix.size() ||
      !EqualsAsciiNoCase(sid.substr(0, kUnixUserSidPrefix.size()), kUnixUserSidPrefix))
    return false;
  const std::u16string_view digits = sid.substr(kUnixUserSidPrefix.size());
  if (digits.size() > 10 || (digits.size() > 1 && digits[0] == u'0')) return false;
  std::uint64_t value = 0;
  for (char16_t c : digits) {
    if (c < u'0' || c > u'9') return false;
    value = value * 10 + static_cast<std::uint64_t>(c - u'0');
  }
  // (uid_t)-1 means "no user" to the system calls.
  if (value >= 0xFFFFFFFFull) return false;
  uid = static_cast<std::uint32_t>(value);
  return true;
}

}  // namespace

std::u16string CurrentUserSid() { return SidOfUid(static_cast<std::uint32_t>(::geteuid())); }

ErrorCode LookupAccountBySid(std::u16string_view sid, UserAccount& out) {
  std::uint32_t uid = 0;
  if (!ParseUnixUserSid(sid, uid)) return kErrNoneMapped;

  long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) : 16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  for (;;) {
    const int rc = ::getpwuid_r(static_cast<uid_t>(uid), &entry, buffer.data(), buffer.size(), &found);
    if (rc == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (rc == EINTR) continue;
    break;
  }
  if (found == nullptr) return kErrNoneMapped;

  std::string home = entry.pw_dir != nullptr ? entry.pw_dir : "";
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  out.m_Sid = SidOfUid(uid);
  out.m_Home = Utf8ToUtf16(home);
  out.m_Uid = uid;
  out.m_Gid = static_cast<std::uint32_t>(entry.pw_gid);
  return kErrSuccess;
}

}  // namespace tnv::platform
