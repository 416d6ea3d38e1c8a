// A private settings store for one test: every hive lives below a temporary
// folder named by TARNVELL_REGISTRY_DIR, so no test ever sees the machine's
// real hives.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/text.h"
#include "platform/user_identity.h"
#include "tests/support/test_support.h"

namespace tnv::test {

// The two hives and the program's own key under short names, for the cases.
inline constexpr platform::RegistryHive kHKCU = platform::RegistryHive::CurrentUser;
inline constexpr platform::RegistryHive kHKLM = platform::RegistryHive::LocalMachine;
inline constexpr std::u16string_view kKey = u"Software\\Tarnvell";

// GoogleTest builds a new fixture object for each test, so m_Dir and the hives below it are never
// shared between cases. Code that uses the registry has to run between SetUp and TearDown, while
// the variable is set.
class RegistryTestEnv : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("TARNVELL_REGISTRY_DIR", m_Dir.Str().c_str(), 1); }
  void TearDown() override { ::unsetenv("TARNVELL_REGISTRY_DIR"); }

  std::filesystem::path MachineHive() const { return m_Dir / "machine.db"; }
  std::filesystem::path UserHive(const std::u16string& sid) const {
    return m_Dir.Path() / "users" / (U8(sid) + ".db");
  }
  std::filesystem::path OwnHive() const { return UserHive(platform::CurrentUserSid()); }

  // Writes values into a key, creating it.
  static void PutDword(platform::RegistryHive hive, std::u16string_view key, std::u16string_view name,
                       std::uint32_t value, platform::RegistryView view = platform::RegistryView::Default) {
    // A failed ASSERT leaves only this helper. The calling test records the failure but goes on,
    // with the value possibly not written.
    platform::RegistryKey k;
    ASSERT_EQ(platform::CreateRegistryKey(hive, key, view, k), 0u);
    ASSERT_EQ(k.SetDwordValue(name, value), 0u);
  }
  static void PutString(platform::RegistryHive hive, std::u16string_view key, std::u16string_view name,
                        std::u16string_view text, platform::RegistryView view = platform::RegistryView::Default) {
    platform::RegistryKey k;
    ASSERT_EQ(platform::CreateRegistryKey(hive, key, view, k), 0u);
    ASSERT_EQ(k.SetStringValue(name, text), 0u);
  }

  // A value as stored: its type and bytes, or error 2 when missing.
  struct Stored {
    // Comes from the open or from one of the two queries in Get. A missing key and a missing value
    // can therefore both give 2, and the other fields count only when this is 0.
    std::uint32_t m_Error = 0;
    std::uint32_t m_Type = 0;
    std::vector<std::uint8_t> m_Data;
    // Joins the bytes lowest first, so 00 20 00 00 gives 0x2000. Any other length gives
    // 0xDEADBEEF, which keeps a missing value from passing for a stored 0. The type is not looked
    // at. The top byte is widened before its shift to keep it out of the sign bit of an int.
    std::uint32_t Dword() const {
      return m_Data.size() == 4 ? static_cast<std::uint32_t>(m_Data[0] | m_Data[1] << 8 | m_Data[2] << 16 |
                                                            static_cast<std::uint32_t>(m_Data[3]) << 24)
                                : 0xDEADBEEF;
    }
  };
  static Stored Get(platform::RegistryHive hive, std::u16string_view key, std::u16string_view name,
                    platform::RegistryView view = platform::RegistryView::Default) {
    Stored s;
    platform::RegistryKey k;
    s.m_Error = platform::OpenRegistryKey(hive, key, platform::RegistryAccess::Read, view, k);
    if (s.m_Error != 0) return s;
    std::uint32_t size = 0;
    // The null buffer asks only for the size. The second query then fills a buffer of exactly that
    // length.
    s.m_Error = k.QueryValue(name, s.m_Type, nullptr, size);
    if (s.m_Error != 0) return s;
    s.m_Data.resize(size);
    s.m_Error = k.QueryValue(name, s.m_Type, s.m_Data.data(), size);
    return s;
  }
  static bool KeyExists(platform::RegistryHive hive, std::u16string_view key,
                        platform::RegistryView view = platform::RegistryView::Default) {
    // Every open error counts as "does not exist", not only error 2.
    platform::RegistryKey k;
    return platform::OpenRegistryKey(hive, key, platform::RegistryAccess::Read, view, k) == 0;
  }

  TempDir m_Dir;
};

}  // namespace tnv::test
