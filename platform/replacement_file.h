// A file that takes the place of an older one in a single step: written
// under a new name beside it, then renamed over it. A reader never sees half
// a file, and the writer never writes into whatever sits at the name.
//
// Used for files in the temporary folder that a program running with full
// rights writes (the scanner's list): such a program must never be turned
// into a writer of someone else's file, nor hang on a FIFO planted there.
#pragma once

#include <string>
#include <string_view>

#include "platform/error_codes.h"
#include "platform/file.h"

namespace tnv::platform {

class ReplacementFile {
 public:
  ReplacementFile() = default;
  ~ReplacementFile() { Discard(); }
  ReplacementFile(ReplacementFile&& other) noexcept;
  ReplacementFile& operator=(ReplacementFile&& other) noexcept;
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Opens a new, empty file for writing beside `path` (`file`). What is at
  // `path` now must be nothing or a regular file of this process's user;
  // anything else - a link, a directory, a FIFO, a device, another user's
  // file - is refused with 5 and left as it is. Nothing blocks on the way.
  [[nodiscard]] static ErrorCode Create(std::u16string_view path, FileHandle& file, ReplacementFile& out);

  // Puts the new file in place of `path` (close `file` first). Checks what is
  // at `path` once more, as Create does; on any failure the new file goes.
  [[nodiscard]] ErrorCode Commit();

  // Removes the new file unless it was committed.
  void Discard();

 private:
  std::u16string m_Path;
  std::u16string m_NewFile;  // empty once committed or discarded
};

}  // namespace tnv::platform
