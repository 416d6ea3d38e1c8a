#include "links/directory_chain.h"

#include <vector>

#include "links/shell_path.h"
#include "platform/links.h"

namespace tnv {
namespace {

class FileSystemDirectoryMaker final : public DirectoryMaker {
 public:
  bool Exists(std::u16string_view path) override { return platform::NameExists(path); }
  [[nodiscard]] ErrorCode Create(std::u16string_view path) override { return platform::MakeDirectory(path); }
};

// The last separator before `length`, or npos when there is none.
std::size_t LastSeparator(std::u16string_view path, std::size_t length, PathStyle style) {
  for (std::size_t i = length; i > 0; --i) {
    if (path[i - 1] == Separator(style)) return i - 1;
  }
  return std::u16string_view::npos;
}

// The separator at `at` belongs to the root: the parent it would cut off is a
// root (or nothing) and must not be created.
bool EndsRoot(std::u16string_view path, std::size_t at, PathStyle style) {
  if (at == 0) return true;
  if (style == PathStyle::Windows) {
    if (path[at - 1] == u':') return true;  // "C:\"
    if (at + 1 == 49 && path[at - 1] == u'}' && path.starts_with(u"\\\\?\\Volume{")) return true;
  }
  // Shares ("\\srv\share\") and prefixed roots ("\\?\UNC\srv\share\").
  return at < shellpath::RootLength(path, style);
}

}  // namespace

ErrorCode CreateDirectoryChain(std::u16string_view path, std::size_t length, PathStyle style, DirectoryMaker& maker) {
  if (length > path.size()) length = path.size();
  // Climb to the nearest existing directory, then create downwards.
  std::vector<std::size_t> missing;
  std::size_t current = length;
  while (current > 0 && !maker.Exists(path.substr(0, current))) {
    missing.push_back(current);
    const std::size_t separator = LastSeparator(path, current, style);
    if (separator == std::u16string_view::npos || EndsRoot(path, separator, style)) break;
    current = separator;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    const ErrorCode error = maker.Create(path.substr(0, *it));
    if (error != kErrSuccess) return error;
  }
  return kErrSuccess;
}

ErrorCode CreateDirectoryChain(std::u16string_view path, std::size_t length) {
  FileSystemDirectoryMaker maker;
  return CreateDirectoryChain(path, length, kNativePathStyle, maker);
}

}  // namespace tnv
