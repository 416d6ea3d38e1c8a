/*
 * Keeps planned names in a map on the container and consults it before the disk. Both functions
 * strip trailing separators alike, so a folder has one key however it is spelled.
 */
#include "engine/plan/plan_mode.h"

#include <string>

#include "links/path_style.h"
#include "platform/links.h"

namespace tnv {

void PlanRecord(FileInfoContainer& c, std::u16string_view path, bool exists) {
  while (path.size() > 1 && path.back() == Separator(kNativePathStyle)) path.remove_suffix(1);
  c.m_Planned[std::u16string(path)] = exists;
}

bool PlannedNameExists(const FileInfoContainer& c, std::u16string_view path) {
  if (PlanOnly(c)) {
    while (path.size() > 1 && path.back() == Separator(kNativePathStyle)) path.remove_suffix(1);
    const std::u16string key(path);
    // The container's own record wins over its reference's; a recorded removal answers false
    // without asking the disk.
    for (const FileInfoContainer* side : {&c, static_cast<const FileInfoContainer*>(c.m_Reference)}) {
      if (side == nullptr) continue;
      const auto found = side->m_Planned.find(key);
      if (found != side->m_Planned.end()) return found->second;
    }
  }
  return platform::NameExists(path);
}

}  // namespace tnv
