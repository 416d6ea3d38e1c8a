/*
 * Creates throw-away folders, runs a program with its standard streams tied to files, and moves
 * raw bytes to and from disk. RunProgram rests on the rest: inside a TempDir it writes the input
 * with WriteBytes, forks, waits for the child, and collects both outputs with ReadBytes. The
 * outputs must be read before returning, because the folder is removed with its TempDir.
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

#include "platform/text.h"

namespace tnv::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tnvtest-XXXXXX").string();
  // The template has to end in six X's, which mkdtemp overwrites with the name it made.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  m_Path = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Never follow links out of the folder: remove_all removes links, not targets.
  std::filesystem::remove_all(m_Path, ec);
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
  // A failed fork gives the default result: exit code -1 and empty outputs, the same code as for a
  // killed child.
  if (child < 0) return result;
  if (child == 0) {
    const int in = ::open(inPath.c_str(), O_RDONLY);
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    for (const auto& [name, value] : env) {
      if (value.empty()) ::unsetenv(name.c_str());
      else ::setenv(name.c_str(), value.c_str(), 1);
    }
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    // The array must end in null for execv, which searches no PATH, so argv[0] has to be a usable
    // path. A program that cannot be started shows up as exit code 127.
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  // A signal may interrupt the wait; without the retry, status would be read before the child has
  // ended.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  result.m_ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.m_Stdout = ReadBytes(outPath);
  result.m_Stderr = ReadBytes(errPath);
  return result;
}

// Binary mode keeps line ends as they are. A file that cannot be opened reads as an empty string.
std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Utf16LeBytes(const std::string& utf8) {
  const std::u16string units = Utf8ToUtf16(utf8);
  std::string bytes;
  for (char16_t u : units) {
    // Low byte first: the unit 0x20AC becomes AC 20.
    bytes.push_back(static_cast<char>(u & 0xFF));
    bytes.push_back(static_cast<char>(u >> 8));
  }
  return bytes;
}

}  // namespace tnv::test
