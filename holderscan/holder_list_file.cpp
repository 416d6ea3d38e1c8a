#include "holderscan/holder_list_file.h"

#include "platform/replacement_file.h"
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
  // The scanner may run as root: the list is written as a new file of ours
  // and renamed into place, never written into what is at the name.
  platform::ReplacementFile replacement;
  platform::FileHandle file;
  if (const ErrorCode rc = platform::ReplacementFile::Create(path, file, replacement); rc != kErrSuccess) return rc;
  Utf16Writer writer(std::move(file), Utf16Writer::Form::Binary);
  for (const std::u16string& name : holders) {
    writer.Write(name);
    writer.Write(u'\n');
  }
  if (const ErrorCode rc = writer.Close(); rc != kErrSuccess) return rc;  // the new file goes with `replacement`
  return replacement.Commit();
}

}  // namespace tnv::holderscan
