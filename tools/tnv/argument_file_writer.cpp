#include "tools/tnv/argument_file_writer.h"

#include "platform/user_identity.h"
#include "platform/utf16_writer.h"

namespace tnv::tool {
namespace {

// No place is given for the progress window (left -1).
constexpr std::u16string_view kNoWindowRect = u"ffffffff,0,0,0\n";

}  // namespace

ErrorCode WriteArgumentFile(const std::u16string& path, char letter, const std::vector<const FileInfoContainer*>& jobs,
                            const std::u16string& tempvaultTarget) {
  Utf16Writer file;
  ErrorCode error = Utf16Writer::Open(path, Utf16Writer::Form::Binary, /*append=*/false, file);
  if (error != kErrSuccess) return error;
  // The two paths of a multi-item command are not used; the helper wants
  // them non-empty, so they name the first anchor's roots where a quote
  // cannot break the line.
  auto unusedPath = [&](bool source) -> std::u16string {
    if (jobs.empty() || jobs.front()->m_Anchors.Empty()) return u"-";
    const AnchorPath& anchor = jobs.front()->m_Anchors[0];
    const std::u16string& root = source ? anchor.m_Source : anchor.m_Destination;
    return root.empty() || root.find_first_of(u"\"\n") != std::u16string::npos ? u"-" : root;
  };
  std::u16string record = u"-";
  record += static_cast<char16_t>(letter);
  record += u" \"" + unusedPath(true) + u"\" \"" + unusedPath(false) + u"\"\n";
  record += platform::CurrentUserSid();
  record += u'\n';
  file.Write(record);
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    error = jobs[i]->WriteJob(file);
    if (error != kErrSuccess) return error;
    // v: the window line sits between its two jobs; the others end with it.
    const bool windowHere = letter == 'v' ? i == 0 : i + 1 == jobs.size();
    if (windowHere) file.Write(kNoWindowRect);
  }
  if (letter == 'v') {
    file.Write(tempvaultTarget);
    file.Write(u'\n');
  }
  return file.Close();
}

}  // namespace tnv::tool
