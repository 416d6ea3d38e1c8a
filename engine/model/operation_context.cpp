/*
 * Sends item lines and change notices to the job's log and listener, or holds them in a capture
 * for later. A holding sink keeps the threshold and listener of the sink it copies, so it captures
 * only what would have had an effect. Write replays a capture in order and looks up the row of
 * each recorded outcome again.
 */
#include "engine/model/operation_context.h"

#include "report/operation_log.h"

namespace tnv {

LogSink::LogSink(Utf16Writer* log, bool& firstJsonLine, const JobOptions& options)
    : m_Log(log),
      m_FirstJsonLine(&firstJsonLine),
      m_Flags((options.m_LogThreshold & kLogThresholdBits) | (options.m_JsonLog ? kLogJsonBit : 0)) {}

LogSink::LogSink(Utf16Writer* log, bool& firstJsonLine, const JobOptions& options, const ChangeListener* changes)
    : LogSink(log, firstJsonLine, options) {
  m_Changes = changes;
}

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

void LogSink::WriteOutcome(const OutcomeRow& row, std::u16string_view path) const {
  const bool change = m_Changes != nullptr && !row.m_Change.empty();
  if (m_Capture != nullptr) {
    // Held back whole, so that the notice keeps its place among the lines.
    const bool line = m_Log != nullptr && !row.m_Log.empty() && row.m_Level >= (m_Flags & kLogThresholdBits);
    // A change is kept even when its line is below the threshold or there is no log, since the
    // listener must still hear of it on replay.
    if (line || change)
      m_Capture->push_back(
          CapturedLogItem{std::u16string(row.m_Log), std::u16string(path), row.m_Level, row.m_Outcome});
    return;
  }
  if (!row.m_Log.empty()) Item(row.m_Log, path, row.m_Level);
  if (change) m_Changes->Changed(row, path);
}

void LogSink::Write(const LogCapture& lines) const {
  // The capture is not emptied here. It must not be the one this sink holds into, as appending
  // would invalidate the loop.
  for (const CapturedLogItem& line : lines) {
    if (line.m_Outcome != Outcome::Count)
      WriteOutcome(RowOf(line.m_Outcome), line.m_Path);
    else
      Item(line.m_Format, line.m_Path, line.m_Level);
  }
}

}  // namespace tnv
