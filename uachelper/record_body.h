// The body of a multi-item record: what follows its user line, by letter.
//
//   r, s, t   a job, the window line
//   w         a job (the source), a job (the destination), the window line
//   v         a job (the last backup), the window line, a job (the source),
//             the new backup's path
//
// The window line is "left,top,right,bottom" in hex; the path line is the
// text up to its LF. The record loop reads a record's body whole and checks
// it before the command runs; the command then reads the checked text, never
// the file again, so that a body cut short or garbled runs not even in part.
#pragma once

#include <string>

#include "platform/utf16_reader.h"

namespace tnv {

enum class BodyStatus {
  None,       // the letter has no body; nothing was read
  Ok,         // the body is complete and well formed
  Malformed,  // it is not, or it asks for a tree to be mirrored onto its own ancestor
};

// Reads the body of a `letter` record from `file` into `text` and checks it:
// each job as CheckJob reads it, each line as the format gives it, every
// line ended by LF (or CR LF), the new backup's path a full path. A mirror
// (w) whose source root lies inside its destination root, or a Tempvault
// copy (v) whose source root lies inside the new backup, with links
// resolved, is malformed too: running it would remove the source with what
// the destination holds beyond it.
[[nodiscard]] BodyStatus ReadRecordBody(Utf16Reader& file, char16_t letter, std::u16string& text);

}  // namespace tnv
