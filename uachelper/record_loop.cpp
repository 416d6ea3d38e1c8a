#include "uachelper/record_loop.h"

namespace tnv {

ErrorCode RunRecords(ArgumentFile& file, HelperContext& context, std::span<const CommandEntry> commands) {
  while (!file.Eof()) {
    RecordHeader record;
    const RecordStatus status = file.ReadRecordHeader(record);
    if (status == RecordStatus::End) break;
    if (status == RecordStatus::Malformed) {
      context.m_Result = kErrInvalidData;
      break;
    }
    // Each command runs with the settings of the user its record names.
    context.m_UserToken = record.m_UserToken;
    context.m_Store.SelectRoot(context.m_UserToken);
    context.m_Store.ReadTnvSettings();

    const CommandEntry* command = FindCommand(commands, record.m_Command.m_Letter);
    if (command == nullptr) continue;
    CommandCall call{context, file.Reader(), record.m_Command.m_Path1, record.m_Command.m_Path2};
    const ErrorCode outcome = command->m_Handler(call);
    if (command->m_SetsResult) context.m_Result = outcome;
  }
  return context.m_Result;
}

}  // namespace tnv
