// TnvUacHelper as the writers run it: records in the argument file's form, the
// file written as UTF-16LE without byte-order mark in a test's own folder,
// and the helper started on it with the settings store kept in that folder.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace tnv::test {

// The user line of a writer that cannot name the user.
inline constexpr const char* kPlaceholderUser = "S-0-0-00-0000000000-0000000000-0000000000-0000";

// One record: "-%c \"%s\" \"%s\"" and the user line, each ended by `lineEnd`.
inline std::string HelperRecord(char letter, const std::string& path1, const std::string& path2,
                                const std::string& user = kPlaceholderUser, const std::string& lineEnd = "\n") {
  return std::string("-") + letter + " \"" + path1 + "\" \"" + path2 + "\"" + lineEnd + user + lineEnd;
}

// Writes `utf8` as the argument file "uachelper.args" in `dir`; gives its path.
inline std::filesystem::path WriteArgumentFile(const std::filesystem::path& dir, const std::string& utf8) {
  const std::filesystem::path path = dir / "uachelper.args";
  WriteBytes(path, Utf16LeBytes(utf8));
  return path;
}

// The settings store of a helper run in `dir`: never the machine's own.
inline std::map<std::string, std::string> HelperEnvironment(const std::filesystem::path& dir) {
  return {{"TARNVELL_REGISTRY_DIR", (dir / "registry").string()}};
}

#ifdef TNV_EXE_TnvUacHelper

// Runs the helper on an argument file of `records` written in `dir`; gives
// its exit code.
inline int RunHelperOnRecords(const std::filesystem::path& dir, const std::vector<std::string>& records) {
  std::string text;
  for (const std::string& record : records) text += record;
  const std::filesystem::path args = WriteArgumentFile(dir, text);
  return RunProgram({TNV_EXE_TnvUacHelper, args.string()}, HelperEnvironment(dir)).m_ExitCode;
}

#endif

}  // namespace tnv::test
