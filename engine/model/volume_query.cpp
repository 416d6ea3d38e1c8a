/*
 * Answers the volume questions by passing them straight to the platform functions and returning
 * their error codes. One stateless object, built on the first call, serves every caller.
 */
#include "engine/model/volume_query.h"

namespace tnv {
namespace {

class Platform final : public VolumeQuery {
 public:
  [[nodiscard]] ErrorCode RootOf(std::u16string_view path, std::u16string& root) override {
    return platform::VolumeRootOf(path, root);
  }
  [[nodiscard]] ErrorCode Query(std::u16string_view root, platform::VolumeInfo& info) override {
    return platform::QueryVolume(root, info);
  }
};

}  // namespace

VolumeQuery& PlatformVolumeQuery() {
  static Platform query;
  return query;
}

}  // namespace tnv
