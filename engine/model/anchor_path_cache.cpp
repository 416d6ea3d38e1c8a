#include "engine/model/anchor_path_cache.h"

#include "engine/model/path_contains.h"
#include "links/path_forms.h"
#include "platform/volume_info.h"

namespace tnv {
namespace {

// The form of an anchor source that FindAnchor searches for: a volume root
// loses its trailing separator ("\\?\C:\" becomes "\\?\C:", "/" becomes "").
std::u16string_view SearchForm(std::u16string_view source, PathStyle style) {
  const std::u16string_view rest = WithoutLongPathPrefix(source, style);
  bool volumeRoot = false;
  if (style == PathStyle::Windows) {
    volumeRoot = rest.size() == 3 && ((rest[0] >= u'A' && rest[0] <= u'Z') || (rest[0] >= u'a' && rest[0] <= u'z')) &&
                 rest[1] == u':' && rest[2] == u'\\';
  } else {
    volumeRoot = rest == u"/";
  }
  return volumeRoot ? source.substr(0, source.size() - 1) : source;
}

}  // namespace

std::optional<std::size_t> AnchorPathCache::FindAnchor(std::u16string_view path, std::u16string* destination,
                                                       std::int32_t* index) const {
  for (std::size_t i = 0; i < m_Paths.size(); ++i) {
    // A job's source that did not fit its buffer is empty; it keeps its
    // index but must not match every path.
    if (m_Paths[i].m_Source.empty()) continue;
    const std::optional<std::size_t> after = PathContains(path, SearchForm(m_Paths[i].m_Source, m_Style), m_Style);
    if (!after) continue;
    if (destination != nullptr) *destination = m_Paths[i].m_Destination;
    if (index != nullptr) *index = static_cast<std::int32_t>(i);
    return after;
  }
  return std::nullopt;
}

void AnchorPathCache::ResolveShares() {
  ResolveShares([](std::u16string_view path, std::u16string& serverPath) {
    return platform::NetworkServerPath(path, serverPath);
  });
}

void AnchorPathCache::ResolveShares(const ShareResolver& resolver) {
  std::vector<AnchorPath> aliases;
  for (const AnchorPath& anchor : m_Paths) {
    if (anchor.m_Type != kAnchorTypeNetwork) continue;
    std::u16string serverPath;
    if (resolver(WithoutLongPathPrefix(anchor.m_Source, m_Style), serverPath) != 0 || serverPath.empty()) continue;
    AnchorPath alias;
    alias.m_Source = std::u16string(LongPathPrefix(m_Style)) + serverPath;
    alias.m_Destination = anchor.m_Destination;
    alias.m_Type = kAnchorTypeServerAlias;
    alias.m_Item = anchor.m_Item;
    alias.m_State = 0;
    aliases.push_back(std::move(alias));
  }
  for (AnchorPath& alias : aliases) m_Paths.push_back(std::move(alias));
}

}  // namespace tnv
