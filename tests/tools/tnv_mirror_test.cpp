// tnv mirror run as a user runs it, on both platforms: what the destination
// already holds stays as it is (the same file, not a fresh copy), what the
// source lacks goes. The destination's file has a second name outside the
// tree, so that a removal and copy again shows as a changed identity and a
// lower link count, read with the system's own calls.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/file_facts.h"
#include "tests/support/test_support.h"

namespace tnv {
namespace {

namespace fs = std::filesystem;

#ifdef TNV_EXE_tnv

class TnvMirrorTest : public ::testing::Test {
 protected:
  test::RunResult Tnv(std::vector<std::string> args) {
    args.insert(args.begin(), TNV_EXE_tnv);
    return test::RunProgram(args, {{"TARNVELL_REGISTRY_DIR", (m_Temp / "registry").string()}});
  }
  test::TempDir m_Temp;
};

TEST_F(TnvMirrorTest, WhatTheDestinationAlreadyHoldsIsKeptAndOnlyTheExtraGoes) {
  const fs::path src = m_Temp / "src";
  const fs::path dst = m_Temp / "dst";
  fs::create_directories(src / "sub");
  fs::create_directories(dst / "sub");
  for (const fs::path& root : {src, dst}) {
    test::WriteBytes(root / "same", "same bytes");
    test::WriteBytes(root / "sub" / "deeper", "also the same");
    ASSERT_FALSE(test::SetTimesNs(root / "same", 1'500'000'000LL * 1'000'000'000LL));
    ASSERT_FALSE(test::SetTimesNs(root / "sub" / "deeper", 1'500'000'000LL * 1'000'000'000LL));
  }
  test::WriteBytes(dst / "extra", "only here");
  ASSERT_FALSE(test::MakeHardLink(dst / "same", m_Temp / "outside-name"));
  const test::FileId before = test::FileIdOf(dst / "same");

  const test::RunResult run = Tnv({"mirror", src.string(), dst.string()});
  ASSERT_EQ(run.m_ExitCode, 0) << run.m_Stdout << run.m_Stderr;
  EXPECT_FALSE(test::Exists(dst / "extra"));
  EXPECT_EQ(test::FileIdOf(dst / "same"), before) << "removed and copied again";
  EXPECT_EQ(test::LinkCountOf(m_Temp / "outside-name"), 2u);
  EXPECT_EQ(test::ReadBytes(dst / "sub" / "deeper"), "also the same");
  EXPECT_TRUE(test::LeadsToDirectory(dst / "sub"));
}

#endif

}  // namespace
}  // namespace tnv
