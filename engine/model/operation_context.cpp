#include "engine/model/operation_context.h"

#include "report/operation_log.h"

namespace tnv {

LogSink::LogSink(Utf16Writer* log, bool& firstJsonLine, const JobOptions& options)
    : m_Log(log),
      m_FirstJsonLine(&firstJsonLine),
      m_Flags((options.m_LogThreshold & kLogThresholdBits) | (options.m_JsonLog ? kLogJsonBit : 0)) {}

LogSink LogSink::HoldingInto(LogCapture& capture, const LogSink& like) {
  LogSink sink = like;
  sink.m_Capture = &capture;
  return sink;
}

void LogSink::Item(std::u16string_view format, std::u16string_view path, std::uint32_t level) const {
  if (m_Log == nullptr) return;
  if (m_Capture != nullptr) {
    if (level < (m_Flags & kLogThresholdBits)) return;  // would not be written either
    m_Capture->push_back(CapturedLogItem{std::u16string(format), std::u16string(path), level});
    return;
  }
  tnv::LogItem(m_Log, *m_FirstJsonLine, format, path, m_Flags, level);
}

void LogSink::Write(const LogCapture& lines) const {
  for (const CapturedLogItem& line : lines) Item(line.m_Format, line.m_Path, line.m_Level);
}

}  // namespace tnv
