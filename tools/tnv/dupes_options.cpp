#include "tools/tnv/dupes_options.h"

#include <charconv>

namespace tnv::tool {

const char kDupesUsage[] =
    "usage: tnv dupes [--json] [--bytes] [--min-size N] TREE...\n"
    "\n"
    "Finds the files of equal content in the TREEs, as duplicate merging of a\n"
    "smart copy finds them, and prints them: one block per set of equal files,\n"
    "the set whose files hard links would shrink most first. Nothing on disk is\n"
    "changed. Names that are already hard links of one file count as one file;\n"
    "empty files are never duplicates.\n"
    "  --json        one JSON object per line for each set (size, file count,\n"
    "                the names of each file, bytes saved), then a summary object\n"
    "  --bytes       print sizes in bytes rather than in KiB, MiB, GiB (as the\n"
    "                progress display; JSON gives bytes always)\n"
    "  --min-size N  leave out files smaller than N bytes\n"
    "\n"
    "Exit status: 0 when every file could be read, 1 when some could not (they\n"
    "are listed on standard error), 2 on a usage error.\n";

namespace {

bool ParseSize(const std::string& text, std::uint64_t& out) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  const auto [position, error] = std::from_chars(text.data(), end, out);
  return error == std::errc() && position == end;
}

}  // namespace

bool ParseDupesOptions(const std::vector<std::string>& args, DupesOptions& out, std::string& error) {
  out = DupesOptions{};
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.empty()) {
      // As for the tree commands: an empty operand would walk the working
      // folder.
      error = "an empty path was given";
      return false;
    } else if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      out.m_Trees.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--json") {
      out.m_Json = true;
    } else if (arg == "--bytes") {
      out.m_Bytes = true;
    } else if (arg == "--help" || arg == "-h") {
      out.m_Help = true;
    } else if (arg == "--min-size" || arg.starts_with("--min-size=")) {
      std::string value;
      if (arg == "--min-size") {
        if (i + 1 == args.size()) {
          error = "--min-size needs a number of bytes";
          return false;
        }
        value = args[++i];
      } else {
        value = arg.substr(sizeof("--min-size=") - 1);
      }
      if (!ParseSize(value, out.m_MinSize) || out.m_MinSize > static_cast<std::uint64_t>(INT64_MAX)) {
        error = "--min-size takes a number of bytes, not " + value;
        return false;
      }
    } else {
      error = "unknown option " + arg;
      return false;
    }
  }
  if (!out.m_Help && out.m_Trees.empty()) {
    error = "no TREE given";
    return false;
  }
  return true;
}

}  // namespace tnv::tool
