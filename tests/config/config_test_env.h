// A private settings store with the user's key, for the page tests.
#pragma once

#include "config/page_ids.h"
#include "config/restart_flag.h"
#include "settings/tnv_settings.h"
#include "tests/config/locale_environment.h"
#include "tests/settings/registry_test_env.h"

namespace tnv::test {

class ConfigTestEnv : public RegistryTestEnv {
 protected:
  static constexpr std::u16string_view kKey = u"Software\\Tarnvell";

  void SetUp() override {
    RegistryTestEnv::SetUp();
    m_Store.SelectRoot(u"");
  }
  void PutUser(std::u16string_view name, std::uint32_t value) { PutDword(platform::RegistryHive::CurrentUser, kKey, name, value); }
  void PutUserText(std::u16string_view name, std::u16string_view text) {
    PutString(platform::RegistryHive::CurrentUser, kKey, name, text);
  }
  static Stored User(std::u16string_view name) { return Get(platform::RegistryHive::CurrentUser, kKey, name); }
  static std::uint32_t StoredFlags() { return User(u"gFlags").Dword(); }

  // Without a stored language the program follows the locale: the cases
  // run in one without a language of its own, unless they choose one.
  LocaleEnvironment m_Locale{"C"};
  SettingsStore m_Store{SettingsProgram::Config};
  config::RestartFlag m_Restart;
};

}  // namespace tnv::test
