// tnvreg: query, add and delete values of the Tarnvell settings store from
// the command line, in the manner of reg.exe.
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"
#include "tools/tnvreg/tnvreg_run.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::cout << TNV_VERSION_LINE << '\n';
    return 0;
  }
  std::vector<std::u16string> args;
  for (int i = 1; i < argc; ++i) args.push_back(tnv::Utf8ToUtf16(argv[i]));
  const int code = tnv::tnvreg::RunTnvreg(args, std::cout, std::cerr);
  std::cout.flush();
  return code;
}
