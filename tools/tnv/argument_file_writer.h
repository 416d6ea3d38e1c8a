// --argument-file: the helper's argument file for a tree command, so that an
// administrator can run the same operation with `TnvUacHelper FILE`.
#pragma once

#include <string>
#include <vector>

#include "engine/model/file_info_container.h"

namespace tnv::tool {


// Writes one record "-<letter> "" """, the calling user's SID line, the
// command's body (the jobs and driver lines in the order the letter wants
// them: r, s, t one job and the window line; w two jobs and the window line;
// v a job, the window line, a job and the Tempvault target) into `path`,
// UTF-16LE without byte-order mark with LF line ends. 0, or the error of
// writing (87 when a job holds a text the helper could not read back).
[[nodiscard]] ErrorCode WriteArgumentFile(const std::u16string& path, char letter,
                                          const std::vector<const FileInfoContainer*>& jobs,
                                          const std::u16string& tempvaultTarget);

}  // namespace tnv::tool
