// The user's settings key as the pages store into it: OK and Apply store what
// the pages show, so the first store of a new user (who has no key yet)
// creates the key; later stores find it.
#pragma once

#include "platform/error_codes.h"
#include "settings/tnv_settings.h"

namespace tnv::config {

// Creates the key of `root` when it is missing (an existing key and its
// values are left as they are).
[[nodiscard]] ErrorCode EnsureSettingsKey(const RegistryRoot& root);

}  // namespace tnv::config
