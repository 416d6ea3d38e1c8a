// TnvUacHelper: runs the commands of one argument file on behalf of the shell
// extension and the configuration program.
#include <string>
#include <vector>

#include "platform/text.h"
#include "uachelper/uac_helper.h"

int main(int argc, char** argv) {
  std::vector<std::u16string> args;
  for (int i = 1; i < argc; ++i) args.push_back(tnv::Utf8ToUtf16(argv[i]));
  // The exit status keeps the result's low 8 bits on Linux (-1 shows as 255).
  return static_cast<int>(tnv::RunHelper(args));
}
