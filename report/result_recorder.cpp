#include "report/result_recorder.h"

#include <utility>

namespace tnv {

void ResultRecorder::Write(const OutcomeRow& row, std::u16string_view path, std::uint64_t size, ErrorCode error,
                           bool failureLine, const OutcomeRow& counted) {
  for (const Counter counter : counted.m_Items)
    if (counter != kNoCounter) m_Statistics.Add(counter);
  for (const Counter counter : counted.m_Bytes)
    if (counter != kNoCounter) m_Statistics.Add(counter, size);
  m_Log.WriteOutcome(row, path);
  if (failureLine && row.m_FailureKind != kNoFailure)
    m_Failures.emplace_back(row.m_FailureKind, path, error == kErrAlreadyExists ? kErrFileExists : error);
}

void ResultRecorder::Record(Outcome outcome, std::u16string_view path, std::uint64_t size, ErrorCode error) {
  const OutcomeRow& row = RowOf(outcome);
  Write(row, path, size, error, true, row);
}

void ResultRecorder::Record(Outcome outcome, std::u16string_view path, std::uint64_t size, ErrorCode error,
                            FailureList& stepRecords) {
  const bool told = !stepRecords.empty();
  const OutcomeRow& row = RowOf(outcome);
  for (PathNameStatus& record : stepRecords) {
    // A failed item's own records stand for its failure: one reading 183
    // would be left out of the failure lines while the row's counter moves.
    if (row.m_FailureKind != kNoFailure && record.m_Error == kErrAlreadyExists) record.m_Error = kErrFileExists;
    m_Failures.push_back(std::move(record));
  }
  stepRecords.clear();
  // An item with a failure line is a failed item in the counts as well, so
  // that the Failed column, the failure lines and the exit status agree; its
  // item line still says what was done.
  const bool stepFailed = told && row.m_FailureKind == kNoFailure && row.m_StepFailed != Outcome::Count;
  Write(row, path, size, error, !told, stepFailed ? RowOf(row.m_StepFailed) : row);
}

}  // namespace tnv
