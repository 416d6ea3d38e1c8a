// The configuration program's single-setting writes. Each call is its own
// open-read-write-close cycle on an existing key; none creates the key.
#include "platform/registry.h"
#include "platform/text.h"
#include "settings/registry_values.h"
#include "settings/tnv_settings.h"

namespace tnv {

using platform::RegistryAccess;
using platform::RegistryKey;
namespace values = settings_values;

ErrorCode SettingsStore::GFlagBit(std::uint32_t mask, bool* out, bool set) {
  RegistryKey key;
  if (const ErrorCode error = platform::OpenRegistryKey(m_Root.m_Hive, m_Root.m_SubKey, RegistryAccess::ReadWrite,
                                                        RegistryView::Default, key))
    return error;
  std::uint32_t flags = 0;
  values::ReadDwordValue(key, values::kGFlags, flags);
  if (out != nullptr) {
    *out = (flags & mask) != 0;
    return kErrSuccess;
  }
  flags = set ? (flags | mask) : (flags & ~mask);
  return key.SetDwordValue(values::kGFlags, flags);
}

ErrorCode SettingsStore::TnvStringValue(std::u16string_view name, char16_t (&buffer)[kRegistryTextUnits]) {
  // Always the user's own key, whatever root the program chose.
  RegistryKey key;
  if (const ErrorCode error = platform::OpenRegistryKey(RegistryHive::CurrentUser, values::kSettingsKey,
                                                        RegistryAccess::ReadWrite, RegistryView::Default, key))
    return error;
  if (buffer[0] == u'\0') {
    values::ReadTextValue(key, name, buffer);  // a value that does not fit leaves the buffer empty
    return kErrSuccess;
  }
  return key.SetStringValue(name, std::u16string_view(buffer, BoundedLength(buffer, kRegistryTextUnits)));
}

}  // namespace tnv
