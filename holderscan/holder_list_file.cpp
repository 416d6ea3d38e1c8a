#include "holderscan/holder_list_file.h"

#include "platform/temp_folder.h"
#include "platform/utf16_writer.h"

namespace tnv::holderscan {

ErrorCode HolderListPath(std::u16string& out) {
  std::u16string path;
  if (const ErrorCode rc = platform::TempFolderPath(path); rc != kErrSuccess) return rc;
  path += kHolderListFileName;
  // A shortened path would name some other file; better no file at all.
  if (path.size() > kMaxHolderListPathUnits) return kErrFilenameExcedRange;
  out = std::move(path);
  return kErrSuccess;
}

ErrorCode WriteHolderList(std::u16string_view path, const HolderSet& holders) {
  Utf16Writer writer;
  if (const ErrorCode rc = Utf16Writer::Open(path, Utf16Writer::Form::Binary, false, writer); rc != kErrSuccess)
    return rc;
  for (const std::u16string& name : holders) {
    writer.Write(name);
    writer.Write(u'\n');
  }
  return writer.Close();
}

}  // namespace tnv::holderscan
