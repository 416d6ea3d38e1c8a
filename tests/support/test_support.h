// Shared helpers for the tests: a temporary folder that cleans up after
// itself, an environment variable set for a while, running a program as a
// user would, and raw file I/O that does not go through the code under test.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tnv::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return m_Path; }
  std::string Str() const { return m_Path.string(); }
  std::filesystem::path operator/(const std::string& name) const { return m_Path / name; }

 private:
  std::filesystem::path m_Path;
};

// An environment variable changed for the object's lifetime: the value it
// had (or its absence) comes back at the end. The first form only keeps the
// value, for a test that sets the variable itself.
class ScopedEnvironmentVariable {
 public:
  explicit ScopedEnvironmentVariable(std::string name);
  ScopedEnvironmentVariable(std::string name, const std::string& value);
  ~ScopedEnvironmentVariable();
  ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
  ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

 private:
  std::string m_Name;
  std::optional<std::string> m_Old;
};

struct RunResult {
  int m_ExitCode = -1;  // the exit status, or -1 when the program was killed
  std::string m_Stdout;
  std::string m_Stderr;
};

// Runs `argv` (argv[0] is the program path) with extra environment variables
// (an empty value removes one) and standard input from `stdinText`.
RunResult RunProgram(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env = {},
                     const std::string& stdinText = {});

// A path in the form a job gives it: on Windows with the long-path prefix
// ("\\?\"), which the walk puts before every path it lists; on Linux as it is.
std::u16string LongForm(const std::filesystem::path& path);

// `prefix` followed by `number` in decimal ("d" and 7 give "d7"). Built by
// appending: "d" + std::to_string() draws a false -Wrestrict from GCC 12 at
// -O3, which a plain Release build shows.
inline std::string Numbered(std::string_view prefix, long long number) {
  std::string text(prefix);
  text += std::to_string(number);
  return text;
}

std::string ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::string& bytes);
// UTF-16LE bytes of an ASCII/UTF-8 text, without byte-order mark.
std::string Utf16LeBytes(const std::string& utf8);

}  // namespace tnv::test
