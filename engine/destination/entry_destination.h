// The destination path of an entry, as the tree operations build it: the
// destination of the entry's anchor with one trailing separator dropped (the
// base), followed by the entry's path below its source root. The base is
// copied only when the anchor changes from one entry to the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/model/anchor_path_cache.h"
#include "engine/model/file_info.h"
#include "links/path_forms.h"

namespace tnv {

class EntryDestination {
 public:
  // `capacity` is the size of the path buffer in UTF-16 units, terminator
  // included: a base and relative path that together do not fit are not
  // built.
  EntryDestination(const AnchorPathCache& anchors, std::size_t capacity) : m_Anchors(anchors), m_Capacity(capacity) {
    m_Text.reserve(capacity);
  }

  enum class Outcome {
    Built,
    NoAnchor,  // the entry's anchor index names no anchor
    TooLong,   // base and relative path do not fit the buffer
  };

  // Builds the destination of `entry`. `switched` tells whether the anchor
  // differs from the one of the previous call (the base was copied anew).
  Outcome Build(const FileInfo& entry, bool* switched = nullptr) {
    if (switched != nullptr) *switched = false;
    if (entry.m_AnchorIndex < 0 || static_cast<std::size_t>(entry.m_AnchorIndex) >= m_Anchors.Size()) {
      return Outcome::NoAnchor;
    }
    if (entry.m_AnchorIndex != m_Anchor) {
      std::u16string_view base = m_Anchors[static_cast<std::size_t>(entry.m_AnchorIndex)].m_Destination;
      if (!base.empty() && base.back() == Separator(m_Anchors.Style())) base.remove_suffix(1);
      m_Text.assign(base);
      m_BaseLength = base.size();
      m_Anchor = entry.m_AnchorIndex;
      if (switched != nullptr) *switched = true;
    }
    m_Text.resize(m_BaseLength);
    if (m_BaseLength + 1 > m_Capacity) return Outcome::TooLong;
    const std::u16string_view path = entry.m_Path.View();
    const std::u16string_view below = path.substr(std::min<std::size_t>(entry.m_RootLength, path.size()));
    if (m_BaseLength + below.size() + 1 > m_Capacity) return Outcome::TooLong;
    m_Text.append(below);
    return Outcome::Built;
  }

  // The path last built (or the base alone after Base()).
  std::u16string_view Path() const { return m_Text; }
  // The base of the current anchor.
  std::u16string_view Base() const { return std::u16string_view(m_Text).substr(0, m_BaseLength); }
  // Paths shown in log lines and as the current item leave out the long-path
  // prefix when the base has it.
  bool SkipsPrefix() const { return HasLongPathPrefix(Base(), m_Anchors.Style()); }
  std::u16string_view Shown(std::u16string_view path) const {
    const std::size_t prefix = LongPathPrefix(m_Anchors.Style()).size();
    return SkipsPrefix() && path.size() >= prefix ? path.substr(prefix) : path;
  }
  std::int32_t Anchor() const { return m_Anchor; }

 private:
  const AnchorPathCache& m_Anchors;
  std::size_t m_Capacity;
  std::u16string m_Text;
  std::size_t m_BaseLength = 0;
  std::int32_t m_Anchor = -1;
};

}  // namespace tnv
