// HelperInvocation: one run of TnvUacHelper on an argument file written into
// the user's temporary folder, and ExplorerRestart, which uses it after OK
// or Apply when the restart flag is set.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "config/restart_flag.h"
#include "config/restart_services.h"
#include "platform/utf16_writer.h"

namespace tnv::config {

inline constexpr std::u16string_view kArgumentFileName = u"uachelper.args";
inline constexpr std::u16string_view kUnknownUserLine = u"S-0-0-00-0000000000-0000000000-0000000000-0000\n";
inline constexpr std::u16string_view kNotUsed = u"not used";

class HelperInvocation {
 public:
  explicit HelperInvocation(RestartServices& services) : m_Services(services) {}
  ~HelperInvocation();
  HelperInvocation(const HelperInvocation&) = delete;
  HelperInvocation& operator=(const HelperInvocation&) = delete;

  // Appends one record (command line and user line). The first call creates
  // the file, replacing an old one. False when the file cannot be created:
  // then there is nothing to run.
  [[nodiscard]] bool AddHelperCommand(char16_t letter, std::u16string_view path1, std::u16string_view path2);

  // Closes the file, runs the helper on it, waits, deletes the file and
  // returns the helper's exit code (0xFFFFFFFF when no helper ran).
  std::uint32_t RunHelper();

  const std::u16string& QuotedFilePath() const { return m_QuotedFilePath; }
  const std::u16string& TemporaryFolder() const { return m_TemporaryFolder; }

 private:
  std::u16string FilePath() const { return m_QuotedFilePath.substr(1); }

  RestartServices& m_Services;
  Utf16Writer m_Stream;
  bool m_Created = false;
  std::u16string m_TemporaryFolder;
  std::u16string m_QuotedFilePath;
};

inline constexpr std::uint32_t kNoHelperExitCode = 0xFFFFFFFFu;

// When the flag is set and the system has an Explorer: runs the helper with
// the single command z, then starts Explorer (the trace hook is told when
// that fails). Clears the flag in every case.
void ExplorerRestart(RestartFlag& flag = TheRestartFlag(), RestartServices& services = SystemRestartServices());

}  // namespace tnv::config
