#include "tools/tnv/tree_destination.h"

#include "engine/model/path_contains.h"
#include "links/path_style.h"
#include "links/real_location.h"
#include "platform/directory_walk.h"
#include "platform/text.h"
#include "platform/volumes.h"
#include "tools/tnv/error_text.h"

namespace tnv::tool {
namespace {

constexpr char16_t kSeparator = Separator(kNativePathStyle);

// Built by appending: GCC 12 at -O3 sees a false overlap (-Wrestrict) in
// "'" + std::string.
std::string Quoted(std::u16string_view path) {
  std::string quoted(1, '\'');
  quoted += Utf16ToUtf8(path);
  quoted += '\'';
  return quoted;
}

bool IsDirectory(std::u16string_view path, bool& exists) {
  platform::ItemStatus status;
  exists = platform::StatusOfPath(path, /*follow=*/true, status) == kErrSuccess;
  if (!exists) {
    // A link to nothing still takes the name.
    platform::ItemStatus own;
    exists = platform::StatusOfPath(path, /*follow=*/false, own) == kErrSuccess;
    return false;
  }
  return (status.m_Attributes & kAttrDirectory) != 0;
}

std::u16string_view ParentOf(std::u16string_view path) {
  const std::size_t cut = path.find_last_of(kSeparator);
  if (cut == std::u16string_view::npos) return {};
  if (cut == 0 || (kNativePathStyle == PathStyle::Windows && cut == 2 && path[1] == u':'))
    return path.substr(0, cut + 1);  // the root keeps its separator
  return path.substr(0, cut);
}

// Whether the walk can list the directory and tell something of its items:
// the first item's status is taken too, since a directory that may be read
// but not searched lists names and nothing more.
ErrorCode ListingError(std::u16string_view path) {
  platform::DirectoryListing listing;
  if (const ErrorCode opened = listing.Open(path, /*follow=*/true); opened != kErrSuccess) return opened;
  const platform::NativeChar* name = nullptr;
  std::size_t length = 0;
  ErrorCode error = kErrSuccess;
  if (!listing.Next(name, length, error)) return error;  // empty, or the listing failed
  platform::ItemStatus status;
  return listing.Status(name, status);
}

}  // namespace

bool IsExistingDirectory(std::u16string_view path) {
  bool exists = false;
  return IsDirectory(path, exists);
}

std::u16string_view LastComponent(std::u16string_view path) {
  while (path.size() > 1 && path.back() == kSeparator) path.remove_suffix(1);
  const std::size_t cut = path.find_last_of(kSeparator);
  return cut == std::u16string_view::npos ? path : path.substr(cut + 1);
}

bool ResolveTreePairs(const TreeOptions& options, std::vector<TreePair>& out, std::string& error,
                      std::vector<std::string>* warnings) {
  out.clear();
  std::vector<std::u16string> realSources;  // of the pairs in `out`, in order
  const TreeCommand command = options.m_Command;
  std::u16string destination;
  if (platform::AbsolutePath(Utf8ToUtf16(options.m_Destination), destination) != kErrSuccess) {
    error = "cannot make " + Quoted(Utf8ToUtf16(options.m_Destination)) + " absolute";
    return false;
  }
  bool destinationExists = false;
  const bool destinationIsDirectory = IsDirectory(destination, destinationExists);
  const char* destinationName = command == TreeCommand::Backup ? "VAULT" : "DEST";
  if (destinationExists && !destinationIsDirectory) {
    error = std::string(destinationName) + " " + Quoted(destination) + " exists and is not a directory";
    return false;
  }
  const bool rootToRoot = command == TreeCommand::Mirror || command == TreeCommand::Backup;
  const bool into = !rootToRoot && !options.m_TargetIsCopy && destinationExists;
  if (!into && options.m_Sources.size() > 1) {
    error = "DEST " + Quoted(destination) + " is not an existing directory, and there are several SOURCEs";
    return false;
  }

  for (const std::string& text : options.m_Sources) {
    std::u16string source;
    if (platform::AbsolutePath(Utf8ToUtf16(text), source) != kErrSuccess) {
      error = "cannot make " + Quoted(Utf8ToUtf16(text)) + " absolute";
      return false;
    }
    bool exists = false;
    if (!IsDirectory(source, exists)) {
      error = "SOURCE " + Quoted(source) + (exists ? " is not a directory" : " does not exist");
      return false;
    }
    // A mirror of a SOURCE it cannot list would take DEST for extra, whole;
    // a backup of one would be the last backup again, passed off as new.
    if (command == TreeCommand::Mirror || command == TreeCommand::Backup) {
      if (const ErrorCode unreadable = ListingError(source); unreadable != kErrSuccess) {
        error = "SOURCE " + Quoted(source) + " cannot be read: " + ErrorText(unreadable);
        return false;
      }
    }
    TreePair pair{source, destination};
    if (into) {
      const std::u16string_view name = LastComponent(source);
      if (name.empty() || name == u"/" ) {
        error = "SOURCE " + Quoted(source) + " has no name to copy it under; use -T";
        return false;
      }
      if (pair.m_Destination.back() != kSeparator) pair.m_Destination += kSeparator;
      pair.m_Destination += name;
    }
    // The new root's folder must be there, as cp wants it.
    bool parentExists = false;
    const std::u16string parent(ParentOf(pair.m_Destination));
    if (!parent.empty() && !IsDirectory(parent, parentExists)) {
      error = std::string(destinationName) + " " + Quoted(pair.m_Destination) + ": the folder " + Quoted(parent) +
              (parentExists ? " is not a directory" : " does not exist");
      return false;
    }
    const std::u16string realSource = RealLocation(source);
    const std::u16string realDestination = RealLocation(pair.m_Destination);
    if (PathsEqual(realSource, realDestination)) {
      error = "SOURCE " + Quoted(source) + " and " + destinationName + " " + Quoted(pair.m_Destination) +
              " are the same directory";
      return false;
    }
    if (PathContains(realDestination, realSource).has_value()) {
      error = std::string(destinationName) + " " + Quoted(pair.m_Destination) + " is inside SOURCE " + Quoted(source);
      return false;
    }
    // A move into its own ancestor, or a mirror onto it, would remove the
    // source with what the destination holds beyond it.
    const bool removesAtDestination = command == TreeCommand::Move || command == TreeCommand::Mirror;
    if (removesAtDestination && PathContains(realSource, realDestination).has_value()) {
      error = "SOURCE " + Quoted(source) + " is inside DEST " + Quoted(pair.m_Destination);
      return false;
    }
    // Several SOURCEs run as one operation: a repeated one would be copied
    // twice onto itself, two with one name onto the same folder, and one
    // inside another would be copied again while it is being walked.
    bool repeated = false;
    for (std::size_t i = 0; i < out.size() && !repeated; ++i) {
      if (PathsEqual(realSource, realSources[i])) {
        repeated = true;
      } else if (PathsEqual(pair.m_Destination, out[i].m_Destination)) {
        error = "SOURCEs " + Quoted(out[i].m_Source) + " and " + Quoted(source) + " would both become " +
                Quoted(pair.m_Destination);
        return false;
      } else if (PathContains(realSource, realSources[i]).has_value()) {
        error = "SOURCE " + Quoted(source) + " is inside SOURCE " + Quoted(out[i].m_Source);
        return false;
      } else if (PathContains(realSources[i], realSource).has_value()) {
        error = "SOURCE " + Quoted(out[i].m_Source) + " is inside SOURCE " + Quoted(source);
        return false;
      }
    }
    if (repeated) {
      if (warnings != nullptr)
        warnings->push_back("warning: source directory " + Quoted(source) + " specified more than once");
      continue;
    }
    realSources.push_back(realSource);
    out.push_back(std::move(pair));
  }
  return true;
}

}  // namespace tnv::tool
