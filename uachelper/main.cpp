// TnvUacHelper: runs the commands of one argument file on behalf of the shell
// extension and the configuration program.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/model/diagnostics.h"
#include "platform/text.h"
#include "uachelper/uac_helper.h"

namespace {

constexpr const char kUsage[] =
    "Usage: TnvUacHelper ARGUMENT-FILE\n"
    "\n"
    "Runs the records of ARGUMENT-FILE in order, on behalf of the shell extension\n"
    "and the configuration program. The file is UTF-16LE without byte-order mark,\n"
    "lines ended by LF; each record is a command line -<letter> \"<path 1>\" \"<path 2>\"\n"
    "and a user line with the user's SID, e.g. S-1-22-1-1000.\n"
    "\n"
    // Every entry is "letters, two spaces or more, text", one line each, so
    // that help2man makes each its own paragraph of the manual page.
    "Single-item commands:\n"
    "  D, F        directory / file symbolic link at path 1 to path 2\n"
    "  d, f        the same, with a relative link text\n"
    "  E, G, e, g  re-point the symbolic link at path 1 to path 2\n"
    "  h           hard link at path 2 to the existing file path 1\n"
    "  j           junction at path 1 to the directory path 2\n"
    "  l           re-point the junction at path 1 to path 2\n"
    "  k           remove the empty directory path 1\n"
    "  m           mount the volume of path 1 at the directory path 2\n"
    "  n           unmount the mount point path 1 and remove the directory\n"
    "  o           re-point the mount point path 2 to the volume of path 1\n"
    "  z           ask whether Explorer may be restarted, and end it on Yes\n"
    "\n"
    "Multi-item commands, followed by their jobs:\n"
    "  r           smart move\n"
    "  s           smart copy\n"
    "  t           smart clone\n"
    "  v           Tempvault copy\n"
    "  w           mirror\n"
    "\n"
    "The exit code is the result of the last single-item command (0 for success,\n"
    "else a Windows error code, its low 8 bits on Linux), 1 when none ran, 13 when\n"
    "a record breaks the format, 255 for a wrong argument count or when backup mode\n"
    "is set but its privileges cannot be enabled. Each command runs with the\n"
    "settings of the user its record names (settings store: see tnvreg --help).\n";

// The engine's diagnostics, on standard error.
void PrintDiagnostic(std::string_view line) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::puts(TNV_VERSION_LINE);
    return 0;
  }
  tnv::SetDiagnosticSink(&PrintDiagnostic);
  std::vector<std::u16string> args;
  for (int i = 1; i < argc; ++i) args.push_back(tnv::Utf8ToUtf16(argv[i]));
  // The exit status keeps the result's low 8 bits on Linux (-1 shows as 255).
  return static_cast<int>(tnv::RunHelper(args));
}
