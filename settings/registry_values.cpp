/*
 * Reads single registry values into storage the caller owns, and checks result, type and size
 * before any of it is handed over. Both functions query into a local byte array and assign the
 * output last, so a caller can preload a default and ignore the return value.
 */
#include "settings/registry_values.h"

#include <algorithm>

namespace tnv::settings_values {

bool ReadDwordValue(const platform::RegistryKey& key, std::u16string_view name, std::uint32_t& value) {
  std::uint8_t bytes[4] = {};
  std::uint32_t type = platform::kRegNone;
  std::uint32_t size = sizeof bytes;
  if (key.QueryValue(name, type, bytes, size) != kErrSuccess) return false;
  if (type != platform::kRegDword || size != sizeof bytes) return false;
  // Joined low byte first, whatever the host's byte order: 07 04 05 00 gives 0x00050407.
  value = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
          static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
  return true;
}

bool ReadTextValue(const platform::RegistryKey& key, std::u16string_view name,
                   char16_t (&buffer)[kRegistryTextUnits]) {
  std::uint8_t bytes[kRegistryTextUnits * 2] = {};
  std::uint32_t type = platform::kRegNone;
  std::uint32_t size = sizeof bytes;
  if (key.QueryValue(name, type, bytes, size) != kErrSuccess || type != platform::kRegSz) return false;
  char16_t text[kRegistryTextUnits] = {};
  // Units past the stored length keep the zero from the initialiser, so a short value stored
  // without a terminator still ends in NUL.
  const std::size_t units = size / 2;
  for (std::size_t i = 0; i < units; ++i)
    text[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  // A string stored without its terminator that fills all 260 units would
  // leave the buffer unterminated for every reader after us.
  if (std::find(text, text + kRegistryTextUnits, u'\0') == text + kRegistryTextUnits) return false;
  std::copy(text, text + kRegistryTextUnits, buffer);
  return true;
}

}  // namespace tnv::settings_values
