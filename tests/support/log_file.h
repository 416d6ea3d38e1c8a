// Reading the operation log back without the code under test: UTF-16LE,
// beginning with a byte-order mark, every line ended by CR LF; or, without
// that mark, tnv's UTF-8 log with LF line ends.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tnv::test {

inline constexpr char16_t kBom = u'\xFEFF';

// The file's bytes as UTF-16LE units; byte-order mark and CR LF are kept.
std::u16string ReadUtf16Units(const std::filesystem::path& path);

// A log file's lines and what its form was.
struct LogFileText {
  std::vector<std::string> m_Lines;  // UTF-8, each without its CR LF
  bool m_Bom = false;                // it began with the byte-order mark
  bool m_LastLineEnded = true;       // nothing followed the last CR LF
  bool m_LoneLineFeed = false;       // an LF without CR before it
};

// The lines of the log at `path`, split at CR LF, the byte-order mark taken
// off; text after the last CR LF counts as a line too. A file that does not
// begin with the mark is read as UTF-8 split at LF (m_LoneLineFeed set when
// it has any line).
LogFileText ReadLogFile(const std::filesystem::path& path);

// The lines alone.
inline std::vector<std::string> LogLines(const std::filesystem::path& path) { return ReadLogFile(path).m_Lines; }

}  // namespace tnv::test
