// tnv: the command-line front end of Tarnvell.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/model/diagnostics.h"
#include "platform/console_output.h"
#include "tools/tnv/dupes_command.h"
#include "tools/tnv/link_command.h"
#include "tools/tnv/scan_command.h"
#include "tools/tnv/tree_command.h"
#include "tools/tnv/usage_error.h"

namespace {

const char kUsage[] =
    "usage: tnv COMMAND [ARGS...]\n"
    "\n"
    "Commands:\n"
    "  copy    copy trees, keeping hard-link groups and re-aiming links\n"
    "  clone   rebuild trees whose files are hard links of the originals\n"
    "  mirror  make a tree equal to another, removing what the source lacks\n"
    "  backup  make a dated backup that shares unchanged files with the last one\n"
    "  move    move a tree and re-aim the links that pointed into it\n"
    "  link    make a hard link, symbolic link, junction or mount point\n"
    "  relink  give an existing symbolic link, junction or mount point a new target\n"
    "  scan    walk source trees and print their entries and hard-link groups\n"
    "  dupes   find the files of equal content in trees (reads only)\n"
    "\n"
    "The tree commands take -v (--itemize): a line per item the run changed, its\n"
    "code and its path relative to SOURCE (DEST for removals); --dry-run prints the\n"
    "same lines and changes nothing. The codes are the log's:\n"
    "  +f file copied (new or replaced)  +d folder created  +h file cloned as a link\n"
    "  *h name linked into its hard-link group   +s, +j, +m link made (& for + when\n"
    "  its target is missing)   -f, -d, -s, -j, -m, -r removed\n"
    "\n"
    "`tnv COMMAND --help` explains a command; `tnv --version` prints the version.\n";

// The engine's diagnostics, on standard error.
void PrintDiagnostic(std::string_view line) {
  // A string_view need not end in a null byte, so the length travels as the precision of "%.*s",
  // which must be an int; printing data() with plain "%s" could read past the view.
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

}  // namespace

// Compares the first argument with each command name exactly, case included, and returns the
// chosen command's result as the exit status. Help and version are answered before any sink or
// output handling is set up.
int main(int argc, char** argv) {
  // Guards both argv[1] below and the range argv + 2 to argv + argc, which would run backwards
  // with argc 1.
  if (argc < 2) return tnv::tool::UsageError("tnv", "missing command");
  const std::string command = argv[1];
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (command == "--version") {
    std::puts(TNV_VERSION_LINE);
    return 0;
  }
  // Set before any command runs, so that engine messages go to standard error and stay out of a
  // job or JSON written to standard output.
  tnv::SetDiagnosticSink(&PrintDiagnostic);
  // Output piped into a reader that stops early (`tnv mirror --dry-run |
  // head`) must not kill tnv before it removes its temporary files, nor in
  // the middle of the work.
  tnv::platform::KeepRunningWhenOutputCloses();
  // Drops the program and command names: `tnv scan --json src` has argc 4 and gives {"--json",
  // "src"}. With argc 2 the list is empty, and the command's own parser decides whether that is an
  // error.
  const std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "scan") return tnv::tool::RunScan(args);
  if (command == "dupes") return tnv::tool::RunDupes(args);
  using tnv::tool::TreeCommand;
  // The five tree commands share one entry point; the enum value selects the options accepted and
  // the operation run.
  if (command == "copy") return tnv::tool::RunTreeCommand(TreeCommand::Copy, args);
  if (command == "clone") return tnv::tool::RunTreeCommand(TreeCommand::Clone, args);
  if (command == "mirror") return tnv::tool::RunTreeCommand(TreeCommand::Mirror, args);
  if (command == "backup") return tnv::tool::RunTreeCommand(TreeCommand::Backup, args);
  if (command == "move") return tnv::tool::RunTreeCommand(TreeCommand::Move, args);
  if (command == "link") return tnv::tool::RunLinkCommand(args, /*replace=*/false);
  if (command == "relink") return tnv::tool::RunLinkCommand(args, /*replace=*/true);
  // Reached only when no name matched, since each branch above returns.
  return tnv::tool::UsageError("tnv", "unknown command " + command);
}
