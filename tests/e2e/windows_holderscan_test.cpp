// HolderScan on Windows, under Wine in CI: this test program loads the
// message-text module TarnvellShim.dll itself and must then be listed by the
// scanner as a process that holds it.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include <filesystem>
#include <string>

#include "tests/support/test_support.h"

#if defined(TNV_EXE_HolderScan) && defined(TNV_EXE_TnvUacHelper)

namespace tnv {
namespace {

namespace fs = std::filesystem;

fs::path OutputFile() {
  wchar_t temp[MAX_PATH + 1];
  const DWORD n = ::GetTempPathW(MAX_PATH + 1, temp);
  return fs::path(std::wstring(temp, n)) / L"TnvInstallerCollidingProcesses.txt";
}

std::string OwnImageName() {
  wchar_t path[MAX_PATH];
  const DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  const std::u8string name = fs::path(std::wstring(path, n)).filename().u8string();
  return std::string(name.begin(), name.end());
}

// The lines of the output: UTF-16LE without byte-order mark, each ended by LF.
std::string OutputAsAscii() {
  const std::string bytes = test::ReadBytes(OutputFile());
  std::string text;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) text.push_back(bytes[i + 1] == 0 ? bytes[i] : '?');
  return text;
}

TEST(WindowsHolderScan, ListsAProcessThatHoldsTheModuleOnceAndEndsWithZero) {
  const fs::path shim = fs::path(TNV_EXE_TnvUacHelper).parent_path() / "TarnvellShim.dll";
  const HMODULE held = ::LoadLibraryW(shim.c_str());
  ASSERT_NE(held, nullptr) << "TarnvellShim.dll beside the helper";
  std::error_code ec;
  fs::remove(OutputFile(), ec);

  const test::RunResult run = test::RunProgram({TNV_EXE_HolderScan});
  ::FreeLibrary(held);
  EXPECT_EQ(run.m_ExitCode, 0);
  const std::string lines = OutputAsAscii();
  const std::string own = OwnImageName() + "\n";
  const std::size_t at = lines.find(own);
  ASSERT_NE(at, std::string::npos) << lines;
  EXPECT_TRUE(at == 0 || lines[at - 1] == '\n');
  EXPECT_EQ(lines.find(own, at + 1), std::string::npos);
  EXPECT_EQ(lines.find('\r'), std::string::npos);
}

TEST(WindowsHolderScan, WithoutTheModuleThisProcessIsNotListed) {
  std::error_code ec;
  fs::remove(OutputFile(), ec);
  const test::RunResult run = test::RunProgram({TNV_EXE_HolderScan});
  EXPECT_EQ(run.m_ExitCode, 0);
  ASSERT_TRUE(fs::exists(OutputFile()));
  EXPECT_EQ(OutputAsAscii().find(OwnImageName()), std::string::npos);
}

}  // namespace
}  // namespace tnv

#endif
#endif  // _WIN32
