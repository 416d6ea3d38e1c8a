// Key names as a user types them: a root (HKLM, HKCU, HKU or their full
// names) and a path below it, separated by backslashes.
#pragma once

#include <string>
#include <string_view>

#include "platform/registry.h"

namespace tnv::tnvreg {

struct KeyName {
  platform::RegistryHive m_Hive = platform::RegistryHive::CurrentUser;
  std::u16string m_SubKey;   // without the root and without a trailing backslash
  std::u16string m_Display;  // full root name and path, as output shows it
};

// False when the text does not start with a root this store has.
bool ParseKeyName(std::u16string_view text, KeyName& out);

}  // namespace tnv::tnvreg
