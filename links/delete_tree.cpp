// DeleteTree: everything below a directory, depth first, links removed as
// links. The descent goes through directories the deletion opened itself
// (relative to their parent on Linux), so a directory swapped for a link to
// somewhere else while it runs is never followed.
#include "links/delete_tree.h"

#include "links/delete_file.h"
#include "links/link_target.h"
#include "links/path_forms.h"
#include "links/path_style.h"
#include "platform/console_output.h"
#include "platform/last_error.h"
#include "platform/text.h"
#include "platform/tree_directory.h"

namespace tnv {

namespace {

constexpr std::uint32_t kDirectoryAttribute = 0x10;
constexpr std::uint32_t kReparseAttribute = 0x400;

void PrintPathLine(std::u16string_view before, std::u16string_view path, std::u16string_view after) {
  std::u16string line(before);
  line += path;
  line += after;
  platform::PrintToConsole(line);
}

void PrintPathError(std::u16string_view before, std::u16string_view path, ErrorCode error) {
  std::u16string line(before);
  line += path;
  line += u"': ";
  AppendHex(line, error, 8);
  line += u"\n";
  platform::PrintToConsole(line);
}

LinkKind KindOf(const platform::TreeEntry& entry, const std::u16string& path) {
  if (entry.m_IsMountRoot) return LinkKind::MountPoint;
  if (entry.m_HasLinkText) return DecodeLinkText(entry.m_LinkText, nullptr);
  if ((entry.m_Attributes & kReparseAttribute) != 0) return ReadLinkTarget(path, nullptr);
  return LinkKind::None;
}

void DeleteBelow(platform::TreeDirectory& directory, std::u16string& path, DeleteCounters& counters) {
  platform::TreeEntry entry;
  while (directory.Next(entry)) {
    const std::size_t cut = path.size();
    path += Separator(kNativePathStyle);
    path += entry.m_Name;
    if ((entry.m_Attributes & kDirectoryAttribute) != 0) {
      switch (KindOf(entry, path)) {
        case LinkKind::None: {
          {
            platform::TreeDirectory child;
            if (child.OpenChild(directory, entry.m_Name) == kErrSuccess) DeleteBelow(child, path, counters);
          }
          ++counters.m_Directories;
#ifdef _WIN32
          const bool removed = RemoveDirectoryReported(path, false);
          const ErrorCode error = removed ? kErrSuccess : platform::LastError();
#else
          // Relative to the open parent: the name cannot lead elsewhere.
          const ErrorCode error = directory.RemoveSubdirectory(entry.m_Name);
          const bool removed = error == kErrSuccess;
          PrintPathLine(removed ? u"Removing '" : u"Could not remove '", WithoutLongPathPrefix(path), u"'\n");
#endif
          if (!removed) PrintPathError(u"Remove Dir Failed '", path, error);
          break;
        }
        case LinkKind::Junction:
          (void)directory.RemoveSubdirectory(entry.m_Name);  // not checked, as the listing counts it anyway
          ++counters.m_Junctions;
          break;
        case LinkKind::SymbolicLink: {
          const ErrorCode error = directory.RemoveSubdirectory(entry.m_Name);
          if (error != kErrSuccess) PrintPathError(u"Del Failed '", path, error);
          ++counters.m_Symlinks;
          break;
        }
        case LinkKind::MountPoint:
          break;  // the volume behind it is never entered, and the mount point stays
      }
    } else {
#ifdef _WIN32
      const bool deleted = DeleteFileForced(path, entry.m_Attributes);
#else
      const bool deleted = directory.RemoveFile(entry.m_Name) == kErrSuccess;
#endif
      if (!deleted) PrintPathLine(u"Could not delete '", path, u"'\n");
      ++counters.m_Files;
      counters.m_Bytes += entry.m_Size;
    }
    path.resize(cut);
  }
}

}  // namespace

std::uint32_t DeleteTreeBelow(const platform::DirectoryHandle& parent, std::u16string_view name, std::u16string& path,
                              DeleteCounters& counters) {
  platform::TreeDirectory top;
  if (top.OpenBelow(parent, name) != kErrSuccess) return kDeleteTreeDone;
  DeleteBelow(top, path, counters);
  return kDeleteTreeDone;
}

std::uint32_t DeleteTree(std::u16string& path, DeleteCounters& counters) {
  platform::TreeDirectory top;
  if (top.Open(path) != kErrSuccess) return kDeleteTreeDone;
  DeleteBelow(top, path, counters);
  return kDeleteTreeDone;
}

}  // namespace tnv
