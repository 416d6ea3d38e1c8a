// Links in the file system: hard links, symbolic links and junctions, reading
// what a name is as a link, and the identity that tells whether two names are
// one file. The link primitives build the helper's rules on top of these.
//
// Linux keeps junctions as symbolic links whose text is "/." followed by the
// absolute target ("/./srv/data"): the kernel resolves them like the target
// itself, any tool can follow them, and reading one back tells a junction from
// a symbolic link without any side file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error_codes.h"

namespace tnv::platform {

// Something exists under the name (GetFileAttributesW succeeds). A link
// counts as itself: a link to nothing exists.
bool NameExists(std::u16string_view path);

// The identity of the file a name leads to, links followed as opening the
// name would follow them: the volume (st_dev), the file index (st_ino) and
// the number of hard links.
struct FileIdentity {
  std::uint64_t m_Volume = 0;
  std::uint64_t m_FileIndex = 0;
  std::uint64_t m_LinkCount = 0;
};
// 2 when the name is missing, 3 when a folder on the way is, 5 for a
// directory (the name is opened as a file is, which a directory refuses).
[[nodiscard]] ErrorCode QueryFileIdentity(std::u16string_view path, FileIdentity& out);

// GetFullPathNameW: `path` made absolute against the current directory, with
// "." and ".." taken away by text and repeated separators joined; a trailing
// separator stays. Nothing is resolved on disk.
[[nodiscard]] ErrorCode FullPathName(std::u16string_view path, std::u16string& out);

// CreateDirectoryW: one directory; 183 when the name exists, 3 when its
// parent does not.
[[nodiscard]] ErrorCode MakeDirectory(std::u16string_view path);

// CreateHardLinkW: `newName` becomes another name of `existing` (a link is
// linked as itself, never followed). 2 when `existing` is missing, 3 when a
// folder on the way is, 183 when `newName` exists (nothing is replaced), 17
// across volumes, 1142 when the file has as many links as its file system
// allows, 5 for a directory. The existing file comes first, as in every hard
// link operation of ours; the name differs from the rule-keeping
// tnv::CreateHardlink so that the two cannot be taken for one another.
[[nodiscard]] ErrorCode MakeHardLink(std::u16string_view existing, std::u16string_view newName);

// CreateSymbolicLinkW: a symbolic link at `link` whose text is `target` as
// given (a relative text stays relative). 183 when the name exists, 3 when
// its folder is missing. Linux links have no file or directory flavour and
// need no privilege, so the two flags only matter on Windows.
[[nodiscard]] ErrorCode CreateSymbolicLink(std::u16string_view link, std::u16string_view target, bool directory,
                                           bool allowUnprivileged);

// The raw write of a symbolic link: the file or directory is made and the
// reparse data written into it; a failed write removes what was made. 183
// when the name exists, which is left untouched. On Linux the link is made
// with `printName` as its text, as CreateSymbolicLink would.
[[nodiscard]] ErrorCode WriteSymbolicLinkData(std::u16string_view link, std::u16string_view printName,
                                              std::u16string_view substituteName, std::uint32_t flags, bool directory);

// Makes `junction` a junction whose stored name is `substituteName` (on
// Linux the link text, "/./srv/data"): a missing name is created, an existing
// junction re-pointed, an existing empty directory turned into the junction
// (keeping its owner). A directory that is not empty gives 145 and is left as
// it was; another kind of link 4394; a file 267. A failure never leaves a
// directory removed or a new name behind.
[[nodiscard]] ErrorCode WriteJunction(std::u16string_view junction, std::u16string_view substituteName,
                                      std::u16string_view printName);

// What a name is as a link, without following it.
struct LinkData {
  enum class Form {
    None,          // not a link, or not readable
    SymbolicLink,  // m_Text holds the link's text (Linux: symbolic links and junctions)
    MountRoot,     // a directory that is the root of a mount
    ReparseData,   // m_ReparseData holds the reparse data (Windows)
  };
  Form m_Form = Form::None;
  std::u16string m_Text;
  std::vector<std::uint8_t> m_ReparseData;
};
LinkData ReadLinkData(std::u16string_view path);

}  // namespace tnv::platform
