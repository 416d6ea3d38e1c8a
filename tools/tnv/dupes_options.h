// The command line of `tnv dupes`.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tnv::tool {

struct DupesOptions {
  bool m_Json = false;          // one JSON object per set and a summary object
  bool m_Help = false;
  bool m_Bytes = false;         // sizes in bytes rather than KiB, MiB, ...
  std::uint64_t m_MinSize = 0;  // files smaller than this are left out
  std::vector<std::string> m_Trees;
};

// Parses the arguments after "dupes". False with `error` set on a usage error.
bool ParseDupesOptions(const std::vector<std::string>& args, DupesOptions& out, std::string& error);

extern const char kDupesUsage[];

}  // namespace tnv::tool
