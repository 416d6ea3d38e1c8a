// The per-user settings record, where it is stored, and the operations that
// read, migrate and write it. Shared by the helper and the configuration
// program.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/error_codes.h"
#include "platform/registry.h"

namespace tnv {

// "gFlags" bits.
inline constexpr std::uint32_t GF_REMOTE_OFF = 0x0001;
inline constexpr std::uint32_t GF_EXTENDED_MENU = 0x0002;
inline constexpr std::uint32_t GF_SMART_MOVE_OFF = 0x0004;
inline constexpr std::uint32_t GF_ABSOLUTE_SYMLINKS = 0x0008;
inline constexpr std::uint32_t GF_SYMLINK_OVERLAY_OFF = 0x0010;
inline constexpr std::uint32_t GF_JUNCTION_OVERLAY_OFF = 0x0020;
inline constexpr std::uint32_t GF_HARDLINK_OVERLAY_OFF = 0x0040;
inline constexpr std::uint32_t GF_SMART_MIRROR_OFF = 0x0080;
inline constexpr std::uint32_t GF_TEMPVAULT_COPY_OFF = 0x0100;
inline constexpr std::uint32_t GF_OUTER_CROP = 0x0200;
inline constexpr std::uint32_t GF_OUTER_UNROLL = 0x0400;
inline constexpr std::uint32_t GF_OUTER_SPLICE = 0x0800;
inline constexpr std::uint32_t GF_LOGGING = 0x1000;
inline constexpr std::uint32_t GF_BACKUP_MODE = 0x2000;
inline constexpr std::uint32_t GF_JUNCTION_OFF = 0x4000;

inline constexpr std::uint32_t kInstalledVersionMark = 3924;
inline constexpr std::size_t kRegistryTextUnits = 260;

struct TnvSettings {
  std::uint32_t gFlags = 0;
  std::uint32_t Language = 0;
  std::uint32_t HardlinkOverlayPrio = 0;
  std::uint32_t JunctionOverlayPrio = 0;
  std::uint32_t SymboliclinkOverlayPrio = 0;
};

// The store's own names: HKEY_CURRENT_USER, HKEY_USERS, HKEY_LOCAL_MACHINE;
// the program's default view or the 32-bit one.
using RegistryHive = platform::RegistryHive;
using RegistryView = platform::RegistryView;

// The key the settings are read from: HKEY_CURRENT_USER "Software\Tarnvell",
// or HKEY_USERS "<SID>\Software\Tarnvell" when a user was named.
struct RegistryRoot {
  RegistryHive m_Hive = RegistryHive::CurrentUser;
  std::u16string m_SubKey = u"Software\\Tarnvell";  // at most 259 units
};

// Which program the settings code runs in: the helper migrates the machine
// key in both registry views, the configuration program in its default view.
enum class SettingsProgram { Helper, Config };

class SettingsStore {
 public:
  explicit SettingsStore(SettingsProgram program) : m_Program(program) {}

  // Chooses the root from a user token: empty gives HKEY_CURRENT_USER, any
  // other token HKEY_USERS with "<token>\Software\Tarnvell".
  void SelectRoot(std::u16string_view userToken);

  // Fills the record from the current root (migrating first when the user has
  // no key). Returns 0 in every case.
  std::uint32_t ReadTnvSettings();
  [[nodiscard]] ErrorCode MigrateMachineSettings(RegistryView view);
  // With `out`: reads whether `mask` is set. Without: sets or clears it.
  [[nodiscard]] ErrorCode GFlagBit(std::uint32_t mask, bool* out, bool set);
  // Empty buffer: reads REG_SZ `name` into it; otherwise writes it.
  [[nodiscard]] ErrorCode TnvStringValue(std::u16string_view name, char16_t (&buffer)[kRegistryTextUnits]);

  const TnvSettings& Settings() const { return m_Settings; }
  const RegistryRoot& Root() const { return m_Root; }

 private:
  SettingsProgram m_Program;
  TnvSettings m_Settings;
  RegistryRoot m_Root;
};

}  // namespace tnv
