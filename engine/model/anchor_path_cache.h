// The anchors of a container: the source roots of an operation with their
// destination roots, in job order. An entry refers to its anchor by position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/model/anchor_path.h"
#include "links/path_style.h"
#include "platform/error_codes.h"

namespace tnv {

class AnchorPathCache {
 public:
  // The style in which the anchors' paths are spelled: it decides what a
  // drive root is for FindAnchor and which prefix ResolveShares gives.
  explicit AnchorPathCache(PathStyle style = kNativePathStyle) : m_Style(style) {}
  virtual ~AnchorPathCache() = default;
  AnchorPathCache(const AnchorPathCache&) = default;
  AnchorPathCache& operator=(const AnchorPathCache&) = default;

  std::vector<AnchorPath> m_Paths;

  std::size_t Size() const { return m_Paths.size(); }
  bool Empty() const { return m_Paths.empty(); }
  const AnchorPath& operator[](std::size_t index) const { return m_Paths[index]; }
  AnchorPath& operator[](std::size_t index) { return m_Paths[index]; }
  void Append(AnchorPath anchor) { m_Paths.push_back(std::move(anchor)); }
  void Clear() { m_Paths.clear(); }
  PathStyle Style() const { return m_Style; }

  // The first anchor whose source contains `path` (PathContains: whole
  // components, by the style's rule for names). A source
  // that is a volume root ("\\?\C:\", or "/" on Linux) is compared without its
  // trailing separator, so it matches every path on that volume and the
  // remainder begins with that separator. Gives the position in `path` just
  // after the occurrence, and when asked for, the anchor's destination and
  // index; none when no anchor matches.
  std::optional<std::size_t> FindAnchor(std::u16string_view path, std::u16string* destination = nullptr,
                                        std::int32_t* index = nullptr) const;

  // Gives the path the server of a network share uses itself for `path` (the
  // share's own path followed by the part of `path` below the share root);
  // `path` comes without the long-path prefix. Non-zero when the share or its
  // server path cannot be found.
  using ShareResolver = std::function<ErrorCode(std::u16string_view path, std::u16string& serverPath)>;

  // For every anchor on a network drive (type 4), adds an alias anchor whose
  // source is the server's own path for it (type 10, same destination and
  // item word, state 0), so that link targets written in the server's form
  // are recognised as inside the tree. Anchors that cannot be resolved are
  // skipped silently. The default resolver asks the platform (on Linux: the
  // export path of an NFS mount, as the mount table names it).
  void ResolveShares();
  void ResolveShares(const ShareResolver& resolver);

 private:
  PathStyle m_Style;
};

}  // namespace tnv
