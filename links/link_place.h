// Where the link primitives make their links: the final calls at a link's
// name. The primitives work out what to write (target texts, relative forms,
// the "already there" answers); a place decides how the name is reached. By
// default by full path; a destination tree reaches each name relative to its
// open parent folder, so that nothing is made through a folder that a link
// has replaced.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "links/link_kind.h"
#include "platform/error_codes.h"
#include "platform/links.h"

namespace tnv {

class LinkPlace {
 public:
  virtual ~LinkPlace() = default;

  // Questions about a name.
  virtual bool NameExists(std::u16string_view path) = 0;
  virtual LinkKind ReadLink(std::u16string_view path, std::u16string* target) = 0;
  [[nodiscard]] virtual ErrorCode QueryFileIdentity(std::u16string_view path, platform::FileIdentity& out) = 0;

  // The final calls (the codes of their platform namesakes).
  [[nodiscard]] virtual ErrorCode CreateSymbolicLink(std::u16string_view link, std::u16string_view text,
                                                     bool directory, bool allowUnprivileged) = 0;
  [[nodiscard]] virtual ErrorCode WriteSymbolicLinkData(std::u16string_view link, std::u16string_view printName,
                                                        std::u16string_view substituteName, std::uint32_t flags,
                                                        bool directory) = 0;
  [[nodiscard]] virtual ErrorCode WriteJunction(std::u16string_view junction, std::u16string_view substituteName,
                                                std::u16string_view printName) = 0;
  [[nodiscard]] virtual ErrorCode CreateHardLink(std::u16string_view newName, std::u16string_view existing) = 0;
  [[nodiscard]] virtual ErrorCode MakeDirectory(std::u16string_view path) = 0;
  [[nodiscard]] virtual ErrorCode RemoveDirectory(std::u16string_view path) = 0;
  // Mounts the volume `volumeName` on the directory (a trailing separator
  // allowed).
  [[nodiscard]] virtual ErrorCode MountVolume(std::u16string_view volumeName, std::u16string_view directory) = 0;
};

// The place of full paths, as the system resolves them.
LinkPlace& PathLinkPlace();

}  // namespace tnv
