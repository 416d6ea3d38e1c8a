// A test fixture whose settings store lives in a temporary folder, with
// helpers to give a user settings.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/registry.h"
#include "platform/text.h"
#include "platform/user_identity.h"
#include "tests/support/test_support.h"

namespace tnv::test {

class HelperRegistryTest : public testing::Test {
 protected:
  // Writes "gFlags" and "Language" (and the migration mark, so that nothing
  // is copied over them) into the user's key.
  static void SetUserSettings(std::u16string_view sid, std::uint32_t gFlags, std::uint32_t language) {
    platform::RegistryKey key;
    ASSERT_EQ(platform::CreateRegistryKey(platform::RegistryHive::Users, std::u16string(sid) + u"\\Software\\Tarnvell",
                                          platform::RegistryView::Default, key),
              0u);
    ASSERT_EQ(key.SetDwordValue(u"gFlags", gFlags), 0u);
    ASSERT_EQ(key.SetDwordValue(u"Language", language), 0u);
    ASSERT_EQ(key.SetDwordValue(u"InstalledVersion", 3924), 0u);
  }

  // A second user of this machine whose hive the store can load, or empty.
  static std::u16string OtherUserSid() {
    const std::u16string own = platform::CurrentUserSid();
    for (const char16_t* sid : {u"S-1-22-1-65534", u"S-1-22-1-1"}) {
      platform::UserAccount account;
      if (own != sid && platform::LookupAccountBySid(sid, account) == 0) return sid;
    }
    return {};
  }

  TempDir m_Dir;
  // The fixture's own settings store, below its folder.
  ScopedEnvironmentVariable m_RegistryDir{"TARNVELL_REGISTRY_DIR", (m_Dir / "registry").string()};
};

}  // namespace tnv::test
