// The command line of `tnv scan`.
#pragma once

#include <string>
#include <vector>

#include "tools/tnv/filter_options.h"

namespace tnv::tool {

struct ScanOptions {
  bool m_Unroll = false;  // descend into outer links, copy files behind outer file links
  bool m_Splice = false;  // reproduce every outer link at the destination
  bool m_Json = false;    // one JSON object per entry instead of the job
  bool m_Job = false;     // the job even on a terminal, which otherwise gets readable lines
  bool m_Help = false;
  FilterOptions m_Filters;
  std::vector<std::string> m_Sources;
};

// Parses the arguments after "scan". False with `error` set on a usage error.
bool ParseScanOptions(const std::vector<std::string>& args, ScanOptions& out, std::string& error);

extern const char kScanUsage[];

}  // namespace tnv::tool
