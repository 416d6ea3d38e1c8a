/*
 * Splits native paths as plain text and stats the parent folder to tell the two not-found codes
 * apart.
 */
#include "platform/posix/missing_name.h"

#include <sys/stat.h>

namespace tnv::platform {

std::string ParentOf(const std::string& nativePath) {
  std::size_t end = nativePath.size();
  while (end > 1 && nativePath[end - 1] == '/') --end;
  // For "/a/b/" the search starts at the "b", so the trailing slash is not taken for the
  // separator.
  const std::size_t slash = nativePath.rfind('/', end - 1);
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return nativePath.substr(0, slash);
}

std::string WithoutTrailingSlashes(std::string nativePath) {
  while (nativePath.size() > 1 && nativePath.back() == '/') nativePath.pop_back();
  return nativePath;
}

ErrorCode MissingNameError(const std::string& nativePath) {
  struct stat st {};
  const std::string parent = ParentOf(nativePath);
  // stat follows links, so a link to a folder counts as a folder; a parent that is a regular file
  // gives kErrPathNotFound.
  return ::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? kErrFileNotFound : kErrPathNotFound;
}

}  // namespace tnv::platform
