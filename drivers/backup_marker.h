// The marker of an unfinished backup: an empty file NAME.incomplete beside
// the backup folder NAME, made before anything of the backup is and removed
// once the backup is usable. A run cut short leaves it, and the next backup
// then links from the last finished one instead. tnv backup and the helper's
// backup record keep it alike, so a backup made either way is judged alike.
#pragma once

#include <string>
#include <string_view>

#include "platform/error_codes.h"

namespace tnv {

// The marker's path: `backup` followed by ".incomplete".
std::u16string UnfinishedBackupMarker(std::u16string_view backup);

// Makes the marker (an existing one is kept; a link under its name is
// opened as itself, never followed): 0 or why not.
[[nodiscard]] ErrorCode MarkBackupUnfinished(std::u16string_view backup);

// Removes the marker: 0 or why not.
[[nodiscard]] ErrorCode MarkBackupFinished(std::u16string_view backup);

}  // namespace tnv
