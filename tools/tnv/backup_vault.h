// The folder of dated backups that tnv backup keeps: its backups are the
// folders named YYYY-MM-DD_HH-MM-SS (local time), with a suffix "_N" when two
// were made within one second; names sort as they were made. While a run
// makes a backup, an empty file NAME.incomplete stands beside its folder; a
// run that is cancelled or fails before the backup is usable leaves it, and
// such a folder is no backup to link from, to count or to remove.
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

// The marker beside the backup folder `backup` that says its run has not
// ended well: `backup` followed by ".incomplete".
std::u16string UnfinishedMarker(const std::u16string& backup);

// Whether the backup folder `backup` was finished: no marker stands beside
// it. Every list of backups decides by this.
bool IsFinishedBackup(const std::u16string& backup);

// The finished backups in `vault`, oldest first, as full paths.
std::vector<std::u16string> ListBackups(const std::u16string& vault);

// The backup folders in `vault` whose run did not finish, oldest first.
std::vector<std::u16string> ListUnfinishedBackups(const std::u16string& vault);

// Puts the marker beside `backup` before anything of it is made.
[[nodiscard]] bool MarkUnfinished(const std::u16string& backup, std::string& error);

// Removes the marker: the backup is usable.
[[nodiscard]] bool MarkFinished(const std::u16string& backup, std::string& error);

// The path of a new backup made at `now`; a suffix "_2", "_3", ... when the
// name, or its marker's name, is taken. The folder is not made.
[[nodiscard]] bool NewBackupName(const std::u16string& vault, const platform::SystemTime& now, std::u16string& out,
                                 std::string& error);

// Removes the oldest finished backups beyond the newest `keep` finished
// ones (unfinished ones are left to the user), link-aware (links
// inside are removed, never followed), telling `observer` what the removal
// tells; `current` is never removed.
[[nodiscard]] bool PruneBackups(const std::u16string& vault, std::size_t keep, const std::u16string& current,
                                const DeleteObserver& observer, std::string& error);

}  // namespace tnv::tool
