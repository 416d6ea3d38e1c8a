/*
 * Splits a typed key name at the first backslash, looks the root up in a small table by short or
 * long name, and builds both the path below the root and the full name for display.
 */
#include "tools/tnvreg/key_name.h"

#include "platform/text.h"

namespace tnv::tnvreg {
namespace {

struct RootName {
  std::u16string_view m_Short;
  std::u16string_view m_Long;
  platform::RegistryHive m_Hive;
};

constexpr RootName kRoots[] = {
    {u"HKLM", u"HKEY_LOCAL_MACHINE", platform::RegistryHive::LocalMachine},
    {u"HKCU", u"HKEY_CURRENT_USER", platform::RegistryHive::CurrentUser},
    {u"HKU", u"HKEY_USERS", platform::RegistryHive::Users},
};

}  // namespace

bool ParseKeyName(std::u16string_view text, KeyName& out) {
  const std::size_t separator = text.find(u'\\');
  const std::u16string_view root = text.substr(0, separator);
  // Without a backslash the whole text is the root and the path is empty.
  std::u16string_view path = separator == std::u16string_view::npos ? std::u16string_view() : text.substr(separator + 1);
  while (!path.empty() && path.back() == u'\\') path.remove_suffix(1);
  for (const RootName& candidate : kRoots) {
    if (!EqualsAsciiNoCase(root, candidate.m_Short) && !EqualsAsciiNoCase(root, candidate.m_Long)) continue;
    // From "hkcu\Software\" come m_SubKey "Software" and m_Display "HKEY_CURRENT_USER\Software";
    // when no root matches, `out` is left untouched.
    out.m_Hive = candidate.m_Hive;
    out.m_SubKey = path;
    out.m_Display = candidate.m_Long;
    if (!path.empty()) {
      out.m_Display += u'\\';
      out.m_Display += path;
    }
    return true;
  }
  return false;
}

}  // namespace tnv::tnvreg
