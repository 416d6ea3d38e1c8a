/*
 * Passes a root's hive and subkey to CreateRegistryKey and returns its error code.
 */
#include "config/settings_key.h"

#include "platform/registry.h"

namespace tnv::config {

ErrorCode EnsureSettingsKey(const RegistryRoot& root) {
  platform::RegistryKey key;
  return platform::CreateRegistryKey(root.m_Hive, root.m_SubKey, platform::RegistryView::Default, key);
}

}  // namespace tnv::config
