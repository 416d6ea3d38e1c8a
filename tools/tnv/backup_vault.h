// The folder of dated backups that tnv backup keeps: its backups are the
// folders named YYYY-MM-DD_HH-MM-SS (local time), with a suffix "_N" when two
// were made within one second; names sort as they were made.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "links/delete_file.h"
#include "platform/local_time.h"

namespace tnv::tool {

// Whether `name` is the name of a backup folder.
bool IsBackupName(std::u16string_view name);

// Makes the vault when it is missing (its parent must exist).
[[nodiscard]] bool EnsureVault(const std::u16string& vault, std::string& error);

// The backups in `vault`, oldest first, as full paths.
std::vector<std::u16string> ListBackups(const std::u16string& vault);

// The path of a new backup made at `now`; a suffix "_2", "_3", ... when the
// name is taken. The folder is not made.
[[nodiscard]] bool NewBackupName(const std::u16string& vault, const platform::SystemTime& now, std::u16string& out,
                                 std::string& error);

// Removes the oldest backups beyond the newest `keep`, link-aware (links
// inside are removed, never followed), telling `observer` what the removal
// tells; `current` is never removed.
[[nodiscard]] bool PruneBackups(const std::u16string& vault, std::size_t keep, const std::u16string& current,
                                const DeleteObserver& observer, std::string& error);

}  // namespace tnv::tool
