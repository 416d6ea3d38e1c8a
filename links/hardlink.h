// Creating one hard link, telling "made", "already there" and "failed" apart.
#pragma once

#include <cstdint>
#include <string_view>

#include "links/link_place.h"
#include "platform/error_codes.h"

namespace tnv {

// Makes `newName` a further name of the file `existing`. Gives 0 when the
// link was made; 183 when `newName` already names that very file (the thread's
// last error then reads 183 too); otherwise the error of the call that
// failed: 183 when `newName` is another file (it is never replaced), 2 when
// `existing` is missing, 17 across volumes, 1142 when the file has as many
// links as its file system allows.
[[nodiscard]] ErrorCode CreateHardlink(std::u16string_view existing, std::u16string_view newName);
// The same, made at `place` (see link_place.h).
[[nodiscard]] ErrorCode CreateHardlink(LinkPlace& place, std::u16string_view existing, std::u16string_view newName);

// The same, with the identity of the existing file given as its file index
// (as a tree entry recorded it) instead of read from the file: `existing` is
// only looked at when `newName` carries that index, to make sure the two are
// on one volume.
[[nodiscard]] ErrorCode CreateHardlinkToFileIndex(std::u16string_view existing, std::u16string_view newName,
                                                  std::uint64_t fileIndex);
[[nodiscard]] ErrorCode CreateHardlinkToFileIndex(LinkPlace& place, std::u16string_view existing,
                                                  std::u16string_view newName, std::uint64_t fileIndex);

// The form the tree operations call with one of their entries, whose
// `m_FileIndex` is the identity of the source file.
template <class Entry>
[[nodiscard]] ErrorCode CreateHardlinkToEntry(std::u16string_view existing, std::u16string_view newName, const Entry& entry) {
  return CreateHardlinkToFileIndex(existing, newName, entry.m_FileIndex);
}
template <class Entry>
[[nodiscard]] ErrorCode CreateHardlinkToEntry(LinkPlace& place, std::u16string_view existing,
                                              std::u16string_view newName, const Entry& entry) {
  return CreateHardlinkToFileIndex(place, existing, newName, entry.m_FileIndex);
}

}  // namespace tnv
