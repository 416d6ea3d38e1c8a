// Opening the operation log and its smart-move header.
#include "platform/temp_folder.h"
#include "platform/text.h"
#include "report/operation_log.h"

namespace tnv {

// `out` is assigned only after the folder lookup succeeds, so a failure leaves the caller's string
// unchanged.
ErrorCode OperationLogPath(std::u16string& out) {
  std::u16string folder;
  const ErrorCode rc = platform::TempFolderPath(folder);
  if (rc != kErrSuccess) return rc;
  out = std::move(folder);
  // No separator is inserted here, so the folder must already end with one.
  out += kOperationLogName;
  return kErrSuccess;
}

ErrorCode OpenOperationLog(bool append, Utf16Writer& out) {
  std::u16string path;
  const ErrorCode rc = OperationLogPath(path);
  if (rc != kErrSuccess) return rc;
  return Utf16Writer::Open(path, Utf16Writer::Form::Text, append, out);
}

void WriteSmartMoveHeader(Utf16Writer& log, std::uint32_t gFlags) {
  std::u16string text = u"SmartMove\nFlags: ";
  // Padded to eight digits: 0x2410 gives "Flags: 00002410".
  AppendHex(text, gFlags, 8);
  text += u'\n';
  log.Write(text);
}

}  // namespace tnv
