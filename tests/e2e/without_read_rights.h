// Running a program that must not read what its user may not read: root
// reads every folder, so as root the program runs with the capabilities that
// override file modes taken out of its bounding set (setpriv); anyone else
// runs it as it is.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace tnv::test {

inline std::vector<std::string> WithoutReadRights(std::vector<std::string> argv) {
  if (::geteuid() == 0)
    argv.insert(argv.begin(), {"/usr/bin/setpriv", "--bounding-set=-dac_override,-dac_read_search", "--"});
  return argv;
}

// Why `folder`, whose modes the test has taken away, can still be listed, or
// `item` inside it still be seen, by a program run through
// WithoutReadRights; empty when neither can.
inline std::string WhyStillReadable(const std::filesystem::path& folder, const std::filesystem::path& item) {
  if (::geteuid() == 0 && ::access("/usr/bin/setpriv", X_OK) != 0)
    return "setpriv is needed to run without root's rights";
  const RunResult r = RunProgram(WithoutReadRights(
      {"/bin/sh", "-c", "if ls \"$1\" >/dev/null 2>&1 && test -e \"$2\"; then exit 10; else exit 20; fi", "sh",
       folder.string(), item.string()}));
  if (r.m_ExitCode == 20) return {};
  if (r.m_ExitCode == 10) return "the folder stays readable here";
  return "the rights to read every file cannot be given up here: " + r.m_Stderr;
}

}  // namespace tnv::test
