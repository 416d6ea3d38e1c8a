#include "uachelper/record_loop.h"

#include "uachelper/record_body.h"

namespace tnv {

ErrorCode RunRecords(ArgumentFile& file, HelperContext& context, std::span<const CommandEntry> commands) {
  while (!file.Eof()) {
    // A file ends between records; one that ends inside a record was cut
    // short, and what is left of that record is not run.
    if (file.AtEnd()) break;
    RecordHeader record;
    if (file.ReadRecordHeader(record) != RecordStatus::Ok) {
      context.m_Result = kErrInvalidData;
      break;
    }
    // The body is read and checked whole before anything of the record runs.
    std::u16string body;
    const BodyStatus bodyStatus = ReadRecordBody(file.Reader(), record.m_Command.m_Letter, body);
    if (bodyStatus == BodyStatus::Malformed) {
      context.m_Result = kErrInvalidData;
      break;
    }
    // Each command runs with the settings of the user its record names.
    context.m_UserToken = record.m_UserToken;
    context.m_Store.SelectRoot(context.m_UserToken);
    context.m_Store.ReadTnvSettings();

    const CommandEntry* command = FindCommand(commands, record.m_Command.m_Letter);
    if (command == nullptr) continue;
    // A multi-item command reads the text that was checked, not the file.
    Utf16Reader checkedBody(std::move(body));
    Utf16Reader& args = bodyStatus == BodyStatus::Ok ? checkedBody : file.Reader();
    CommandCall call{context, args, record.m_Command.m_Path1, record.m_Command.m_Path2};
    const ErrorCode outcome = command->m_Handler(call);
    if (command->m_SetsResult) context.m_Result = outcome;
  }
  return context.m_Result;
}

}  // namespace tnv
