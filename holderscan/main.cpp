// HolderScan: writes the image names of the running processes that have the
// shell extension module loaded to a file in the temporary folder, for the
// installer. It reads no arguments and always ends with exit code 0: the
// installer judges by the file alone.
#include <cstdio>
#include <cstring>

#include "holderscan/holder_list_file.h"
#include "holderscan/holder_scan.h"

namespace {

constexpr const char kHelp[] =
    "Usage: HolderScan\n"
    "\n"
    "Finds every running process that has the shell extension module\n"
    "TarnvellShim.dll loaded (the name anywhere in a module's path, ASCII letters\n"
    "in any case) and writes the image names of those processes, one per line,\n"
    "to TnvInstallerCollidingProcesses.txt in the temporary folder ($TMPDIR when\n"
    "it is a directory of your own, else /tmp/tarnvell-<uid>; %TEMP% on Windows).\n"
    "The file is UTF-16LE without byte-order mark, each line ended by LF; it is\n"
    "replaced on every run and empty when no process holds the module.\n"
    "\n"
    "The scan runs with the rights of whoever starts it and sees only the\n"
    "processes that user may read. --version prints the version; other arguments\n"
    "are ignored.\n"
    "The exit code is always 0.\n";

bool Asks(int argc, char** argv, const char* option) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], option) == 0) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (Asks(argc, argv, "--help")) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  // Asked for its version, it scans nothing and leaves the file as it is.
  if (Asks(argc, argv, "--version")) {
    std::puts(TNV_VERSION_LINE);
    return 0;
  }
  using namespace tnv::holderscan;
  const HolderSet holders = FindRunningHolders(kShimModuleNames);
  std::u16string path;
  // Neither a missing temporary folder nor a file that cannot be written is
  // reported: the installer finds no file, or an incomplete one, and decides.
  if (HolderListPath(path) == tnv::kErrSuccess) (void)WriteHolderList(path, holders);
  return 0;
}
