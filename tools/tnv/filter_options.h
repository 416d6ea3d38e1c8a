// The filter options that copy, clone, mirror, backup, move, scan and dupes
// share: --exclude, --include, --exclude-from, --include-from (and, for a
// mirror, --delete-excluded), kept in the order given, since the first rule
// that matches decides.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/model/path_filter.h"

namespace tnv::tool {

struct FilterOptions {
  struct Source {
    bool m_Include = false;
    bool m_FromFile = false;
    std::string m_Text;  // the pattern, or the file's name
  };
  std::vector<Source> m_Sources;
  bool m_DeleteExcluded = false;

  bool Empty() const { return m_Sources.empty(); }
};

// Takes args[i] when it is a filter option ("--exclude P" or "--exclude=P";
// `--delete-excluded` only when `deleteExcluded` allows it), moving `i` past
// its value. Gives false when args[i] is no filter option; true otherwise,
// with `error` set when the option lacks its value.
[[nodiscard]] bool TakeFilterOption(const std::vector<std::string>& args, std::size_t& i, bool deleteExcluded,
                                    FilterOptions& out, std::string& error);

// The rules, decoded once: the patterns and the lines of the files, in the
// order given. Null when no filter was given; false with `error` set when a
// file cannot be read.
[[nodiscard]] bool BuildPathFilter(const FilterOptions& options, std::shared_ptr<const PathFilter>& out,
                                   std::string& error);

// The lines of the filter options in a command's --help.
#define TNV_FILTER_OPTIONS_HELP                                                                     \
  "Filters (rsync's rules; the first rule that matches an item decides):\n"                       \
  "  --exclude P         leave out the items that match the pattern P: without a '/'\n"         \
  "                      it matches a name at any depth, with one the path below the\n"        \
  "                      SOURCE root (a leading '/' anchors it there); a trailing '/'\n"       \
  "                      matches folders only; '*' (within a name), '**' (across\n"           \
  "                      folders), '?' and '[...]' as in rsync; exact in case. A folder\n"   \
  "                      left out is not entered (repeatable)\n"                              \
  "  --include P         keep the items that match P, even when a later rule excludes\n"     \
  "                      them\n"                                                               \
  "  --exclude-from F    read exclude patterns from F, one per line (blank lines and\n"     \
  "                      lines beginning with ';' or '#' are skipped; '+ P' includes,\n"      \
  "                      '- P' excludes)\n"                                                    \
  "  --include-from F    the same, with include patterns\n"

}  // namespace tnv::tool
