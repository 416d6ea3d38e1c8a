// The fixture of the tnv end-to-end tests: a temporary folder with its own
// settings store and temporary folder, and tnv run in it as a user runs it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace tnv::test {

#ifdef TNV_EXE_tnv

class TnvFixture : public testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(m_Temp / "tmp"); }

  RunResult Tnv(std::vector<std::string> args) const {
    args.insert(args.begin(), TNV_EXE_tnv);
    return RunProgram(args, {{"TARNVELL_REGISTRY_DIR", (m_Temp / "registry").string()},
                             {"TMPDIR", (m_Temp / "tmp").string()}});
  }
  // `pattern` with every "@" replaced by the test's folder.
  std::vector<std::string> ArgsIn(const std::vector<std::string>& pattern) const {
    std::vector<std::string> out;
    for (std::string arg : pattern) {
      for (std::size_t at = arg.find('@'); at != std::string::npos; at = arg.find('@', at + 1))
        arg.replace(at, 1, m_Temp.Str());
      out.push_back(arg);
    }
    return out;
  }
  std::filesystem::path P(const std::string& name) const { return m_Temp / name; }
  std::string S(const std::string& name) const { return P(name).string(); }

  TempDir m_Temp;
};

#endif

}  // namespace tnv::test
