// --argument-file: the helper's argument file for a tree command, so that an
// administrator can run the same operation with `TnvUacHelper FILE`.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/model/file_info_container.h"

namespace tnv::tool {

// A text the argument file cannot carry, and why ("holds a double quote").
struct UncarriedText {
  std::u16string m_Text;
  std::string m_Why;
};

// The first text of the jobs' frames (anchor roots, outer patterns,
// serial-table roots) or the Tempvault target that the helper could not read
// back as written; none when all fit. Without them there is no file to
// write, so a caller asks before writing.
[[nodiscard]] std::optional<UncarriedText> FindUncarriedText(const std::vector<const FileInfoContainer*>& jobs,
                                                             const std::u16string& tempvaultTarget);

// Writes one record "-<letter> "" """, the calling user's SID line, the
// command's body (the jobs and driver lines in the order the letter wants
// them: r, s, t one job and the window line; w two jobs and the window line;
// v a job, the window line, a job and the Tempvault target) into `path`,
// UTF-16LE without byte-order mark with LF line ends. An entry whose path or
// link target the file cannot carry is left out, with its failure added to
// `leftOut`, as a walk leaves out what it cannot take. The file is written
// under a new name beside `path` and put in its place at the end, so that a
// failure leaves no half-written file (and whatever was at `path` as it was).
// 0, or the error of writing (87 when a frame text does not fit: see
// FindUncarriedText).
[[nodiscard]] ErrorCode WriteArgumentFile(const std::u16string& path, char letter,
                                          const std::vector<const FileInfoContainer*>& jobs,
                                          const std::u16string& tempvaultTarget, FailureList& leftOut);

}  // namespace tnv::tool
