/*
 * Gives a test a private folder, an environment variable that is put back afterwards, and a child
 * process whose output is caught. RunProgram ties the child's standard streams to files in a
 * TempDir of its own, waits for the child to end and then reads the files. With files instead of
 * pipes, the child cannot block on a full pipe while the parent waits.
 */
#include "tests/support/test_support.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "platform/text.h"

namespace tnv::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tnvtest-XXXXXX").string();
  // mkdtemp replaces the X's in place, so the pattern must be writable and afterwards holds the
  // real name.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  m_Path = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Never follow links out of the folder: remove_all removes links, not targets.
  std::filesystem::remove_all(m_Path, ec);
}

ScopedEnvironmentVariable::ScopedEnvironmentVariable(std::string name) : m_Name(std::move(name)) {
  // Copied at once, because a later setenv may invalidate getenv's pointer. A variable that was
  // not set leaves m_Old empty, which differs from one set to "".
  if (const char* old = std::getenv(m_Name.c_str())) m_Old = old;
}

// The delegated constructor saves the old value before the body overwrites it.
ScopedEnvironmentVariable::ScopedEnvironmentVariable(std::string name, const std::string& value)
    : ScopedEnvironmentVariable(std::move(name)) {
  ::setenv(m_Name.c_str(), value.c_str(), 1);
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable() {
  if (m_Old) ::setenv(m_Name.c_str(), m_Old->c_str(), 1);
  else ::unsetenv(m_Name.c_str());
}

RunResult RunProgram(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                     const std::string& stdinText) {
  RunResult result;
  TempDir io;
  const std::string inPath = (io.Path() / "stdin").string();
  const std::string outPath = (io.Path() / "stdout").string();
  const std::string errPath = (io.Path() / "stderr").string();
  WriteBytes(inPath, stdinText);
  const pid_t child = ::fork();
  if (child < 0) return result;
  if (child == 0) {
    const int in = ::open(inPath.c_str(), O_RDONLY);
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    // Runs after the fork, so only the child's environment changes.
    for (const auto& [name, value] : env) {
      if (value.empty()) ::unsetenv(name.c_str());
      else ::setenv(name.c_str(), value.c_str(), 1);
    }
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    // execv needs the closing null and returns only when it fails; the child then ends with 127.
    // _exit skips the exit handlers copied from the test process.
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  result.m_ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.m_Stdout = ReadBytes(outPath);
  result.m_Stderr = ReadBytes(errPath);
  return result;
}

}  // namespace tnv::test
