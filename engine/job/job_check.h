// Checking a job's text before any of it is carried out.
//
// ReadJob takes what it can of a job that is not well formed (job_format.h
// says how): that keeps the reader robust, but a job cut short would run in
// part, and a mirror whose source list ends early removes from its
// destination whatever the missing entries named. A caller that carries a
// job out checks its text first, whole, and hands ReadJob only the text that
// passed.
//
// Well formed is what WriteJob writes, read strictly:
// - every number, separator and quote where the format has it; numbers are
//   hex digits only (at most 8 for 32 bits, 16 for 64), counts below 2^31;
// - each line ends with LF or CR LF, the last one too: without its end a
//   line cut inside its last number would read as another number;
// - each text is not empty, fits its limit, holds no unit 0 and, where it
//   begins a line, does not begin with white space (the reader skips white
//   space between lines and would read another text);
// - there are exactly as many entries, anchors, patterns and serial lines as
//   the counts say;
// - each anchor's source and destination are full paths of the path style:
//   "/..." on Linux; on Windows under a drive, share or volume root ("C:\",
//   "\\srv\share\", "\\?\C:\", "\\?\UNC\srv\share\", "\\?\Volume{...}\"),
//   never relative to a current folder or drive;
// - each entry's anchor index names an anchor of the job (or is ffffffff,
//   none), and its root length lies within its path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/model/anchor_path.h"
#include "links/path_style.h"
#include "platform/utf16_reader.h"

namespace tnv {

// Strict input for a check: every unit taken from the reader is kept, so
// that what later runs is exactly the text that was checked, even if the
// file changes after the check.
class CheckedInput {
 public:
  CheckedInput(Utf16Reader& in, std::u16string& kept) : m_In(in), m_Kept(kept) {}

  int Peek() { return m_In.Peek(); }
  int Get();
  // The unit `unit`, taken; false (nothing taken) for any other.
  [[nodiscard]] bool Literal(char16_t unit);
  // One to `maxDigits` hex digits; false for none or more.
  [[nodiscard]] bool Hex(std::uint64_t& value, std::size_t maxDigits);
  [[nodiscard]] bool Hex32(std::uint32_t& value);
  [[nodiscard]] bool Hex64(std::uint64_t& value) { return Hex(value, 16); }
  // LF or CR LF.
  [[nodiscard]] bool LineEnd();
  // The units before the next `stop` (which is left unread): false when the
  // text is empty, longer than `limit`, holds a unit 0, or the end comes
  // first.
  [[nodiscard]] bool Text(char16_t stop, std::u16string& out, std::size_t limit);

 private:
  Utf16Reader& m_In;
  std::u16string& m_Kept;
};

// What a check learned of a job besides its well-formedness: the anchors,
// for the checks a caller makes on the roots.
struct CheckedJob {
  std::vector<AnchorPath> m_Anchors;
  std::size_t m_Entries = 0;
};

// Reads one job from `in` and says whether it is complete and well formed
// (see above). On false the input stands somewhere inside the job.
[[nodiscard]] bool CheckJob(CheckedInput& in, CheckedJob& out, PathStyle style = kNativePathStyle);

// Whether `path` is a full path of `style`: it names its root itself, and
// does not depend on a current folder or drive.
bool IsFullPath(std::u16string_view path, PathStyle style = kNativePathStyle);

}  // namespace tnv
