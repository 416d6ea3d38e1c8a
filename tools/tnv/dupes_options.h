// The command line of `tnv dupes`.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/tnv/filter_options.h"

namespace tnv::tool {

struct DupesOptions {
  bool m_Json = false;          // one JSON object per set and a summary object
  bool m_Help = false;
  FilterOptions m_Filters;
  bool m_Bytes = false;         // sizes in bytes rather than KiB, MiB, ...
  std::uint64_t m_MinSize = 0;  // files smaller than this are left out
  // Merging in place.
  bool m_Link = false;          // make each set one file of several names
  bool m_DryRun = false;        // with m_Link: tell what would be linked
  std::vector<std::string> m_Trees;
};

// Parses the arguments after "dupes". False with `error` set on a usage error.
bool ParseDupesOptions(const std::vector<std::string>& args, DupesOptions& out, std::string& error);

extern const char kDupesUsage[];

}  // namespace tnv::tool
