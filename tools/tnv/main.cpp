// tnv: the command-line front end of Tarnvell.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/tnv/dupes_command.h"
#include "tools/tnv/scan_command.h"

namespace {

const char kUsage[] =
    "usage: tnv COMMAND [ARGS...]\n"
    "\n"
    "Commands:\n"
    "  scan    walk source trees and print their entries and hard-link groups\n"
    "  dupes   find the files of equal content in trees (reads only)\n"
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
  if (command == "dupes") return tnv::tool::RunDupes(args);
  std::fprintf(stderr, "tnv: unknown command %s\n%s", command.c_str(), kUsage);
  return 2;
}
