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
  std::filesystem::path P(const std::string& name) const { return m_Temp / name; }
  std::string S(const std::string& name) const { return P(name).string(); }

  TempDir m_Temp;
};

#endif

}  // namespace tnv::test
