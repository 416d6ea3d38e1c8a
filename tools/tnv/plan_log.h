// The log of a --dry-run: the plan's operation log goes into a file of its
// own (a private file in the temporary folder, or the --log file when one is
// given), and afterwards its item lines are printed on standard output.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "drivers/drivers.h"

namespace tnv::tool {

class PlanLog {
 public:
  PlanLog() = default;
  PlanLog(const PlanLog&) = delete;
  PlanLog& operator=(const PlanLog&) = delete;
  // Removes the temporary file, when one was made.
  ~PlanLog();

  // Points the context's log at the plan's file: `logFile` (its name in
  // UTF-8; written as UTF-16 text when `utf16`, else as UTF-8 text) when not
  // empty, else a new name in the temporary folder. False, with `error`,
  // when the temporary folder cannot be used.
  [[nodiscard]] bool Attach(const std::string& logFile, bool utf16, DriverContext& context, std::string& error);

  // The item lines the plan logged, in UTF-8, without the line ends: not the
  // anchor section, the failure lines or the report.
  std::vector<std::string> ItemLines() const;

  // Removes the temporary file now, when one was made (its lines read
  // already): output that is cut short must not leave it behind.
  void Discard();

 private:
  std::u16string m_Path;
  std::uint64_t m_Offset = 0;  // where this plan's lines begin in the file
  bool m_Temporary = false;
  bool m_Utf16 = true;  // the file's form
};

// Whether a log line (without its line end) is an item line: a code of two
// characters (three for the re-linking codes, which begin with U+00B0), a
// space, and the path.
bool IsLogItemLine(std::u16string_view line);

}  // namespace tnv::tool
