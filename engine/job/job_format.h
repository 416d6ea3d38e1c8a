// The job: the serialized content of a container, as the writer of the
// argument file sends it and the helper reads it (ReadJob) and writes it
// (WriteAnchors, WriteJob). UTF-16 units, LF line ends, numbers in hex
// without "0x". Six sections, one after the other:
//
//   entry count, then per entry two lines:
//     path"attributes,root length,anchor index,last write high,last write low
//     target"creation high,creation low,last access high,last access low   (0x10 or 0x400 set)
//     file index,file size,volume serial,link count                          (otherwise)
//   anchor count, then per anchor:  source"destination"type,item,state
//   pattern count, then per pattern:  text"
//   volume serial
//   serial-table count, then per line:  root"serial
//   flags,flags2
//
// The target "nul" (exactly these three lower-case letters) means none.
//
// How the reader takes a job that is not well formed (a caller that carries a
// job out checks its text first, whole: job_check.h):
// - White space (CR included) before a number and after each line is
//   skipped, so CR LF reads like LF and a text cannot begin with white space.
// - A field that does not convert leaves its field as it was (zero for a new
//   entry) and the rest of that line is not read.
// - Counts are signed 32-bit: 0 or negative reads nothing. The end of the
//   file inside a section ends it; later sections then read nothing and keep
//   their defaults. Nothing is reserved or allocated from a count: a count
//   larger than what follows reads what is there.
// - A record whose first text is empty (the line begins with the quote)
//   cannot be read past; it ends its section like the end of the file.
// - A text longer than its buffer (kJobTextLimit, kJobRootLimit) does not
//   fit: the whole text up to its closing quote is consumed and dropped, so
//   the entry keeps an empty path (or no target, or the serial line is left
//   out), and the rest of the line is read as usual, which keeps the reader
//   in step with the following lines.
// - A text is cut at a unit of value 0, as the C string it is copied into.
// - A serial-table line is added only when both its root and its serial
//   converted.
// - An entry's anchor index that names no anchor of the job reads as -1 (no
//   anchor), and a root length past the end of the path reads as the path's
//   length, since the operations index the anchors and the path with them.
#pragma once

#include <cstddef>
#include <string_view>

namespace tnv {

// Longest text of a path, target, anchor or pattern field: the reading
// buffer holds 8192 units with the terminator.
inline constexpr std::size_t kJobTextLimit = 8191;
// Longest root of a serial-table line.
inline constexpr std::size_t kJobRootLimit = 259;
// The target text that means "no target".
inline constexpr std::u16string_view kJobNoTarget = u"nul";

}  // namespace tnv
