#include "platform/links.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/posix/errno_map.h"
#include "platform/posix/link_text.h"
#include "platform/posix/native_path.h"
#include "platform/posix/missing_name.h"
#include "platform/text.h"

namespace tnv::platform {
namespace {

// A name in the same folder as `nativePath` that nobody else uses, for
// building a link beside the one it is to replace.
std::string SiblingTemporaryName(const std::string& nativePath) {
  static std::atomic<unsigned> counter{0};
  std::string name = ParentOf(nativePath);
  if (name.back() != '/') name.push_back('/');
  name += ".tnv-junction-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
  return name;
}

// Replaces the link at `nativePath` by a new one with `text` in one rename, so
// that the name never goes missing in between.
[[nodiscard]] ErrorCode ReplaceLink(const std::string& nativePath, const std::string& text, const struct stat& old) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string temporary = SiblingTemporaryName(nativePath);
    if (::symlink(text.c_str(), temporary.c_str()) != 0) {
      if (errno == EEXIST) continue;
      return Win32ErrorFromErrno(errno, ErrnoUse::CreateName);
    }
    // The new link keeps the owner of the one it replaces; best effort.
    (void)::lchown(temporary.c_str(), old.st_uid, old.st_gid);
    if (::rename(temporary.c_str(), nativePath.c_str()) != 0) {
      const int error = errno;
      ::unlink(temporary.c_str());
      return Win32ErrorFromErrno(error, ErrnoUse::CreateName);
    }
    return kErrSuccess;
  }
  return kErrAlreadyExists;
}

// Turns the empty directory at `nativePath` into a link with `text`. A full
// directory refuses its removal (145) and is left alone; if the link cannot
// be made after all, the directory is made again.
[[nodiscard]] ErrorCode ReplaceEmptyDirectory(const std::string& nativePath, const std::string& text, const struct stat& old) {
  if (::rmdir(nativePath.c_str()) != 0) {
    if (errno == EEXIST) return kErrDirNotEmpty;  // some file systems report a full directory so
    return Win32ErrorFromErrno(errno);
  }
  if (::symlink(text.c_str(), nativePath.c_str()) != 0) {
    const int error = errno;
    if (::mkdir(nativePath.c_str(), old.st_mode & 07777) == 0) {
      (void)::chown(nativePath.c_str(), old.st_uid, old.st_gid);
    }
    return Win32ErrorFromErrno(error, ErrnoUse::CreateName);
  }
  (void)::lchown(nativePath.c_str(), old.st_uid, old.st_gid);
  return kErrSuccess;
}

[[nodiscard]] ErrorCode CreateLink(std::u16string_view link, std::u16string_view text) {
  // An empty link text cannot be stored.
  if (text.empty()) return kErrInvalidParameter;
  std::string nativeLink;
  if (const ErrorCode error = NativePath(link, nativeLink)) return error;
  const std::string nativeText = Utf16ToUtf8(text);
  if (::symlink(nativeText.c_str(), nativeLink.c_str()) != 0) return Win32ErrorFromErrno(errno, ErrnoUse::CreateName);
  return kErrSuccess;
}

// GetFullPathNameW's text rules on '/'-paths.
std::u16string NormalizeAbsolute(std::u16string_view path) {
  std::vector<std::u16string_view> kept;
  bool endsInDots = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i != path.size() && path[i] != u'/') continue;
    const std::u16string_view part = path.substr(start, i - start);
    start = i + 1;
    if (part.empty()) continue;
    endsInDots = part == u"." || part == u"..";
    if (part == u".") continue;
    if (part == u"..") {
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(part);
  }
  std::u16string out;
  for (const std::u16string_view part : kept) out.append(u"/").append(part);
  if (out.empty()) return u"/";
  if (path.back() == u'/' && !endsInDots) out.push_back(u'/');
  return out;
}

}  // namespace

bool NameExists(std::u16string_view path) {
  struct stat st {};
  std::string native;
  if (NativePath(path, native) != kErrSuccess) return false;  // no such name can exist
  return ::lstat(WithoutTrailingSlashes(native).c_str(), &st) == 0;
}

ErrorCode QueryFileIdentity(std::u16string_view path, FileIdentity& out) {
  std::string native;
  if (const ErrorCode error = NativePath(path, native)) return error;
  struct stat st {};
  if (::stat(native.c_str(), &st) != 0) {
    return errno == ENOENT ? MissingNameError(native) : Win32ErrorFromErrno(errno, ErrnoUse::OpenFile);
  }
  // Windows opens the name as a file, without backup semantics, which a
  // directory refuses.
  if (S_ISDIR(st.st_mode)) return kErrAccessDenied;
  out.m_Volume = static_cast<std::uint64_t>(st.st_dev);
  out.m_FileIndex = static_cast<std::uint64_t>(st.st_ino);
  out.m_LinkCount = static_cast<std::uint64_t>(st.st_nlink);
  return kErrSuccess;
}

ErrorCode FullPathName(std::u16string_view path, std::u16string& out) {
  if (path.empty()) return kErrInvalidName;
  if (path[0] == u'/') {
    out = NormalizeAbsolute(path);
    return kErrSuccess;
  }
  std::string cwd(4096, '\0');
  while (::getcwd(cwd.data(), cwd.size()) == nullptr) {
    if (errno != ERANGE) return Win32ErrorFromErrno(errno);
    cwd.resize(cwd.size() * 2);
  }
  cwd.resize(std::char_traits<char>::length(cwd.c_str()));
  std::u16string joined = Utf8ToUtf16(cwd);
  joined.push_back(u'/');
  joined.append(path);
  out = NormalizeAbsolute(joined);
  return kErrSuccess;
}

ErrorCode MakeDirectory(std::u16string_view path) {
  std::string native;
  if (const ErrorCode error = NativePath(path, native)) return error;
  if (::mkdir(native.c_str(), 0777) != 0) return Win32ErrorFromErrno(errno, ErrnoUse::CreateName);
  return kErrSuccess;
}

ErrorCode MakeHardLink(std::u16string_view existing, std::u16string_view newName) {
  std::string nativeNew;
  std::string nativeExisting;
  if (const ErrorCode error = NativePath(newName, nativeNew)) return error;
  if (const ErrorCode error = NativePath(existing, nativeExisting)) return error;
  if (::linkat(AT_FDCWD, nativeExisting.c_str(), AT_FDCWD, nativeNew.c_str(), 0) == 0) return kErrSuccess;
  const int error = errno;
  if (error == ENOENT) {
    // Either the existing file or the new name's folder is missing.
    struct stat st {};
    if (::lstat(nativeExisting.c_str(), &st) != 0) return MissingNameError(nativeExisting);
    return kErrPathNotFound;
  }
  return Win32ErrorFromErrno(error, ErrnoUse::CreateName);
}

ErrorCode CreateSymbolicLink(std::u16string_view link, std::u16string_view target, bool /*directory*/,
                             bool /*allowUnprivileged*/) {
  return CreateLink(link, target);
}

ErrorCode WriteSymbolicLinkData(std::u16string_view link, std::u16string_view printName,
                                std::u16string_view /*substituteName*/, std::uint32_t /*flags*/, bool /*directory*/) {
  // symlink() makes the name and its text in one step: a failure leaves
  // nothing behind and an existing name untouched.
  return CreateLink(link, printName);
}

ErrorCode WriteJunction(std::u16string_view junction, std::u16string_view substituteName,
                        std::u16string_view /*printName*/) {
  if (substituteName.empty()) return kErrInvalidParameter;
  std::string native;
  if (const ErrorCode error = NativePath(junction, native)) return error;
  native = WithoutTrailingSlashes(std::move(native));
  const std::string text = Utf16ToUtf8(substituteName);
  if (::symlink(text.c_str(), native.c_str()) == 0) return kErrSuccess;
  if (errno != EEXIST) return Win32ErrorFromErrno(errno, ErrnoUse::CreateName);

  struct stat old {};
  if (::lstat(native.c_str(), &old) != 0) return Win32ErrorFromErrno(errno, ErrnoUse::CreateName);
  if (S_ISLNK(old.st_mode)) {
    std::string current;
    if (!ReadLinkTextAt(AT_FDCWD, native, current)) return Win32ErrorFromErrno(errno);
    // A junction is re-pointed; a symbolic link is another kind of reparse
    // point, which a junction's data cannot replace.
    if (!IsJunctionText(current)) return kErrReparseTagMismatch;
    return ReplaceLink(native, text, old);
  }
  if (S_ISDIR(old.st_mode)) return ReplaceEmptyDirectory(native, text, old);
  return kErrDirectory;
}

LinkData ReadLinkData(std::u16string_view path) {
  LinkData data;
  std::string native;
  if (NativePath(path, native) != kErrSuccess) return data;  // no such name can exist
  native = WithoutTrailingSlashes(std::move(native));
  // The link's text first: most names asked about are links, and then one
  // call answers. Only a name that is no link (EINVAL) is looked at for a
  // mount root.
  std::string text;
  if (ReadLinkTextAt(AT_FDCWD, native, text)) {
    data.m_Form = LinkData::Form::SymbolicLink;
    data.m_Text = Utf8ToUtf16(text);
    return data;
  }
  if (errno != EINVAL) return data;
  struct statx stx {};
  if (::statx(AT_FDCWD, native.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE, &stx) != 0) return data;
  if (S_ISDIR(stx.stx_mode) && (stx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
      (stx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0) {
    data.m_Form = LinkData::Form::MountRoot;
  }
  return data;
}

}  // namespace tnv::platform
