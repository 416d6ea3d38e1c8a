/*
 * Reports a fixed version 10.0 on the NT platform and puts the running kernel's name and release
 * in the description.
 */
#include "platform/os_version.h"

#include <sys/utsname.h>

#include <string>

#include "platform/text.h"

namespace tnv::platform {
namespace {

constexpr std::uint32_t kPlatformNt = 2;  // VER_PLATFORM_WIN32_NT

OsVersionInfo QueryOsVersion() {
  OsVersionInfo info;
  info.m_MajorVersion = 10;
  info.m_MinorVersion = 0;
  info.m_PlatformId = kPlatformNt;
  utsname name{};
  // If uname fails, the description keeps its default and the version numbers still stand.
  if (::uname(&name) == 0) info.m_Description = Utf8ToUtf16(std::string(name.sysname) + " " + name.release);
  return info;
}

}  // namespace

const OsVersionInfo& RunningOsVersion() {
  // Queried on the first call only; later calls return the same object.
  static const OsVersionInfo info = QueryOsVersion();
  return info;
}

}  // namespace tnv::platform
