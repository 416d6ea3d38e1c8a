// Plan mode of the tree operations (kFlags2Plan): every change to the disk is
// replaced by its log line and its count. The operations make the same
// decisions as in a real run; only the change itself is skipped and taken as
// done. What the plan made or removed is remembered, so that a later step
// that looks at the disk (does a link's target exist, is a name in the way)
// sees what the real run would see there.
#pragma once

#include <string_view>
#include <type_traits>

#include "engine/model/file_info_container.h"
#include "platform/error_codes.h"

namespace tnv {

// True when the container's changes are planned, not made.
inline bool PlanOnly(const FileInfoContainer& c) { return c.m_Options.m_Plan; }

// Remembers that the plan made (`exists`) or removed `path`.
void PlanRecord(FileInfoContainer& c, std::u16string_view path, bool exists);

// Whether `path` exists as the plan left it: what the container (or, in a
// two-sided pass, its reference) planned for it, else what the disk says.
// Outside plan mode, the disk.
[[nodiscard]] bool PlannedNameExists(const FileInfoContainer& c, std::u16string_view path);

// Runs `change` and gives its result; in plan mode records `path` as made or
// removed (`exists`) instead and gives success (true or kErrSuccess). An
// empty `path` records nothing.
template <class Change>
[[nodiscard]] auto PlannedChange(FileInfoContainer& c, std::u16string_view path, bool exists, Change&& change)
    -> decltype(change()) {
  using Result = decltype(change());
  if (!PlanOnly(c)) return change();
  if (!path.empty()) PlanRecord(c, path, exists);
  if constexpr (std::is_same_v<Result, bool>) {
    return true;
  } else {
    return Result{kErrSuccess};
  }
}

}  // namespace tnv
