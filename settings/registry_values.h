// The names of the settings key and its values, and typed reads of single
// values with the byte limits the settings code uses.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/registry.h"
#include "settings/tnv_settings.h"

namespace tnv::settings_values {

inline constexpr std::u16string_view kSettingsKey = u"Software\\Tarnvell";

inline constexpr std::u16string_view kGFlags = u"gFlags";
inline constexpr std::u16string_view kLanguage = u"Language";
inline constexpr std::u16string_view kHardlinkOverlayPrio = u"HardlinkOverlayPrio";
inline constexpr std::u16string_view kJunctionOverlayPrio = u"JunctionOverlayPrio";
inline constexpr std::u16string_view kSymboliclinkOverlayPrio = u"SymboliclinkOverlayPrio";
inline constexpr std::u16string_view kJunctionIcon = u"Junction Icon";
inline constexpr std::u16string_view kHardlinkIcon = u"Hardlink Icon";
inline constexpr std::u16string_view kSymbolicLinkIcon = u"SymbolicLink Icon";
inline constexpr std::u16string_view kInstalledVersion = u"InstalledVersion";

// Reads a REG_DWORD with a limit of 4 bytes. False, with `value` untouched,
// when the value is missing, larger, or not a REG_DWORD: a value of another
// type is not a setting this code wrote.
bool ReadDwordValue(const platform::RegistryKey& key, std::u16string_view name, std::uint32_t& value);

// Reads a REG_SZ with a limit of 520 bytes into a buffer of 260 units, ending
// it with NUL. False, with `buffer` untouched, when the value is missing, of
// another type, or does not fit with its terminator.
bool ReadTextValue(const platform::RegistryKey& key, std::u16string_view name,
                   char16_t (&buffer)[kRegistryTextUnits]);

}  // namespace tnv::settings_values
