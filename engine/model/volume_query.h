// The two volume questions the serial cache asks, behind an interface so that
// a test can count the queries and play any volume.
#pragma once

#include <string>
#include <string_view>

#include "platform/error_codes.h"
#include "platform/volume_info.h"

namespace tnv {

class VolumeQuery {
 public:
  virtual ~VolumeQuery() = default;
  // The root of the volume that holds `path`, where the root is not spelled
  // in the path itself (a mount point on Linux).
  [[nodiscard]] virtual ErrorCode RootOf(std::u16string_view path, std::u16string& root) = 0;
  // Serial, file-system name and identity of the volume at `root`.
  [[nodiscard]] virtual ErrorCode Query(std::u16string_view root, platform::VolumeInfo& info) = 0;
};

// The platform's answers; shared, without state.
VolumeQuery& PlatformVolumeQuery();

}  // namespace tnv
