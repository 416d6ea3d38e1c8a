// One call records what happened to one item: the recorder moves the
// counters, writes the item line and the failure record that the item's row
// of the outcome table (report/outcome_table.h) names.
//
// A recorder holds only references (the operation's statistics, its failure
// list and its log), so an operation makes one where it has those three, or
// keeps one beside them.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/error_codes.h"
#include "report/copy_statistics.h"
#include "report/outcome_table.h"
#include "report/path_name_status.h"

namespace tnv {

// Where item lines go: the operation's log, which filters them by its own
// threshold and writes them plain or as JSON records.
class ItemLines {
 public:
  virtual void WriteItem(std::u16string_view format, std::u16string_view path, std::uint32_t level) const = 0;
  // One recorded outcome: its item line, when the row has one. A log that
  // also tells a listener of the run's changes (report::ChangeListener)
  // hears of them here.
  virtual void WriteOutcome(const OutcomeRow& row, std::u16string_view path) const {
    if (!row.m_Log.empty()) WriteItem(row.m_Log, path, row.m_Level);
  }

 protected:
  ItemLines() = default;
  ItemLines(const ItemLines&) = default;
  ItemLines& operator=(const ItemLines&) = default;
  ~ItemLines() = default;
};

// Who hears of every change a run makes on the disk (a row with m_Change),
// with the item's full path, in the order the log's item lines have. A
// program subscribes one to show them; it may be called from several worker
// threads, one call at a time per thread.
class ChangeListener {
 public:
  virtual void Changed(const OutcomeRow& row, std::u16string_view path) const = 0;

 protected:
  ChangeListener() = default;
  ChangeListener(const ChangeListener&) = default;
  ChangeListener& operator=(const ChangeListener&) = default;
  ~ChangeListener() = default;
};

class ResultRecorder {
 public:
  ResultRecorder(CopyStatistics& statistics, FailureList& failures, const ItemLines& log)
      : m_Statistics(statistics), m_Failures(failures), m_Log(log) {}
  ResultRecorder(const ResultRecorder&) = delete;
  ResultRecorder& operator=(const ResultRecorder&) = delete;

  // Records `outcome` for the item at `path`: its counters (the bytes ones by
  // `size`), its item line with `path`, its failure record with `path` and
  // `error`. A failed item keeps its failure line even when the error is
  // 183, which the failure lines leave out as "already as required": it is
  // recorded as 80 (the name exists).
  void Record(Outcome outcome, std::u16string_view path, std::uint64_t size = 0, ErrorCode error = kErrSuccess);

  // The same for a step whose helper keeps failure records of its own (the
  // content copier's streams and attributes, a removal that cleared the way):
  // they join the list first, and a failure row adds its own record only when
  // they hold none, since they already tell why the item failed. An item of a
  // succeeding row with such records failed in part: it keeps its item line
  // and moves the counters of the row's failed form (m_StepFailed).
  void Record(Outcome outcome, std::u16string_view path, std::uint64_t size, ErrorCode error,
              FailureList& stepRecords);

  CopyStatistics& Statistics() const { return m_Statistics; }
  FailureList& Failures() const { return m_Failures; }

 private:
  // Writes `row`'s item line and failure record and moves `counted`'s counters.
  void Write(const OutcomeRow& row, std::u16string_view path, std::uint64_t size, ErrorCode error, bool failureLine,
             const OutcomeRow& counted);

  CopyStatistics& m_Statistics;
  FailureList& m_Failures;
  const ItemLines& m_Log;
};

}  // namespace tnv
