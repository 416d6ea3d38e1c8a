/*
 * Finds the current user's SID as text, and turns a SID text into an account with its home folder.
 * Both ways go through a binary SID that one helper writes back as text, and that text is the key
 * to the registry's profile list. A SID text or profile folder that cannot be had shows as an
 * empty string, not as an error code.
 */
#include "platform/user_identity.h"

#include <windows.h>
#include <sddl.h>

#include <vector>

#include "platform/win32/wide.h"

namespace tnv::platform {
namespace {

// Answers for a malformed SID text, for a SID that maps to no account, and for one that belongs to
// a group or another non-user.
constexpr ErrorCode kErrNoneMapped = 1332;

std::u16string SidString(PSID sid) {
  wchar_t* text = nullptr;
  if (!::ConvertSidToStringSidW(sid, &text)) return {};
  std::u16string out = win32::FromWide(text);
  ::LocalFree(text);
  return out;
}

// The profile folder the system keeps for a SID, with its variables expanded.
std::u16string ProfileFolder(const std::u16string& sid) {
  const std::wstring key = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\" + win32::Wide(sid);
  wchar_t raw[MAX_PATH * 2];
  DWORD size = sizeof(raw);
  if (::RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), L"ProfileImagePath", RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ |
                     RRF_NOEXPAND, nullptr, raw, &size) != ERROR_SUCCESS)
    return {};
  wchar_t expanded[MAX_PATH * 2];
  const DWORD n = ::ExpandEnvironmentStringsW(raw, expanded, static_cast<DWORD>(std::size(expanded)));
  // The count includes the terminator, so 520 still fits the 520-unit buffer, while a larger count
  // means the text did not fit.
  if (n == 0 || n > std::size(expanded)) return {};
  std::u16string folder = win32::FromWide(expanded);
  while (!folder.empty() && folder.back() == u'\\') folder.pop_back();
  return folder;
}

}  // namespace

std::u16string CurrentUserSid() {
  HANDLE rawToken = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &rawToken)) return {};
  win32::UniqueHandle token(rawToken);
  DWORD size = 0;
  ::GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
  if (size == 0) return {};
  std::vector<unsigned char> buffer(size);
  if (!::GetTokenInformation(token.Get(), TokenUser, buffer.data(), size, &size)) return {};
  // User.Sid points into `buffer`, so the text must be made while the buffer is alive.
  return SidString(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid);
}

ErrorCode LookupAccountBySid(std::u16string_view sid, UserAccount& out) {
  PSID binary = nullptr;
  if (!::ConvertStringSidToSidW(win32::Wide(sid).c_str(), &binary)) return kErrNoneMapped;
  wchar_t name[256];
  wchar_t domain[256];
  DWORD nameUnits = 256;
  DWORD domainUnits = 256;
  SID_NAME_USE use{};
  const BOOL mapped = ::LookupAccountSidW(nullptr, binary, name, &nameUnits, domain, &domainUnits, &use);
  UserAccount account;
  account.m_Sid = SidString(binary);
  ::LocalFree(binary);
  if (!mapped || use != SidTypeUser) return kErrNoneMapped;
  // An account without a readable profile entry still succeeds, with an empty home.
  account.m_Home = ProfileFolder(account.m_Sid);
  out = std::move(account);
  return kErrSuccess;
}

}  // namespace tnv::platform
