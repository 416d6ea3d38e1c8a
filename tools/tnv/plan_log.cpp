#include "tools/tnv/plan_log.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/copy_item.h"
#include "platform/local_time.h"
#include "platform/process.h"
#include "platform/temp_folder.h"
#include "platform/text.h"
#include "platform/utf16_writer.h"
#include "tools/tnv/error_text.h"

namespace tnv::tool {
namespace {

constexpr std::u16string_view kWhat = u"+=-.*&#~";     // what happened
constexpr std::u16string_view kItemType = u"dfhjsmr";  // to what

// The path as the standard streams take it: the wide path on Windows, the
// file name's own bytes elsewhere.
std::filesystem::path StreamPath(const std::u16string& path) {
#ifdef _WIN32
  return std::filesystem::path(path);
#else
  return std::filesystem::path(Utf16ToUtf8(path));
#endif
}

// The bytes of a file from `offset` on; none when it cannot be read.
std::string ReadBytesFrom(const std::u16string& path, std::uint64_t offset) {
  std::ifstream in(StreamPath(path), std::ios::binary);
  if (!in) return {};
  in.seekg(static_cast<std::streamoff>(offset));
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The log's UTF-16LE units from `offset` on, without a leading byte-order
// mark.
std::u16string ReadUnits(const std::u16string& path, std::uint64_t offset) {
  const std::string bytes = ReadBytesFrom(path, offset);
  std::u16string units;
  units.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  if (!units.empty() && units.front() == u'\uFEFF') units.erase(0, 1);
  return units;
}

}  // namespace

bool IsLogItemLine(std::u16string_view line) {
  if (!line.empty() && line.front() == u'\u00B0') {
    line.remove_prefix(1);  // "°f", "°=f", "°~f"
    if (!line.empty() && (line.front() == u'=' || line.front() == u'~')) line.remove_prefix(1);
    return line.size() >= 2 && line[0] == u'f' && line[1] == u' ';
  }
  return line.size() >= 3 && kWhat.find(line[0]) != std::u16string_view::npos &&
         kItemType.find(line[1]) != std::u16string_view::npos && line[2] == u' ';
}

PlanLog::~PlanLog() { Discard(); }

void PlanLog::Discard() {
  if (m_Temporary) (void)platform::DeleteFileName(m_Path);  // nothing to do when it was never made
  m_Temporary = false;
}

bool PlanLog::Attach(const std::string& logFile, bool utf16, DriverContext& context, std::string& error) {
  m_Utf16 = true;  // the plan's own file
  if (!logFile.empty()) {
    m_Utf16 = utf16;
    // The log is appended to: what it held before is not this plan's.
    m_Path = Utf8ToUtf16(logFile);
    std::ifstream in(StreamPath(m_Path), std::ios::binary | std::ios::ate);
    if (in) m_Offset = static_cast<std::uint64_t>(in.tellg());
  } else {
    std::u16string folder;
    const ErrorCode found = platform::TempFolderPath(folder);
    if (found != kErrSuccess) {
      error = "no temporary folder for the plan: " + ErrorText(found);
      return false;
    }
    // A name of this process and this moment; a second plan of the same
    // process within the same instant gets its own counter.
    static std::atomic<std::uint32_t> counter{0};
    const platform::SystemTime now = platform::LocalTimeNow();
    std::string name = "tnv-plan-" + std::to_string(platform::CurrentProcessId()) + "-" +
                       std::to_string(now.m_Hour * 10000u + now.m_Minute * 100u + now.m_Second) + "-" +
                       std::to_string(now.m_Milliseconds) + "-" + std::to_string(counter.fetch_add(1)) + ".log";
    m_Path = folder + Utf8ToUtf16(name);
    m_Temporary = true;
  }
  const std::u16string path = m_Path;
  const Utf16Writer::Form form = m_Utf16 ? Utf16Writer::Form::Text : Utf16Writer::Form::Utf8Text;
  context.m_OpenLog = [path, form](bool append, Utf16Writer& out) { return Utf16Writer::Open(path, form, append, out); };
  return true;
}

std::vector<std::string> PlanLog::ItemLines() const {
  const std::u16string units = m_Utf16 ? ReadUnits(m_Path, m_Offset) : Utf8ToUtf16(ReadBytesFrom(m_Path, m_Offset));
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < units.size()) {
    std::size_t end = units.find(u'\n', start);
    if (end == std::u16string::npos) end = units.size();
    std::u16string_view line(units.data() + start, end - start);
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    if (IsLogItemLine(line)) lines.push_back(Utf16ToUtf8(line));
    start = end + 1;
  }
  return lines;
}

}  // namespace tnv::tool
