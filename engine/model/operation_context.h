// What one tree operation carries from step to step besides the container it
// works on: the job's options, the counters, the failure list, the progress
// channel (and with it the user's cancel), and where its item lines go. As
// coreutils hands one copy-options record down its copy instead of a dozen
// arguments.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/model/job_options.h"
#include "platform/utf16_writer.h"
#include "report/copy_statistics.h"
#include "report/path_name_status.h"
#include "report/progress_channel.h"
#include "report/result_recorder.h"

namespace tnv {

// One item line held back instead of written (see LogSink::HoldingInto).
struct CapturedLogItem {
  std::u16string m_Format;
  std::u16string m_Path;
  std::uint32_t m_Level = 0;
  // A recorded outcome (its line and its change notice, written together);
  // Count for a bare line.
  Outcome m_Outcome = Outcome::Count;
};
using LogCapture = std::vector<CapturedLogItem>;

// Where an operation's item lines go: into the job's log, plain or JSON and
// from the level the job's options ask for; into a capture that holds them
// back (a copy thread's lines wait there until they can be written in the
// order one worker would write them); or nowhere. Cheap to copy; it refers to
// the log, its JSON state and the capture, which must outlive it.
class LogSink : public ItemLines {
 public:
  // Writes nothing.
  LogSink() = default;
  // Writes into `log` (nothing when null). `firstJsonLine` is the log's
  // "a JSON record was written" state.
  LogSink(Utf16Writer* log, bool& firstJsonLine, const JobOptions& options);
  // The same, also telling `changes` (when not null) of every change.
  LogSink(Utf16Writer* log, bool& firstJsonLine, const JobOptions& options, const ChangeListener* changes);

  // A sink that holds back into `capture` every line `like` would write.
  static LogSink HoldingInto(LogCapture& capture, const LogSink& like);

  // One item line: `format` with `path` in place of its "%s", when `level`
  // reaches the log's threshold.
  void Item(std::u16string_view format, std::u16string_view path, std::uint32_t level) const;
  // Writes lines held back earlier, in their order.
  void Write(const LogCapture& lines) const;
  // The same as Item, for the result recorder.
  void WriteItem(std::u16string_view format, std::u16string_view path, std::uint32_t level) const override {
    Item(format, path, level);
  }
  // The outcome's item line, and its notice to the change listener.
  void WriteOutcome(const OutcomeRow& row, std::u16string_view path) const override;

 private:
  Utf16Writer* m_Log = nullptr;
  bool* m_FirstJsonLine = nullptr;
  std::uint32_t m_Flags = 0;  // the threshold and JSON bits, as the log's writer takes them
  LogCapture* m_Capture = nullptr;
  const ChangeListener* m_Changes = nullptr;
};

struct OperationContext {
  const JobOptions& m_Options;
  CopyStatistics& m_Statistics;
  FailureList& m_Failures;
  ProgressChannel* m_Channel = nullptr;  // none: no progress shown, no cancel possible
  LogSink m_Log;

  // The same operation counting into other statistics and failures, its
  // lines going to `log` (a step whose results are kept apart).
  OperationContext With(CopyStatistics& statistics, FailureList& failures, LogSink log) const {
    return OperationContext{m_Options, statistics, failures, m_Channel, log};
  }
  // Records each item's outcome into this operation's counters, failure
  // list and log.
  ResultRecorder Recorder() const { return ResultRecorder(m_Statistics, m_Failures, m_Log); }
  bool Cancelled() const { return m_Channel != nullptr && m_Channel->Cancelled(); }
  // The cancel flag the content copier polls (none without a channel).
  const std::atomic<std::uint32_t>* CancelFlag() const { return m_Channel != nullptr ? &m_Channel->m_Cancel : nullptr; }
};

}  // namespace tnv
