/*
 * Formats a usage error; the precision in %.*s bounds each string_view, which need not end in a
 * null character.
 */
#include "tools/tnv/usage_error.h"

#include <cstdio>

namespace tnv::tool {

int UsageError(std::string_view name, std::string_view what) {
  std::fprintf(stderr, "%.*s: %.*s\nTry '%.*s --help'.\n", static_cast<int>(name.size()), name.data(),
               static_cast<int>(what.size()), what.data(), static_cast<int>(name.size()), name.data());
  return kExitUsageError;
}

}  // namespace tnv::tool
