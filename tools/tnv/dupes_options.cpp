/*
 * Turns the arguments of the dupes command into a DupesOptions in one pass from left to right,
 * then checks the rules that involve several arguments at once. Until "--" is met, a non-empty
 * argument is offered to the shared filter options first, then judged as a tree operand, and after
 * that compared with the command's own options, so the order of the branches decides what it
 * means. The first usage error ends the pass with a message, and what was read before it stays in
 * the result.
 */
#include "tools/tnv/dupes_options.h"

#include <charconv>

namespace tnv::tool {

// The header's extern declaration gives this const array external linkage, so the header must stay
// included here. The filter lines are spliced in by literal concatenation, so the pieces around
// them have to end in a newline.
const char kDupesUsage[] =
    "usage: tnv dupes [--json] [--bytes] [--min-size N] [--link [--dry-run]] [FILTERS] TREE...\n"
    "\n"
    "Finds the files of equal content in the TREEs, as duplicate merging of a\n"
    "smart copy finds them, and prints them: one block per set of equal files,\n"
    "the set whose files hard links would shrink most first. Nothing on disk is\n"
    "changed unless --link asks for it. Names that are already hard links of one\n"
    "file count as one file; empty files are never duplicates.\n"
    "  --json        one JSON object per line for each set (size, file count,\n"
    "                the names of each file, bytes saved), then a summary object\n"
    "  --bytes       print sizes in bytes rather than in KiB, MiB, GiB (as the\n"
    "                progress display; JSON gives bytes always)\n"
    "  --min-size N  leave out files smaller than N bytes\n"
    "  --link        merge each set into one file with several names (hard links),\n"
    "                as jdupes -L: every name of the set's other files becomes a\n"
    "                name of its first file (on each volume). Each name is linked\n"
    "                at a temporary name and renamed over, so that a failure never\n"
    "                loses it; its folder keeps its times. Files of equal content\n"
    "                whose owner, group, mode, ACLs or extended attributes differ\n"
    "                are not merged (listed with the reason). Prints one line per\n"
    "                linked name and the sets merged, names linked and bytes saved\n"
    "                (with --json: one object per name and a summary object)\n"
    "  --dry-run     with --link: print what would be linked, change nothing\n"
    TNV_FILTER_OPTIONS_HELP
    "\n"
    "Exit status: 0 when every file could be read (and linked), 1 when some could\n"
    "not (they are listed on standard error), 2 on a usage error.\n";

namespace {

// Accepts decimal digits that fill the whole text and fit 64 bits; a sign, a leading blank or an
// overflow is refused.
bool ParseSize(const std::string& text, std::uint64_t& out) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  const auto [position, error] = std::from_chars(text.data(), end, out);
  // Stopping early counts as a failure too: "10k" gives 10 but leaves position at the k.
  return error == std::errc() && position == end;
}

// The options of merging in place.
bool ParseLinkOption(const std::string& arg, DupesOptions& out) {
  if (arg == "--link") {
    out.m_Link = true;
  } else if (arg == "--dry-run") {
    out.m_DryRun = true;
  } else {
    return false;
  }
  return true;
}

}  // namespace

bool ParseDupesOptions(const std::vector<std::string>& args, DupesOptions& out, std::string& error) {
  // A reused result starts again from the defaults. The error text is not cleared here, so callers
  // pass it empty: after a filter option, any text in it is read as that option's failure.
  out = DupesOptions{};
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.empty()) {
      // As for the tree commands: an empty operand would walk the working
      // folder.
      error = "an empty path was given";
      return false;
    } else if (!optionsEnded && TakeFilterOption(args, i, false, out.m_Filters, error)) {
      // The filter options, in a block of their own.
      if (!error.empty()) return false;
    } else if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      // After "--" even "--json" is a tree. A lone "-" is one anywhere, being shorter than two
      // characters.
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
        // The next argument is taken whatever it looks like, so "--min-size --json" ends as a bad
        // number.
        value = args[++i];
      } else {
        // sizeof counts the terminating null: 12 - 1 skips the 11 characters of the prefix.
        value = arg.substr(sizeof("--min-size=") - 1);
      }
      // An empty value after '=' fails here as well. The upper bound keeps the size representable
      // as a signed 64-bit number.
      if (!ParseSize(value, out.m_MinSize) || out.m_MinSize > static_cast<std::uint64_t>(INT64_MAX)) {
        error = "--min-size takes a number of bytes, not " + value;
        return false;
      }
    } else if (ParseLinkOption(arg, out)) {
      // merging in place: its own block below
    } else {
      error = "unknown option " + arg;
      return false;
    }
  }
  // Tested after the loop so that the two options may come in either order.
  if (out.m_DryRun && !out.m_Link) {
    error = "--dry-run goes with --link";
    return false;
  }
  // Help needs no tree, but the errors above are still reported when it is asked for.
  if (!out.m_Help && out.m_Trees.empty()) {
    error = "no TREE given";
    return false;
  }
  return true;
}

}  // namespace tnv::tool
