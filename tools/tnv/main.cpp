// tnv: the command-line front end of Tarnvell.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/tnv/link_command.h"
#include "tools/tnv/scan_command.h"

namespace {

const char kUsage[] =
    "usage: tnv COMMAND [ARGS...]\n"
    "\n"
    "Commands:\n"
    "  link    make a hard link, symbolic link, junction or mount point\n"
    "  relink  give an existing symbolic link, junction or mount point a new target\n"
    "  scan    walk source trees and print their entries and hard-link groups\n"
    "\n"
    "`tnv COMMAND --help` explains a command.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string command = argv[1];
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  const std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "scan") return tnv::tool::RunScan(args);
  if (command == "link") return tnv::tool::RunLinkCommand(args, /*replace=*/false);
  if (command == "relink") return tnv::tool::RunLinkCommand(args, /*replace=*/true);
  std::fprintf(stderr, "tnv: unknown command %s\n%s", command.c_str(), kUsage);
  return 2;
}
