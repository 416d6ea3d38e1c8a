/*
 * Turns the words after "scan" into a ScanOptions and holds the help text that RunScan prints. A
 * single pass offers each word to the shared filter parser first, then to scan's own options, and
 * takes what is left as a source. Rules that span several words are checked after the pass, so
 * option order does not matter to them. The first error ends parsing with a message, which RunScan
 * hands to UsageError.
 */
#include "tools/tnv/scan_options.h"

namespace tnv::tool {

// The extern declaration in the header gives this const array external linkage, which RunScan
// needs to refer to it. TNV_FILTER_OPTIONS_HELP must expand to string literals, as it is joined to
// its neighbours at compile time.
const char kScanUsage[] =
    "usage: tnv scan [--unroll] [--splice] [--json | --job] [FILTERS] SOURCE...\n"
    "\n"
    "Walks each SOURCE tree as the helper does for a backup-mode smart copy (one\n"
    "anchor per source), groups the hard links and prints the result:\n"
    "  (default)   on a terminal, one UTF-8 line per entry (d folder, f file with\n"
    "              its size and hard-link group, l symbolic link, j junction,\n"
    "              m mount point, each link with its target) and a summary; into a\n"
    "              file or a pipe, the job as with --job\n"
    "  --job       the job, as the helper reads it, in UTF-16LE on standard output\n"
    "  --json      one JSON object per line for each entry (path, attributes as a\n"
    "              number and as words, file index, volume serial, size, link\n"
    "              count, group number, a link's target text), then one per\n"
    "              failure record, then one with the statistics\n"
    "  --unroll    walk into junctions and directory links that lead out of the\n"
    "              trees, and take the files behind outer file links\n"
    "  --splice    mark outer links to be reproduced pointing at their targets\n"
    "A scan never walks into a mount point: each is listed as one (there is no\n"
    "-x; the job has no word for leaving mounts out).\n"
    TNV_FILTER_OPTIONS_HELP
    "What the filters leave out is not in the job.\n"
    "\n"
    "Exit status: 0 when every tree was walked without failure, 1 when the walk\n"
    "recorded failures or stopped, 2 on a usage error.\n";

bool ParseScanOptions(const std::vector<std::string>& args, ScanOptions& out, std::string& error) {
  out = ScanOptions{};
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // The filter options, in a block of their own.
    if (!optionsEnded && TakeFilterOption(args, i, false, out.m_Filters, error)) {
      // A true result only means the word was a filter option; a bad one shows in the error text.
      // Nothing here clears that string, so callers pass it in empty, as RunScan does.
      if (!error.empty()) return false;
      continue;
    }
    // A lone "-" fails the size test and becomes a source. After "--" every nonempty word does
    // too: `-- --json` scans a tree named "--json".
    if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      if (arg == "--") {
        optionsEnded = true;
      } else if (arg == "--unroll") {
        out.m_Unroll = true;
      } else if (arg == "--splice") {
        out.m_Splice = true;
      } else if (arg == "--json") {
        out.m_Json = true;
      } else if (arg == "--job") {
        out.m_Job = true;
      } else if (arg == "--help" || arg == "-h") {
        // Parsing goes on after this, so a later unknown option still fails instead of showing the
        // help.
        out.m_Help = true;
      } else if (arg == "-x" || arg == "--one-file-system" || arg == "--mounts=leave-out") {
        // The job has no word for leaving mounts out: the helper that reads
        // it re-makes every mount point it lists. The scan never walks into
        // a mount either way; each is listed as one.
        error = arg + " cannot be carried by the job: a scan lists each mount point as one, never what it holds";
        return false;
      } else {
        error = "unknown option " + arg;
        return false;
      }
    } else if (arg.empty()) {
      // As for the tree commands: an empty operand would walk the working
      // folder.
      error = "an empty path was given";
      return false;
    } else {
      out.m_Sources.push_back(arg);
    }
  }
  // RunScan tests m_Json first, so without this check --job would be silently ignored.
  if (out.m_Json && out.m_Job) {
    error = "--json and --job are two forms of the same output; give one";
    return false;
  }
  // Help is the one request that needs no source.
  if (!out.m_Help && out.m_Sources.empty()) {
    error = "no SOURCE given";
    return false;
  }
  return true;
}

}  // namespace tnv::tool
