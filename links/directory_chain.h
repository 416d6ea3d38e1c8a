// Creating a directory together with every missing directory above it.
#pragma once

#include <cstddef>
#include <string_view>

#include "links/path_style.h"
#include "platform/error_codes.h"

namespace tnv {

// Creates the directory given by the first `length` characters of `path` and
// every missing directory above it, top down; gives 0 or the error of the
// first creation that failed. A name that exists already (of any kind) counts
// as done. A root is never created: not "/", not a drive root "C:\", not a
// volume GUID root "\\?\Volume{GUID}\", not a share "\\srv\share"; a relative
// path climbs no further than its first component.
[[nodiscard]] ErrorCode CreateDirectoryChain(std::u16string_view path, std::size_t length);

// The file system calls the chain makes, so that the Windows style can be
// followed on any platform.
class DirectoryMaker {
 public:
  virtual ~DirectoryMaker() = default;
  virtual bool Exists(std::u16string_view path) = 0;
  [[nodiscard]] virtual ErrorCode Create(std::u16string_view path) = 0;
};

[[nodiscard]] ErrorCode CreateDirectoryChain(std::u16string_view path, std::size_t length, PathStyle style, DirectoryMaker& maker);

}  // namespace tnv
