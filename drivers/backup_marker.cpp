/*
 * Marks a backup by a file whose name is built in one place, so that both operations reach the
 * same file.
 */
#include "drivers/backup_marker.h"

#include "platform/copy_item.h"

namespace tnv {

std::u16string UnfinishedBackupMarker(std::u16string_view backup) {
  // Pass no trailing separator: `D:\B` gives `D:\B.incomplete`, but `D:\B\` would put the marker
  // inside the folder.
  std::u16string marker(backup);
  marker += u".incomplete";
  return marker;
}

ErrorCode MarkBackupUnfinished(std::u16string_view backup) {
  platform::CopyItem file;
  return platform::OpenCopyItem(UnfinishedBackupMarker(backup), platform::ItemAccess::WriteContent,
                                platform::CreationDisposition::OpenAlways, platform::OpenOptions::LinkItself, file);
}

ErrorCode MarkBackupFinished(std::u16string_view backup) {
  return platform::DeleteFileName(UnfinishedBackupMarker(backup));
}

}  // namespace tnv
