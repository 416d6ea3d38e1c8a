// The tnvreg program without its process: runs one command line, writes what
// reg.exe would show to `out` and errors to `err`, and returns the exit code
// (0 success, 1 any error).
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tnv::tnvreg {

[[nodiscard]] int RunTnvreg(const std::vector<std::u16string>& args, std::ostream& out, std::ostream& err);

}  // namespace tnv::tnvreg
