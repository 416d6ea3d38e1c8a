#include "tools/tnv/argument_file_writer.h"

#include "engine/job/job_format.h"
#include "platform/replacement_file.h"
#include "platform/user_identity.h"
#include "platform/utf16_writer.h"

namespace tnv::tool {
namespace {

// No place is given for the progress window (left -1).
constexpr std::u16string_view kNoWindowRect = u"ffffffff,0,0,0\n";
// The helper reads the Tempvault target into 8192 units with the terminator.
constexpr std::size_t kTargetLimit = 8191;

// Why a job text cannot be read back as written; empty when it can. A text
// that begins a line loses its leading white space to the reader.
std::string WhyNotCarried(std::u16string_view text, std::size_t limit, bool beginsLine) {
  if (text.empty()) return "is empty";
  if (text.find(u'"') != std::u16string_view::npos) return "holds a double quote";
  if (text.find(u'\0') != std::u16string_view::npos) return "holds a character of value 0";
  if (text.size() > limit) return "is longer than " + std::to_string(limit) + " characters";
  if (beginsLine && Utf16Reader::IsSpace(text.front())) return "begins with white space";
  return {};
}

// The Tempvault target is a line of its own, read up to its LF.
std::string WhyTargetNotCarried(std::u16string_view target) {
  if (target.find(u'\n') != std::u16string_view::npos) return "holds a line end";
  if (!target.empty() && target.back() == u'\r') return "ends with a carriage return";
  return WhyNotCarried(target, kTargetLimit, true);
}

}  // namespace

std::optional<UncarriedText> FindUncarriedText(const std::vector<const FileInfoContainer*>& jobs,
                                               const std::u16string& tempvaultTarget) {
  auto check = [](std::u16string_view text, std::string why) -> std::optional<UncarriedText> {
    if (why.empty()) return std::nullopt;
    return UncarriedText{std::u16string(text), std::move(why)};
  };
  for (const FileInfoContainer* job : jobs) {
    for (const AnchorPath& anchor : job->m_Anchors.m_Paths) {
      if (auto found = check(anchor.m_Source, WhyNotCarried(anchor.m_Source, kJobTextLimit, true))) return found;
      if (auto found = check(anchor.m_Destination, WhyNotCarried(anchor.m_Destination, kJobTextLimit, false)))
        return found;
    }
    for (const std::u16string& pattern : job->m_OuterPatternText) {
      if (auto found = check(pattern, WhyNotCarried(pattern, kJobTextLimit, true))) return found;
    }
    for (const auto& [root, serial] : job->m_SerialCache.m_SerialByRoot) {
      if (auto found = check(root, WhyNotCarried(root, kJobRootLimit, true))) return found;
    }
  }
  if (!tempvaultTarget.empty()) return check(tempvaultTarget, WhyTargetNotCarried(tempvaultTarget));
  return std::nullopt;
}

ErrorCode WriteArgumentFile(const std::u16string& path, char letter, const std::vector<const FileInfoContainer*>& jobs,
                            const std::u16string& tempvaultTarget, FailureList& leftOut) {
  platform::FileHandle handle;
  platform::ReplacementFile replacement;
  ErrorCode error = platform::ReplacementFile::Create(path, handle, replacement);
  if (error != kErrSuccess) return error;
  Utf16Writer file(std::move(handle), Utf16Writer::Form::Binary);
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
    error = jobs[i]->WriteJob(file, &leftOut);
    if (error != kErrSuccess) return error;  // the new file goes with `replacement`
    // v: the window line sits between its two jobs; the others end with it.
    const bool windowHere = letter == 'v' ? i == 0 : i + 1 == jobs.size();
    if (windowHere) file.Write(kNoWindowRect);
  }
  if (letter == 'v') {
    file.Write(tempvaultTarget);
    file.Write(u'\n');
  }
  error = file.Close();
  if (error != kErrSuccess) return error;
  return replacement.Commit();
}

}  // namespace tnv::tool
